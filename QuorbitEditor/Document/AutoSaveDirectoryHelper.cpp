#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"

#include "Common/VistrelCommon/Files/FileNameIncrementor.h"
#include "Common/VistrelCommon/Foundation/CaptureTimestamps.h"
#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Utilities/FileManagerAdditions.h"
#include "QuorbitEditor/Utilities/StringAdditions.h"
#include "QuorbitEditor/Utilities/URLAdditions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QSet>
#include <QUrl>

namespace {

const QString kStringTable = QStringLiteral("Localizable");
const QString kDatePatternKey = QStringLiteral("yyyy-MM-dd_HH-mm-ss");

Platform::UserDefaults& editorDefaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

QString joined(const QString& folder, const QString& name, const QString& extension) {
    QString file = name;
    if (!extension.isEmpty())
        file += QLatin1Char('.') + extension;
    return QDir::cleanPath(folder) + QLatin1Char('/') + file;
}

// One path component, so a name never leads out of its folder.
QString fileNameComponent(QString name) {
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.remove(QChar(0));
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name.replace(QLatin1Char('.'), QLatin1Char('-'));
    return name;
}

QString resolvedFolder(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

// The locale of the application's first localisation; English when none is chosen.
QLocale applicationLocale() {
    const QString language = Platform::StringTables::language();
    return language.isEmpty() ? QLocale(QLocale::English) : QLocale(language);
}

void writeAsciiFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(contents);
}

QString fileURLText(const QString& path) {
    return QUrl::fromLocalFile(path).toString();
}

} // namespace

QString AutoSaveDirectoryHelper::keyForAutoSaveDirectoryPref() {
    return QStringLiteral("autosaveFolderLocation");
}

QString AutoSaveDirectoryHelper::autoSaveDirectoryFolderName() {
    return QStringLiteral("Autosaved Captures.localized");
}

QString AutoSaveDirectoryHelper::DEPRECATED_autoSaveDirectoryFolderName() {
    return QStringLiteral("Autosaved Captures");
}

QString AutoSaveDirectoryHelper::autoSavePathForName(const QString& name) {
    return Platform::Paths::documents() + QLatin1Char('/') +
           QLatin1String(Constants::VistrelProductName) + QLatin1Char('/') + name;
}

QString AutoSaveDirectoryHelper::defaultAutoSaveDirectory() {
    return autoSavePathForName(autoSaveDirectoryFolderName());
}

QString AutoSaveDirectoryHelper::DEPRECATED_defaultAutoSaveDirectory() {
    return autoSavePathForName(DEPRECATED_autoSaveDirectoryFolderName());
}

QString AutoSaveDirectoryHelper::autoSaveDirectory() {
    const QVariant stored = editorDefaults().objectForKey(keyForAutoSaveDirectoryPref());
    if (!stored.isValid())
        return defaultAutoSaveDirectory();
    if (stored.typeId() == QMetaType::QString) {
        const QString path = stored.toString();
        if (!path.isEmpty())
            return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }
    Platform::Error error;
    const auto resolved = URLAdditions::URLByResolvingBookmarkData(
        stored.typeId() == QMetaType::QByteArray ? stored.toByteArray() : QByteArray(), &error);
    if (!resolved) {
        Platform::log(
            QStringLiteral(
                "AutoSaveDirectoryHelper returning defaultAutoSaveDirectory due to error = %@"),
            error.description());
        return defaultAutoSaveDirectory();
    }
    return *resolved;
}

bool AutoSaveDirectoryHelper::setAutoSaveDirectory(const QString& folder, Platform::Error* error) {
    const QByteArray bookmark = URLAdditions::bookmarkData(folder, error);
    if (bookmark.isEmpty()) {
        editorDefaults().removeObjectForKey(keyForAutoSaveDirectoryPref());
        return false;
    }
    return editorDefaults().setObject(bookmark, keyForAutoSaveDirectoryPref(), error);
}

bool AutoSaveDirectoryHelper::createAutoSaveDirectory(Platform::Error* error) {
    const QString folder = defaultAutoSaveDirectory();
    Platform::Error created;
    if (!Platform::Paths::ensureDirectory(folder, &created)) {
        Platform::log(
            QStringLiteral("AutoSaveDirectoryHelper - Error: {%@} creating directory at URL: %@"),
            created.description(), fileURLText(folder));
        return Platform::fail(error, created);
    }
    writeLocalizationFilesToFolder();
    return true;
}

void AutoSaveDirectoryHelper::writeLocalizationFilesToFolder() {
    const QString folder = defaultAutoSaveDirectory() + QStringLiteral("/.localized");
    if (!Platform::Paths::ensureDirectory(folder))
        return;
    // One line each, no line end: the key is the folder's name without ".localized".
    writeAsciiFile(folder + QStringLiteral("/en.strings"),
                   QByteArrayLiteral("\"Autosaved Captures\" = \"Autosaved Captures\";"));
    writeAsciiFile(
        folder + QStringLiteral("/de.strings"),
        QByteArrayLiteral("\"Autosaved Captures\" = \"Automatisch gespeicherte Captures\";"));
}

