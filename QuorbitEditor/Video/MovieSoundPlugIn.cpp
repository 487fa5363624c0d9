// The movie player's sound output on Qt Multimedia: MovieSoundOutput.cpp loads this plug-in at
// the first movie played with sound.
#include "QuorbitEditor/Video/MovieSoundOutput.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QDebug>
#include <QMediaDevices>

#include <memory>

namespace {

class QtMovieSoundOutput final : public MovieSoundOutput {
public:
    QtMovieSoundOutput(const QAudioDevice& output, const QAudioFormat& format, float volume,
                       std::function<void(const QString&)> failed)
        : m_sink(std::make_unique<QAudioSink>(output, format)), m_failed(std::move(failed)) {
        m_sink->setVolume(volume);
        // With the sink as both sender and context, the connection ends with the sink, which this
        // object owns, so `this` stays valid in the handler.
        QObject::connect(m_sink.get(), &QAudioSink::stateChanged, m_sink.get(),
                         [this](QAudio::State state) {
                             // Only a stop with an error is passed on; other state changes and an
                             // error-free stop are ignored.
                             if (state != QAudio::StoppedState ||
                                 m_sink->error() == QAudio::NoError || !m_failed)
                                 return;
                             QString reason;
                             QDebug(&reason) << m_sink->error();
                             m_failed(reason);
                         });
    }
    ~QtMovieSoundOutput() override {
        // Disconnected before stopping, so that the state change from stop() cannot call m_failed.
        m_sink->disconnect();
        m_sink->stop();
    }
    // An error raised inside start() can reach m_failed before this returns; MoviePlayer's handler
    // ignores it, as it holds no output yet.
    bool startWith(QIODevice* feed) {
        m_sink->start(feed);
        return m_sink->error() == QAudio::NoError;
    }
    qint64 processedUSecs() const override { return m_sink->processedUSecs(); }
    void setVolume(float volume) override { m_sink->setVolume(volume); }
    void stop() override {
        m_sink->disconnect();
        m_sink->stop();
    }

private:
    std::unique_ptr<QAudioSink> m_sink;
    std::function<void(const QString&)> m_failed;
};

} // namespace

// Found by its unmangled name, so the name and the parameter list must match the string and the
// Start type in MovieSoundOutput.cpp; the compiler checks neither.
extern "C" __attribute__((visibility("default"))) MovieSoundOutput*
quorbitStartMovieSound(QIODevice* feed, int sampleRate, int channels, float volume,
                       std::function<void(const QString&)>* failed) {
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Float);
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    // On null the player keeps no output and its clock runs on the elapsed timer.
    if (output.isNull() || !output.isFormatSupported(format))
        return nullptr;
    auto sound = std::make_unique<QtMovieSoundOutput>(output, format, volume, std::move(*failed));
    if (!sound->startWith(feed))
        return nullptr;
    // The caller owns the output from here; on a failed start the unique_ptr has already deleted
    // it.
    return sound.release();
}
