/*
 * Turns the capture archives in the pending folder into image or video documents.
 * processAnyPendingCaptures settles the crash question, sorts the list and starts a run; each file
 * then goes through convertNextFile, one of the two converters and finishConversionOfLastFile,
 * which queues the next turn, until the list is empty and the run releases itself. Each path
 * through a converter has to end in finishConversionOfLastFile once, because that call alone moves
 * the run on. The run object, the installed services and the map of archives awaiting their
 * projects live in statics, while the state flag and the current file's name live in the user
 * defaults, so the next start can tell that a run was cut short.
 */
#include "QuorbitEditor/Import/PendingCapturesConverter.h"

#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/CaptureTasks.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Object.h"
#include "Platform/Core/OutOfSpace.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Media/Asset.h"
#include "QuorbitEditor/Controls/ProgressWindow.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Import/LibraryFileImporter.h"
#include "QuorbitEditor/Utilities/FileDataHelper.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <exception>

namespace {

// The run in progress; set from its start to its end, main thread only.
std::unique_ptr<PendingCapturesConverter> s_running;

// Archives opened as documents whose project files are not written yet, with their documents.
QHash<QString, std::weak_ptr<ImageDocument>>& awaitingProjects() {
    // Keyed by the archive path as folder.filePath spells it, the same spelling
    // arrayOfURLsPendingConversion looks up. The pointers are weak so that an entry here does not
    // keep a closed document alive.
    static QHash<QString, std::weak_ptr<ImageDocument>> archives;
    return archives;
}

// A file that is already gone counts as removed; only a failed deletion of an existing file is
// logged, and the caller is not told.
void removeArchive(const QString& path) {
    if (QFileInfo::exists(path) && !QFile::remove(path))
        Platform::log("The pending capture %@ could not be deleted", path);
}

// One object for the whole process, handed out by reference, so a service replaced during a run is
// what the later steps of that run call.
PendingCapturesConverter::Services& serviceSlot() {
    static PendingCapturesConverter::Services services;
    return services;
}

QString tr(const char* text) {
    return QCoreApplication::translate("PendingCapturesConverter", text);
}

QString pendingFolder() {
    const auto& services = serviceSlot();
    return services.pendingFolder ? services.pendingFolder()
                                  : URLVistrelDirectories::vistrelPendingCapturesURL();
}

// The suffix is the part after the last dot and the comparison is case-sensitive.
// "a.vistrelimagecapture" matches, while "a.vistrelimagecapture.unreadable" has the suffix
// "unreadable" and does not, which is how setAside takes an archive out of the listing.
bool isCaptureArchive(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    return suffix == QLatin1String(PendingCapturesConverter::kImageCaptureExtension) ||
           suffix == QLatin1String(PendingCapturesConverter::kVideoCaptureExtension);
}

bool isVideoArchive(const QString& path) {
    return QFileInfo(path).suffix() ==
           QLatin1String(PendingCapturesConverter::kVideoCaptureExtension);
}

// Common shape of the errors below: the reason serves both as the recovery suggestion and as the
// failure reason in the user info. Callers add their own extra keys to the returned error.
Platform::Error converterError(qint64 code, const char* description, const char* reason,
                               const QString& path) {
    Platform::Error error;
    error.domain = QString::fromLatin1(PendingCapturesConverter::kErrorDomain);
    error.code = code;
    error.message = tr(description);
    error.recoverySuggestion = tr(reason);
    error.userInfo.insert(QString::fromLatin1(Platform::kLocalizedFailureReasonErrorKey),
                          error.recoverySuggestion);
    error.userInfo.insert(QString::fromLatin1(Platform::kFilePathErrorKey), path);
    return error;
}

// Renames an archive out of the way without replacing anything, so it is neither lost nor
// offered again; the name it went to, empty when it stayed.
QString setAside(const QString& path) {
    // For "a.vistrelimagecapture" the names tried are "a.vistrelimagecapture.unreadable", then
    // "a.vistrelimagecapture 2.unreadable", "a.vistrelimagecapture 3.unreadable" and so on, so the
    // capture suffix is no longer the last one in any of them.
    QString aside = path + QLatin1String(PendingCapturesConverter::kUnreadableSuffix);
    // exists() follows links and reports false for a link whose target is gone, so isSymLink() is
    // needed to see that such a name is taken too.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(" %1").arg(n) +
                QLatin1String(PendingCapturesConverter::kUnreadableSuffix);
    // QFile::rename refuses an existing target, so a name taken since the check above makes the
    // rename fail instead of overwriting that file.
    if (!QFile::rename(path, aside)) {
        Platform::log("The unreadable capture %@ could not be set aside", path);
        return {};
    }
    return aside;
}

// The archive's bytes: a regular file that is no link, no larger than the bound, read whole.
std::optional<QByteArray> readArchive(const QString& path, QString* why) {
    Platform::Error error;
    auto data = Platform::FileSystem::readRegularFile(
        path, Platform::Limits::kMaxCaptureArchiveBytes, &error, false);
    // The reason is written only on failure, so a caller can go on to use the same string for a
    // parse error when the bytes did arrive.
    if (!data)
        *why = error.code == EFBIG ? QStringLiteral("larger than %1 bytes")
                                         .arg(Platform::Limits::kMaxCaptureArchiveBytes)
                                   : error.message;
    return data;
}

bool editAfterCapture() {
    const auto& services = serviceSlot();
    if (services.editAfterCapture)
        return services.editAfterCapture();
    // isValid() tells a preference that was never stored, which counts as true, from one stored as
    // false.
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(keySharedPref_EditAfterCapture);
    return shared.objectForKey(key).isValid() ? shared.boolForKey(key) : true;
}

} // namespace

