/*
 * Encodes BGRA or YUV pictures and stereo float sound into an MP4 file with H.264 and AAC. open()
 * sets up codecs, streams and file in one State; the write calls fill frames and pass them to
 * State::encode(), where the packets of all tracks meet under one mutex. finish() drains the
 * codecs, writes the trailer and puts the movie in place, copying a fragmented one through
 * remuxWithIndexFirst() first. The first failed write is kept and later write calls are refused
 * with it; finish() then saves the whole fragments or removes the file.
 */
#include "Platform/Media/MovieEncoder.h"

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Media/CodecCalls.h"
#include "Platform/Media/PictureConversion.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <latch>
#include <mutex>
#include <vector>

#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace Platform::Media {

namespace {

constexpr const char* kDomain = "Platform.Media";

QString ffmpegText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    codecs().av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

bool ffFail(Error* error, int code, const QString& what) {
    return fail(error, kDomain, code, what + QStringLiteral(": ") + ffmpegText(code));
}

// A failed write of the file says its system error (a full disk is ENOSPC), so that whoever
// shows it can tell that case apart; FFmpeg's own codes stay in the media domain.
Error writeError(int code, const QString& what) {
    // On POSIX, FFmpeg passes a system error on as its negated errno, such as -28 for ENOSPC,
    // while its own codes are tags far below -4096 (AVERROR_EOF is -541478725). The range tells
    // the two kinds apart.
    if (code < 0 && code > -4096)
        return posixError(-code, what);
    return Error{
        QString::fromLatin1(kDomain), code, what + QStringLiteral(": ") + ffmpegText(code), {}, {}};
}

} // namespace

// One AAC track: its encoder, stream, the frame being filled and where it starts.
struct AudioTrackState {
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int filled = 0; // samples of frame filled so far
    // Where the next frame starts, counted in samples, because the codec's time base is one
    // sample.
    std::int64_t pts = 0;
};

// Owns every FFmpeg object of one movie. open() can therefore return at any failed step and leave
// the cleaning up to the destructor.
struct MovieEncoder::State {
    MovieSettings settings;
    QString path;
    // The same as path for a fragmented movie; otherwise path with ".writing" appended, until
    // finish() renames it.
    QString writingPath; // the fragmented file while encoding
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVStream* videoStream = nullptr;
    SwsContext* scaler = nullptr; // only when the frames handed in are scaled
    // Unscaled frames are converted directly, a large one in bands side by side: the first
    // band on the caller's thread, the others on this queue.
    std::vector<int> bandStarts; // the first row of each band, then the height
    std::shared_ptr<DispatchQueue> bandQueue;
    AVFrame* videoFrame = nullptr;
    AVPacket* videoPacket = nullptr;
    AudioTrackState audioTracks[2];
    int audioTrackCount = 0;
    // Pictures the encoder accepted, including those it still holds back.
    std::int64_t framesWritten = 0;
    std::mutex muxing;               // packets of both encoders meet in the muxer
    std::atomic<bool> failed{false}; // set by either kind's thread
    Error failure;                   // the first failed write (under muxing)
    // The length of the file up to the end of its last whole fragment: what is on disk after
    // the last write that landed (each packet is flushed, and the muxer hands the file whole
    // fragments only). A failed write may leave part of a fragment beyond it.
    qint64 wholeLength = 0;
    // True from a written header until finish() or release() has dealt with the trailer, so that
    // no second trailer is written.
    bool headerWritten = false;

    ~State() { release(); }

    // The H.264 encoder, its stream and frame, and the BGRA conversion.
    bool openVideo(Error* error);
    void convert(const uchar* bgra, qsizetype bytesPerLine, AVFrame* into);
    bool openAudio(AudioTrackState& track, Error* error);

    // May run twice, since finish() calls it after a failure and the destructor follows. The calls
    // that take a pointer's address null it; format and scaler are passed by value and have to be
    // nulled by hand.
    void release() {
        // This is the case of an encoder dropped without finish(): the file gets its trailer, but
        // frames still held in the codecs are not drained and nothing is renamed.
        if (format && headerWritten && !failed)
            codecs().av_write_trailer(format);
        headerWritten = false;
        // Freeing the format context frees its streams but does not close the file, so the file is
        // closed first, while pb can still be reached.
        if (format && format->pb)
            codecs().avio_closep(&format->pb);
        codecs().avformat_free_context(format);
        format = nullptr;
        codecs().avcodec_free_context(&video);
        codecs().sws_freeContext(scaler);
        scaler = nullptr;
        codecs().av_frame_free(&videoFrame);
        codecs().av_packet_free(&videoPacket);
        for (AudioTrackState& track : audioTracks) {
            codecs().avcodec_free_context(&track.codec);
            codecs().av_frame_free(&track.frame);
            codecs().av_packet_free(&track.packet);
        }
    }

