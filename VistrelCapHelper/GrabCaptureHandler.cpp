#include "VistrelCapHelper/GrabCaptureHandler.h"

#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/FolderWatcher.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Image/ImageCodecs.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>

namespace {

const QString kTable = QStringLiteral("VistrelHelper");

// The names the desktop's tools give (GNOME Shell, gnome-screenshot, Spectacle), in English;
// a translation of the table gives the names those tools use in that language.
const char* const kNamePrefixes[] = {
    "Screenshot from ", "Screenshot From ", "Screenshot_",
    "Screencast from ", "Screencast From ", "Screencast_",
};

const QStringList& recordingTypes() {
    static const QStringList types{QStringLiteral("webm"), QStringLiteral("mp4"),
                                   QStringLiteral("mkv")};
    return types;
}

bool sharedBool(const char* key) {
    return VistrelSharedUserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(key));
}

qint64 fileSize(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Platform::log(QStringLiteral("Error: the recording %@ cannot be measured"), path);
        return 0;
    }
    return qint64(st.st_size);
}

} // namespace

struct GrabCaptureHandler::Watch {
    QString target;
    std::unique_ptr<Platform::FolderWatcher> watcher;
    // Watching the target itself, not the nearest folder above it while it does not exist.
    bool onTarget = false;
};

struct GrabCaptureHandler::RecordingWatch {
    qint64 size = -1; // none measured yet
    Platform::Timer timer;
};

GrabCaptureHandler::GrabCaptureHandler(Services services)
    : m_services(std::move(services)), m_queue(Platform::DispatchQueue::makeSerial(
                                           QStringLiteral("com.korvane.vistrel.grabcapture"))) {}

GrabCaptureHandler::~GrabCaptureHandler() = default;

Platform::Clock& GrabCaptureHandler::clock() const {
    return m_services.clock ? *m_services.clock : Platform::Clock::system();
}

QStringList GrabCaptureHandler::observedFolders() {
    QStringList folders;
    for (const QString& folder : Platform::UserDefaults::standardUserDefaults().stringArrayForKey(
             QLatin1String(kFoldersKey)))
        if (QDir::isAbsolutePath(folder))
            folders << QDir::cleanPath(folder);
    return folders.isEmpty() ? URLVistrelDirectories::systemCaptureFolders() : folders;
}

QString GrabCaptureHandler::grabOutputType() {
    const QString type = Platform::UserDefaults::standardUserDefaults()
                             .stringForKey(QLatin1String(kScreenshotTypeKey))
                             .trimmed();
    return type.isEmpty() ? QStringLiteral("png") : type;
}

GrabCaptureHandler::Kind GrabCaptureHandler::kindOfFileName(const QString& fileName) {
    if (fileName.startsWith(QLatin1Char('.')))
        return Kind::None;
    bool named = false;
    for (const char* prefix : kNamePrefixes) {
        const QString localized = Platform::tr(kTable, QString::fromLatin1(prefix));
        if (!localized.isEmpty() && fileName.startsWith(localized)) {
            named = true;
            break;
        }
    }
    if (!named)
        return Kind::None;
    const QString suffix = QFileInfo(fileName).suffix();
    if (!suffix.isEmpty() && suffix == grabOutputType())
        return Kind::Screenshot;
    if (recordingTypes().contains(suffix))
        return Kind::Recording;
    return Kind::None;
}

int GrabCaptureHandler::scaleForWidth(qint64 pixels, double points) {
    const qint64 wholePoints = qint64(std::trunc(points));
    if (pixels <= 0 || wholePoints <= 0)
        return 1;
    return int(std::max<qint64>(1, pixels / wholePoints));
}

