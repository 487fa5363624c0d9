#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Media/Composition.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Platform::Media {

// Writes a composition into an MPEG-4 file by a preset, on a thread of its own:
// - "1920x1080": re-encoded (H.264 + AAC, every audio track mixed into one) with the picture
//   turned as its display matrix shows it and fitted inside 1920 x 1080 (1080 x 1920 for a
//   picture taller than wide), never enlarged;
// - "HighestQuality": re-encoded the same way at the size it is shown, at a low CRF;
// - "Passthrough": the composition's tracks copied as they are, nothing re-encoded; each
//   track must be one whole track of one movie at its own times.
// The file appears at the output path only once it is whole; a failed or cancelled export
// leaves whatever was there.
class ExportSession {
public:
    static constexpr const char* kPreset1920x1080 = "1920x1080";
    static constexpr const char* kPresetHighestQuality = "HighestQuality";
    static constexpr const char* kPresetPassthrough = "Passthrough";
    static constexpr int kHighestQualityCRF = 16;

    enum class Status { Waiting, Exporting, Completed, Failed, Cancelled };

    // None, with the reason, for an unknown preset, a composition without tracks, or one the
    // preset cannot write.
    static std::shared_ptr<ExportSession>
    exportSessionWithComposition(std::shared_ptr<const Composition> composition,
                                 const QString& preset, Error* error = nullptr);
    ~ExportSession(); // cancels a running export and waits for it
    ExportSession(const ExportSession&) = delete;
    ExportSession& operator=(const ExportSession&) = delete;

    QString presetName() const { return m_preset; }
    void setOutputPath(const QString& path) { m_outputPath = path; }
    QString outputPath() const { return m_outputPath; }

    // Starts the export and returns at once. `completion` runs exactly once when it has ended,
    // whatever the end (also for a session started twice or without an output path), on the
    // session's thread or, for a refused start, on the caller's.
    void exportAsynchronously(std::function<void()> completion);
    // Ends a running export as Cancelled (its completion still runs).
    void cancelExport() { m_cancelled = true; }
    void waitUntilFinished();

    // From 0 to 1; polled by the caller as often as it shows it.
    float progress() const { return m_progress; }
    Status status() const { return m_status; }
    Error error() const;

private:
    ExportSession(std::shared_ptr<const Composition> composition, QString preset);
    bool run(Error* error);
    bool copyTracks(const QString& path, Error* error);
    bool copyTracksOnce(const QString& path, bool reserveIndexSpace, bool* indexDidNotFit,
                        Error* error);

    std::shared_ptr<const Composition> m_composition;
    QString m_preset;
    QString m_outputPath;
    std::atomic<float> m_progress{0.f};
    std::atomic<Status> m_status{Status::Waiting};
    std::atomic<bool> m_cancelled{false};
    mutable std::mutex m_mutex;
    Error m_error;
    std::thread m_thread;
};

} // namespace Platform::Media