void PendingCapturesConverter::setServices(Services services) {
    serviceSlot() = std::move(services);
}

PendingCapturesConverter::Services& PendingCapturesConverter::services() {
    return serviceSlot();
}

PendingCapturesConverter::PendingCapturesConverter()
    : m_processingImage(tr("Processing Image...")), m_processingVideo(tr("Processing Video...")) {}

PendingCapturesConverter::~PendingCapturesConverter() = default;

// ---- the errors

Platform::Error PendingCapturesConverter::errorForException(const QString& exception,
                                                            const QString& path) {
    // Code 1 also covers an archive that could not be read or parsed; the exception text is then
    // the reader's message.
    Platform::Error error =
        converterError(1, "Vistrel could not open a pending capture",
                       "Exception caught while opening image capture file.", path);
    error.userInfo.insert(QString::fromLatin1(kExceptionKey), exception);
    return error;
}

Platform::Error PendingCapturesConverter::errorImageCaptureContainsNoImages(const QString& path) {
    return converterError(2, "Vistrel could not open a pending capture",
                          "The image capture file contains no images.", path);
}

Platform::Error PendingCapturesConverter::errorUnableToConvertToMP4(const QString& path) {
    return converterError(3, "Vistrel could not finalize your video capture",
                          "Error converting from MOV to MP4. Please retry your video capture.",
                          path);
}

Platform::Error PendingCapturesConverter::errorInvalidVideoURL(const QString& videoPath,
                                                               const QString& path) {
    Platform::Error error = converterError(
        4, "Vistrel could not finalize your video capture",
        "The videoURL for the MOV file is invalid. Please retry your video capture.", path);
    // The placeholder keeps the key filled, so the error itself shows that the capture had no
    // movie path.
    error.userInfo.insert(QString::fromLatin1(kVideoURLKey),
                          videoPath.isEmpty() ? QStringLiteral("<nil>") : videoPath);
    return error;
}

Platform::Error
PendingCapturesConverter::errorForExceptionDuringMP4Conversion(const QString& exception,
                                                               const QString& path) {
    Platform::Error error = converterError(5, "Vistrel could not finalize your video capture",
                                           "Exception caught while converting the video capture to "
                                           "MP4. Please retry your video capture.",
                                           path);
    error.userInfo.insert(QString::fromLatin1(kExceptionKey), exception);
    return error;
}

// The text promises another try, which holds only as long as the caller neither deletes nor
// renames the archive.
Platform::Error PendingCapturesConverter::errorLibraryDiskFull(const QString& path) {
    return converterError(7, "Vistrel could not finalize your video capture",
                          "There is not enough space on the disk for the recording in the "
                          "library. It is kept and added the next time once there is space.",
                          path);
}

