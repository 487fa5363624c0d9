#pragma once

#include "Platform/Core/Error.h"

#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class MP4Writer;
namespace Platform::Media {
class ExportSession;
}

// What a movie converter reports: progress as a fraction, and once at the end the path of the
// MPEG-4 file with whether it was written and why not.
class ConverterProgressDelegateProtocol {
public:
    virtual ~ConverterProgressDelegateProtocol() = default;
    virtual void percentageCompleted(float fraction) = 0;
    virtual void convertedMP4FilePath(const QString& path, bool success,
                                      const Platform::Error& error) = 0;
    virtual bool shouldDeleteSourceOnFailure() { return false; }
    virtual bool shouldDeleteSourceOnCompletion() { return false; }
};

// Converts a movie (a QuickTime recording) into an MPEG-4 file beside it: "clip.mov" becomes
// "clip.mp4", or "clip (1).mp4" when that is taken. Every audio track is mixed into the one
// written, so no sound is lost; the source is deleted only when the delegate asks, the
// conversion succeeded and the new file holds all of it. The delegate hears on the main
// thread, exactly once at the end (also when the conversion could not start).
class VideoConverter {
public:
    // The export-session converter for a movie turned by its display matrix, else the
    // reader/writer one.
    static std::shared_ptr<VideoConverter> converterForVideo(const QString& path);
    // A video track turned by its display matrix.
    static bool movieHasUnflattenedRotations(const QString& path);
    // The free MPEG-4 name beside the movie.
    static QString destinationForMovie(const QString& path);

    // A new recording made ready for a video document: a QuickTime movie or one with several
    // audio tracks converted (the source deleted once the MPEG-4 file holds it all); any
    // other movie handed back as it is. `done` runs on the main thread.
    using RecordingDone = std::function<void(const QString& mpeg4, const Platform::Error& error)>;
    static void prepareRecording(const QString& path, RecordingDone done);

    virtual ~VideoConverter() = default;
    // Which of the two it is, for logs and tests.
    virtual QString kind() const = 0;
    virtual void convertAsynchronouslyToMPEG4WithFileURL(
        const QString& path, std::weak_ptr<ConverterProgressDelegateProtocol> delegate) = 0;
    virtual void cancelConversion() = 0;

protected:
    VideoConverter() = default;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Re-encodes the movie at its own size through the MPEG-4 writer; progress per frame.
class ReaderWriterMP4Converter : public VideoConverter {
public:
    ~ReaderWriterMP4Converter() override;
    QString kind() const override { return QStringLiteral("ReaderWriterMP4Converter"); }
    void convertAsynchronouslyToMPEG4WithFileURL(
        const QString& path, std::weak_ptr<ConverterProgressDelegateProtocol> delegate) override;
    void cancelConversion() override;

private:
    std::shared_ptr<MP4Writer> m_writer;
};

// Converts through an export session with the "1920x1080" preset: the pictures turned as
// they are shown and fitted into 1920 x 1080; its progress polled every 0.1 s.
class ExportSessionMP4Converter : public VideoConverter {
public:
    ~ExportSessionMP4Converter() override;
    QString kind() const override { return QStringLiteral("ExportSessionMP4Converter"); }
    void convertAsynchronouslyToMPEG4WithFileURL(
        const QString& path, std::weak_ptr<ConverterProgressDelegateProtocol> delegate) override;
    void cancelConversion() override;

private:
    std::shared_ptr<Platform::Media::ExportSession> m_exportSession;
    std::unique_ptr<QTimer> m_progressTimer;
};
