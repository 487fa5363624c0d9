// The movie codecs' side of MovieFrameReader: the one place that reads movies through FFmpeg,
// a plug-in so that only a program that reads a movie maps FFmpeg and the libraries its
// codecs bring (TLS, SVG and more).
#include "Common/VistrelCommon/Imaging/MovieFrameReader.h"

#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "Platform/Media/ConverterImage.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// Packets read while looking for the first frame; a file that has none by then is taken as
// having no usable video.
constexpr int kMaxPacketsForFirstFrame = 2000;

// avformat_close_input() wants the address of a pointer, which it sets to null after freeing the
// context. The address of this by-value copy will do, as the unique_ptr drops its own. The other
// deleters work the same way.
struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

Input openInput(const QString& path) {
    // The demuxer opens the path itself: what is no regular file (a FIFO would hold it
    // waiting) is refused first.
    const int checked = Platform::FileSystem::openRegularFile(path, -1);
    if (checked < 0)
        return nullptr;
    ::close(checked);
    AVFormatContext* context = nullptr;
    // A local file only: the "file:" protocol keeps a name such as "http:x" from being read
    // as an address.
    const QByteArray url = "file:" + QFile::encodeName(path);
    if (avformat_open_input(&context, url.constData(), nullptr, nullptr) < 0)
        return nullptr;
    // Owned only from here: on failure avformat_open_input() has already freed the context.
    Input input(context);
    // Reads ahead to fill in stream parameters that some containers leave out of their header; the
    // callers need size and codec before decoding.
    if (avformat_find_stream_info(context, nullptr) < 0)
        return nullptr;
    return input;
}

// Scales a decoded frame to width x height and converts it to packed RGB or RGBA. The source size
// is the frame's own, which may differ from the one in the stream's parameters. Null when the
// image, the scaler or the conversion cannot be had.
QImage convert(const AVFrame* frame, int width, int height,
               QImage::Format format = QImage::Format_RGBA8888) {
    QImage image = Platform::Media::imageForPictureConverter(QSize(width, height), format);
    if (image.isNull())
        return {};
    const AVPixelFormat target =
        format == QImage::Format_RGB888 ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_RGBA;
    SwsContext* scaler =
        sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                       width, height, target, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler)
        return {};
    // Packed pixels use one plane, so the others stay null. The stride comes from the image, as
    // its rows may be padded.
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    const int rows =
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(scaler);
    return rows > 0 ? image : QImage();
}

// Feeds packets to the decoder until one yields a picture, and drains the decoder if none did. The
// result has the size from the stream's parameters, checked before a decoder is opened; each
// decoded frame is checked again, since its size can differ.
QImage firstFrame(const QString& path) {
    Input input = openInput(path);
    if (!input)
        return {};
    const AVCodec* codec = nullptr;
    const int streamIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (streamIndex < 0 || !codec)
        return {};
    const AVCodecParameters* parameters = input->streams[streamIndex]->codecpar;
    const int width = parameters->width;
    const int height = parameters->height;
    if (!Platform::Limits::imageSizeAllowed(width, height))
        return {};

    std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return {};
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame)
        return {};

    const auto receive = [&]() -> QImage {
        if (avcodec_receive_frame(decoder.get(), frame.get()) < 0)
            return {};
        if (!Platform::Limits::imageSizeAllowed(frame->width, frame->height))
            return {};
        return convert(frame.get(), width, height);
    };
    // Packets of every stream count towards the limit, audio included.
    for (int count = 0; count < kMaxPacketsForFirstFrame; ++count) {
        if (av_read_frame(input.get(), packet.get()) < 0)
            break;
        const bool ours = packet->stream_index == streamIndex;
        const int sent = ours ? avcodec_send_packet(decoder.get(), packet.get()) : 0;
        // The decoder keeps its own reference to what it needs, so the packet is released here on
        // each path, also for other streams and after an error.
        av_packet_unref(packet.get());
        if (!ours || sent < 0)
            continue;
        QImage image = receive();
        if (!image.isNull())
            return image;
    }
    // Decoders that hold frames back give them up once drained.
    avcodec_send_packet(decoder.get(), nullptr);
    return receive();
}