// ---- the folder

QStringList PendingCapturesConverter::arrayOfURLsPendingConversion() {
    const QDir folder(pendingFolder());
    QStringList paths;
    if (folder.path().isEmpty() || !folder.exists())
        return paths;
    const auto& awaiting = awaitingProjects();
    // QDir::System also lists broken links and special files. Those with a capture suffix are
    // therefore offered for conversion, where readArchive refuses them and they are set aside,
    // instead of lying in the folder unnoticed.
    for (const QString& name : folder.entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::System))
        if (isCaptureArchive(name) && !awaiting.contains(folder.filePath(name)))
            paths.append(folder.filePath(name));
    return paths;
}

bool PendingCapturesConverter::hasCapturesToProcess() {
    return !arrayOfURLsPendingConversion().isEmpty();
}

bool PendingCapturesConverter::isRunning() {
    return s_running != nullptr;
}

void PendingCapturesConverter::applicationWillTerminate() {
    auto& awaiting = awaitingProjects();
    for (auto it = awaiting.cbegin(); it != awaiting.cend(); ++it) {
        // An archive is deleted only if its document is still open, has no unsaved edits and has
        // its file on disk. If one of these fails, the archive stays and is found again at the
        // next start.
        const auto document = it.value().lock();
        if (document && !document->isDocumentEditedForUnsaved() &&
            QFileInfo::exists(document->fileURL()))
            removeArchive(it.key());
    }
    // Emptying the map also disarms the callbacks given to afterProjectWritten: one that arrives
    // later finds no entry and leaves the archive alone.
    awaiting.clear();
    if (!s_running)
        return;
    // Every file is converted within one turn of the event loop, so no file is half done here;
    // a recording being prepared is started again from its archive at the next start.
    Platform::log("Quitting with %d pending captures left to convert",
                  int(s_running->m_filesToConvert.size()));
    // This is an orderly end, so the flag must not survive it; otherwise the next start would ask
    // the crash question about a healthy capture.
    setConverterState(0);
    if (s_running->m_progressWindow)
        s_running->m_progressWindow->closeWindow();
    // Destroys the run. Steps still queued, or a movie still being prepared, compare their pointer
    // with s_running and return without touching the object.
    s_running.reset();
}

QStringList PendingCapturesConverter::sortedForConversion(QStringList paths) {
    struct Entry {
        QString path;
        QDateTime written;
        QString name;
    };
    // Time and name are read once per path before sorting, so the comparisons stay consistent even
    // if a file changes on disk meanwhile.
    QList<Entry> entries;
    for (const QString& path : std::as_const(paths)) {
        const QFileInfo info(path);
        entries.append({path, info.lastModified().toUTC(), info.fileName()});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.written != b.written ? a.written < b.written : a.name < b.name;
    });
    paths.clear();
    for (const Entry& entry : std::as_const(entries))
        paths.append(entry.path);
    return paths;
}

// 0 means that no run is open; convertFiles stores 1. Readers here only distinguish zero from
// anything else.
qint64 PendingCapturesConverter::converterState() {
    return Platform::UserDefaults::standardUserDefaults().integerForKey(
        QString::fromLatin1(kConverterStateKey));
}

void PendingCapturesConverter::setConverterState(qint64 state) {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    if (state == 0)
        defaults.removeObjectForKey(QString::fromLatin1(kConverterFileKey));
    defaults.setObject(state, QString::fromLatin1(kConverterStateKey));
}

QString PendingCapturesConverter::converterFile() {
    return Platform::UserDefaults::standardUserDefaults().stringForKey(
        QString::fromLatin1(kConverterFileKey));
}

void PendingCapturesConverter::setConverterFile(const QString& path) {
    // Only the file name is stored, not the folder, and prepareForConversion compares by file name
    // accordingly.
    Platform::UserDefaults::standardUserDefaults().setObject(
        QFileInfo(path).fileName(), QString::fromLatin1(kConverterFileKey));
}

