/*
 * Encodes identical frames of one colour as MPEG-4 video and writes them into an MP4 file with the
 * FFmpeg libraries. writeTestMovie sets up the container, stream and encoder, then feeds frames
 * in, while drain moves finished packets into the file. The ok flag carries the first failure
 * forward, so later steps are skipped but the cleanup at the end still runs.
 */
#include "MovieFixture.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

namespace {

// The colour in the encoder's planar YUV 4:2:0, full frame.
void fillFrame(AVFrame* frame, const QColor& color) {
    const double r = color.red(), g = color.green(), b = color.blue();
    // The casts cut off the fraction: pure red gives 81 here, then 90 and 239 for the two colour
    // planes.
    const int y = static_cast<int>(0.257 * r + 0.504 * g + 0.098 * b + 16);
    const int u = static_cast<int>(-0.148 * r - 0.291 * g + 0.439 * b + 128);
    const int v = static_cast<int>(0.439 * r - 0.368 * g - 0.071 * b + 128);
    // Rows may be padded, so the step is linesize while only width bytes are written.
    for (int row = 0; row < frame->height; ++row)
        memset(frame->data[0] + row * frame->linesize[0], y, frame->width);
    for (int row = 0; row < frame->height / 2; ++row) {
        memset(frame->data[1] + row * frame->linesize[1], u, frame->width / 2);
        memset(frame->data[2] + row * frame->linesize[2], v, frame->width / 2);
    }
}

bool drain(AVCodecContext* encoder, AVFormatContext* output, AVStream* stream, AVPacket* packet) {
    // The encoder answers nonzero when it wants another frame or is fully flushed, so leaving the
    // loop counts as success.
    while (avcodec_receive_packet(encoder, packet) == 0) {
        // The muxer may have chosen a finer time base than the encoder's tenths of a second.
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(output, packet) < 0)
            return false;
    }
    return true;
}

} // namespace

bool writeTestMovie(const QString& path, const QSize& size, int frames, const QColor& color) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec)
        return false;
    const QByteArray name = QFile::encodeName(path);
    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, "mp4", name.constData()) < 0)
        return false;
    AVStream* stream = avformat_new_stream(output, nullptr);
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    encoder->width = size.width();
    encoder->height = size.height();
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->time_base = AVRational{1, 10};
    encoder->framerate = AVRational{10, 1};
    encoder->gop_size = 10;
    // Must be set before the encoder is opened, so that its headers go into the container's
    // header.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    bool ok = avcodec_open2(encoder, codec, nullptr) == 0 &&
              avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
    stream->time_base = encoder->time_base;
    ok = ok && avio_open(&output->pb, name.constData(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(output, nullptr) >= 0;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    frame->format = encoder->pix_fmt;
    frame->width = encoder->width;
    frame->height = encoder->height;
    ok = ok && av_frame_get_buffer(frame, 0) >= 0;
    for (int i = 0; ok && i < frames; ++i) {
        // The encoder may still hold the previous frame's buffer.
        ok = av_frame_make_writable(frame) >= 0;
        fillFrame(frame, color);
        frame->pts = i;
        ok =
            ok && avcodec_send_frame(encoder, frame) >= 0 && drain(encoder, output, stream, packet);
    }
    // A null frame flushes the encoder; packets it held back must be written before the trailer.
    ok = ok && avcodec_send_frame(encoder, nullptr) >= 0 && drain(encoder, output, stream, packet);
    ok = ok && av_write_trailer(output) >= 0;
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    // Freeing the context does not close the file, so that comes first.
    if (output->pb)
        avio_closep(&output->pb);
    avformat_free_context(output);
    return ok;
}