bool AutoSaveDirectoryHelper::validateAutoSaveDirectory(Platform::Error* error) {
    const QString folder = autoSaveDirectory();
    if (FileManagerAdditions::isFileInTrashWithPath(folder) || !QFileInfo(folder).isDir()) {
        // A folder the user chose and then removed is replaced, not made again where it was.
        Platform::Error created;
        const bool ok = createAutoSaveDirectory(&created);
        setAutoSaveDirectory(defaultAutoSaveDirectory());
        return ok || Platform::fail(error, created);
    }
    const QString older = DEPRECATED_defaultAutoSaveDirectory();
    if (QDir::cleanPath(folder) == QDir::cleanPath(older)) {
        Platform::Error moved;
        // Never onto a folder of the new name that is there already.
        if (Platform::FileSystem::renameNoReplace(older, defaultAutoSaveDirectory(), &moved)) {
            writeLocalizationFilesToFolder();
            setAutoSaveDirectory(defaultAutoSaveDirectory());
        } else {
            Platform::log(QStringLiteral("Error in validateAutoSaveDirectory: %@"),
                          moved.description());
        }
    }
    return true;
}

bool AutoSaveDirectoryHelper::isAutosavedVistProj(const QString& path) {
    if (path.isEmpty() || !StringAdditions::isVistProjPath(path))
        return false;
    const QString holder = QFileInfo(QDir::cleanPath(path)).absolutePath();
    return resolvedFolder(holder) == resolvedFolder(autoSaveDirectory());
}

QString AutoSaveDirectoryHelper::uniqueURLWithExtension(const QString& extension) {
    return uniqueURLWithExtension(extension, Platform::Clock::system());
}

QString AutoSaveDirectoryHelper::uniqueURLWithExtension(const QString& extension,
                                                        const Platform::Clock& clock) {
    const QString pattern = Platform::tr(kStringTable, kDatePatternKey);
    const QString name = applicationLocale().toString(clock.now().toLocalTime(), pattern);
    return autosaveURLWithFilename(name, extension);
}

QString
AutoSaveDirectoryHelper::uniqueURLWithExtension(const QString& extension,
                                                const std::function<bool(const QString&)>& taken) {
    return uniqueURLWithExtension(extension, taken, QDateTime());
}

QString
AutoSaveDirectoryHelper::uniqueURLWithExtension(const QString& extension,
                                                const std::function<bool(const QString&)>& taken,
                                                const QDateTime& date) {
    const QString pattern = Platform::tr(kStringTable, kDatePatternKey);
    const QDateTime when = date.isValid() ? date : Platform::Clock::system().now();
    const QString name = applicationLocale().toString(when.toLocalTime(), pattern);
    return autosaveURLWithFilename(name, extension, taken);
}

QString AutoSaveDirectoryHelper::autosaveURLWithFilename(const QString& name,
                                                         const QString& extension) {
    return autosaveURLWithFilename(name, extension, {});
}

namespace {

struct HeldNames {
    QMutex mutex;
    QSet<QString> paths;
};

HeldNames& heldNames() {
    static HeldNames held;
    return held;
}

} // namespace

bool AutoSaveDirectoryHelper::isNameHeld(const QString& path) {
    HeldNames& held = heldNames();
    QMutexLocker lock(&held.mutex);
    return held.paths.contains(path);
}

void AutoSaveDirectoryHelper::holdName(const QString& path) {
    HeldNames& held = heldNames();
    QMutexLocker lock(&held.mutex);
    held.paths.insert(path);
}

void AutoSaveDirectoryHelper::releaseName(const QString& path) {
    HeldNames& held = heldNames();
    QMutexLocker lock(&held.mutex);
    held.paths.remove(path);
}

QString
AutoSaveDirectoryHelper::autosaveURLWithFilename(const QString& name, const QString& extension,
                                                 const std::function<bool(const QString&)>& taken) {
    validateAutoSaveDirectory();
    return FileNameIncrementor().increment(
        joined(autoSaveDirectory(), fileNameComponent(name), fileNameComponent(extension)),
        [&taken](const QString& path) {
            return FileNameIncrementor::defaultFileExists(path) || isNameHeld(path) ||
                   (taken && taken(path));
        });
}

QString AutoSaveDirectoryHelper::urlWithDateTimeAppended(const QString& folder,
                                                         const QString& extension) {
    return urlWithDateTimeAppended(folder, extension, Platform::Clock::system());
}

QString AutoSaveDirectoryHelper::urlWithDateTimeAppended(const QString& folder,
                                                         const QString& extension,
                                                         const Platform::Clock& clock) {
    // Two downloads within one millisecond must not share a file.
    return FileNameIncrementor().increment(
        joined(folder, Utils::currentDateString(clock), fileNameComponent(extension)));
}

QString AutoSaveDirectoryHelper::urlForCopiedFile(const QString& path) {
    const QFileInfo info(QDir::cleanPath(path));
    const QString fileName = info.fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString name = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot + 1) : QString();
    const QString copy = Platform::tr(kStringTable, QStringLiteral(" copy"));
    if (!name.contains(copy))
        name += copy;
    return FileNameIncrementor().increment(joined(info.absolutePath(), name, extension));
}
