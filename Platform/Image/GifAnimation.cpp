/*
 * Reads GIF animations from memory and composes any frame on request. Opening scans the whole file
 * once, notes where each frame starts and how it is to be disposed of, and leaves the pixels
 * undecoded. A frame is then built by replaying earlier frames onto a canvas, since each one may
 * change just a part of the screen. Two caches shorten the replay: evenly spaced screens from
 * before a frame is drawn, and finished screens of the frames last asked for. Both share one
 * memory budget, set while opening.
 */
#include "Platform/Image/GifAnimation.h"

#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "Platform/Image/ImageCodecs.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace Platform {

namespace {

// What giflib reads from. It borrows its pointers, so the bytes and the prefix must outlive the
// decoder. With a prefix, a decoder sees the file's header followed directly by a frame from the
// middle of the data.
struct Source {
    const char* data;
    qint64 size;
    qint64 position = 0;
    // Bytes served from `prefix` first, then from `data` at `position`.
    const QByteArray* prefix = nullptr;
    qint64 prefixPosition = 0;
};

int readFromMemory(GifFileType* gif, GifByteType* buffer, int length) {
    auto* source = static_cast<Source*>(gif->UserData);
    int done = 0;
    if (source->prefix && source->prefixPosition < source->prefix->size()) {
        const qint64 count =
            std::min<qint64>(length, source->prefix->size() - source->prefixPosition);
        std::memcpy(buffer, source->prefix->constData() + source->prefixPosition, size_t(count));
        source->prefixPosition += count;
        done = int(count);
    }
    // One request may straddle the prefix and the data, so the rest is filled from the data. At
    // the end the count falls short, which giflib takes as a read error.
    const qint64 count = std::min<qint64>(length - done, source->size - source->position);
    if (count > 0) {
        std::memcpy(buffer + done, source->data + source->position, size_t(count));
        source->position += count;
        done += int(count);
    }
    return done;
}

using GifHandle = std::unique_ptr<GifFileType, void (*)(GifFileType*)>;

// The decoder keeps the address of source, so source must be declared before the handle and stay
// in place until the handle is gone.
GifHandle openSource(Source& source, int* status) {
    return GifHandle(DGifOpen(&source, readFromMemory, status), [](GifFileType* gif) {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    });
}

// Passes on the result of failWith, so a bool function can report and fail in one statement.
bool damaged(Error* error, const QString& message) {
    return ImageCodecs::failWith(error, ImageCodecs::Damaged, message);
}

QString gifError(int code) {
    // giflib gives null for a code it does not know, so the number is shown instead.
    const char* text = GifErrorString(code);
    return text ? QString::fromLatin1(text) : QStringLiteral("error %1").arg(code);
}

} // namespace

GifAnimation::~GifAnimation() = default;

std::unique_ptr<GifAnimation> GifAnimation::open(const QString& path, Error* error) {
    Error refused;
    auto data = FileSystem::readRegularFile(path, Limits::kMaxImageFileBytes, &refused);
    if (!data) {
        ImageCodecs::failWith(
            error, ImageCodecs::Damaged,
            QStringLiteral("The GIF file could not be read: %1").arg(refused.message));
        return nullptr;
    }
    return fromData(std::move(*data), error);
}