// Returns the unsorted list of archives to convert. An empty result leaves the flag cleared; with
// archives left after the question the flag may stay set, since convertFiles writes it again.
QStringList PendingCapturesConverter::prepareForConversion() {
    QStringList pending = arrayOfURLsPendingConversion();
    if (pending.isEmpty()) {
        // A flag left by a run whose last archive was already gone says nothing about the
        // next capture.
        if (converterState() != 0)
            setConverterState(0);
        return pending;
    }
    if (converterState() == 0)
        return pending;
    // The run was on this archive when it was cut short; once it is gone (the run ended after
    // removing it, before the flag was cleared) the captures left are healthy.
    QString damaged = sortedForConversion(pending).first();
    // With b and c pending and a recorded, the run had finished with a, so the flag is cleared and
    // both convert without a question. With b recorded, the question is asked about b. With
    // nothing recorded, the oldest stands in, because a run works oldest first.
    if (const QString recorded = converterFile(); !recorded.isEmpty()) {
        const auto it = std::find_if(pending.cbegin(), pending.cend(), [&](const QString& path) {
            return QFileInfo(path).fileName() == recorded;
        });
        if (it == pending.cend()) {
            setConverterState(0);
            return pending;
        }
        damaged = *it;
    }
    const auto& services = serviceSlot();
    bool drop = false;
    if (services.askDeleteDamagedCapture) {
        drop = services.askDeleteDamagedCapture();
    } else {
        Platform::Alert alert;
        alert.style = Platform::Alert::Style::Critical;
        alert.messageText = tr("Crash Recovery");
        alert.informativeText =
            tr("Vistrel experienced a problem while processing pending captures. Do you want "
               "to delete the damaged or corrupt capture or try again?");
        // The order carries meaning: the answer is compared with the first button's return value,
        // so Delete has to stay first.
        alert.buttons = {tr("Delete"), tr("Try Again")};
        drop = alert.runModal() == Platform::Alert::kFirstButtonReturn;
    }
    if (drop) {
        // The damaged capture goes aside, not away: it may still hold the user's picture.
        setAside(damaged);
        // Listed again from disk: a renamed archive drops out because its suffix no longer
        // matches, and one that could not be renamed is still in the list.
        pending = arrayOfURLsPendingConversion();
    }
    if (pending.isEmpty())
        setConverterState(0);
    return pending;
}

bool PendingCapturesConverter::shouldShowProgress(const QStringList& sortedPaths) {
    if (sortedPaths.size() != 1)
        return !sortedPaths.isEmpty();
    const QString& only = sortedPaths.first();
    if (isVideoArchive(only))
        return true;
    // The limit itself counts as small: 5000000 bytes convert without the sheet, 5000001 bytes
    // show it.
    return QFileInfo(only).size() > kProgressSheetByteLimit;
}

void PendingCapturesConverter::triggerInAppMessages() {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(keySharedPref_InAppMessageTriggerEvents);
    const QVariantMap triggers = shared.dictionaryForKey(key);
    if (triggers.isEmpty())
        return;
    // The counts are removed and synchronized before any message fires, so an interruption while
    // the messages run cannot fire the same counts again at the next start.
    shared.removeObjectForKey(key);
    shared.synchronize();
    const auto& services = serviceSlot();
    for (auto it = triggers.cbegin(); it != triggers.cend(); ++it) {
        // The map holds event names with their counts: an entry with the value 3 fires three
        // times, and one with zero or a negative value not at all.
        const qint64 count = it.value().toLongLong();
        for (qint64 i = 0; i < count && services.triggerInAppMessage; ++i)
            services.triggerInAppMessage(it.key());
    }
}

// Upper bounds are inclusive: 60 seconds fall into the first bucket, 61 into the second, 900 into
// the fourth and 901 into the last. The returned text is used as a collector key, spaces included,
// so changing it would start a separate count.
QString PendingCapturesConverter::videoLengthBucket(qint64 wholeSeconds) {
    if (wholeSeconds <= 60)
        return QStringLiteral("Video  0-1 min");
    if (wholeSeconds <= 180)
        return QStringLiteral("Video  1-3 min");
    if (wholeSeconds <= 300)
        return QStringLiteral("Video  3-5 min");
    if (wholeSeconds <= 900)
        return QStringLiteral("Video  5-15 min");
    return QStringLiteral("Video 15+ min");
}