    // Sends one frame (null to flush) and writes the packets it gives.
    bool encode(AVCodecContext* codec, AVStream* stream, AVPacket* packet, AVFrame* frame,
                Error* error) {
        int result = codecs().avcodec_send_frame(codec, frame);
        // A codec that is already drained answers another flush with AVERROR_EOF, which is no
        // failure.
        if (result < 0 && !(frame == nullptr && result == AVERROR_EOF))
            return ffFail(error, result, QStringLiteral("The encoder refused a frame"));
        // One frame may give no packet or several, as the encoder holds frames back and a flush
        // releases the rest. EAGAIN says that it wants another frame, AVERROR_EOF that it is
        // drained.
        for (;;) {
            // The packet can be reused without an unref here: av_interleaved_write_frame takes its
            // data over, and after av_write_frame the next receive drops what is left.
            result = codecs().avcodec_receive_packet(codec, packet);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return true;
            if (result < 0)
                return ffFail(error, result, QStringLiteral("The encoder failed"));
            // The muxer may have replaced the stream's time base when the header was written. If
            // 1/30 became 1/15360, the timestamp 1 turns into 512.
            codecs().av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Locked for each packet and not for the whole call, so picture and sound can be
            // encoded at the same time. The codec calls above run unlocked, so one codec must not
            // be driven by two threads at once.
            std::lock_guard lock(muxing);
            // A fragmented movie takes each track as it comes: the sound may run seconds
            // behind the picture (a source that hands over long blocks), and waiting to
            // interleave would hold the picture's fragments back by as much. The rewrite at
            // the end interleaves them.
            result = settings.fragmented ? codecs().av_write_frame(format, packet)
                                         : codecs().av_interleaved_write_frame(format, packet);
            // Writes are buffered, so a failure may show in pb->error while the muxer call itself
            // reports success.
            if (result < 0 || format->pb->error < 0) {
                // The exchange lets the first failure alone be recorded; a later one on another
                // thread reports that same error. Errors from the codec itself return above and do
                // not set failed.
                if (!failed.exchange(true))
                    failure = writeError(result < 0 ? result : format->pb->error,
                                         QStringLiteral("The movie could not be written"));
                return fail(error, failure);
            }
            // What FFmpeg's avio_tell is.
            wholeLength = codecs().avio_seek(format->pb, 0, SEEK_CUR);
        }
    }

    // Why a call on a movie that failed is refused: the write that failed.
    bool refuse(Error* error) {
        // failed is set just before failure is filled in, both under this lock. A thread that
        // already sees failed waits here until the error is complete.
        std::lock_guard lock(muxing);
        return fail(error, failure);
    }

    // After a failed write: the file is cut back to its last whole fragment, which plays, and
    // given the index first when there is room for that; otherwise it stays fragmented.
    void keepWhatWasWritten() {
        const QByteArray file = QFile::encodeName(writingPath);
        // The file must be closed by now, which finish() ensures through release(); buffered bytes
        // could otherwise land after the cut. If 5,000,000 bytes were whole and the failed write
        // left 5,200,000, the last 200,000 go.
        if (wholeLength > 0 && ::truncate(file.constData(), wholeLength) != 0)
            return;
        // The copy replaces the cut file by a rename once it is complete, so a copy that fails
        // costs nothing. Its error is not passed on, because finish() reports the write that
        // failed first.
        const QString rewritten = path + QStringLiteral(".faststart.mp4");
        if (remuxWithIndexFirst(path, rewritten) &&
            ::rename(QFile::encodeName(rewritten).constData(), file.constData()) == 0)
            return;
        QFile::remove(rewritten);
    }
};

MoviePicture::~MoviePicture() {
    codecs().av_frame_free(&m_frame);
}
// A frame has one owner. The picture moved from is left empty, and convertVideoFrame() allocates a
// new frame for it if it is used again.
MoviePicture::MoviePicture(MoviePicture&& other) noexcept : m_frame(other.m_frame) {
    other.m_frame = nullptr;
}
MoviePicture& MoviePicture::operator=(MoviePicture&& other) noexcept {
    // Without this test, moving a picture onto itself would free the frame it is meant to keep.
    if (this != &other) {
        codecs().av_frame_free(&m_frame);
        m_frame = other.m_frame;
        other.m_frame = nullptr;
    }
    return *this;
}

// The constructor and destructor stand here because State is a complete type only in this file,
// and destroying m_state needs the complete type.
MovieEncoder::MovieEncoder() = default;
MovieEncoder::~MovieEncoder() = default;