std::unique_ptr<GifAnimation> GifAnimation::fromData(QByteArray data, Error* error) {
    std::unique_ptr<GifAnimation> animation(new GifAnimation);
    animation->data_ = std::move(data);
    // Refers to the animation's own copy, as the argument has been moved from. Frame offsets index
    // into these bytes later.
    const QByteArray& bytes = animation->data_;
    Source source{bytes.constData(), bytes.size()};
    int status = 0;
    GifHandle gif = openSource(source, &status);
    if (!gif) {
        damaged(error, QStringLiteral("The GIF header is damaged: %1").arg(gifError(status)));
        return nullptr;
    }
    if (gif->SWidth <= 0 || gif->SHeight <= 0) {
        damaged(error, QStringLiteral("The GIF file gives no picture size"));
        return nullptr;
    }
    if (!ImageCodecs::checkSize(gif->SWidth, gif->SHeight, error))
        return nullptr;
    animation->size_ = QSize(gif->SWidth, gif->SHeight);
    // Opening has consumed exactly the signature, the screen descriptor and the global colour
    // table, so these bytes can introduce any frame to a new decoder.
    animation->header_ = bytes.left(source.position);

    // A graphics control extension precedes the image it applies to, so its values wait here until
    // that image is found and are then reset for the next.
    FrameInfo pending;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        // Taken before the record's type byte is read, because drawFrame expects to read that byte
        // first.
        const qint64 recordStart = source.position;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
            // Many writers leave out the trailer: what was read whole still counts.
            if (!animation->frames_.empty())
                break;
            damaged(error, QStringLiteral("The GIF file is damaged: %1").arg(gifError(gif->Error)));
            return nullptr;
        }
        if (record == TERMINATE_RECORD_TYPE)
            break;
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
                damaged(error, QStringLiteral("A frame header of the GIF file is damaged"));
                return nullptr;
            }
            const GifImageDesc& desc = gif->Image;
            int codeSize = 0;
            GifByteType* block = nullptr;
            // Steps through the compressed blocks without decoding them, until a null block marks
            // the end. Damage inside the pixel data therefore shows up later, in drawFrame.
            bool whole = DGifGetCode(gif.get(), &codeSize, &block) != GIF_ERROR;
            while (whole && block)
                whole = DGifGetCodeNext(gif.get(), &block) != GIF_ERROR;
            if (!whole) {
                // A file cut short keeps the frames before the cut, as viewers show them.
                if (!animation->frames_.empty())
                    break;
                damaged(error, QStringLiteral("The GIF file is cut short"));
                return nullptr;
            }
            pending.rect = QRect(desc.Left, desc.Top, desc.Width, desc.Height);
            pending.offset = recordStart;
            animation->frames_.push_back(pending);
            pending = FrameInfo{};
        } else if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) {
                if (!animation->frames_.empty())
                    break;
                damaged(error, QStringLiteral("An extension of the GIF file is damaged"));
                return nullptr;
            }
            bool first = true, netscape = false;
            while (block) {
                // A block starts with its length and the payload follows from block + 1.
                const int length = block[0];
                if (first && code == GRAPHICS_EXT_FUNC_CODE && length >= 4) {
                    GraphicsControlBlock control{};
                    DGifExtensionToGCB(size_t(length), block + 1, &control);
                    pending.disposal = control.DisposalMode;
                    pending.transparentIndex = control.TransparentColor;
                    // Stored in hundredths of a second: 5 becomes 0.05.
                    pending.storedDelay = control.DelayTime / 100.0;
                }
                // The loop count takes two blocks: the first names the application in 11 bytes, a
                // later one starts with 1 and holds the count, low byte first. Bytes 44 and 1 give
                // 44 + 256 = 300.
                if (first && code == APPLICATION_EXT_FUNC_CODE && length == 11 &&
                    (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 ||
                     std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0))
                    netscape = true;
                else if (!first && netscape && length >= 3 && block[1] == 1) {
                    animation->loopCount_ = block[2] | block[3] << 8;
                    netscape = false;
                }
                first = false;
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                    // Ends the walk through this extension; with frames already found, the outer
                    // loop goes on to the next record.
                    block = nullptr;
                    if (animation->frames_.empty()) {
                        damaged(error, QStringLiteral("An extension of the GIF file is damaged"));
                        return nullptr;
                    }
                }
            }
        }
    }
    if (animation->frames_.empty()) {
        damaged(error, QStringLiteral("The GIF file holds no frame"));
        return nullptr;
    }
    const int count = animation->frameCount();
    // As many composited screens as kCachedBytes holds, kCachedFrames at most and one at
    // least; a quarter of them (up to kRecentFrames) for the frames last asked for, the rest
    // kept evenly spaced.
    const qint64 screenBytes = qint64(animation->size_.width()) * animation->size_.height() * 4;
    // Dividing by at least 1 and clamping to at least 1 leaves room for one screen, however large
    // the picture is.
    const int budget =
        int(std::clamp<qint64>(kCachedBytes / std::max<qint64>(1, screenBytes), 1, kCachedFrames));
    animation->recentLimit_ =
        budget >= kCachedFrames ? kRecentFrames : std::clamp(budget / 4, 1, kRecentFrames);
    // A budget of 1 goes entirely to the recent frame and leaves no checkpoints, which is why the
    // spacing below has a separate case.
    animation->checkpoints_ = budget - animation->recentLimit_;
    // Rounded up so the checkpoints fit their share: 100 frames and 9 checkpoints give 12, hence
    // frames 0, 12 and so on to 96, nine in all. Rounding down to 11 would need ten.
    animation->checkpointSpacing_ =
        animation->checkpoints_ > 0
            ? std::max(1, (count + animation->checkpoints_ - 1) / animation->checkpoints_)
            : count + 1;
    return animation;
}

int GifAnimation::cachedFrameCount() const {
    return int(bases_.size() + recent_.size());
}

qint64 GifAnimation::cachedBytes() const {
    qint64 total = 0;
    for (const auto& kept : {&bases_, &recent_})
        for (const auto& [index, image] : *kept)
            total += image.sizeInBytes();
    return total;
}

