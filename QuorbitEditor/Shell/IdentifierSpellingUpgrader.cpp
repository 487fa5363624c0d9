/*
 * Moves files stored under a former identifier to names built from the current one: a preferences
 * file, a caches folder and the entries of mimeapps.list. The three moves are independent, and
 * each reports true when it has nothing to do, so a repeated call costs little and retries just
 * what stayed behind. Where both spellings exist, the two are merged in favour of the current one
 * before the former is removed.
 */
#include "QuorbitEditor/Shell/IdentifierSpellingUpgrader.h"

#include "QuorbitEditor/Shell/LaunchServicesHelper.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// exists() follows a link and reports a dangling one as absent. The second test makes such a link
// count as occupying its name.
bool present(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The former preferences: renamed when the current file is not there yet; otherwise the keys
// only they hold join the current file, and they go.
bool movePreferences(const QString& former, const QString& current) {
    if (!present(former))
        return true;
    // isFile() follows links too, so a link to a file needs its own test; it is neither renamed
    // nor read through.
    if (!QFileInfo(former).isFile() || QFileInfo(former).isSymLink()) {
        Platform::log(
            QStringLiteral("The former preferences %@ are no plain file; left as they are"),
            former);
        return false;
    }
    // With no current file the former one is renamed whole, without being parsed. QFile::rename
    // does not overwrite, so the other case has to be merged key by key.
    if (!present(current)) {
        if (QFile::rename(former, current))
            return true;
        Platform::log(QStringLiteral("The former preferences %@ could not be moved to %@"), former,
                      current);
        return false;
    }
    QFile file(former);
    if (file.size() > Platform::Limits::kMaxPropertyListBytes || !file.open(QIODevice::ReadOnly)) {
        Platform::log(QStringLiteral("The former preferences %@ cannot be read; left as they are"),
                      former);
        return false;
    }
    Platform::Error error;
    const auto parsed = Platform::PropertyList::parse(file.readAll(), &error);
    file.close();
    // The parser's error describes a failed parse only; a list that parses but has another root
    // gets its own wording.
    if (!parsed || parsed->metaType().id() != QMetaType::QVariantMap) {
        Platform::log(
            QStringLiteral("The former preferences %@ are damaged (%@); left as they are"), former,
            parsed ? QStringLiteral("no dictionary at the root") : error.message);
        return false;
    }
    // Only keys missing from the current file are added. Former {a: 1, b: 2} and current {b: 3}
    // give {a: 1, b: 3}.
    Platform::UserDefaults store(current);
    const QVariantMap values = parsed->toMap();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!store.objectForKey(it.key()).isValid())
            store.setObject(it.value(), it.key());
    // The former file is removed only after the joined values are written. When writing fails it
    // stays, and the next launch can join it again.
    if (!store.synchronize(&error)) {
        Platform::log(QStringLiteral("The former preferences %@ were not joined to %@: %@"), former,
                      current, error.description());
        return false;
    }
    return QFile::remove(former);
}

// The former caches folder: renamed when there is no current one; otherwise its entries that
// the current folder lacks move in, and the rest (caches made again since) goes with it.
bool moveCaches(const QString& former, const QString& current) {
    if (!present(former))
        return true;
    const QFileInfo info(former);
    // isDir() is true for a link to a folder as well, so links are turned away separately.
    if (!info.isDir() || info.isSymLink()) {
        Platform::log(QStringLiteral("The former caches %@ are no folder; left as they are"),
                      former);
        return false;
    }
    QDir folders;
    if (!present(current)) {
        if (folders.rename(former, current))
            return true;
        Platform::log(QStringLiteral("The former caches %@ could not be moved to %@"), former,
                      current);
        return false;
    }
    const QDir source(former);
    const QStringList entries =
        source.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Only the top level is compared; a subfolder present on both sides is not merged. With former
    // entries a and b and a current b, a moves over, while the former b goes with its folder.
    for (const QString& entry : entries) {
        const QString target = QDir(current).filePath(entry);
        if (!present(target))
            folders.rename(source.filePath(entry), target);
    }
    return QDir(former).removeRecursively();
}

} // namespace

IdentifierSpellingUpgrader::Folders IdentifierSpellingUpgrader::Folders::standard() {
    return {Platform::Paths::configHome(), Platform::Paths::cacheHome()};
}

bool IdentifierSpellingUpgrader::moveFormerFiles(const QString& identifier,
                                                 const Folders& folders) {
    const QString former = QLatin1String(kFormerIdentifier);
    // With equal identifiers both paths would be the same file: it would be joined with itself and
    // then removed.
    if (identifier == former)
        return true;
    const QDir config(folders.config);
    const QDir cache(folders.cache);
    bool moved = movePreferences(config.filePath(former + QStringLiteral(".plist")),
                                 config.filePath(identifier + QStringLiteral(".plist")));
    // The call stands before "&& moved" here and in the next step. The other way round, an earlier
    // failure would short-circuit and the remaining moves would not be tried.
    moved = moveCaches(cache.filePath(former), cache.filePath(identifier)) && moved;
    moved = LaunchServicesHelper::renameDesktopEntry(
                config.filePath(QStringLiteral("mimeapps.list")),
                former + QStringLiteral(".desktop"), identifier + QStringLiteral(".desktop")) &&
            moved;
    return moved;
}

bool IdentifierSpellingUpgrader::moveFormerFiles() {
    return moveFormerFiles(Platform::Bundle::main().identifier(), Folders::standard());
}