std::shared_ptr<VistrelImageCapture> GrabCaptureHandler::captureFromScreenshot(const QString& path,
                                                                               QString* message) {
    const auto fail = [&](const QString& text) -> std::shared_ptr<VistrelImageCapture> {
        Platform::log(QStringLiteral("%@"), text);
        if (message)
            *message = text;
        return nullptr;
    };
    Platform::Error error;
    const auto data = Platform::FileSystem::readRegularFile(
        path, Platform::Limits::kMaxSystemCaptureFileBytes, &error, false);
    if (!data)
        return fail(QStringLiteral("Vistrel GrabCapture - Error creating data from File: ") + path);
    auto decoded = Platform::ImageCodecs::read(*data, &error);
    if (!decoded || decoded->bitmap.isNull())
        return fail(QStringLiteral("Vistrel GrabCapture - Error creating image from data"));
    const QSize pixels = decoded->properties.pixelSize;
    const int scale = scaleForWidth(pixels.width(), decoded->properties.pointSize().width());
    // The bitmap covers its pixels divided by the whole scale, so a file of an odd resolution
    // keeps the size its pixels give.
    Platform::Bitmap bitmap(decoded->bitmap.image(), QSizeF(pixels) / scale);
    auto capture = VistrelImageCapture::createWithBitmap(bitmap);
    if (!capture)
        return fail(QStringLiteral("Vistrel GrabCapture - Error creating image from data"));
    capture->setScale(scale);
    return capture;
}

void GrabCaptureHandler::turnOnFileWatcher() {
    if (!m_watches.empty())
        return;
    for (const QString& folder : observedFolders()) {
        auto watch = std::make_unique<Watch>();
        watch->target = folder;
        watch->watcher = std::make_unique<Platform::FolderWatcher>();
        Watch* raw = watch.get();
        QObject::connect(raw->watcher.get(), &Platform::FolderWatcher::changed, raw->watcher.get(),
                         [this, raw](Platform::FolderWatcher::Change change, const QString& path,
                                     const QString& newPath) {
                             using Change = Platform::FolderWatcher::Change;
                             if (!raw->onTarget || change == Change::Overflow) {
                                 // The folder may exist now, or have gone: look again.
                                 arm(*raw);
                                 return;
                             }
                             if (change == Change::Written || change == Change::MovedIn)
                                 presentedSubitemDidChange(path);
                             else if (change == Change::Renamed)
                                 presentedSubitemDidChange(newPath);
                         });
        arm(*raw);
        m_watches.push_back(std::move(watch));
    }
}

void GrabCaptureHandler::arm(Watch& watch) {
    QString folder = watch.target;
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    if (watch.watcher->folder() == folder && watch.onTarget == (folder == watch.target))
        return;
    // The folder was made while it was watched for: what it holds already came after.
    const bool appeared =
        !watch.onTarget && !watch.watcher->folder().isEmpty() && folder == watch.target;
    watch.onTarget = folder == watch.target;
    if (!watch.watcher->watch(folder)) {
        Platform::log(QStringLiteral("The screenshot folder %@ cannot be watched"), folder);
        return;
    }
    if (watch.onTarget)
        Platform::log(QStringLiteral("Watching %@ for system screenshots"), folder);
    else
        Platform::log(QStringLiteral("Watching %@ until %@ is made"), folder, watch.target);
    if (appeared)
        for (const QFileInfo& entry :
             QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
            presentedSubitemDidChange(entry.filePath());
}

void GrabCaptureHandler::presentedSubitemDidChange(const QString& path) {
    const std::weak_ptr<bool> alive = m_alive;
    m_queue->async([this, alive, path] {
        const Kind kind = kindOfFileName(QFileInfo(path).fileName());
        if (kind == Kind::None)
            return;
        // A regular file still in its folder: links, devices, pipes and folders are not taken,
        // and a file already taken in and removed is gone.
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_size > Platform::Limits::kMaxSystemCaptureFileBytes)
            return;
        // The same file seen twice (found in a new folder, then closed) is taken once.
        const QString stamp = QStringLiteral("%1:%2.%3")
                                  .arg(st.st_size)
                                  .arg(st.st_mtim.tv_sec)
                                  .arg(st.st_mtim.tv_nsec);
        Platform::DispatchQueue::main()->async([this, alive, path, kind, stamp] {
            if (alive.expired() || m_seen.value(path) == stamp)
                return;
            m_seen.insert(path, stamp);
            decide(path, kind);
        });
    });
}

void GrabCaptureHandler::decide(const QString& path, Kind kind) {
    if (sharedBool(keySharedPref_GrabCaptureEnabled))
        return grabScreenshot(path, kind);
    if (!shouldShowGrabPrompt() || !m_services.showPrompt) {
        Platform::log(QStringLiteral("The system capture %@ is left as it is"), path);
        return;
    }
    const std::weak_ptr<bool> alive = m_alive;
    m_prompt = m_services.showPrompt([this, alive, path, kind](bool accepted) {
        if (alive.expired() || !accepted)
            return;
        // The offer was taken up: only the screenshot that brought it comes in.
        Platform::DispatchQueue::main()->async([this, alive, path, kind] {
            if (alive.expired())
                return;
            m_prompt.reset();
            grabScreenshot(path, kind);
        });
    });
}