// Draws frame `index` over `canvas` (which holds the screen before it).
bool GifAnimation::drawFrame(int index, QImage& canvas, Error* error) {
    const FrameInfo& info = frames_[size_t(index)];
    // The header comes first, then the data from this frame's own record, so earlier frames need
    // not be decoded again to reach it.
    Source source{data_.constData(), data_.size(), info.offset, &header_};
    int status = 0;
    GifHandle gif = openSource(source, &status);
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (!gif || DGifGetRecordType(gif.get(), &record) == GIF_ERROR ||
        record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif.get()) == GIF_ERROR)
        return damaged(error, QStringLiteral("Frame %1 of the GIF file is damaged").arg(index));
    const GifImageDesc& desc = gif->Image;
    // A frame's own colour table takes precedence over the global one.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map)
        return damaged(error, QStringLiteral("Frame %1 of the GIF file has no colours").arg(index));
    std::vector<GifPixelType> line(size_t(std::max(desc.Width, 1)));
    // Interlaced frames store rows in four passes.
    std::vector<int> rows;
    // Lists the target row of each line as it is decoded. For a height of 10 that is 0, 8, then 4,
    // then 2, 6, then 1, 3, 5, 7, 9.
    if (desc.Interlace) {
        for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < desc.Height; y += step)
                rows.push_back(y);
    } else {
        for (int y = 0; y < desc.Height; ++y)
            rows.push_back(y);
    }
    for (const int y : rows) {
        // The line is decoded even if its row lies off the screen, because the compressed data can
        // be read in sequence alone.
        if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR)
            return damaged(error, QStringLiteral("Frame %1 of the GIF file is damaged").arg(index));
        const int screenY = desc.Top + y;
        if (screenY < 0 || screenY >= size_.height())
            continue;
        auto* out = reinterpret_cast<QRgb*>(canvas.scanLine(screenY));
        for (int x = 0; x < desc.Width; ++x) {
            const int screenX = desc.Left + x;
            if (screenX < 0 || screenX >= size_.width())
                continue;
            const int colour = line[size_t(x)];
            // Transparent pixels keep what the canvas already shows. An index beyond the table is
            // skipped too, which keeps the lookup below within its bounds.
            if (colour == info.transparentIndex || colour >= map->ColorCount)
                continue;
            const GifColorType& c = map->Colors[colour];
            out[screenX] = qRgb(c.Red, c.Green, c.Blue);
        }
    }
    return true;
}

// Returns the whole screen as it looks while the frame is shown, or a null image with the error
// set. A failed frame is not put among the recent ones.
QImage GifAnimation::frame(int index, Error* error) {
    if (index < 0 || index >= frameCount()) {
        damaged(error, QStringLiteral("The GIF file has no frame %1").arg(index));
        return {};
    }
    for (auto it = recent_.begin(); it != recent_.end(); ++it)
        if (it->first == index) {
            // Copied before the rotation, after which the iterator points at a different entry.
            // The rotation moves the hit to the back, since the front is what gets dropped first.
            QImage found = it->second;
            std::rotate(it, it + 1, recent_.end());
            return found;
        }
    // Start from the nearest kept screen at or before the frame.
    int from = 0;
    QImage canvas;
    // Picks the latest kept screen that is not past the frame. With screens for 0, 12 and 24,
    // frame 30 starts from 24.
    for (const auto& [at, base] : bases_)
        if (at <= index && at >= from && !base.isNull()) {
            from = at;
            canvas = base;
        }
    // Nothing was kept, so the replay starts at frame 0 on a transparent screen.
    if (canvas.isNull()) {
        from = 0;
        canvas = QImage(size_, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
    }
    canvas.detach();
    // A kept screen shows the state before its frame, so the replay draws frame from as well.
    for (int i = from;; ++i) {
        // Stored before drawing, to match that meaning; the search keeps a frame from being stored
        // twice. Copying gives the checkpoint its own pixels.
        if (checkpoints_ > 0 && i % checkpointSpacing_ == 0 &&
            std::none_of(bases_.begin(), bases_.end(), [i](const auto& b) { return b.first == i; }))
            bases_.emplace_back(i, canvas.copy());
        QImage before;
        // The requested frame is returned as shown, before any disposal, so it needs no saved
        // screen.
        if (frames_[size_t(i)].disposal == DISPOSE_PREVIOUS && i < index)
            before = canvas.copy();
        if (!drawFrame(i, canvas, error))
            return {};
        if (i == index)
            break;
        // What the frame leaves for the next one.
        const FrameInfo& info = frames_[size_t(i)];
        if (info.disposal == DISPOSE_BACKGROUND) {
            // A frame may reach beyond the screen, so the area is clipped before rows are written.
            // If nothing overlaps, the rectangle is empty and the loop does not run.
            const QRect clear = info.rect.intersected(QRect(QPoint(0, 0), size_));
            for (int y = clear.top(); y <= clear.bottom(); ++y)
                std::fill_n(reinterpret_cast<QRgb*>(canvas.scanLine(y)) + clear.left(),
                            clear.width(), 0u);
        } else if (info.disposal == DISPOSE_PREVIOUS) {
            canvas = before;
        }
    }
    recent_.emplace_back(index, canvas);
    // The front holds the screen unused for longest, because new entries and hits both go to the
    // back.
    if (int(recent_.size()) > recentLimit_)
        recent_.erase(recent_.begin());
    return canvas;
}

} // namespace Platform
