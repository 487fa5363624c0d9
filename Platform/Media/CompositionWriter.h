#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Media/Composition.h"

#include <QSize>
#include <QString>

#include <atomic>
#include <functional>

namespace Platform::Media {

// How a composition is re-encoded: H.264 at the first video track's frame rate and the size
// it is shown at (its display matrix applied to the pictures, none left in the file), AAC
// 128 kbit/s 44.1 kHz stereo, the index before the media.
struct CompositionWriteSettings {
    // Every audio track summed into the one written; otherwise the first and the second as
    // two tracks (a third and later left out).
    bool mixAudioTracks = false;
    // The picture is fitted inside this box (or inside it turned, for a picture taller than
    // wide), never enlarged; empty: the size it is shown at.
    QSize maximumSize;
    int crf = 23;
    // libx264's own choice (one and a half frame threads per core, each with its frames)
    // took 900 MB at 1080p on 15 cores; a write does not need the last few per cent of speed.
    int encoderThreads = 6;
};

// Error codes (domain Asset::kErrorDomain) the writing gives besides the reader's and the
// encoder's own reasons.
enum CompositionWriteError : qint64 {
    kWriteNoPositiveDimensions = 100, // nothing to write, or a video track of zero width or height
    kWriteCannotCreate = 101,         // the file or the encoder could not be made
    kWriteFailed = 102,               // decoding or encoding failed part-way
    kWriteNoFrames = 103,
    kWriteCancelled = 104,
};

// The size a picture shown at `shown` is written at under `settings`: fitted, with even sides.
QSize fittedVideoSize(QSize shown, QSize maximumSize);

// Re-encodes the composition into a new MPEG-4 file at exactly `path`; a composition without
// a video track gives a file of its sound alone (callers that must not
// leave a partial file use writeMovieFileInPlace). `progress` hears the fraction written
// after each frame; `cancelled` is polled between frames and ends the write with
// kWriteCancelled.
bool writeCompositionAsMPEG4(const Composition& composition, const QString& path,
                             const CompositionWriteSettings& settings,
                             const std::function<void(double fraction)>& progress,
                             const std::atomic<bool>& cancelled, Error* error);

// Makes a movie at `path` only once it is whole: `write` fills a new hidden file beside it,
// `beforeRename` (when given) may still give up (false), and the file is renamed over `path`,
// keeping the permissions of a file it replaces. Whatever fails, `path` is as it was and no
// temporary file stays.
using MovieFileWrite = std::function<bool(const QString& temporaryPath, Error* error)>;
bool writeMovieFileInPlace(const QString& path, const MovieFileWrite& write,
                           const std::function<bool()>& beforeRename, Error* error);

} // namespace Platform::Media
