#pragma once

#include "Platform/Core/Clock.h"
#include "Platform/Core/DispatchQueue.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace Platform {
class FolderWatcher;
}
class VistrelImageCapture;

// Takes the desktop's own screenshots and screencasts into Vistrel. It watches the folders the
// desktop's tools save into; while the shared "GrabCaptureEnabled" is on, a new screenshot
// becomes a capture handed over as every capture is (its file removed once the capture's
// archive is written, unless "KeepOriginalSystemCapture" keeps it), and a new screencast is
// opened in the editor once it is closed and has stopped growing. While the import is off a
// new screenshot offers to switch it on, at most once a day and never after "No Thanks".
// Made on the main thread; the files are read on a serial queue of its own, everything the
// user meets happens on the main queue.
class GrabCaptureHandler {
public:
    struct Services {
        // A capture of the product's own is running: nothing is taken in or offered.
        std::function<bool()> inCapture;
        // Hands a screenshot's capture over as a finished capture; true once its archive is
        // written (the original may go then), false when it was not.
        std::function<bool(const std::shared_ptr<VistrelImageCapture>&)> captureFinished;
        // Starts the editor with a screencast's path.
        std::function<void(const QString& path)> openRecording;
        // Shows the offer to switch the import on; `completion` hears true when the user did.
        // What it returns is held for as long as the offer counts as made.
        std::function<std::shared_ptr<void>(std::function<void(bool accepted)> completion)>
            showPrompt;
        // Counts a usage event (name, category).
        std::function<void(const QString& event, const QString& category)> countEvent;
        // The clock of the screencast's size checks and the prompt's date; the system's when null.
        Platform::Clock* clock = nullptr;
    };

    // The helper's own settings read here: the folder list and the screenshots' file type.
    static constexpr const char* kFoldersKey = "GrabCaptureFolders";
    static constexpr const char* kScreenshotTypeKey = "GrabScreenshotType";
    static constexpr const char* kDismissedKey = "hasDismissedGrabPrompt";
    static constexpr const char* kLastPromptDateKey = "lastPromptDate";
    // Marks a screencast the helper handed to the editor, which removes such a file once it took
    // it in (unless the originals are kept).
    static constexpr const char* kSystemRecordingAttribute = "com.Vistrel.metaData.systemRecording";

    explicit GrabCaptureHandler(Services services);
    ~GrabCaptureHandler();
    GrabCaptureHandler(const GrabCaptureHandler&) = delete;
    GrabCaptureHandler& operator=(const GrabCaptureHandler&) = delete;

    // Starts watching the folders; a folder that does not exist yet is watched for through the
    // nearest folder above it that does.
    void turnOnFileWatcher();

    // The helper's "GrabCaptureFolders" when it lists any, else the desktop tools' folders:
    // Pictures/Screenshots, Pictures and Videos/Screencasts of the user's folders.
    static QStringList observedFolders();
    // The type of screenshots: the helper's "GrabScreenshotType", else "png".
    static QString grabOutputType();
    // The file name marks a screenshot or screencast of the desktop's tools: not hidden, a
    // name prefix of the helper's string table and a screenshot or screencast type.
    enum class Kind { None, Screenshot, Recording };
    static Kind kindOfFileName(const QString& fileName);
    // Pixels per point of a screenshot, the quotient truncated; 1 where it cannot be formed.
    static int scaleForWidth(qint64 pixels, double points);
    // The capture of a screenshot file: a regular file (no link, device or pipe) of at most
    // the import's size limit, decoded within the image limits. None, with the message
    // logged and `message` set, when it cannot be read or decoded.
    static std::shared_ptr<VistrelImageCapture> captureFromScreenshot(const QString& path,
                                                                      QString* message = nullptr);

    // Whether a new screenshot may bring the offer now: none held, no capture running, not
    // dismissed, and the last one at least a day ago (a date in the future counts as recent).
    bool shouldShowGrabPrompt() const;
    bool isHoldingPrompt() const { return m_prompt != nullptr; }

    // One entry of a watched folder arrived complete: closed after writing, or moved in.
    void presentedSubitemDidChange(const QString& path);

private:
    struct Watch;
    struct RecordingWatch;
    void arm(Watch& watch);
    void decide(const QString& path, Kind kind);
    void grabScreenshot(const QString& path, Kind kind);
    void processScreenRecording(const QString& path);
    void checkIfVideoHasCompleted(const QString& path);
    Platform::Clock& clock() const;

    Services m_services;
    std::shared_ptr<Platform::DispatchQueue> m_queue;
    std::vector<std::unique_ptr<Watch>> m_watches;
    QHash<QString, std::shared_ptr<RecordingWatch>> m_recordings;
    // The size and time of each file last looked at.
    QHash<QString, QString> m_seen;
    std::shared_ptr<void> m_prompt;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