bool MovieEncoder::State::openVideo(Error* error) {
    State& state = *this;
    const QSize size = state.settings.videoSize;
    int result = 0;
    const AVCodec* h264 = codecs().avcodec_find_encoder_by_name("libx264");
    if (!h264)
        return fail(error, kDomain, 4, QStringLiteral("No H.264 encoder (libx264) in libavcodec"));
    state.video = codecs().avcodec_alloc_context3(h264);
    state.video->width = size.width();
    state.video->height = size.height();
    state.video->pix_fmt = AV_PIX_FMT_YUV420P;
    state.video->time_base = AVRational{1, state.settings.frameRate};
    state.video->framerate = AVRational{state.settings.frameRate, 1};
    // A key frame every second starts a fragment: a killed recording loses at most the
    // second or two the encoder and the muxer still held.
    state.video->gop_size = state.settings.frameRate;
    state.video->codec_tag = MKTAG('a', 'v', 'c', '1');
    // Has to be set before the codec is opened: the container then keeps the codec's parameter
    // sets in its header, and the encoder does not repeat them in the key frames.
    if (state.format->oformat->flags & AVFMT_GLOBALHEADER)
        state.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* videoOptions = nullptr;
    codecs().av_dict_set(&videoOptions, "preset", state.settings.preset.toUtf8().constData(), 0);
    codecs().av_dict_set_int(&videoOptions, "crf", state.settings.crf, 0);
    if (state.settings.encoderThreads > 0)
        state.video->thread_count = state.settings.encoderThreads;
    // A negative value leaves the preset's own lookahead in force; 0 is a real setting and is
    // passed on.
    if (state.settings.lookaheadFrames >= 0) {
        const QByteArray parameters =
            "rc-lookahead=" + QByteArray::number(state.settings.lookaheadFrames);
        codecs().av_dict_set(&videoOptions, "x264-params", parameters.constData(), 0);
    }
    result = codecs().avcodec_open2(state.video, h264, &videoOptions);
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed whether or
    // not the codec opened.
    codecs().av_dict_free(&videoOptions);
    if (result < 0)
        return ffFail(error, result, QStringLiteral("The H.264 encoder did not open"));
    // The stream is made after the codec is open, because the parameters copied into it include
    // the global header that opening produced.
    state.videoStream = codecs().avformat_new_stream(state.format, nullptr);
    codecs().avcodec_parameters_from_context(state.videoStream->codecpar, state.video);
    state.videoStream->time_base = state.video->time_base;
    state.videoStream->avg_frame_rate = state.video->framerate;

    state.videoFrame = codecs().av_frame_alloc();
    state.videoFrame->format = AV_PIX_FMT_YUV420P;
    state.videoFrame->width = size.width();
    state.videoFrame->height = size.height();
    if ((result = codecs().av_frame_get_buffer(state.videoFrame, 0)) < 0)
        return ffFail(error, result, QStringLiteral("No memory for video"));
    state.videoPacket = codecs().av_packet_alloc();

    // An empty source size means that frames come in at the movie's own size. The resolved size is
    // stored, as convert() takes its width and height from there.
    const QSize source = state.settings.sourceSize.isEmpty() ? size : state.settings.sourceSize;
    state.settings.sourceSize = source;
    if (source == size) {
        // A band of about 1.5 million pixels takes ~1 ms; smaller pictures are not worth a
        // hand-over to another thread.
        const double pixels = double(size.width()) * size.height();
        // 3840 x 2160 is 8,294,400 pixels, or 5.53 shares, which rounds to 6 bands, cut to 4 when
        // conversionThreads is 4; 1920 x 1080 gives 1. The inner max keeps the upper bound of the
        // clamp from falling below the lower.
        const int bands = std::clamp(int(std::lround(pixels / 1.5e6)), 1,
                                     std::max(1, state.settings.conversionThreads));
        // Each start is rounded down to an even row, because two rows of the picture share one row
        // of chroma. A height of 1606 in 4 bands starts at 0, 400, 802 and 1204, and the height
        // added last closes the final band.
        for (int band = 0; band < bands; ++band)
            state.bandStarts.push_back((size.height() * band / bands) & ~1);
        state.bandStarts.push_back(size.height());
        if (bands > 1)
            state.bandQueue =
                DispatchQueue::makeConcurrent(QStringLiteral("Movie picture bands"), bands - 1);
        return true;
    }
    // The context is described through options, all of which must be set before sws_init_context
    // builds the conversion from them.
    state.scaler = codecs().sws_alloc_context();
    codecs().av_opt_set_int(state.scaler, "srcw", source.width(), 0);
    codecs().av_opt_set_int(state.scaler, "srch", source.height(), 0);
    codecs().av_opt_set_int(state.scaler, "src_format", AV_PIX_FMT_BGRA, 0);
    codecs().av_opt_set_int(state.scaler, "dstw", size.width(), 0);
    codecs().av_opt_set_int(state.scaler, "dsth", size.height(), 0);
    codecs().av_opt_set_int(state.scaler, "dst_format", AV_PIX_FMT_YUV420P, 0);
    codecs().av_opt_set_int(state.scaler, "sws_flags", SWS_BILINEAR, 0);
    if ((result = codecs().sws_init_context(state.scaler, nullptr, nullptr)) < 0)
        return ffFail(error, result, QStringLiteral("No BGRA conversion"));

    return true;
}

