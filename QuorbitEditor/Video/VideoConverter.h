#pragma once

#include "Platform/Core/Error.h"

#include <QString>

#include <functional>
#include <memory>

class MP4Writer;

// What a movie converter reports: progress as a fraction, and once at the end the path of the
// MPEG-4 file with whether it was written and why not.
class ConverterProgressDelegateProtocol {
public:
    virtual ~ConverterProgressDelegateProtocol() = default;
    virtual void percentageCompleted(float fraction) = 0;
    virtual void convertedMP4FilePath(const QString& path, bool success, const Platform::Error& error) = 0;
    virtual bool shouldDeleteSourceOnFailure() { return false; }
    virtual bool shouldDeleteSourceOnCompletion() { return false; }
};

// Converts a movie (a QuickTime recording) into an MPEG-4 file beside it: "clip.mov" becomes
// "clip.mp4", or "clip (1).mp4" when that is taken. Every audio track is mixed into the one
// written, so nothing of the source is lost; the source is deleted only when the delegate
// asks and the conversion succeeded. The delegate hears on the main thread.
class VideoConverter {
public:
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

    ~VideoConverter();
    void convertAsynchronouslyToMPEG4WithFileURL(const QString& path,
                                                 std::weak_ptr<ConverterProgressDelegateProtocol> delegate);
    void cancelConversion();

private:
    VideoConverter() = default;
    std::shared_ptr<MP4Writer> m_writer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
