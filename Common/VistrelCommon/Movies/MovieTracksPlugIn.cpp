// The movie codecs' side of MP4TrackRemovingWriter, a plug-in so that only a program that
// writes a movie maps FFmpeg.
#include "Platform/Core/Log.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/ExportSession.h"

using namespace Platform::Media;

namespace {

// Every track of the movie at its own times, but only the first audio track.
Composition createCompositionWithOnlyFirstAudioTrack(const std::shared_ptr<const Asset>& asset) {
    Composition composition;
    bool audioTaken = false;
    for (const AssetTrack& track : asset->tracks()) {
        if (track.mediaType == MediaType::Audio) {
            // With tracks video, audio, audio, the first two are inserted and the third is
            // skipped.
            if (audioTaken)
                continue;
            audioTaken = true;
        }
        // Inserting at the track's own start keeps the tracks in step: audio that begins at 0.5 s
        // still begins there. The track ID is passed on unchanged too.
        if (!track.timeRange.isEmpty())
            composition.insertTimeRange(track.timeRange, asset, track.trackID,
                                        track.timeRange.start, track.trackID);
    }
    return composition;
}

} // namespace

// C linkage keeps the name exactly as the writer looks it up by text. Nothing checks the signature
// across that lookup, so it must match the writer's `Write` type.
extern "C" __attribute__((visibility("default"))) bool
vistrelWriteMovieKeepingFirstAudioTrack(const QString* input, const QString* output) {
    Platform::Error error;
    const auto asset = Asset::open(*input, &error);
    std::shared_ptr<ExportSession> session;
    // If the asset did not open, the session stays null and both failures share the exit below,
    // with `error` describing the one that happened.
    if (asset)
        session = ExportSession::exportSessionWithComposition(
            std::make_shared<const Composition>(createCompositionWithOnlyFirstAudioTrack(asset)),
            QString::fromLatin1(ExportSession::kPresetPassthrough), &error);
    if (!session) {
        Platform::log("unable to create export session with asset = %@: %@", *input,
                      error.description());
        return false;
    }
    session->setOutputPath(*output);
    session->exportAsynchronously({});
    // The export runs asynchronously, so the status is final only after this wait, which blocks
    // the calling worker.
    session->waitUntilFinished();
    if (session->status() != ExportSession::Status::Completed)
        Platform::log("The movie %@ could not be written with one audio track: %@", *output,
                      session->error().description());
    return session->status() == ExportSession::Status::Completed;
}
