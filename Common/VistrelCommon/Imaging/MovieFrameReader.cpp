/*
 * Forwards each movie read to a C function looked up by name in the plug-in, which writes its
 * results through pointers to objects owned here. Each method looks up its symbol on the first
 * call and keeps the pointer, null included, for the life of the process, so a failed lookup is
 * not repeated.
 */
#include "Common/VistrelCommon/Imaging/MovieFrameReader.h"

#include "Platform/Core/PlugIns.h"

// The reading itself is in the movie-frames plug-in, loaded at the first movie read.

QImage MovieFrameReader::firstFrame(const QString& path) {
    using Read = void (*)(const QString*, QImage*);
    // Read has to be kept equal to the plug-in's function by hand, as a lookup by name checks no
    // parameters.
    static const auto read = Platform::PlugIns::resolveAs<Read>(QLatin1String(kPlugInFileName),
                                                                "vistrelReadMovieFirstFrame");
    QImage frame;
    if (read)
        read(&path, &frame);
    return frame;
}

std::optional<double> MovieFrameReader::durationInSeconds(const QString& path) {
    using Read = bool (*)(const QString*, double*);
    static const auto read = Platform::PlugIns::resolveAs<Read>(QLatin1String(kPlugInFileName),
                                                                "vistrelReadMovieDuration");
    double seconds = 0;
    // The number counts only when the call returns true.
    if (read && read(&path, &seconds))
        return seconds;
    return std::nullopt;
}

std::optional<MovieFrameReader::Frames> MovieFrameReader::allFrames(const QString& path,
                                                                    qint64 byteLimit) {
    using Read = bool (*)(const QString*, qint64, QList<QImage>*, QList<int>*);
    static const auto read = Platform::PlugIns::resolveAs<Read>(QLatin1String(kPlugInFileName),
                                                                "vistrelReadMovieAllFrames");
    Frames frames;
    if (read && read(&path, byteLimit, &frames.images, &frames.milliseconds))
        return frames;
    return std::nullopt;
}