void PendingCapturesConverter::bucketizeVideoLengthAndAddToDataCollector(const QString& movie) {
    const auto asset = Platform::Media::Asset::open(movie);
    if (!asset)
        return;
    const Platform::Media::MediaTime duration = asset->duration();
    // Keeps the division below from a zero timescale and leaves movies without a length out of the
    // counts.
    if (duration.timescale <= 0 || duration.value <= 0)
        return;
    // Integer division drops the fraction before both figures are made. A value of 90500 at a
    // timescale of 1000 gives 90 seconds, so 1.5 minutes in the 1-3 bucket, while 60.9 seconds
    // become 60 and stay in the first.
    const qint64 seconds = duration.value / duration.timescale;
    const double minutes = double(seconds) / 60.0;
    auto& collector = DataCollector::sharedDataCollector();
    collector.incrementKey(QStringLiteral("Video Length"), QStringLiteral("Engagement Metric"),
                           minutes);
    collector.incrementKey(videoLengthBucket(seconds), QStringLiteral("Video"), minutes);
}

// ---- a run

void PendingCapturesConverter::processAnyPendingCaptures() {
    // A call during a run is ignored. The run took its list at the start, so archives that arrive
    // later wait for a later call.
    if (s_running)
        return;
    const QStringList files = sortedForConversion(prepareForConversion());
    if (files.isEmpty())
        return;
    const auto& services = serviceSlot();
    if (services.dismissAttachedSheet)
        services.dismissAttachedSheet();
    triggerInAppMessages();
    const bool progress = shouldShowProgress(files);
    // Has to be in s_running before convertFiles is called, because the queued steps carry on only
    // while s_running still points at their object.
    s_running = std::make_unique<PendingCapturesConverter>();
    s_running->convertFiles(files, progress);
}

// Needs at least one path, since the first is recorded at once; processAnyPendingCaptures returns
// early on an empty list.
void PendingCapturesConverter::convertFiles(const QStringList& paths, bool showProgress) {
    // The archive first, so the flag never stands without the archive it is about.
    setConverterFile(paths.first());
    setConverterState(1);
    const auto& services = serviceSlot();
    if (showProgress) {
        if (services.showProgress)
            m_progressWindow = services.showProgress(tr("Processing files..."));
        else
            m_progressWindow =
                ProgressWindow::showDeterminateWindowWithMessage(tr("Processing files..."), false);
    }
    m_filesToConvert = paths;
    // Every file gets its entry up front, so the average in reportProgress is taken over the whole
    // run from the first step on.
    for (const QString& path : paths)
        m_progressInfo.insert(path, 0.0);
    beginConversionOfNextFile();
}

void PendingCapturesConverter::beginConversionOfNextFile() {
    // Each file in a turn of its own, so the sheet and the window stay live between files.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this] {
            if (s_running.get() == this)
                convertNextFile();
        },
        Qt::QueuedConnection);
}

void PendingCapturesConverter::convertNextFile() {
    // finishConversionOfLastFile shows whatever error is held here, so the previous file's error
    // has to go before this file starts.
    m_lastError = {};
    if (m_filesToConvert.isEmpty()) {
        m_currentURL.clear();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this] {
                if (s_running.get() == this)
                    conversionOfPendingCapturesComplete();
            },
            Qt::QueuedConnection);
        return;
    }
    // Taken off the list before the work begins, so the list holds only files that have not been
    // started.
    m_currentURL = m_filesToConvert.takeFirst();
    // Recorded before the archive is opened, so that if the process dies during the conversion the
    // next start asks about this very file.
    setConverterFile(m_currentURL);
    reportProgress(0);
    if (isVideoArchive(m_currentURL)) {
        if (m_progressWindow)
            m_progressWindow->setMessage(m_processingVideo);
        convertVistrelVideoCapture(m_currentURL);
    } else {
        if (m_progressWindow)
            m_progressWindow->setMessage(m_processingImage);
        convertVistrelImageCapture(m_currentURL);
    }
}

