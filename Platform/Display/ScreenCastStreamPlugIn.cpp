// The PipeWire side of the screen-cast grabber (Platform/Display/ScreenCastGrabber.h), a
// plug-in so that only a program that reads a screen-cast stream maps libpipewire: the stream
// on PipeWire's own thread loop, writing the newest frame and the pointer into the grabber's
// ScreenCastFrames.
#include "Platform/Core/Log.h"
#include "Platform/Display/ScreenCastFrames.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace Platform::Display {

namespace {

// Bytes for a cursor meta with a picture of this size: both headers, then 4 bytes a pixel. A 64 by
// 64 picture takes 16384 bytes on top of the headers.
constexpr std::uint32_t cursorMetaSize(std::uint32_t width, std::uint32_t height) {
    return std::uint32_t(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + width * height * 4;
}

// The formats read directly: 32 bits a pixel, the padding or alpha ignored.
QImage::Format imageFormatOf(std::uint32_t videoFormat) {
    switch (videoFormat) {
    case SPA_VIDEO_FORMAT_BGRx:
    case SPA_VIDEO_FORMAT_BGRA:
        return QImage::Format_RGB32;
    case SPA_VIDEO_FORMAT_RGBx:
    case SPA_VIDEO_FORMAT_RGBA:
        return QImage::Format_RGBX8888;
    default:
        return QImage::Format_Invalid;
    }
}

// One open stream with its PipeWire objects. The static callbacks get it back as `me`, and the
// listener hooks are linked into PipeWire's lists by address, so it must not move or be freed
// before endStream has removed them.
struct Stream {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook coreListener{};
    pw_registry* registry = nullptr;
    spa_hook registryListener{};
    quint32 node = 0;
    spa_hook streamListener{};
    // The last format paramChanged accepted; readFrame takes the size and pixel layout of each
    // buffer from it.
    spa_video_info_raw format{};

    // Not owned: it has to outlive the stream.
    ScreenCastFrames* shared = nullptr;

    // Several callbacks can report the same end, so only the first reason is logged. The flag is
    // set under the mutex so that a waiter cannot test it, find it false and then miss the
    // notification.
    void end(const char* why) {
        {
            std::lock_guard lock(shared->mutex);
            if (shared->ended)
                return;
            shared->ended = true;
        }
        Platform::log("The screen-cast stream ended: %s", why);
        shared->arrived.notify_all();
    }

    static void coreError(void* me, uint32_t id, int, int res, const char* message) {
        // Results are negative errno values: -EPIPE on the core object means the connection itself
        // broke. Errors on other objects do not end the stream here.
        if (id == PW_ID_CORE && res == -EPIPE)
            static_cast<Stream*>(me)->end(message ? message : "PipeWire went away");
    }

    // A stream whose node goes away only pauses: the node's removal is what tells that the
    // desktop stopped sharing it.
    static void globalRemoved(void* me, uint32_t id) {
        auto* self = static_cast<Stream*>(me);
        if (id == self->node)
            self->end("the desktop's stream went away");
    }

    static void stateChanged(void* me, pw_stream_state, pw_stream_state state,
                             const char* message) {
        auto* self = static_cast<Stream*>(me);
        if (state == PW_STREAM_STATE_ERROR)
            self->end(message ? message : "stream error");
        else if (state == PW_STREAM_STATE_UNCONNECTED)
            self->end("the stream was disconnected");
        pw_thread_loop_signal(self->loop, false);
    }

    // Runs when a format is settled, and answers with the buffers and metadata wanted for it. A
    // null param means the format was cleared, which needs no answer.
    static void paramChanged(void* me, uint32_t id, const spa_pod* param) {
        auto* self = static_cast<Stream*>(me);
        if (!param || id != SPA_PARAM_Format)
            return;
        spa_video_info_raw info{};
        if (spa_format_video_raw_parse(param, &info) < 0 ||
            imageFormatOf(info.format) == QImage::Format_Invalid || info.size.width == 0 ||
            info.size.height == 0)
            return;
        self->format = info;
        // Rows are asked for without padding: 1920 by 1080 gives a stride of 7680 and a buffer of
        // 8294400 bytes. The producer may still use another stride, which readFrame takes from the
        // chunk.
        const std::int32_t stride = std::int32_t(info.size.width) * 4;
        // The finished params point into this array, so it has to live until the update call
        // below.
        std::uint8_t buffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        const spa_pod* params[3];
        spa_pod_frame frame{};
        spa_pod_builder_push_object(&builder, &frame, SPA_TYPE_OBJECT_ParamBuffers,
                                    SPA_PARAM_Buffers);
        // Memory this process can map; a GPU buffer would need a GPU to read.
        spa_pod_builder_add(
            &builder, SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(8, 2, 16),
            SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size,
            SPA_POD_Int(stride * std::int32_t(info.size.height)), SPA_PARAM_BUFFERS_stride,
            SPA_POD_Int(stride), SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd)), 0);
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &frame));
        spa_pod_builder_push_object(&builder, &frame, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
        spa_pod_builder_add(&builder, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
                            SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header)), 0);
        params[1] = static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &frame));
        // The range is given as default, smallest, largest: room for a 64 by 64 picture is
        // preferred, and up to 256 by 256 accepted.
        spa_pod_builder_push_object(&builder, &frame, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
        spa_pod_builder_add(&builder, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
                            SPA_PARAM_META_size,
                            SPA_POD_CHOICE_RANGE_Int(cursorMetaSize(64, 64), cursorMetaSize(1, 1),
                                                     cursorMetaSize(256, 256)),
                            0);
        params[2] = static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &frame));
        pw_stream_update_params(self->stream, params, 3);
    }

    // The pointer the desktop sends beside the frames: its place with each frame, its picture
    // only when it changed.
    void readCursor(const spa_buffer* buffer) {
        // The size is checked before a field of the struct is read, because the meta is shared
        // memory filled by another process.
        const spa_meta* meta = spa_buffer_find_meta(buffer, SPA_META_Cursor);
        if (!meta || meta->size < sizeof(spa_meta_cursor) || !meta->data)
            return;
        const auto* cursorMeta = static_cast<const spa_meta_cursor*>(meta->data);
        if (!spa_meta_cursor_is_valid(cursorMeta))
            return;
        QImage picture;
        // Counted from the start of the meta. An offset of 0 lies inside the cursor struct and
        // means no picture came; `picture` then stays null and only the position is updated.
        const std::size_t bitmapAt = cursorMeta->bitmap_offset;
        if (bitmapAt >= sizeof(spa_meta_cursor) &&
            bitmapAt + sizeof(spa_meta_bitmap) <= meta->size) {
            const auto* bitmap = reinterpret_cast<const spa_meta_bitmap*>(
                static_cast<const std::uint8_t*>(meta->data) + bitmapAt);
            const QImage::Format format =
                bitmap->format == SPA_VIDEO_FORMAT_BGRA   ? QImage::Format_ARGB32
                : bitmap->format == SPA_VIDEO_FORMAT_RGBA ? QImage::Format_RGBA8888
                                                          : QImage::Format_Invalid;
            const std::size_t width = bitmap->size.width, height = bitmap->size.height;
            // A negative stride becomes 0 and so fails the width test below. The sizes are widened
            // to size_t before they are multiplied: a 24 by 24 picture with stride 96 needs 2304
            // bytes after its offset.
            const std::size_t stride = std::size_t(std::max(bitmap->stride, 0));
            // A picture that does not fit its meta is left out rather than read past it.
            if (format != QImage::Format_Invalid && width > 0 && height > 0 &&
                stride >= width * 4 && bitmap->offset >= sizeof(spa_meta_bitmap) &&
                bitmapAt + bitmap->offset + stride * height <= meta->size) {
                // This offset counts from the bitmap header, not from the start of the meta.
                const auto* bits = reinterpret_cast<const uchar*>(bitmap) + bitmap->offset;
                // The inner QImage only wraps the buffer's memory. Converting to the premultiplied
                // format allocates new pixels, so the picture stays valid once the buffer is
                // queued back.
                picture = QImage(bits, int(width), int(height), qsizetype(stride), format)
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            }
        }
        // Taken only now, so that a grab does not wait for the conversion.
        std::lock_guard lock(shared->mutex);
        shared->cursorKnown = true;
        shared->cursorPosition = QPoint(cursorMeta->position.x, cursorMeta->position.y);
        // Without a new picture the old one and its hot spot stay, so a moving pointer keeps its
        // shape.
        if (!picture.isNull()) {
            shared->cursor = std::move(picture);
            shared->cursorHotSpot = QPoint(cursorMeta->hotspot.x, cursorMeta->hotspot.y);
        }
    }

    void readFrame(const spa_buffer* buffer) {
        if (buffer->n_datas < 1)
            return;
        const spa_data& data = buffer->datas[0];
        // A buffer may carry only a pointer update, with an empty chunk. It leaves the frame and
        // the count alone; readCursor has already taken its position.
        if (!data.data || !data.chunk || data.chunk->size == 0 ||
            (data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED))
            return;
        const int width = int(format.size.width), height = int(format.size.height);
        const std::size_t stride =
            data.chunk->stride > 0 ? std::size_t(data.chunk->stride) : std::size_t(width) * 4;
        // The whole picture must lie inside the mapped memory, since the rows are read without
        // further checks.
        if (stride < std::size_t(width) * 4 ||
            std::size_t(data.chunk->offset) + stride * std::size_t(height) > data.maxsize)
            return;
        const auto* bits = static_cast<const uchar*>(data.data) + data.chunk->offset;
        const QImage::Format imageFormat = imageFormatOf(format.format);
        std::unique_lock lock(shared->mutex);
        QImage& frame = shared->frame;
        // The frame kept is reused while no grab shares it: a frame a grab of a whole screen
        // is about, at the stream's rate.
        if (imageFormat == QImage::Format_RGB32 && frame.size() == QSize(width, height) &&
            frame.isDetached()) {
            // Row by row, because the strides can differ: at width 1366 a row holds 5464 bytes,
            // while the source may pad it to more. The lock is held throughout, so no grab sees
            // half a frame.
            for (int y = 0; y < height; ++y)
                std::memcpy(frame.scanLine(y), bits + stride * std::size_t(y),
                            std::size_t(width) * 4);
        } else {
            // The slower path allocates or converts outside the lock. Nothing is lost between
            // unlock and lock, as the stream's callback is the only writer of `frame`.
            lock.unlock();
            QImage view(bits, width, height, qsizetype(stride), imageFormat);
            // An RGB32 view needs an explicit copy: converting to the format it already has would
            // share the buffer's memory, which PipeWire soon overwrites.
            QImage copy = imageFormat == QImage::Format_RGB32
                              ? view.copy()
                              : view.convertToFormat(QImage::Format_RGB32);
            lock.lock();
            frame = std::move(copy);
        }
        // Counted once the frame is in place and still under the lock, so a waiter that sees a
        // count above zero also finds the picture.
        ++shared->frames;
        lock.unlock();
        shared->arrived.notify_all();
    }

    static void process(void* me) {
        auto* self = static_cast<Stream*>(me);
        // Only the newest frame counts: the older ones go straight back.
        pw_buffer* newest = nullptr;
        // With A, B and C waiting, A goes back when B is taken and B when C is, leaving C to be
        // read. Each buffer taken must be queued again, or the producer runs out of them.
        while (pw_buffer* next = pw_stream_dequeue_buffer(self->stream)) {
            if (newest)
                pw_stream_queue_buffer(self->stream, newest);
            newest = next;
        }
        if (!newest)
            return;
        // The pointer goes first: the frame wakes waitForFrame, and a grab made at once then finds
        // the pointer that came with it.
        self->readCursor(newest->buffer);
        self->readFrame(newest->buffer);
        // Only after both readers have copied what they keep, as the memory may be refilled from
        // here on.
        pw_stream_queue_buffer(self->stream, newest);
    }
};

