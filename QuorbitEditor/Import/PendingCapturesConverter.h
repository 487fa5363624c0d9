#pragma once

#include "Platform/Core/Error.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ImageDocument;
class ProgressWindow;
class VistrelImageCapture;

// The editor's consumer of the pending-captures folder: every capture archive the capture
// helper left there becomes a document of the library folder, oldest first, one file per
// turn of the main loop. One run at a time; a flag in the editor's preferences stays set
// while a run goes, so a run the editor never finished (it crashed on a damaged capture) is
// noticed and the user may drop that capture. Main thread.
class PendingCapturesConverter {
public:
    static constexpr const char* kErrorDomain = "PendingCapturesConverter";
    static constexpr const char* kConverterStateKey = "key_PendingCaptureConverterState";
    // The archive a run is on, beside the flag: only while that archive is still pending was
    // the run cut short by it.
    static constexpr const char* kConverterFileKey = "key_PendingCaptureConverterFile";
    static constexpr const char* kImageCaptureExtension = "vistrelimagecapture";
    static constexpr const char* kVideoCaptureExtension = "vistrelvideocapture";
    // A single image archive up to this size converts without the progress sheet.
    static constexpr qint64 kProgressSheetByteLimit = 5000000;
    // An archive that could not be read is renamed with this suffix, kept for the user.
    static constexpr const char* kUnreadableSuffix = ".unreadable";
    // The user-info keys of the errors beside the description and the failure reason.
    static constexpr const char* kExceptionKey = "Exception";
    static constexpr const char* kVideoURLKey = "VideoURL";

    // What the converter reaches of the rest of the editor; each may stay empty. The editor
    // installs them at start-up; tests install fakes.
    struct Services {
        // The pending-captures folder (the shared container's, when empty).
        std::function<QString()> pendingFolder;
        // Opens the capture as a new document of the library folder, shown when asked.
        std::function<std::shared_ptr<ImageDocument>(const VistrelImageCapture& capture, bool show)>
            openDocForImageCapture;
        // A failure, shown modally; the run waits for it.
        std::function<void(const Platform::Error& error)> showError;
        // The crash-recovery question: true for "Delete", false for "Try Again".
        std::function<bool()> askDeleteDamagedCapture;
        std::function<void()> dismissAttachedSheet;
        // An in-app message trigger the capture helper counted, fired once per count.
        std::function<void(const QString& trigger)> triggerInAppMessage;
        // The progress sheet; none shows no sheet.
        std::function<std::shared_ptr<ProgressWindow>(const QString& message)> showProgress;
        // Background text recognition of a new document.
        std::function<void(const std::shared_ptr<ImageDocument>& document)> checkDocumentForText;
        // A recording made ready for the video documents: a QuickTime movie, or one with
        // several audio tracks, converted into an MPEG-4 file beside it (its sound mixed);
        // other movies as they are. `done` gets the MPEG-4 file, or the error that kept it
        // from being made (the source then stays). Without it, the recording is taken as it is.
        using MovieDone = std::function<void(const QString& mpeg4, const Platform::Error& error)>;
        std::function<void(const QString& movie, MovieDone done)> prepareMovie;
        // Opens an MPEG-4 file of the library as a video document, shown when asked.
        std::function<void(const QString& path, bool show)> openDocForVideoCapture;
        // Whether new captures are shown (the shared "editAfterCapture"), when empty read there.
        std::function<bool()> editAfterCapture;
        // Calls `landed` once the new document's project file has been written (or its first
        // write failed). The archive waits for it, so that a crash before the project is on
        // disk still finds the capture pending; without it the archive goes with the run.
        std::function<void(const std::shared_ptr<ImageDocument>& document,
                           std::function<void()> landed)>
            afterProjectWritten;
    };
    static void setServices(Services services);
    static Services& services();

    // The single entry point: starts a run unless one is running or nothing is pending.
    static void processAnyPendingCaptures();
    static bool hasCapturesToProcess();
    static bool isRunning();
    // At an ordinary quit: a run still going ends between two files, and its flag with it, so
    // the captures it did not reach wait for the next start as plain pending captures. An
    // archive whose document the quit has written goes; one whose document is still only in
    // memory stays for the next start. (Called after the quit's writes.)
    static void applicationWillTerminate();
    // The pending archives in the folder's listing order; an archive already opened as a
    // document whose project is still being written is not pending any more.
    static QStringList arrayOfURLsPendingConversion();
    // Oldest first: by the UTC time the archive was written, then by name (names hold local
    // time, which runs backwards once a year).
    static QStringList sortedForConversion(QStringList paths);
    // The list after the crash-recovery question, asked only while the archive the cut-short
    // run was on is still pending ("Delete" sets that one aside; a flag of a build that did not
    // record the archive names the oldest).
    static QStringList prepareForConversion();
    // Whether a run of these files shows the progress sheet: all but a single image archive of
    // at most kProgressSheetByteLimit bytes.
    static bool shouldShowProgress(const QStringList& sortedPaths);
    static qint64 converterState();
    // Clearing the state clears the recorded archive with it.
    static void setConverterState(qint64 state);
    static QString converterFile();
    static void setConverterFile(const QString& path);
    static void triggerInAppMessages();
    // The usage bucket of a recording's length in seconds ("Video  0-1 min", …).
    static QString videoLengthBucket(qint64 wholeSeconds);
    // Counts the recording's length: "Video Length" in "Engagement Metric" and its bucket in
    // "Video", each with the minutes; nothing for a movie that does not open or has no length.
    static void bucketizeVideoLengthAndAddToDataCollector(const QString& movie);

    // The errors of the domain, codes 1 to 5 (6 and 7 below).
    static Platform::Error errorForException(const QString& exception, const QString& path);
    static Platform::Error errorImageCaptureContainsNoImages(const QString& path);
    static Platform::Error errorUnableToConvertToMP4(const QString& path);
    static Platform::Error errorInvalidVideoURL(const QString& videoPath, const QString& path);
    static Platform::Error errorForExceptionDuringMP4Conversion(const QString& exception,
                                                                const QString& path);
    // A recording that did not fit into the library: kept with its archive for the next try.
    static Platform::Error errorLibraryDiskFull(const QString& path);

    PendingCapturesConverter();
    ~PendingCapturesConverter();

private:
    void convertFiles(const QStringList& paths, bool showProgress);
    void beginConversionOfNextFile();
    void convertNextFile();
    void convertVistrelImageCapture(const QString& path);
    void convertVistrelVideoCapture(const QString& path);
    void finishConversionOfLastFile(bool keepArchive);
    void conversionOfPendingCapturesComplete();
    void reportProgress(double fraction);

    QString m_processingImage;
    QString m_processingVideo;
    QStringList m_filesToConvert;
    QString m_currentURL;
    QHash<QString, double> m_progressInfo;
    std::shared_ptr<ProgressWindow> m_progressWindow;
    Platform::Error m_lastError;
};