void PendingCapturesConverter::convertVistrelImageCapture(const QString& path) {
    const auto& services = serviceSlot();
    bool keep = false;
    try {
        QString why;
        std::shared_ptr<VistrelImageCapture> capture;
        if (const auto data = readArchive(path, &why)) {
            Platform::Error readError;
            capture = CaptureArchive::readImageCapture(*data, &readError);
            if (!capture)
                why = readError.message;
        }
        reportProgress(0.5);
        if (!capture) {
            Platform::log("The pending capture %@ could not be read: %@", path, why);
            m_lastError = errorForException(why, path);
            const QString aside = setAside(path);
            if (!aside.isEmpty())
                m_lastError.recoverySuggestion +=
                    QLatin1Char('\n') +
                    tr("The file was kept as \"%1\".").arg(QFileInfo(aside).fileName());
            // Holds even if the rename failed: the archive then still lies under its own name, and
            // the finishing step must not delete it.
            keep = true;
        } else {
            const bool show = editAfterCapture();
            // A non-empty single image counts as 1; otherwise the list of images decides. A
            // capture without a single image but with three in the list gives 3. Only zero matters
            // below.
            const qsizetype count = capture->capture() && !capture->capture()->size().isEmpty()
                                        ? 1
                                        : capture->captureImages().size();
            if (count == 0) {
                m_lastError = errorImageCaptureContainsNoImages(path);
            } else if (services.openDocForImageCapture) {
                const auto document = services.openDocForImageCapture(*capture, show);
                if (document && services.checkDocumentForText)
                    services.checkDocumentForText(document);
                if (document && services.afterProjectWritten) {
                    // The capture has no other copy on disk until its project lands.
                    keep = true;
                    // Entered before the callback is handed over, because the callback may run at
                    // once. In the other order its removal would find nothing, and the entry made
                    // afterwards would hide the archive from later listings.
                    awaitingProjects().insert(path, document);
                    // The callback captures only the path and not this, since the project may be
                    // written after the run has ended and its object is gone.
                    services.afterProjectWritten(document, [path] {
                        if (awaitingProjects().remove(path) > 0)
                            removeArchive(path);
                    });
                }
                reportProgress(0.9);
            }
        }
    } catch (const std::exception& exception) {
        m_lastError = errorForException(QString::fromLocal8Bit(exception.what()), path);
    }
    // Stands after the try block, so a caught exception is reported like other failures and the
    // run goes on with the next file.
    finishConversionOfLastFile(keep);
}