// Every frame, as opaque RGB (a movie has no alpha), with its presentation time.
bool allFrames(const QString& path, qint64 byteLimit, QList<QImage>* images,
               QList<int>* milliseconds) {
    Input input = openInput(path);
    if (!input)
        return false;
    const AVCodec* codec = nullptr;
    const int streamIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (streamIndex < 0 || !codec)
        return false;
    const AVStream* stream = input->streams[streamIndex];
    const AVCodecParameters* parameters = stream->codecpar;
    const int width = parameters->width;
    const int height = parameters->height;
    if (!Platform::Limits::imageSizeAllowed(width, height))
        return false;
    // Counted in 64 bits, as the total over many frames can pass an int. At 1920 x 1080 a frame
    // takes 6,220,800 bytes, so a limit of 100,000,000 admits 16 frames and the 17th fails the
    // movie.
    const qint64 frameBytes = qint64(width) * height * 3;

    std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return false;
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame)
        return false;

    struct Shown {
        double seconds;
        QImage image;
    };
    // Collected here and handed over at the end, so a false return leaves the caller's lists
    // untouched.
    std::vector<Shown> shown;
    bool failed = false;
    // Takes every frame the decoder has ready, as one packet may give none or several. A size
    // change, the byte limit or a failed conversion refuses the whole movie; a decoder that wants
    // more input or reports an error just ends the loop.
    const auto drain = [&] {
        while (!failed && avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            if (frame->width != width || frame->height != height ||
                qint64(shown.size() + 1) * frameBytes > byteLimit) {
                failed = true;
                break;
            }
            QImage image = convert(frame.get(), width, height, QImage::Format_RGB888);
            if (image.isNull()) {
                failed = true;
                break;
            }
            const int64_t time = frame->best_effort_timestamp != AV_NOPTS_VALUE
                                     ? frame->best_effort_timestamp
                                     : frame->pts;
            // Frames without a timestamp are placed 0.1 s apart, the third at 0.2 s. Otherwise
            // ticks are multiplied by the time base: 512 ticks of 1/12800 s are 0.04 s.
            const double seconds = time == AV_NOPTS_VALUE
                                       ? double(shown.size()) / 10.0
                                       : double(time) * av_q2d(stream->time_base);
            shown.push_back({seconds, std::move(image)});
        }
    };
    // Stops at the end of the file or at a read error; frames decoded by then are kept.
    while (!failed && av_read_frame(input.get(), packet.get()) >= 0) {
        const bool ours = packet->stream_index == streamIndex;
        const int sent = ours ? avcodec_send_packet(decoder.get(), packet.get()) : 0;
        av_packet_unref(packet.get());
        if (ours && sent >= 0)
            drain();
    }
    if (!failed) {
        // A null packet starts draining, so frames held back for reordering come out; without it
        // the movie could lose its tail.
        avcodec_send_packet(decoder.get(), nullptr);
        drain();
    }
    if (failed || shown.empty())
        return false;
    // The durations below are differences between neighbours, so the frames have to be in order of
    // time; a stable sort keeps equal times in decoding order.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Shown& a, const Shown& b) { return a.seconds < b.seconds; });
    // A frame shows until the next one; the last as long as the one before it, 0.1 s alone.
    int last = 100;
    for (size_t i = 0; i < shown.size(); ++i) {
        // The value carries over, so the final frame repeats the one before. Frames at 0, 0.04 and
        // 0.1 s show for 40, 60 and 60 ms; equal times give 1 ms and a gap of 12 s is cut to 10 s.
        if (i + 1 < shown.size())
            last = std::clamp(int(std::lround((shown[i + 1].seconds - shown[i].seconds) * 1000)), 1,
                              10000);
        images->append(std::move(shown[i].image));
        milliseconds->append(last);
    }
    return true;
}

std::optional<double> durationInSeconds(const QString& path) {
    Input input = openInput(path);
    if (!input)
        return std::nullopt;
    // The container's duration is in millionths of a second: 2,500,000 is 2.5 s.
    if (input->duration != AV_NOPTS_VALUE && input->duration > 0)
        return static_cast<double>(input->duration) / AV_TIME_BASE;
    std::optional<double> longest;
    // Stream durations count in each stream's own time base, so they are compared in seconds.
    // Streams of all kinds take part, not just video.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (stream->duration == AV_NOPTS_VALUE || stream->duration <= 0)
            continue;
        const double seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
        if (!longest || seconds > *longest)
            longest = seconds;
    }
    return longest;
}

} // namespace

// Exported under an unmangled name, since MovieFrameReader looks it up by that string; a new name
// or parameter list has to change on both sides. An unreadable movie sets a null image.
extern "C" __attribute__((visibility("default"))) void
vistrelReadMovieFirstFrame(const QString* path, QImage* frame) {
    *frame = firstFrame(*path);
}

extern "C" __attribute__((visibility("default"))) bool vistrelReadMovieDuration(const QString* path,
                                                                                double* seconds) {
    const std::optional<double> duration = durationInSeconds(*path);
    if (duration)
        *seconds = *duration;
    return duration.has_value();
}

extern "C" __attribute__((visibility("default"))) bool
vistrelReadMovieAllFrames(const QString* path, qint64 byteLimit, QList<QImage>* images,
                          QList<int>* milliseconds) {
    return allFrames(*path, byteLimit, images, milliseconds);
}