// Listeners keep a pointer to their event table, so these tables have static storage. Events left
// unset are null and are skipped.
const pw_core_events kCoreEvents = {
    .version = PW_VERSION_CORE_EVENTS,
    .error = &Stream::coreError,
};

const pw_registry_events kRegistryEvents = {
    .version = PW_VERSION_REGISTRY_EVENTS,
    .global_remove = &Stream::globalRemoved,
};

const pw_stream_events kStreamEvents = {
    .version = PW_VERSION_STREAM_EVENTS,
    .state_changed = &Stream::stateChanged,
    .param_changed = &Stream::paramChanged,
    .process = &Stream::process,
};

// Takes down whatever was built, so it also serves an open that failed halfway. The caller must
// not hold the loop's lock: stopping joins the loop's thread, which needs that lock to finish.
void endStream(Stream& s) {
    if (s.loop) {
        pw_thread_loop_lock(s.loop);
        if (s.stream) {
            // The hook goes first, so that destroying the stream does not call stateChanged and
            // report an end nobody caused.
            spa_hook_remove(&s.streamListener);
            pw_stream_destroy(s.stream);
        }
        if (s.registry) {
            spa_hook_remove(&s.registryListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(s.registry));
        }
        if (s.core) {
            spa_hook_remove(&s.coreListener);
            pw_core_disconnect(s.core);
        }
        pw_thread_loop_unlock(s.loop);
        pw_thread_loop_stop(s.loop);
    }
    // The context runs on the loop, so it goes after the thread has stopped and before the loop is
    // destroyed.
    if (s.context)
        pw_context_destroy(s.context);
    if (s.loop)
        pw_thread_loop_destroy(s.loop);
    s.loop = nullptr;
    s.context = nullptr;
    s.core = nullptr;
    s.stream = nullptr;
    s.registry = nullptr;
}

} // namespace

} // namespace Platform::Display

