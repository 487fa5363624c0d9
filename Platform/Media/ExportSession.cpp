/*
 * Turns a composition into a movie file on a worker thread, either by re-encoding it through the
 * composition writer or by copying the packets of one source movie unchanged. The factory refuses
 * compositions the preset cannot handle, so the copying code can rely on one asset and one segment
 * per used track. A start moves the status from Waiting to Exporting, and the thread then runs the
 * write into a temporary file, which takes the output path's place at the end. Progress, status
 * and the cancel flag are atomics shared with the caller, while the error is guarded by the mutex.
 * The output path has to be set before the start.
 */
#include "Platform/Media/ExportSession.h"

#include "Platform/Media/CodecCalls.h"
#include "Platform/Media/CompositionWriter.h"
#include "Platform/Media/FFmpegInput.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <map>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace Platform::Media {

namespace {

bool exportFail(Error* error, qint64 code, const QString& reason) {
    return fail(error, Asset::kErrorDomain, code, reason);
}

// One whole track of one movie at its own times: what a copy without re-encoding can write.
bool isWholeSourceTrack(const CompositionTrack& track, const Asset* asset) {
    // Two segments mean a cut or a join, which a plain packet copy cannot express.
    if (track.segments.size() != 1)
        return false;
    const CompositionSegment& segment = track.segments.front();
    const AssetTrack* source =
        segment.asset ? segment.asset->trackWithID(segment.sourceTrackID) : nullptr;
    // The asset is compared by pointer, so the same movie loaded twice counts as two. The segment
    // must cover the source's full range and sit at its original time: a track running from 0 to
    // 10 s but placed at 2 s is refused, because the copy keeps the packets' own timestamps.
    return source && segment.asset.get() == asset && segment.sourceRange == source->timeRange &&
           segment.start == segment.sourceRange.start;
}

} // namespace

std::shared_ptr<ExportSession>
ExportSession::exportSessionWithComposition(std::shared_ptr<const Composition> composition,
                                            const QString& preset, Error* error) {
    if (preset != QLatin1String(kPreset1920x1080) &&
        preset != QLatin1String(kPresetHighestQuality) &&
        preset != QLatin1String(kPresetPassthrough)) {
        exportFail(error, kWriteCannotCreate,
                   QStringLiteral("There is no export preset \"%1\"").arg(preset));
        return nullptr;
    }
    // A null composition and one whose tracks are all empty end in the same refusal.
    const bool hasSegments =
        composition &&
        std::any_of(composition->tracks().begin(), composition->tracks().end(),
                    [](const CompositionTrack& track) { return !track.segments.empty(); });
    if (!hasSegments) {
        exportFail(error, kWriteCannotCreate, QStringLiteral("The movie has no tracks to export"));
        return nullptr;
    }
    if (preset == QLatin1String(kPresetPassthrough)) {
        // The first track with segments fixes the movie, and the others must come from it, since
        // the copy opens a single input. Empty tracks are passed over here and in the copy alike.
        const Asset* asset = nullptr;
        for (const CompositionTrack& track : composition->tracks()) {
            if (track.segments.empty())
                continue;
            if (!asset)
                asset = track.segments.front().asset.get();
            if (!isWholeSourceTrack(track, asset)) {
                exportFail(
                    error, kWriteCannotCreate,
                    QStringLiteral(
                        "Only whole tracks of one movie can be exported without re-encoding"));
                return nullptr;
            }
        }
    }
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<ExportSession>(new ExportSession(std::move(composition), preset));
}

ExportSession::ExportSession(std::shared_ptr<const Composition> composition, QString preset)
    : m_composition(std::move(composition)), m_preset(std::move(preset)) {}

// The thread works on this object through a raw pointer, so the members must outlive it. When the
// completion drops the last reference, this runs on the session's own thread, where the wait
// returns at once; the thread object is then detached because destroying a joinable std::thread
// terminates the program.
ExportSession::~ExportSession() {
    cancelExport();
    waitUntilFinished();
    // Released by its own completion: that thread is ending on its own.
    if (m_thread.joinable())
        m_thread.detach();
}