// Fills a YUV 4:2:0 frame of the movie's size. The caller has to make the frame writable first.
// All scaled conversions share one scaler, so they must not run side by side.
void MovieEncoder::State::convert(const uchar* bgra, qsizetype bytesPerLine, AVFrame* into) {
    if (scaler) {
        const uint8_t* const planes[] = {bgra};
        const int strides[] = {int(bytesPerLine)};
        codecs().sws_scale(scaler, planes, strides, 0, settings.sourceSize.height(), into->data,
                           into->linesize);
        return;
    }
    const int width = settings.sourceSize.width();
    const auto band = [&, into](std::size_t index) {
        const int first = bandStarts[index];
        // The chroma planes have half the rows: a band that starts at row 540 starts at row 270 in
        // both of them. This is exact because band starts are even.
        uint8_t* const planes[] = {into->data[0] + std::ptrdiff_t(first) * into->linesize[0],
                                   into->data[1] + std::ptrdiff_t(first / 2) * into->linesize[1],
                                   into->data[2] + std::ptrdiff_t(first / 2) * into->linesize[2]};
        convertBGRAToYUV420(bgra + std::ptrdiff_t(first) * bytesPerLine, bytesPerLine, width,
                            bandStarts[index + 1] - first, planes, into->linesize);
    };
    // bandStarts holds one entry more than there are bands, so index + 1 is valid for the last
    // band too.
    const std::size_t bands = bandStarts.size() - 1;
    if (bands == 1 || !bandQueue) {
        for (std::size_t index = 0; index < bands; ++index)
            band(index);
        return;
    }
    // Counts the bands handed to the queue, 3 of 4. The jobs refer to band and done on this stack
    // frame, so the function must not return before the wait below has ended.
    std::latch done(std::ptrdiff_t(bands - 1));
    for (std::size_t index = 1; index < bands; ++index)
        bandQueue->async([&band, &done, index] {
            band(index);
            done.count_down();
        });
    // Converted after the others are queued, so that this thread works alongside them and does not
    // hold them up.
    band(0);
    done.wait();
}

bool MovieEncoder::State::openAudio(AudioTrackState& track, Error* error) {
    const AVCodec* aac = codecs().avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac)
        return fail(error, kDomain, 5, QStringLiteral("No AAC encoder in libavcodec"));
    track.codec = codecs().avcodec_alloc_context3(aac);
    // The encoder takes a separate plane of floats for each channel; writeAudioToTrack() splits
    // the interleaved samples into them.
    track.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    track.codec->sample_rate = kAudioSampleRate;
    codecs().av_channel_layout_default(&track.codec->ch_layout, kAudioChannels);
    track.codec->bit_rate = kAudioBitRate;
    track.codec->time_base = AVRational{1, kAudioSampleRate};
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        track.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = codecs().avcodec_open2(track.codec, aac, nullptr);
    if (result < 0)
        return ffFail(error, result, QStringLiteral("The AAC encoder did not open"));
    track.stream = codecs().avformat_new_stream(format, nullptr);
    codecs().avcodec_parameters_from_context(track.stream->codecpar, track.codec);
    track.stream->time_base = track.codec->time_base;
    track.frame = codecs().av_frame_alloc();
    track.frame->format = AV_SAMPLE_FMT_FLTP;
    track.frame->sample_rate = kAudioSampleRate;
    // The codec sets frame_size when it is opened, so the frame can be sized no earlier.
    // av_frame_get_buffer allocates from the format, layout and sample count set here.
    track.frame->nb_samples = track.codec->frame_size;
    codecs().av_channel_layout_copy(&track.frame->ch_layout, &track.codec->ch_layout);
    if ((result = codecs().av_frame_get_buffer(track.frame, 0)) < 0)
        return ffFail(error, result, QStringLiteral("No memory for audio"));
    track.packet = codecs().av_packet_alloc();
    return true;
}

