#pragma once

#include <QString>

#include <functional>

// Writes a new MPEG-4 file that keeps every track of a movie except its second and later
// audio tracks, copied as they are (nothing re-encoded, every track at its own times), for a
// share that must carry one sound track. The output appears only once it is whole; a failure
// leaves nothing there. The copying is in the movie-tracks plug-in, loaded at the first use,
// so a program that never writes a movie never maps the codecs.
class MP4TrackRemovingWriter {
public:
    MP4TrackRemovingWriter() = delete;

    // The plug-in's file under the bundle's plug-ins folder.
    static constexpr const char* kPlugInFileName = "VistrelMovieTracks.so";

    // Runs on a worker thread; `completion` gets whether the file was written, on the main
    // thread. Without the plug-in it gets false.
    static void writeNewMP4ByOnlyKeepingFirstAudioTrackWithInputFileURL(
        const QString& input, const QString& output, std::function<void(bool success)> completion);
};