Error ExportSession::error() const {
    std::lock_guard lock(m_mutex);
    return m_error;
}

// Returns at once for a session that was not started, and when called from the completion, where a
// thread would be joining itself.
void ExportSession::waitUntilFinished() {
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void ExportSession::exportAsynchronously(std::function<void()> completion) {
    Status waiting = Status::Waiting;
    // The exchange lets one caller through even if two start at the same moment. An empty path is
    // tested first and leaves the status at Waiting, which is how the branch below tells a missing
    // path from a second start. A second start leaves the status and error of the first alone.
    if (m_outputPath.isEmpty() || !m_status.compare_exchange_strong(waiting, Status::Exporting)) {
        if (m_status == Status::Waiting) {
            std::lock_guard lock(m_mutex);
            m_error = {QString::fromLatin1(Asset::kErrorDomain),
                       kWriteCannotCreate,
                       QStringLiteral("The export has no output file"),
                       {},
                       {}};
            // Failed is final: setting a path afterwards does not make this session startable, as
            // the exchange expects Waiting.
            m_status = Status::Failed;
        }
        if (completion)
            completion();
        return;
    }
    m_thread = std::thread([this, completion = std::move(completion)] {
        Error failure;
        const bool ok = run(&failure);
        {
            std::lock_guard lock(m_mutex);
            // The error is stored before the status changes, so a caller that polls until the
            // export has ended then reads the matching reason.
            m_error = ok ? Error() : failure;
        }
        if (ok)
            m_progress = 1.f;
        // A cancel that arrives after the file is in place still gives Completed, while a failed
        // run with the flag set counts as Cancelled whatever stopped it. The completion comes last
        // because it may destroy the session; no member may be touched after it.
        m_status = ok ? Status::Completed : m_cancelled ? Status::Cancelled : Status::Failed;
        if (completion)
            completion();
    });
}

bool ExportSession::run(Error* error) {
    const auto write = [this](const QString& temporary, Error* writeError) {
        if (m_preset == QLatin1String(kPresetPassthrough))
            return copyTracks(temporary, writeError);
        CompositionWriteSettings settings;
        settings.mixAudioTracks = true;
        // The sized preset keeps the default CRF and sets the box; the other leaves the box empty,
        // so the shown size is kept, and lowers the CRF for better quality and a larger file.
        if (m_preset == QLatin1String(kPreset1920x1080))
            settings.maximumSize = QSize(1920, 1080);
        else
            settings.crf = kHighestQualityCRF;
        return writeCompositionAsMPEG4(
            *m_composition, temporary, settings,
            [this](double fraction) { m_progress = float(fraction); }, m_cancelled, writeError);
    };
    // The last check catches a cancel that came after the final packet or frame but before the
    // rename.
    return writeMovieFileInPlace(
        m_outputPath, write, [this] { return !m_cancelled; }, error);
}

bool ExportSession::copyTracks(const QString& path, Error* error) {
    // The index goes into room kept for it before the media, so the file is written once;
    // only when it outgrows that room is the copy made again with a second pass that moves
    // the index forward (which reads and writes the whole file once more).
    bool indexDidNotFit = false;
    if (copyTracksOnce(path, true, &indexDidNotFit, error))
        return true;
    // Other failures would recur on a second copy, so they end the export here.
    if (!indexDidNotFit || m_cancelled)
        return false;
    return copyTracksOnce(path, false, nullptr, error);
}

bool ExportSession::copyTracksOnce(const QString& path, bool reserveIndexSpace,
                                   bool* indexDidNotFit, Error* error) {
    const Asset* asset = nullptr;
    // Being a sorted map, it gives the output tracks the order of the source's streams, not that
    // of the composition's tracks.
    std::map<int, int> streams; // source stream index → output stream index
    for (const CompositionTrack& track : m_composition->tracks())
        if (!track.segments.empty()) {
            asset = track.segments.front().asset.get();
            if (const AssetTrack* source = asset->trackWithID(track.segments.front().sourceTrackID))
                streams.emplace(source->streamIndex, 0);
        }
    Internal::Input input =
        Internal::openLocalInput(asset->path(), Asset::kMaxMovieFileBytes, error);
    if (!input)
        return false;
    // Closes the file and frees the muxer on every early return; avformat_free_context does not
    // close the file itself.
    struct OutputCloser {
        AVFormatContext* context = nullptr;
        ~OutputCloser() {
            if (context && context->pb)
                codecs().avio_closep(&context->pb);
            codecs().avformat_free_context(context);
        }
    } output;
    const QByteArray file = QFile::encodeName(path);
    if (codecs().avformat_alloc_output_context2(&output.context, nullptr, "mp4", file.constData()) <
        0)
        return exportFail(error, kWriteCannotCreate, QStringLiteral("No MPEG-4 writer"));
    for (auto& [from, to] : streams) {
        // The file is opened anew here, so stream indices remembered from the earlier reading may
        // no longer exist.
        if (from < 0 || unsigned(from) >= input->nb_streams)
            return exportFail(error, kWriteFailed,
                              QStringLiteral("The movie changed since it was read"));
        const AVStream* source = input->streams[from];
        AVStream* stream = codecs().avformat_new_stream(output.context, nullptr);
        if (!stream || codecs().avcodec_parameters_copy(stream->codecpar, source->codecpar) < 0)
            return exportFail(error, kWriteCannotCreate,
                              QStringLiteral("No memory for the movie's tracks"));
        // A tag from the source container may not be valid in MPEG-4; zero lets the muxer choose
        // its own.
        stream->codecpar->codec_tag = 0;
        stream->time_base = source->time_base;
        stream->avg_frame_rate = source->avg_frame_rate;
        // The picture's turn travels with it.
        size_t size = 0;
        if (const uint8_t* matrix =
                codecs().av_stream_get_side_data(source, AV_PKT_DATA_DISPLAYMATRIX, &size))
            if (uint8_t* copy =
                    codecs().av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, size))
                std::copy(matrix, matrix + size, copy);
        to = stream->index;
    }
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (!streams.count(int(i)))
            input->streams[i]->discard = AVDISCARD_ALL;
    // Straight to the file, not through avio's 32 KiB buffer: the samples are copied once.
    // The file is the write's own, made empty beside the destination, and is not truncated
    // again: on ext4 a truncation marks a file to have its blocks allocated and written back
    // when it is closed, and the close of a 1 GB copy then waited for the disk (≈ 1.3 s).
    // A file already written (the second pass) is truncated as usual.
    AVDictionary* openOptions = nullptr;
    if (QFileInfo(path).size() == 0)
        codecs().av_dict_set(&openOptions, "truncate", "0", 0);
    int result = codecs().avio_open2(&output.context->pb, file.constData(),
                                     AVIO_FLAG_WRITE | AVIO_FLAG_DIRECT, nullptr, &openOptions);
    codecs().av_dict_free(&openOptions);
    if (result < 0)
        return exportFail(error, kWriteCannotCreate, Internal::ffmpegText(result));
    // About the index's size: at most a few entries of a few bytes per sample, the tracks'
    // headers, and some room to spare (what is left over stays as a "free" box).
    std::int64_t samples = 0;
    // One track without a known sample count makes the sum -1, and it stays there: counts of 300,
    // 0 and 500 give 300, -1, -1.
    for (const auto& [from, to] : streams)
        samples = input->streams[from]->nb_frames > 0 && samples >= 0
                      ? samples + input->streams[from]->nb_frames
                      : -1;
    // Without an estimate the index is moved forward in a second pass straight away. Clearing the
    // flag also makes a failing trailer below a real error instead of a reason to retry.
    reserveIndexSpace = reserveIndexSpace && samples >= 0;
    AVDictionary* options = nullptr;
    if (reserveIndexSpace)
        codecs().av_dict_set_int(&options, "moov_size",
                                 std::min<std::int64_t>(8192 + 48 * samples, INT_MAX), 0);
    else
        codecs().av_dict_set(&options, "movflags", "+faststart", 0);
    result = codecs().avformat_write_header(output.context, &options);
    codecs().av_dict_free(&options);
    if (result < 0)
        return exportFail(error, kWriteCannotCreate,
                          QStringLiteral("The tracks cannot be copied into an MPEG-4 file: %1")
                              .arg(Internal::ffmpegText(result)));
    // The floor avoids a division by zero for a movie without duration.
    const double total = std::max(asset->duration().seconds(), 1e-9);
    std::map<int, std::int64_t> copied; // packets per source stream
    AVPacket* packet = codecs().av_packet_alloc();
    while (!m_cancelled && (result = codecs().av_read_frame(input.get(), packet)) >= 0) {
        const auto found = streams.find(packet->stream_index);
        if (found == streams.end()) {
            codecs().av_packet_unref(packet);
            continue;
        }
        const AVStream* from = input->streams[packet->stream_index];
        AVStream* to = output.context->streams[found->second];
        if (packet->pts != AV_NOPTS_VALUE)
            m_progress =
                float(std::clamp(double(packet->pts - std::max<std::int64_t>(from->start_time, 0)) *
                                     av_q2d(from->time_base) / total,
                                 0.0, 1.0));
        // Counted before the packet's index is overwritten with the output's, since the check
        // after the loop looks counts up by source stream.
        ++copied[packet->stream_index];
        packet->stream_index = found->second;
        // The muxer may have replaced the requested time base while writing the header, so
        // timestamps are converted to the one it settled on.
        codecs().av_packet_rescale_ts(packet, from->time_base, to->time_base);
        packet->pos = -1;
        // This call takes over the packet's data even when it fails, which is why only the skipped
        // packets above are unreferenced by hand.
        result = codecs().av_interleaved_write_frame(output.context, packet);
        if (result < 0)
            break;
    }
    codecs().av_packet_free(&packet);
    // Tested before the result, so a cancel is reported as such even if a read or write failed
    // too.
    if (m_cancelled)
        return exportFail(error, kWriteCancelled, QStringLiteral("The export was cancelled"));
    if (result < 0 && result != AVERROR_EOF)
        return exportFail(
            error, kWriteFailed,
            QStringLiteral("The movie could not be copied: %1").arg(Internal::ffmpegText(result)));
    // A file cut short ends early without a read error: its index knows how many samples
    // each track has, and a short copy must not pass for the whole movie.
    for (const auto& [from, to] : streams) {
        const std::int64_t expected = input->streams[from]->nb_frames;
        // A count of 0 means unknown and is not checked. A stream that delivered no packet reads
        // as 0 copied, so it fails against any known count.
        if (expected > 0 && copied[from] < expected)
            return exportFail(
                error, kWriteFailed,
                QStringLiteral("The movie is damaged: %1 of %2 samples of a track could be read")
                    .arg(copied[from])
                    .arg(expected));
    }
    // With reserved room, a failing trailer is taken as an index that did not fit: the caller is
    // told through the flag, and no error is filled in because the second copy gives its own.
    if ((result = codecs().av_write_trailer(output.context)) < 0 && reserveIndexSpace) {
        if (indexDidNotFit)
            *indexDidNotFit = true;
        codecs().avio_closep(&output.context->pb);
        return false;
    }
    // Closing is checked as well, since a write error can surface there. It also nulls the
    // pointer, so the closer does not close the file twice.
    if (result < 0 || (result = codecs().avio_closep(&output.context->pb)) < 0)
        return exportFail(error, kWriteFailed,
                          QStringLiteral("The movie could not be finished: %1")
                              .arg(Internal::ffmpegText(result)));
    return true;
}

} // namespace Platform::Media