void PendingCapturesConverter::convertVistrelVideoCapture(const QString& path) {
    const auto& services = serviceSlot();
    QString why;
    std::shared_ptr<VistrelVideoCapture> capture;
    if (const auto data = readArchive(path, &why)) {
        Platform::Error readError;
        capture = CaptureArchive::readVideoCapture(*data, CaptureArchive::defaultVideoFolders(),
                                                   &readError);
        if (!capture)
            why = readError.message;
    }
    // A capture that was read but names no movie is treated like an unreadable one. The error then
    // carries an empty movie path, and the archive path under which the file now lies.
    if (!capture || capture->videoPath().isEmpty()) {
        Platform::log("The pending video capture %@ could not be read: %@", path, why);
        const QString aside = setAside(path);
        m_lastError = errorInvalidVideoURL(capture ? capture->videoPath() : QString(),
                                           aside.isEmpty() ? path : aside);
        finishConversionOfLastFile(true);
        return;
    }
    reportProgress(0.3);
    const QString movie = capture->videoPath();
    bucketizeVideoLengthAndAddToDataCollector(movie);
    // The preset's shares, for the action bar's Finish on the recording's document.
    QVariantList shareTasks;
    // Tasks without a share are skipped, so the list may be empty, and then nothing is stored with
    // the recording.
    for (const auto& task : capture->captureTasks())
        if (const auto shareTask = task->shareTask())
            shareTasks.append(Platform::toVariant(shareTask->copy()));
    const bool share = capture->willShare();
    const bool show = editAfterCapture();
    // prepareMovie may call back after this method has returned, so everything needed from the
    // capture is copied into the callback. Its first check covers a run that ended meanwhile: the
    // archive is then untouched and still pending.
    const auto prepared = [this, path, share, show, shareTasks](const QString& mpeg4,
                                                                const Platform::Error& error) {
        if (s_running.get() != this)
            return;
        const auto& ready = serviceSlot();
        if (!error.isNull() || mpeg4.isEmpty()) {
            // The recording stays where it is, and so does its archive, set aside.
            Platform::log("The pending video capture %@ could not be converted: %@", path,
                          error.description());
            m_lastError = errorUnableToConvertToMP4(path);
            setAside(path);
            finishConversionOfLastFile(true);
            return;
        }
        // A shared recording stays where the share reads it; the library gets a copy.
        Platform::Error moveError;
        const QString inLibrary =
            share ? LibraryFileImporter::copyIntoLibrary(mpeg4, &moveError)
                  : LibraryFileImporter::moveURLIntoLibraryWithFileURL(mpeg4, &moveError);
        // Has to be tested before the general failure below, which renames the archive: once
        // renamed, it would not be picked up again when there is room.
        if (inLibrary.isEmpty() && Platform::isOutOfSpace(moveError)) {
            // Nothing is wrong with the recording: it and its archive wait where they are for
            // the next try, once there is room.
            m_lastError = errorLibraryDiskFull(path);
            finishConversionOfLastFile(true);
            return;
        }
        if (inLibrary.isEmpty()) {
            m_lastError = errorInvalidVideoURL(mpeg4, path);
            setAside(path);
            finishConversionOfLastFile(true);
            return;
        }
        reportProgress(0.9);
        // Kept by the file the library holds: its name may have taken a number there.
        if (!shareTasks.isEmpty() &&
            !FileDataHelper::storeFileData(shareTasks, inLibrary,
                                           QString::fromLatin1(FileDataHelper::kCaptureTasksKey)))
            Platform::log("The shares of %@ could not be kept", inLibrary);
        // Opened only after the shares have been stored under the library path, so they are
        // already there for the new document.
        if (ready.openDocForVideoCapture)
            ready.openDocForVideoCapture(inLibrary, show);
        finishConversionOfLastFile(false);
    };
    if (services.prepareMovie)
        services.prepareMovie(movie, prepared);
    else
        prepared(movie, {});
}

// Common end of each file, whether it worked or failed: settles the archive, shows the error if
// there is one, then queues the next step. That step is queued only after the error call returns.
void PendingCapturesConverter::finishConversionOfLastFile(bool keepArchive) {
    if (!keepArchive && QFileInfo::exists(m_currentURL) && !QFile::remove(m_currentURL))
        Platform::log("The pending capture %@ could not be deleted", m_currentURL);
    if (!m_lastError.isNull()) {
        Platform::log("Error in PendingCapturesConverter:%@", m_lastError.description());
        const auto& services = serviceSlot();
        if (services.showError) {
            services.showError(m_lastError);
        } else {
            Platform::Alert alert;
            alert.messageText = m_lastError.message;
            alert.informativeText = m_lastError.recoverySuggestion;
            alert.runModal();
        }
    }
    // A failed file counts as done as well; otherwise the bar could not reach 100 after an error.
    reportProgress(1);
    beginConversionOfNextFile();
}

void PendingCapturesConverter::conversionOfPendingCapturesComplete() {
    // Cleared only here, after the last file, or in an orderly quit, so a crash anywhere in
    // between leaves the flag set for prepareForConversion to find.
    setConverterState(0);
    if (m_progressWindow)
        m_progressWindow->closeWindow();
    // Released last: this object goes with it.
    std::unique_ptr<PendingCapturesConverter> done = std::move(s_running);
}

void PendingCapturesConverter::reportProgress(double fraction) {
    if (!m_currentURL.isEmpty())
        m_progressInfo.insert(m_currentURL, fraction);
    // The check for an empty map also guards the division below.
    if (!m_progressWindow || m_progressInfo.isEmpty())
        return;
    // The bar shows the plain average over the files, whatever their size. With four files, the
    // first done and the second at 0.5, the sum is 1.5 and the bar stands at 37.5 percent.
    double sum = 0;
    for (const double each : std::as_const(m_progressInfo))
        sum += each;
    m_progressWindow->percentageCompleted(float(sum / double(m_progressInfo.size()) * 100.0));
}