bool GrabCaptureHandler::shouldShowGrabPrompt() const {
    if (m_prompt)
        return false;
    if (m_services.inCapture && m_services.inCapture())
        return false;
    auto& own = Platform::UserDefaults::standardUserDefaults();
    if (own.boolForKey(QLatin1String(kDismissedKey)))
        return false;
    const QDateTime last = own.objectForKey(QLatin1String(kLastPromptDateKey)).toDateTime();
    if (last.isValid() && last.secsTo(clock().now()) < 86400)
        return false;
    return true;
}

void GrabCaptureHandler::grabScreenshot(const QString& path, Kind kind) {
    if (m_services.inCapture && m_services.inCapture()) {
        Platform::log(QStringLiteral("The system capture %@ is left as it is"), path);
        return;
    }
    if (kind == Kind::Recording)
        return processScreenRecording(path);
    const std::weak_ptr<bool> alive = m_alive;
    m_queue->async([this, alive, path] {
        auto capture = captureFromScreenshot(path);
        if (!capture)
            return; // the file stays where it is
        // Read from the file as it is now, not as the store's last folder event left it: a
        // "keep the original" turned on just before this screenshot must keep it.
        auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
        shared.synchronize();
        const bool keepOriginal =
            shared.boolForKey(QString::fromLatin1(keySharedPref_KeepOriginalSystemCapture));
        Platform::DispatchQueue::main()->async([this, alive, path, capture, keepOriginal] {
            if (alive.expired())
                return;
            const bool written = m_services.captureFinished && m_services.captureFinished(capture);
            if (m_services.countEvent)
                m_services.countEvent(QStringLiteral("Grab Capture"),
                                      QStringLiteral("Initiate Capture"));
            // The original goes only once the capture's own file holds its pixels.
            if (!written || keepOriginal)
                return;
            Platform::Error error;
            if (!Platform::FileSystem::removeFile(path, &error))
                Platform::log(QStringLiteral("File remove error in GrabCaptureHandler: %@"),
                              error.description());
        });
    });
}

void GrabCaptureHandler::processScreenRecording(const QString& path) {
    auto& watch = m_recordings[path];
    if (!watch)
        watch = std::make_shared<RecordingWatch>();
    // Closed again: it is measured afresh from now on.
    watch->size = -1;
    const std::weak_ptr<bool> alive = m_alive;
    watch->timer = clock().schedule(
        std::chrono::seconds(1),
        [this, alive, path] {
            if (!alive.expired())
                checkIfVideoHasCompleted(path);
        },
        true);
}

void GrabCaptureHandler::checkIfVideoHasCompleted(const QString& path) {
    const auto found = m_recordings.constFind(path);
    if (found == m_recordings.constEnd())
        return;
    const std::shared_ptr<RecordingWatch> watch = *found;
    // Gone meanwhile (deleted, or the editor's MPEG-4 copy moved on into the library): there
    // is nothing left to measure or hand over.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT) {
        watch->timer.cancel();
        m_recordings.remove(path);
        return;
    }
    const qint64 size = fileSize(path);
    if (watch->size < 0 || size != watch->size || size == 0) {
        watch->size = size;
        return;
    }
    // The file did not grow for a second after it was closed: the editor takes it from here.
    watch->timer.cancel();
    m_recordings.remove(path);
    // Marked already: handed over before, or the editor's own copy of one, written beside it.
    if (Platform::ExtendedAttributes::string(path, QString::fromLatin1(kSystemRecordingAttribute))
            .value_or(QString()) == QLatin1String("1"))
        return;
    Platform::Error error;
    if (!Platform::ExtendedAttributes::setString(
            path, QString::fromLatin1(kSystemRecordingAttribute), QStringLiteral("1"), &error))
        Platform::log(QStringLiteral("The recording %@ was not marked: %@"), path,
                      error.description());
    if (m_services.openRecording)
        m_services.openRecording(path);
}