bool MovieEncoder::open(const QString& path, const MovieSettings& settings, Error* error) {
    // One encoder writes one movie at a time; after finish() it can open another.
    if (m_state)
        return fail(error, kDomain, 1, QStringLiteral("The movie is already open"));
    const QSize size = settings.videoSize;
    if (!settings.video && !settings.audio)
        return fail(error, kDomain, 2, QStringLiteral("A movie needs a picture or sound"));
    // YUV 4:2:0 keeps one chroma sample for each 2 x 2 pixels, so both sides must be even: 1921 x
    // 1080 is refused. A movie with sound alone skips the check.
    if (settings.video && (size.width() < 2 || size.height() < 2 || size.width() % 2 ||
                           size.height() % 2 || size.width() > 16384 || size.height() > 16384))
        return fail(error, kDomain, 2,
                    QStringLiteral("The video size %1 x %2 is not an even size a movie can have")
                        .arg(size.width())
                        .arg(size.height()));
    if (settings.video && (settings.frameRate < 1 || settings.frameRate > 240))
        return fail(error, kDomain, 3,
                    QStringLiteral("The frame rate %1 is out of range").arg(settings.frameRate));

    // Built aside and moved into m_state at the very end. A return before that destroys it, and
    // the encoder stays closed.
    auto state = std::make_unique<State>();
    state->settings = settings;
    state->path = path;
    state->writingPath = settings.fragmented ? path : path + QStringLiteral(".writing");
    const QByteArray file = QFile::encodeName(state->writingPath);
    int result =
        codecs().avformat_alloc_output_context2(&state->format, nullptr, "mp4", file.constData());
    if (result < 0)
        return ffFail(error, result, QStringLiteral("No MPEG-4 writer"));

    if (settings.video && !state->openVideo(error))
        return false;

    state->audioTrackCount = settings.audio ? (settings.secondAudioTrack ? 2 : 1) : 0;
    for (int track = 0; track < state->audioTrackCount; ++track)
        if (!state->openAudio(state->audioTracks[track], error))
            return false;

    // The file is created after the codecs have opened, so an encoder that is missing or refuses
    // its settings neither leaves a file behind nor empties one that is already there.
    if ((result = codecs().avio_open(&state->format->pb, file.constData(), AVIO_FLAG_WRITE)) < 0)
        return ffFail(
            error, result,
            QStringLiteral("The movie \"%1\" could not be created").arg(state->writingPath));
    AVDictionary* muxOptions = nullptr;
    if (settings.fragmented) {
        // Each fragment goes to the file as it is cut, not when the write buffer fills.
        state->format->flags |= AVFMT_FLAG_FLUSH_PACKETS;
        // empty_moov writes the header before any sample, so what is on disk can be played from
        // its fragments without a trailer. frag_duration below is in microseconds: a fragment is
        // also cut after one second when no key frame does it, as in a movie with sound alone.
        codecs().av_dict_set(&muxOptions, "movflags", "frag_keyframe+empty_moov+default_base_moof",
                             0);
        codecs().av_dict_set_int(&muxOptions, "frag_duration", 1000000, 0);
    } else {
        // The index is moved ahead of the media data while the trailer is written, which passes
        // over the file a second time.
        codecs().av_dict_set(&muxOptions, "movflags", "+faststart", 0);
    }
    result = codecs().avformat_write_header(state->format, &muxOptions);
    codecs().av_dict_free(&muxOptions);
    if (result < 0) {
        // headerWritten is still false, so this closes the file without a trailer, and it can then
        // be removed.
        state->release();
        QFile::remove(state->writingPath);
        return ffFail(error, result, QStringLiteral("The movie header could not be written"));
    }
    state->headerWritten = true;
    // Flushed so that the header is on disk and wholeLength counts it, even if the very first
    // fragment fails.
    codecs().avio_flush(state->format->pb);
    state->wholeLength = codecs().avio_seek(state->format->pb, 0, SEEK_CUR);
    m_state = std::move(state);
    return true;
}

bool MovieEncoder::writeVideoFrame(const uchar* bgra, qsizetype bytesPerLine,
                                   std::int64_t frameIndex, Error* error) {
    // Tested before the check for an open movie, so that the caller learns the system error of the
    // lost write and not the general message below.
    if (m_state && m_state->failed)
        return m_state->refuse(error);
    if (!m_state || !m_state->video)
        return fail(error, kDomain, 6, QStringLiteral("The movie is not open for writing"));
    State& s = *m_state;
    // The encoder may still hold a reference to the picture sent last. This call gives the frame a
    // buffer of its own before it is overwritten.
    int result = codecs().av_frame_make_writable(s.videoFrame);
    if (result < 0)
        return ffFail(error, result, QStringLiteral("No frame to write into"));
    s.convert(bgra, bytesPerLine, s.videoFrame);
    // The time base is one frame, so index 60 at 30 frames a second is shown at 2 s. No picture is
    // made up for an index that is left out.
    s.videoFrame->pts = frameIndex;
    if (!s.encode(s.video, s.videoStream, s.videoPacket, s.videoFrame, error))
        return false;
    ++s.framesWritten;
    return true;
}