using Platform::Display::ScreenCastFrames;
using Platform::Display::Stream;

// Builds loop, context, core, registry and stream in that order; each step needs the earlier ones,
// save that the stream does without the registry. On success the caller owns the returned pointer
// and gives it back through vistrelCloseScreenCastStream.
extern "C" __attribute__((visibility("default"))) void*
vistrelOpenScreenCastStream(ScreenCastFrames* frames, int fd, quint32 node, QString* why) {
    using namespace Platform::Display;
    static std::once_flag initialised;
    std::call_once(initialised, [] { pw_init(nullptr, nullptr); });
    auto owned = std::make_unique<Stream>();
    Stream& s = *owned;
    s.shared = frames;
    // pw_context_connect_fd takes the descriptor and closes it even when it fails. Closing it
    // again could hit an unrelated file that has since been given the same number.
    bool fdGiven = false;
    // To be called with the loop unlocked, because it runs endStream; the exits below unlock
    // first.
    const auto failed = [&](const QString& reason) -> void* {
        if (fd >= 0 && !fdGiven)
            ::close(fd);
        endStream(s);
        if (why)
            *why = reason;
        return nullptr;
    };
    if (!frames || fd < 0)
        return failed(QStringLiteral("no stream to read"));
    s.loop = pw_thread_loop_new("vistrel-cast", nullptr);
    if (!s.loop)
        return failed(QStringLiteral("no loop"));
    s.context = pw_context_new(pw_thread_loop_get_loop(s.loop), nullptr, 0);
    if (!s.context || pw_thread_loop_start(s.loop) < 0)
        return failed(QStringLiteral("no context"));
    // The loop's thread is running from here on, so PipeWire objects are touched only under its
    // lock, and no callback sees the setup half done.
    pw_thread_loop_lock(s.loop);
    s.core = pw_context_connect_fd(s.context, fd, nullptr, 0);
    fdGiven = true;
    if (!s.core) {
        pw_thread_loop_unlock(s.loop);
        return failed(QStringLiteral("the connection was refused"));
    }
    pw_core_add_listener(s.core, &s.coreListener, &kCoreEvents, &s);
    // Set before the registry listener is added, since globalRemoved compares against it.
    s.node = node;
    s.registry = pw_core_get_registry(s.core, PW_VERSION_REGISTRY, 0);
    if (s.registry)
        pw_registry_add_listener(s.registry, &s.registryListener, &kRegistryEvents, &s);
    s.stream = pw_stream_new(s.core, "Vistrel screen recording",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                               "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (!s.stream) {
        pw_thread_loop_unlock(s.loop);
        return failed(QStringLiteral("no stream"));
    }
    // Attached before connecting, so the first state and format events are not missed.
    pw_stream_add_listener(s.stream, &s.streamListener, &kStreamEvents, &s);
    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    spa_pod_frame frame{};
    spa_rectangle defaultSize{1920, 1080}, smallest{1, 1}, largest{16384, 16384};
    spa_fraction defaultRate{30, 1}, slowest{0, 1}, fastest{1000, 1};
    spa_pod_builder_push_object(&builder, &frame, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    // In a choice the first value is the default and is repeated among the alternatives, hence 5
    // values for four formats. These are the formats imageFormatOf knows; a new one has to be
    // added in both places. The lowest rate, 0/1, admits a stream with a variable frame rate.
    spa_pod_builder_add(
        &builder, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                               SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &smallest, &largest),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &slowest, &fastest),
        0);
    const spa_pod* params[] = {static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &frame))};
    // PW_STREAM_FLAG_MAP_BUFFERS has PipeWire map the memory, which is what gives readFrame a data
    // pointer for file-descriptor buffers.
    const int connected = pw_stream_connect(
        s.stream, PW_DIRECTION_INPUT, node,
        pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
    pw_thread_loop_unlock(s.loop);
    if (connected < 0)
        return failed(QStringLiteral("the stream of node %1 cannot be connected").arg(node));
    return owned.release();
}

extern "C" __attribute__((visibility("default"))) void vistrelCloseScreenCastStream(void* stream) {
    if (!stream)
        return;
    // Frees the Stream at the end of the function, after endStream has unhooked the listeners
    // stored inside it.
    std::unique_ptr<Stream> owned(static_cast<Stream*>(stream));
    Platform::Display::endStream(*owned);
}
