/*
 * Carries data from an older version's folder in a shared container over to the current version's
 * folder. The public entry point finds the container and the two preference stores and hands them
 * to the overload that does the work. That one picks a source, copies the entries the destination
 * lacks, then loads the source's stored preferences into the shared store. A flag in the editor's
 * own preferences is tested first and set last, so a later call returns at once.
 */
#include "QuorbitEditor/Shell/GroupContainersUpgrader.h"

#include "Common/VistrelCommon/Files/FileNumbering.h"
#include "Common/VistrelCommon/Files/NumberedFolderItems.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/UserDefaults.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

QString versionPrefix() {
    // The blank belongs to the prefix, so that taking the prefix off a name leaves just its
    // number.
    return QLatin1String(Constants::VistrelProductName) + QLatin1Char(' ');
}

// The number after the prefix; none for a name without one.
std::optional<qint64> versionOf(const QString& name, const QString& prefix) {
    return FileNumbering::parseInteger(FileNumbering::stringByRemovingPrefix(name, prefix));
}

void registerOldPrefs(const QString& folder, Platform::UserDefaults& shared) {
    const QString path = QDir(folder).filePath(QStringLiteral("Preferences/") +
                                               QDir(folder).dirName() + QStringLiteral(".plist"));
    QFile file(path);
    // A source without a preferences file is an ordinary case and is not logged.
    if (!file.exists())
        return;
    // The size is tested before opening, so an oversized file is never read into memory.
    if (file.size() > Platform::Limits::kMaxPropertyListBytes || !file.open(QIODevice::ReadOnly)) {
        Platform::log(QStringLiteral("Upgrade: the preferences of %@ cannot be read"),
                      QDir(folder).dirName());
        return;
    }
    const auto values = Platform::PropertyList::parse(file.readAll());
    // A property list may have an array or a single value at its root. toMap() would turn that
    // into an empty map without a word, hence the explicit test.
    if (!values || values->typeId() != QMetaType::QVariantMap) {
        Platform::log(QStringLiteral("Upgrade: the preferences of %@ hold no dictionary"),
                      QDir(folder).dirName());
        return;
    }
    const QVariantMap map = values->toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        shared.setObject(it.value(), it.key());
}

} // namespace

QString GroupContainersUpgrader::flagKey() {
    // The key holds the version folder's name, so each new version finds its own flag unset and
    // upgrades once for itself.
    return QStringLiteral("performedGroupContainersUpgrade") +
           QLatin1String(Constants::VistrelBundleName);
}

void GroupContainersUpgrader::upgrade() {
    const QString root = URLVistrelDirectories::baseVistrelSharedGroupContainerURL();
    // Returning before the flag is touched lets a later launch try again once the container can be
    // found.
    if (root.isEmpty()) {
        Platform::log(QStringLiteral("Upgrade: no app-group container, folders not upgraded"));
        return;
    }
    upgrade(root, Platform::UserDefaults::standardUserDefaults(),
            VistrelSharedUserDefaults::standardUserDefaults());
}

void GroupContainersUpgrader::upgrade(const QString& containerRoot,
                                      Platform::UserDefaults& ownPreferences,
                                      Platform::UserDefaults& sharedPreferences) {
    const QString bundleName = QLatin1String(Constants::VistrelBundleName);
    const QString destination = QDir(containerRoot).filePath(bundleName);
    if (ownPreferences.boolForKey(flagKey()))
        return;

    const QString prefix = versionPrefix();
    QStringList versions = QuilletHelpers::getFilesInDirectory(containerRoot, prefix);
    const std::optional<qint64> current = versionOf(bundleName, prefix);
    if (current) {
        // The newest older version, not whichever the listing happens to give last: in
        // ascending order of their numbers, the last one below the current is the highest.
        QStringList ordered = versions;
        // Numbers are compared, not text, which would put 10 before 9. Names without a number
        // count as -1 and come first. With folders 9, 11 and 10 and current version 11, the order
        // is 9, 10, 11, and 10 becomes the source.
        std::stable_sort(ordered.begin(), ordered.end(), [&](const QString& a, const QString& b) {
            return versionOf(a, prefix).value_or(-1) < versionOf(b, prefix).value_or(-1);
        });
        QStringList candidates;
        for (const QString& name : ordered) {
            // A plain file may carry a matching name too; only a folder can serve as the source.
            if (versionOf(name, prefix) && QFileInfo(QDir(containerRoot).filePath(name)).isDir())
                candidates.append(name);
        }
        const std::optional<QString> older =
            QuilletHelpers::newestItemInList(candidates, prefix, *current);
        const QString source = older ? QDir(containerRoot).filePath(*older) : containerRoot;

        // What the current version has already is never replaced by older data.
        QStringList skipped = versions;
        const QDir existing(destination);
        // Hidden and System make the listing include dot files and dangling links, so these count
        // as already there as well.
        if (existing.exists())
            skipped += existing.entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                          QDir::NoDotAndDotDot);
        QDir().mkpath(destination);
        VistrelHelpers::copyFolderContents(source, destination, skipped);
        registerOldPrefs(source, sharedPreferences);
    }
    ownPreferences.setBool(true, flagKey());
}