bool MovieEncoder::writeVideoPlanes(const uint8_t* const planes[3], const int strides[3],
                                    std::int64_t frameIndex, Error* error) {
    if (m_state && m_state->failed)
        return m_state->refuse(error);
    if (!m_state || !m_state->video)
        return fail(error, kDomain, 6, QStringLiteral("The movie is not open for writing"));
    State& s = *m_state;
    if (const int result = codecs().av_frame_make_writable(s.videoFrame); result < 0)
        return ffFail(error, result, QStringLiteral("No frame to write into"));
    // The planes must already be YUV 4:2:0 in the movie's size; sourceSize and convert() play no
    // part here. Strides may differ from the frame's, as the copy goes row by row.
    codecs().av_image_copy(s.videoFrame->data, s.videoFrame->linesize,
                           const_cast<const uint8_t**>(planes), strides, AV_PIX_FMT_YUV420P,
                           s.videoFrame->width, s.videoFrame->height);
    s.videoFrame->pts = frameIndex;
    if (!s.encode(s.video, s.videoStream, s.videoPacket, s.videoFrame, error))
        return false;
    ++s.framesWritten;
    return true;
}

bool MovieEncoder::convertVideoFrame(const uchar* bgra, qsizetype bytesPerLine,
                                     MoviePicture& picture, Error* error) {
    if (m_state && m_state->failed)
        return m_state->refuse(error);
    if (!m_state || !m_state->video)
        return fail(error, kDomain, 6, QStringLiteral("The movie is not open for writing"));
    State& s = *m_state;
    // The frame is allocated at the first use and kept for later ones, so a picture belongs with
    // movies of one size. Nothing is sent to the encoder here; writeVideoPicture() does that.
    if (!picture.m_frame) {
        picture.m_frame = codecs().av_frame_alloc();
        if (!picture.m_frame)
            return fail(error, kDomain, 7, QStringLiteral("No memory for video"));
        picture.m_frame->format = AV_PIX_FMT_YUV420P;
        picture.m_frame->width = s.videoFrame->width;
        picture.m_frame->height = s.videoFrame->height;
        if (const int result = codecs().av_frame_get_buffer(picture.m_frame, 0); result < 0) {
            // A frame without buffers must not stay in the picture, or the next call would take it
            // for one that is ready to use.
            codecs().av_frame_free(&picture.m_frame);
            return ffFail(error, result, QStringLiteral("No memory for video"));
        }
    } else if (const int result = codecs().av_frame_make_writable(picture.m_frame); result < 0) {
        // Still referenced by the encoder only if it kept the frame: then a copy is made.
        return ffFail(error, result, QStringLiteral("No frame to write into"));
    }
    s.convert(bgra, bytesPerLine, picture.m_frame);
    return true;
}

bool MovieEncoder::writeVideoPicture(MoviePicture& picture, std::int64_t frameIndex, Error* error) {
    if (m_state && m_state->failed)
        return m_state->refuse(error);
    if (!m_state || !m_state->video || !picture.m_frame)
        return fail(error, kDomain, 6, QStringLiteral("The movie is not open for writing"));
    State& s = *m_state;
    // The picture's own frame goes to the encoder without a copy. The encoder may keep a reference
    // to it, which is why convertVideoFrame() makes the frame writable before filling it again.
    picture.m_frame->pts = frameIndex;
    if (!s.encode(s.video, s.videoStream, s.videoPacket, picture.m_frame, error))
        return false;
    ++s.framesWritten;
    return true;
}

bool MovieEncoder::writeAudio(const float* samples, int frames, Error* error) {
    return writeAudioToTrack(0, samples, frames, error);
}

