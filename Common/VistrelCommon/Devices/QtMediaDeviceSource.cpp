/*
 * Queries Qt Multimedia afresh on each call, so no device list is held that could go stale;
 * m_devices exists for its change signals. A device's id is Qt's id read as UTF-8, and
 * openAudioMeter compares ids made by that same conversion. An opened meter then works by itself:
 * Qt signals new samples, read() turns the block into levels through averagePowerLevels, and
 * callers poll the latest result.
 */
#include "Common/VistrelCommon/Devices/QtMediaDeviceSource.h"

#include "Libraries/KRVCapture/SoundServer.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QCameraDevice>
#include <QMediaDevices>

#include <cmath>

namespace {

// Floor of the scale in dBFS. The logarithm of zero is minus infinity, so silence and anything
// quieter than this are reported as this value.
constexpr float kSilence = -160.0f;

CaptureDevice fromAudio(const QAudioDevice& device) {
    return {QString::fromUtf8(device.id()), device.description()};
}

CaptureDevice fromCamera(const QCameraDevice& device) {
    return {QString::fromUtf8(device.id()), device.description()};
}

class QtAudioMeter final : public AudioMeter {
public:
    explicit QtAudioMeter(const QAudioDevice& device) {
        m_format = device.preferredFormat();
        m_source = std::make_unique<QAudioSource>(device, m_format);
        m_source->setVolume(1.0);
        // Started without a device of our own, the source returns one that it owns, so m_io is
        // never deleted here. The lambda's `this` stays valid because the source, and m_io with
        // it, belongs to the meter.
        m_io = m_source->start();
        if (m_io)
            QObject::connect(m_io, &QIODevice::readyRead, m_io, [this] { read(); });
    }
    // Stops capture before any member goes: m_levels is destroyed ahead of m_source.
    ~QtAudioMeter() override {
        if (m_source)
            m_source->stop();
    }
    bool isOpen() const { return m_io && m_source->error() == QAudio::NoError; }

    // Empty until the first block has arrived, then a single inner list with one level per
    // channel: stereo gives {{left, right}}.
    QVector<QVector<float>> channelAveragePowerLevels() const override {
        if (m_levels.isEmpty())
            return {};
        return {m_levels};
    }

private:
    void read() {
        const QByteArray data = m_io->readAll();
        const QAudioFormat format = m_format;
        const QVector<float> levels = QtMediaDeviceSource::averagePowerLevels(
            data, format.channelCount(), format.bytesPerSample(),
            [format](const char* sample) { return format.normalizedSampleValue(sample); });
        // A block shorter than one frame yields no levels; the previous ones then stay.
        if (!levels.isEmpty())
            m_levels = levels;
    }

    QAudioFormat m_format;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_io = nullptr;
    QVector<float> m_levels;
};

} // namespace

QtMediaDeviceSource::QtMediaDeviceSource() : m_devices(std::make_unique<QMediaDevices>()) {}

QtMediaDeviceSource::~QtMediaDeviceSource() = default;

QList<CaptureDevice> QtMediaDeviceSource::devices(MediaType type) const {
    QList<CaptureDevice> list;
    if (type == MediaType::Audio) {
        for (const QAudioDevice& device : QMediaDevices::audioInputs())
            list << fromAudio(device);
    } else {
        for (const QCameraDevice& device : QMediaDevices::videoInputs())
            list << fromCamera(device);
    }
    return list;
}

std::optional<CaptureDevice> QtMediaDeviceSource::defaultDevice(MediaType type) const {
    if (type == MediaType::Audio) {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        return device.isNull() ? std::nullopt : std::optional(fromAudio(device));
    }
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    return device.isNull() ? std::nullopt : std::optional(fromCamera(device));
}

// Both signals call one shared copy of the handler, and the token's function cuts both
// connections. They also end when m_devices is destroyed.
Platform::ObserverToken QtMediaDeviceSource::observeDeviceChanges(std::function<void()> handler) {
    auto shared = std::make_shared<std::function<void()>>(std::move(handler));
    auto audio = QObject::connect(m_devices.get(), &QMediaDevices::audioInputsChanged,
                                  [shared] { (*shared)(); });
    auto video = QObject::connect(m_devices.get(), &QMediaDevices::videoInputsChanged,
                                  [shared] { (*shared)(); });
    return Platform::ObserverToken([audio, video] {
        QObject::disconnect(audio);
        QObject::disconnect(video);
    });
}

std::unique_ptr<AudioMeter> QtMediaDeviceSource::openAudioMeter(const QString& uniqueID) {
    for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
        if (QString::fromUtf8(device.id()) != uniqueID)
            continue;
        // The first device with the id decides: if it does not open, the search ends with null, as
        // it does for an unknown id.
        auto meter = std::make_unique<QtAudioMeter>(device);
        if (!meter->isOpen())
            return nullptr;
        return meter;
    }
    return nullptr;
}

bool QtMediaDeviceSource::hasMonitorSource() const {
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        if (device.id().endsWith(".monitor"))
            return true;
    // Qt lists no monitor sources of a PulseAudio server; the server itself knows.
    return KRVCapture::SoundServer::hasMonitorSource();
}

QVector<float>
QtMediaDeviceSource::averagePowerLevels(const QByteArray& samples, int channelCount,
                                        int bytesPerSample,
                                        const std::function<float(const char*)>& normalized) {
    if (channelCount <= 0 || bytesPerSample <= 0)
        return {};
    const qsizetype frameBytes = qsizetype(channelCount) * bytesPerSample;
    // Only whole frames count. With 2 channels of 2 bytes a frame is 4 bytes, so 10 bytes give 2
    // frames and the last 2 bytes are ignored.
    const qsizetype frames = samples.size() / frameBytes;
    if (frames == 0)
        return {};
    QVector<double> sums(channelCount, 0.0);
    const char* data = samples.constData();
    for (qsizetype f = 0; f < frames; ++f)
        for (int c = 0; c < channelCount; ++c) {
            const double v = normalized(data + f * frameBytes + qsizetype(c) * bytesPerSample);
            sums[c] += v * v;
        }
    QVector<float> levels(channelCount);
    for (int c = 0; c < channelCount; ++c) {
        // Root mean square over the block, then decibels: a steady 0.5 gives 20 * log10(0.5),
        // about -6.02, and full scale 1.0 gives 0.
        const double rms = std::sqrt(sums[c] / double(frames));
        levels[c] = rms > 0 ? std::max(kSilence, float(20.0 * std::log10(rms))) : kSilence;
    }
    return levels;
}
