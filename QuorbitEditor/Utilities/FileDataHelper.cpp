#include "QuorbitEditor/Utilities/FileDataHelper.h"

#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/UserDefaults.h"

#include <QDir>
#include <QFileInfo>

namespace {

Platform::UserDefaults& editorDefaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

} // namespace

QString FileDataHelper::canonicalPath(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!folder.isEmpty())
        return folder + QLatin1Char('/') + info.fileName();
    return QDir::cleanPath(info.absoluteFilePath());
}

bool FileDataHelper::storeFileData(const QVariant& value, const QString& path, const QString& key) {
    return storeFileData(value, path, key, editorDefaults());
}

bool FileDataHelper::storeFileData(const QVariant& value, const QString& path, const QString& key,
                                   Platform::UserDefaults& defaults) {
    Platform::Error error;
    const QByteArray archived = Platform::KeyedArchiver::archivedData(value, &error);
    if (archived.isEmpty())
        return false;
    // A value of another kind under the key is replaced by a new dictionary.
    QVariantMap entries = defaults.dictionaryForKey(key);
    entries.insert(canonicalPath(path), archived);
    return defaults.setObject(entries, key);
}

std::optional<QVariant> FileDataHelper::getFileDataForFileURL(const QString& path,
                                                              const QString& key,
                                                              const QSet<QString>& allowedClasses) {
    return getFileDataForFileURL(path, key, allowedClasses, editorDefaults());
}

std::optional<QVariant> FileDataHelper::getFileDataForFileURL(const QString& path,
                                                              const QString& key,
                                                              const QSet<QString>& allowedClasses,
                                                              Platform::UserDefaults& defaults) {
    const QVariant entry = defaults.dictionaryForKey(key).value(canonicalPath(path));
    if (entry.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = Platform::KeyedUnarchiver::platformValueClasses() + allowedClasses;
    return Platform::KeyedUnarchiver::unarchivedObject(entry.toByteArray(), options);
}

void FileDataHelper::removeFileDataForFileURL(const QString& path, const QString& key) {
    removeFileDataForFileURL(path, key, editorDefaults());
}

void FileDataHelper::removeFileDataForFileURL(const QString& path, const QString& key,
                                              Platform::UserDefaults& defaults) {
    QVariantMap entries = defaults.dictionaryForKey(key);
    if (entries.remove(canonicalPath(path)) > 0)
        defaults.setObject(entries, key);
}

void FileDataHelper::moveFileData(const QString& from, const QString& to, const QString& key) {
    moveFileData(from, to, key, editorDefaults());
}

void FileDataHelper::moveFileData(const QString& from, const QString& to, const QString& key,
                                  Platform::UserDefaults& defaults) {
    QVariantMap entries = defaults.dictionaryForKey(key);
    const QVariant entry = entries.take(canonicalPath(from));
    if (!entry.isValid())
        return;
    entries.insert(canonicalPath(to), entry);
    defaults.setObject(entries, key);
}