bool MovieEncoder::writeAudioToTrack(int trackIndex, const float* samples, int frames,
                                     Error* error) {
    if (m_state && m_state->failed)
        return m_state->refuse(error);
    if (!m_state || trackIndex < 0 || trackIndex >= m_state->audioTrackCount)
        return fail(error, kDomain, 6, QStringLiteral("The movie is not open for audio"));
    State& s = *m_state;
    AudioTrackState& track = s.audioTracks[trackIndex];
    const int frameSize = track.codec->frame_size;
    // Blocks of any length are cut to the codec's frame size. With 1024 samples to a frame and
    // 1000 already filled, 100 more put 24 into this frame, which is sent, and 76 into the next.
    while (frames > 0) {
        // Needed at the start of a frame alone: one that is partly filled has not been sent, so
        // the encoder holds no reference to it.
        if (track.filled == 0) {
            int result = codecs().av_frame_make_writable(track.frame);
            if (result < 0)
                return ffFail(error, result, QStringLiteral("No audio frame to write into"));
        }
        const int take = std::min(frames, frameSize - track.filled);
        auto* left = reinterpret_cast<float*>(track.frame->data[0]) + track.filled;
        auto* right = reinterpret_cast<float*>(track.frame->data[1]) + track.filled;
        for (int i = 0; i < take; ++i) {
            left[i] = samples[2 * i];
            right[i] = samples[2 * i + 1];
        }
        samples += 2 * take;
        frames -= take;
        track.filled += take;
        if (track.filled == frameSize) {
            // Frames of 1024 samples start at 0, 1024, 2048. Position and fill count move on
            // before the frame is sent, so the track stands at the start of a new frame even when
            // encode() fails.
            track.frame->pts = track.pts;
            track.pts += frameSize;
            track.filled = 0;
            if (!s.encode(track.codec, track.stream, track.packet, track.frame, error))
                return false;
        }
    }
    return true;
}

bool MovieEncoder::finish(Error* error) {
    if (!m_state)
        return fail(error, kDomain, 6, QStringLiteral("The movie is not open"));
    // The trailer is written without the muxing lock, so threads that write pictures or sound must
    // have stopped before this call.
    State& s = *m_state;
    Error failure;
    bool ok = !s.failed;
    for (int index = 0; ok && index < s.audioTrackCount; ++index) {
        AudioTrackState& track = s.audioTracks[index];
        // Samples that did not fill a frame go out as a shorter last one, with no silence added.
        // This has to come before the null frames below, after which a codec accepts no more
        // input.
        if (track.filled > 0) {
            track.frame->nb_samples = track.filled;
            track.frame->pts = track.pts;
            ok = s.encode(track.codec, track.stream, track.packet, track.frame, &failure);
        }
    }
    if (ok && s.video)
        ok = s.encode(s.video, s.videoStream, s.videoPacket, nullptr, &failure);
    for (int index = 0; ok && index < s.audioTrackCount; ++index)
        ok = s.encode(s.audioTracks[index].codec, s.audioTracks[index].stream,
                      s.audioTracks[index].packet, nullptr, &failure);
    int result = 0;
    if (ok && (result = codecs().av_write_trailer(s.format)) < 0) {
        failure = writeError(result, QStringLiteral("The movie could not be finished"));
        ok = false;
    }
    // Cleared whatever the outcome, so that destroying the State does not write a trailer again.
    s.headerWritten = false;
    // Closed here and not left to release(), because the last buffered bytes go out now and this
    // result is the one place where their failure shows.
    if (ok && (result = codecs().avio_closep(&s.format->pb)) < 0) {
        failure = writeError(result, QStringLiteral("The movie could not be closed"));
        ok = false;
    }
    // The first failed write outranks what was met later. Without one, failure holds the codec,
    // trailer or close error from above.
    if (s.failed)
        failure = s.failure;
    // Copied because these are needed after reset() has destroyed the State.
    const QString path = s.path;
    const QString writingPath = s.writingPath;
    const bool fragmented = s.settings.fragmented;
    if (!ok) {
        s.failed = true; // no trailer over a movie that did not end
        // Closes the file before it is cut or removed. The paths and wholeLength, which
        // keepWhatWasWritten() needs, are left untouched.
        s.release();
        if (fragmented)
            s.keepWhatWasWritten();
        else
            QFile::remove(writingPath);
        m_state.reset();
        return fail(error, failure);
    }
    // From here on the encoder counts as closed, even if a step below fails, so finish() cannot be
    // repeated.
    m_state.reset();
    if (!fragmented) {
        // The whole movie, index first, is in place only once it is complete.
        if (::rename(QFile::encodeName(writingPath).constData(),
                     QFile::encodeName(path).constData()) != 0) {
            // Read before QFile::remove, which may change errno.
            const int code = errno;
            QFile::remove(writingPath);
            return fail(error, posixError(code, QStringLiteral("rename ") + writingPath));
        }
        return true;
    }
    // The fragmented file stays where it is until the rewrite is whole; a rewrite that fails
    // (no room for a second copy) leaves it, whole and playable.
    const QString rewritten = path + QStringLiteral(".faststart.mp4");
    if (!remuxWithIndexFirst(path, rewritten, error)) {
        QFile::remove(rewritten);
        return false;
    }
    // The rename replaces the fragmented file in one step, so path names a complete movie both
    // before and after it.
    if (::rename(QFile::encodeName(rewritten).constData(), QFile::encodeName(path).constData()) !=
        0) {
        const int code = errno;
        QFile::remove(rewritten);
        return fail(error, posixError(code, QStringLiteral("rename ") + rewritten));
    }
    return true;
}

