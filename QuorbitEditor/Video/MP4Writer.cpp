/*
 * Writes a composition to an MP4 file on a background thread and reports each stage through a
 * status handler. One write runs at a time: writeAsset claims the writer, resets its state and
 * starts the thread, and run does the work, stores the outcome and releases the claim. The error
 * and the handler are shared between threads under a mutex.
 */
#include "QuorbitEditor/Video/MP4Writer.h"

#include "Platform/Media/CompositionWriter.h"

#include <QCoreApplication>

using namespace Platform::Media;

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("MP4Writer", text);
}

constexpr int kEncoderThreads = 6;

} // namespace

MP4Writer::MP4Writer() = default;

MP4Writer::~MP4Writer() {
    // Cancelling first keeps the join from waiting for a whole export.
    cancel();
    waitUntilFinished();
}

Platform::Error MP4Writer::error() const {
    std::lock_guard lock(m_mutex);
    return m_error;
}

void MP4Writer::setStatus(quint32 status) {
    m_status = status;
    StatusHandler handler;
    {
        // The handler is copied and then called without the lock, so it can call error() without
        // deadlocking.
        std::lock_guard lock(m_mutex);
        handler = m_handler;
    }
    if (handler)
        handler(status);
}

bool MP4Writer::writeAsset(std::shared_ptr<const Composition> composition, const QString& path,
                           StatusHandler handler) {
    if (!composition || path.isEmpty())
        return false;
    // Tests and claims in one step, so of two simultaneous calls only one goes on. It follows the
    // argument check because a refusal after the claim would leave the writer busy.
    if (m_running.exchange(true))
        return false;
    // A finished thread stays joinable, and assigning over a joinable std::thread ends the
    // program.
    if (m_thread.joinable())
        m_thread.join();
    m_cancelled = false;
    m_progress = 0.0;
    {
        std::lock_guard lock(m_mutex);
        m_error = {};
        m_handler = std::move(handler);
    }
    // Reported on the caller's thread before the worker exists, so it precedes all progress. A
    // cancel made from this call holds, as the flag was reset earlier.
    setStatus(kStatusStarted);
    m_thread =
        std::thread([this, composition = std::move(composition), path] { run(composition, path); });
    return true;
}

void MP4Writer::cancel() {
    m_cancelled = true;
}

void MP4Writer::waitUntilFinished() {
    // A handler running on the worker returns at once here, since a thread cannot join itself.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void MP4Writer::run(std::shared_ptr<const Composition> composition, QString path) {
    Platform::Error failure;
    CompositionWriteSettings settings;
    settings.mixAudioTracks = m_mixAudioTracks;
    settings.encoderThreads = kEncoderThreads;
    const bool ok = writeMovieFileInPlace(
        path,
        [&](const QString& temporary, Platform::Error* error) {
            return writeCompositionAsMPEG4(
                *composition, temporary, settings,
                [this](double fraction) {
                    m_progress = fraction;
                    setStatus(kStatusProgress);
                },
                m_cancelled, error);
        },
        [this] {
            // Last look at the cancel flag; once past it, the handler sees full progress and then
            // finishing.
            if (m_cancelled)
                return false;
            m_progress = 1.0;
            setStatus(kStatusProgress);
            setStatus(kStatusFinishing);
            return true;
        },
        &failure);
    // A cancel that came after the file was in place changes nothing: the save happened.
    if (ok)
        failure = {};
    else if (m_cancelled)
        failure = {
            kErrorDomain, -128, tr("The video was not saved."), tr("The save was cancelled."), {}};
    else if (!ok && failure.domain == QLatin1String(Asset::kErrorDomain) &&
             failure.code == kWriteNoPositiveDimensions)
        failure = {kErrorDomain,
                   2,
                   tr("Could not create video"),
                   tr("Video must have positive dimensions"),
                   {}};
    else if (!ok)
        failure = {kErrorDomain, failure.code, tr("Could not create video"), failure.message, {}};
    {
        // Stored before the finished status, so a handler can read the outcome through error().
        std::lock_guard lock(m_mutex);
        m_error = failure;
    }
    setStatus(kStatusFinished);
    {
        std::lock_guard lock(m_mutex);
        m_handler = nullptr;
    }
    // Cleared last: a new write accepted any earlier could have its handler wiped by the reset
    // above. A writeAsset call from the finished handler is therefore refused.
    m_running = false;
}
