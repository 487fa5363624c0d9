/*
 * Drops the extra audio tracks by handing both paths to a plug-in function on a worker queue, then
 * reports its result on the main queue.
 */
#include "Common/VistrelCommon/Movies/MP4TrackRemovingWriter.h"

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/PlugIns.h"

void MP4TrackRemovingWriter::writeNewMP4ByOnlyKeepingFirstAudioTrackWithInputFileURL(
    const QString& input, const QString& output, std::function<void(bool success)> completion) {
    using Write = bool (*)(const QString*, const QString*);
    // Resolved on the caller's thread: the plug-in loads once, before any worker needs it.
    static const auto write = Platform::PlugIns::resolveAs<Write>(
        QLatin1String(kPlugInFileName), "vistrelWriteMovieKeepingFirstAudioTrack");
    Platform::DispatchQueue::global()->async([input, output, completion = std::move(completion)] {
        // A failed lookup leaves `write` null for the whole run, which reports false; the pointers
        // stay valid because the closure owns both strings.
        const bool written = write && write(&input, &output);
        Platform::DispatchQueue::main()->async([completion, written] {
            if (completion)
                completion(written);
        });
    });
}
