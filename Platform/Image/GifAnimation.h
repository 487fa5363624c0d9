#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

#include <memory>
#include <optional>
#include <vector>

namespace Platform {

// An animated GIF for playback: the frames as a viewer shows them (disposal, transparency and
// partial frames composited onto the full screen), decoded one at a time on demand. The file's
// compressed bytes stay in memory; composited pictures are kept at evenly spaced frames and
// for the last few frames asked for, at most kCachedFrames in all and no more than
// kCachedBytes of them (but always the last one asked for), so any frame is reached by
// decoding only the frames since the nearest kept one, and a huge screen keeps few. Safe to
// use from one thread at a time.
class GifAnimation {
public:
    static constexpr int kCachedFrames = 32;
    static constexpr qint64 kCachedBytes = 256LL * 1024 * 1024;

    struct FrameInfo {
        QRect rect;       // where the frame's own pixels go on the screen
        int disposal = 0; // 0–3 as stored
        int transparentIndex = -1;
        // The delay in seconds as stored, none without a graphic control block.
        std::optional<double> storedDelay;
        qint64 offset = 0; // of its image record in the file
    };

    // Reads the file's structure; no frame is decoded. Errors: unreadable file, damaged or
    // truncated records, no dimensions, no frames.
    static std::unique_ptr<GifAnimation> open(const QString& path, Error* error);
    static std::unique_ptr<GifAnimation> fromData(QByteArray data, Error* error);
    ~GifAnimation();

    QSize size() const { return size_; }
    int frameCount() const { return int(frames_.size()); }
    const FrameInfo& frameInfo(int index) const { return frames_[size_t(index)]; }
    std::optional<int> loopCount() const { return loopCount_; }

    // The composited picture of frame `index` (premultiplied ARGB32); null with an error for an
    // index outside the file or damaged frame data.
    QImage frame(int index, Error* error = nullptr);

    // Composited pictures held now, and their bytes (for the bounds).
    int cachedFrameCount() const;
    qint64 cachedBytes() const;

private:
    GifAnimation() = default;
    bool drawFrame(int index, QImage& canvas, Error* error);

    QByteArray data_;
    QByteArray header_; // screen descriptor and global colour table, prefixed to each decode
    QSize size_;
    std::vector<FrameInfo> frames_;
    std::optional<int> loopCount_;

    int checkpointSpacing_ = 1;
    int checkpoints_ = 0; // kept screens at most
    int recentLimit_ = 1; // recently asked frames kept at most
    // The screen before frame i is drawn, at every checkpointSpacing_-th frame.
    std::vector<std::pair<int, QImage>> bases_;
    // Recently asked frames, newest last.
    std::vector<std::pair<int, QImage>> recent_;
    static constexpr int kRecentFrames = 8;
};

} // namespace Platform
