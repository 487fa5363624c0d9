#pragma once

#include "QuorbitEditor/Video/GIFExportProperties.h"

#include "Platform/Core/Error.h"
#include "Platform/Media/Composition.h"
#include "Platform/Model/Document.h"

#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class GifloomWriter;

// Turns a video (a movie, a cut composition or a GIF's placeholder composition) into an
// animated GIF: one frame per output frame from the composition's frame generator, faded to
// black by alpha over the last part when asked, streamed into the GIF writer on a background
// queue under a "Creating GIF" progress sheet with Cancel. The file is written beside the
// output and put in place only when whole, so a failure or a cancel leaves what was there.
// Then it is marked animated, given the source's capture metadata and, unless it was an
// export (Save To), announced with "File Complete" and opened before the selected tray item.
class GIFExporter : public std::enable_shared_from_this<GIFExporter> {
public:
    using MediaTime = Platform::Media::MediaTime;
    using SaveOperation = Platform::Document::SaveOperation;
    static constexpr const char* kComment = "Created with Korvane Vistrel for Mac";
    static constexpr const char* kErrorDomain = "Vistrel.GIFExport";
    // The largest GIF the exporter makes: a side and an area.
    static constexpr int kMaxSide = 20000;
    static constexpr qint64 kMaxArea = 200'000'000;

    // How an export ended, for callers and tests: written, cancelled, refused or failed.
    enum class Outcome { Written, Cancelled, Declined, TooShort, Failed };
    using Finished = std::function<void(Outcome outcome, const Platform::Error& error)>;

    // Interactive: the editor's export, with its questions, alerts, progress sheet, usage
    // count, notification and opening. Headless: the same file with none of those (the
    // command-line export); every end reaches `finished` only.
    enum class Presentation { Interactive, Headless };
    static std::shared_ptr<GIFExporter>
    create(Presentation presentation = Presentation::Interactive);

    // Checks, prepares and starts an export; returns before the frames are written. The
    // source URL is the video document's file (its capture metadata goes onto the GIF).
    void
    createGIFFromComposition(const std::shared_ptr<const Platform::Media::Composition>& composition,
                             const QString& outputFileURL, const GIFExportProperties& properties,
                             SaveOperation operation, const QString& originalURL,
                             Finished finished = {});
    // Cancels a running export as the progress sheet's Cancel does.
    void cancel();

    // The pieces, each as the export uses it.
    static MediaTime roundedDuration(const MediaTime& duration, int fps);
    static std::vector<MediaTime> frameTimes(const MediaTime& rounded, int fps);
    static float progressPercent(const MediaTime& time, const MediaTime& rounded);
    // 1 before the fade, then falling linearly to 0 at the last frame.
    static double fadeOpacity(const MediaTime& time, const MediaTime& lastFrame,
                              const MediaTime& fade);
    // The output pixel size; none with the reason for a size below 1 × 1, a side over kMaxSide
    // or an area over kMaxArea.
    static std::optional<QSize> outputSize(const QSizeF& videoSize,
                                           const GIFExportProperties& properties,
                                           Platform::Error* error);
    static QString usageBucket(double seconds);
    static void reportDataWithDuration(double seconds);
    // The autosave folder, the file's name with "gif", always numbered: "Recording (2).gif".
    static QString createGoodFilenameForURL(const QString& url);
    static bool alertVideoIsOver30SecondsAndContinue();
    static void notifyUserAboutCompletedCaptures();

    // Where a finished GIF is opened (the document controller's newGIFDocumentFromURL, set
    // by the editor at start-up) and how writers are made (tests fail them on purpose).
    static void setGIFOpener(std::function<void(const QString& path)> opener);
    static void setWriterMaker(std::function<std::unique_ptr<GifloomWriter>()> maker);

private:
    explicit GIFExporter(Presentation presentation) : m_presentation(presentation) {}
    bool interactive() const { return m_presentation == Presentation::Interactive; }
    Presentation m_presentation;
    struct Job;
    void runJob(const std::shared_ptr<Job>& job);
    void complete(const std::shared_ptr<Job>& job, bool written, bool cancelled,
                  const Platform::Error& error);
    std::shared_ptr<Job> m_running;
};