bool MovieEncoder::isOpen() const {
    return bool(m_state);
}
QString MovieEncoder::path() const {
    return m_state ? m_state->path : QString();
}
// Falls back to 0 once finish() has dropped the State, so the count has to be read before that.
std::int64_t MovieEncoder::videoFramesWritten() const {
    return m_state ? m_state->framesWritten : 0;
}

// Copies the packets into a new MP4 without decoding them. After a failure a partial destination
// may remain, which the caller removes, as finish() and keepWhatWasWritten() do.
bool remuxWithIndexFirst(const QString& source, const QString& destination, Error* error) {
    AVFormatContext* input = nullptr;
    const QByteArray in = QFile::encodeName(source);
    const QByteArray out = QFile::encodeName(destination);
    const AVInputFormat* mp4 = codecs().av_find_input_format("mp4");
    int result = codecs().avformat_open_input(&input, in.constData(), mp4, nullptr);
    if (result < 0)
        return ffFail(error, result,
                      QStringLiteral("The movie \"%1\" could not be read").arg(source));
    // Cleans up on every return below. It comes after the open because avformat_open_input frees
    // the context itself when it fails.
    struct Closer {
        AVFormatContext*& in;
        AVFormatContext* out = nullptr;
        ~Closer() {
            codecs().avformat_close_input(&in);
            if (out && out->pb)
                codecs().avio_closep(&out->pb);
            codecs().avformat_free_context(out);
        }
    } closer{input};
    if ((result = codecs().avformat_find_stream_info(input, nullptr)) < 0)
        return ffFail(error, result, QStringLiteral("The movie \"%1\" has no streams").arg(source));
    if ((result = codecs().avformat_alloc_output_context2(&closer.out, nullptr, "mp4",
                                                          out.constData())) < 0)
        return ffFail(error, result, QStringLiteral("No MPEG-4 writer"));
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* stream = codecs().avformat_new_stream(closer.out, nullptr);
        codecs().avcodec_parameters_copy(stream->codecpar, input->streams[i]->codecpar);
        // A tag of 0 lets the MP4 muxer choose its own instead of being held to the one read from
        // the source.
        stream->codecpar->codec_tag = 0;
        stream->time_base = input->streams[i]->time_base;
        stream->avg_frame_rate = input->streams[i]->avg_frame_rate;
    }
    if ((result = codecs().avio_open(&closer.out->pb, out.constData(), AVIO_FLAG_WRITE)) < 0)
        return ffFail(error, result,
                      QStringLiteral("The movie \"%1\" could not be created").arg(destination));
    AVDictionary* options = nullptr;
    codecs().av_dict_set(&options, "movflags", "+faststart", 0);
    result = codecs().avformat_write_header(closer.out, &options);
    codecs().av_dict_free(&options);
    if (result < 0)
        return ffFail(error, result, QStringLiteral("The movie header could not be written"));
    AVPacket* packet = codecs().av_packet_alloc();
    while ((result = codecs().av_read_frame(input, packet)) >= 0) {
        // The output streams were made in the input's order, so one index serves both. Their time
        // bases may still differ, because writing the header can change the output's.
        AVStream* from = input->streams[packet->stream_index];
        AVStream* to = closer.out->streams[packet->stream_index];
        codecs().av_packet_rescale_ts(packet, from->time_base, to->time_base);
        // The packet's byte position belongs to the source file; -1 marks it as unknown in the new
        // one.
        packet->pos = -1;
        result = codecs().av_interleaved_write_frame(closer.out, packet);
        if (result < 0)
            break;
    }
    codecs().av_packet_free(&packet);
    // The loop leaves its reason in one variable: the end of the file, which is success, or a
    // failed read or write.
    if (result < 0 && result != AVERROR_EOF)
        return fail(error, writeError(result, QStringLiteral("The movie could not be copied")));
    if ((result = codecs().av_write_trailer(closer.out)) < 0)
        return fail(error, writeError(result, QStringLiteral("The movie could not be finished")));
    // Closed by hand so that an error from the last buffered bytes is seen. The call nulls pb, and
    // the Closer then skips it.
    if ((result = codecs().avio_closep(&closer.out->pb)) < 0)
        return fail(error, writeError(result, QStringLiteral("The movie could not be closed")));
    return true;
}

} // namespace Platform::Media
