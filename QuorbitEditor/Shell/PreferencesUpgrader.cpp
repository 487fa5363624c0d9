/*
 * Carries the stored settings, caches and theme files of older versions over to the places and
 * forms the current version reads. A Context names the two preference stores and the folders, and
 * upgradeLegacyPreferences() hands it to the steps in a fixed order. The steps share nothing but
 * those stores and the disk, so what one step writes can decide what a later one does. A one-time
 * step sets its flag as its last act, so a run cut short before that is repeated at the next
 * launch. A new user has no flags either and passes through the same steps.
 */
#include "QuorbitEditor/Shell/PreferencesUpgrader.h"

#include "Common/VistrelCommon/Devices/AudioDeviceListController.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Themes/ToolThemeManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Asks whether there is a value, not what it is: a stored false is a valid QVariant too and counts
// as present.
bool isPresent(const Platform::UserDefaults& store, const char* key) {
    return store.objectForKey(QLatin1String(key)).isValid();
}

// Writes true, which satisfies both kinds of flag test: the presence test of isPresent() and the
// boolForKey() test of the later steps.
void setFlag(Platform::UserDefaults& store, const char* key) {
    store.setBool(true, QLatin1String(key));
}

// A property list file whose root is a dictionary; none for a missing, oversized or
// unreadable file or another root, which is logged.
std::optional<QVariantMap> readDictionary(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    // The size is tested before the file is opened, so an oversized file is never read into
    // memory.
    if (file.size() > Platform::Limits::kMaxPropertyListBytes || !file.open(QIODevice::ReadOnly)) {
        Platform::log(QStringLiteral("Upgrade: %@ cannot be read"), QFileInfo(path).fileName());
        return std::nullopt;
    }
    const auto values = Platform::PropertyList::parse(file.readAll());
    // A list or a plain value at the root parses well but has no keys to look up, so it is turned
    // away like a parse failure.
    if (!values || values->typeId() != QMetaType::QVariantMap) {
        Platform::log(QStringLiteral("Upgrade: %@ holds no dictionary"),
                      QFileInfo(path).fileName());
        return std::nullopt;
    }
    return values->toMap();
}

// Copies the item `name` of `fromFolder` to `toFolder` under the same name, unless an item of
// that name is there already: older data never replaces what the current version has.
void copyUnlessPresent(const QString& fromFolder, const QString& name, const QString& toFolder) {
    const QDir from(fromFolder);
    const QString source = from.filePath(name);
    const QFileInfo target(QDir(toFolder).filePath(name));
    // exists() follows links and is false for a link whose target is gone. The isSymLink() test
    // makes such a dangling link count as an item of that name, so it is left alone.
    if (!QFileInfo(source).exists() || target.exists() || target.isSymLink())
        return;
    // The copy helper works on whole folders and takes the names to leave out, so a single item is
    // copied by listing all its siblings. With DefaultEffects, TrayContents.bin and .state in the
    // folder and DefaultEffects wanted, the list is TrayContents.bin and .state. Without the
    // Hidden and System filters, entries such as .state would be missing from the list and copied
    // along.
    QStringList others =
        from.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    others.removeAll(name);
    VistrelHelpers::copyFolderContents(fromFolder, toFolder, others);
}

} // namespace

// The two stores are borrowed, not owned: the Context holds plain pointers to the standard
// instances, and copying it copies no preferences.
PreferencesUpgrader::Context PreferencesUpgrader::Context::standard() {
    Context context;
    context.own = &Platform::UserDefaults::standardUserDefaults();
    context.shared = &VistrelSharedUserDefaults::standardUserDefaults();
    context.preferencesFolder = QFileInfo(Platform::UserDefaults::standardPath()).absolutePath();
    context.applicationSupport = VistrelHelpers::vistrelApplicationSupportDirectoryURL();
    context.caches = Platform::Paths::caches();
    context.makerCaches = Platform::Paths::cacheHome() + QStringLiteral("/korvane");
    context.groupContainer = URLVistrelDirectories::baseVistrelSharedGroupContainerURL();
    // Without a shared group folder themesDirectory stays empty instead of becoming "/Themes" at
    // the file system's root, and the 2019 step then passes over the themes.
    if (const QString group = URLVistrelDirectories::vistrelSharedGroupContainerURL();
        !group.isEmpty())
        context.themesDirectory = group + QStringLiteral("/Themes");
    context.autostartFolder = Platform::Paths::configHome() + QStringLiteral("/autostart");
    return context;
}

void PreferencesUpgrader::upgradeLegacyPreferences() {
    upgradeLegacyPreferences(Context::standard());
}

void PreferencesUpgrader::upgradeLegacyPreferences(const Context& context) {
    // Has to come before upgradeFrom330to400(): both test kRan40 and that step sets it, so in the
    // other order the 3.x values would never be registered.
    migratePrefsFileTo400(context);
    upgradeFrom100to110(context);
    upgradeFrom110to330(context);
    upgradeFrom330to400(context);
    upgradeFrom400to402(context);
    upgradeFrom411to412(context);
    upgradeFrom412to2018(context);
    upgradeFrom2018to2019(context);
    upgradeFromAppSupportToGroupContainers(context);
    migrateBlacklistedPluginsToSharedPrefs(context);
}

// Not among the steps of upgradeLegacyPreferences(); a caller has to ask for it separately.
void PreferencesUpgrader::migratePrefsToLatestMajorVersion() {
    VistrelHelpers::migratePrefsToLatestMajor(QStringLiteral("com.Korvane.Vistrel"),
                                              QStringLiteral("com.Korvane.Vistrel2019"));
}

// Sets no flag of its own. It relies on upgradeFrom330to400() setting kRan40 later in the same
// launch, which keeps the old file from being read again at the next one.
void PreferencesUpgrader::migratePrefsFileTo400(const Context& context) {
    if (isPresent(*context.own, kRan40))
        return;
    // The 3.x values serve as fallbacks for this launch only: registered, never written.
    if (const auto values =
            readDictionary(QDir(context.preferencesFolder).filePath("com.Korvane.Vistrel.plist")))
        context.own->registerDefaults(*values);
}

void PreferencesUpgrader::upgradeFrom100to110(const Context& context) {
    if (isPresent(*context.own, kRan11))
        return;
    // Replaces whatever capture mode is stored, so without the flag a mode chosen later would be
    // lost at the next launch.
    context.own->setInteger(5, QStringLiteral("currentCaptureMode"));
    setFlag(*context.own, kRan11);
}

void PreferencesUpgrader::upgradeFrom110to330(const Context& context) {
    if (isPresent(*context.own, kRan33))
        return;
    const QString helperFile =
        QDir(context.preferencesFolder)
            .filePath(QLatin1String(VistrelProcesses::kCaptureHelper.identifier) +
                      QStringLiteral(".plist"));
    // The helper kept its audio device in a preference file of its own, named after its
    // identifier. The file is read directly, and only this one value is taken from it.
    if (const auto values = readDictionary(helperFile)) {
        const QVariant device = values->value(AudioDeviceListController::kAudioDevice);
        // A key missing from the map gives an invalid QVariant; the shared store then keeps what
        // it has.
        if (device.isValid())
            context.shared->setObject(device, AudioDeviceListController::kAudioDevice);
    }
    // Set even when the helper's file was missing or held no device, so the search is not repeated
    // at later launches.
    setFlag(*context.own, kRan33);
}

void PreferencesUpgrader::upgradeFrom330to400(const Context& context) {
    if (isPresent(*context.own, kRan40))
        return;
    // Both values are written whatever the shared store holds, so a choice made there earlier is
    // replaced this one time.
    context.shared->setBool(false, QLatin1String(keySharedPref_ShowCaptureWindow));
    context.shared->setBool(true, QLatin1String(keySharedPref_ShowCaptureMenu));
    setFlag(*context.own, kRan40);
}

void PreferencesUpgrader::upgradeFrom400to402(const Context& context) {
    if (isPresent(*context.own, kRan402))
        return;
    // The old key counted the other way round; it stays as it is.
    const QString oldTheme = QStringLiteral("editorThemeMode");
    // Turns the value round: 0 becomes 1 and 1 becomes 0. As the result goes to a new key and the
    // old one is not changed, a repeated run computes the same number again instead of turning it
    // back.
    if (context.own->objectForKey(oldTheme).isValid())
        context.own->setInteger(1 - context.own->integerForKey(oldTheme),
                                QStringLiteral("editorThemeMode402"));
    // Moved only while the shared store still has it: a run cut short after the shared
    // store's removal reached its file, before the flag did, runs again and must not put
    // the default over the moved answer.
    const QString suppress = QStringLiteral("SuppressKeepHelperRunningAlert");
    if (context.shared->objectForKey(suppress).isValid())
        context.own->setBool(context.shared->boolForKey(suppress), suppress);
    context.shared->removeObjectForKey(suppress);
    setFlag(*context.own, kRan402);
}

void PreferencesUpgrader::upgradeFrom411to412(const Context& context) {
    // Tests the value and not its presence, so a stored false lets the step run again, unlike with
    // the flags before this one.
    if (context.own->boolForKey(QLatin1String(kRan412)))
        return;
    // As above: only while the shared store still has it.
    const QString key = QStringLiteral("SelectionAutoFillTypeKey");
    if (context.shared->objectForKey(key).isValid()) {
        // One old setting becomes the starting value of two, for the selection and for the wand.
        // It is read and stored under both keys before the removal below takes it out of the
        // shared store.
        const qint64 type = context.shared->integerForKey(key);
        context.own->setInteger(type, key);
        context.own->setInteger(type, QStringLiteral("WandAutoFillTypeKey"));
    }
    context.shared->removeObjectForKey(key);
    setFlag(*context.own, kRan412);
}

void PreferencesUpgrader::upgradeFrom412to2018(const Context& context) {
    // The old launch-at-login helper is switched off at every launch.
    const QString oldItem =
        QDir(context.autostartFolder)
            .filePath(QLatin1String(kOldLoginItem) + QStringLiteral(".desktop"));
    // Stands ahead of the flag test on purpose of order: below it, the login item would be removed
    // only until the flag is set, and one that came back later would stay.
    if (QFileInfo::exists(oldItem))
        Platform::FileSystem::removeFile(oldItem);
    if (context.own->boolForKey(QLatin1String(kRan2018)))
        return;
    // An empty path makes QDir work relative to the current directory, so both folders must be
    // known before anything is created or moved. If one is not, the move is skipped and the flag
    // is set all the same.
    if (!context.caches.isEmpty() && !context.makerCaches.isEmpty()) {
        QDir().mkpath(context.caches);
        const QString name = QStringLiteral("ShareHistoryThumbnails");
        const QDir source(QDir(context.caches).filePath(name));
        const QString destination = QDir(context.makerCaches).filePath(name);
        QDir().mkpath(destination);
        // A missing source folder lists nothing and the loop does not run. Hidden entries are not
        // listed and so stay behind. The names are collected before the first rename, so moving
        // items does not disturb the loop.
        for (const QString& item : source.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            Platform::FileSystem::renameNoReplace(source.filePath(item),
                                                  QDir(destination).filePath(item));
    }
    setFlag(*context.own, kRan2018);
}

void PreferencesUpgrader::upgradeFrom2018to2019(const Context& context) {
    if (context.own->boolForKey(QLatin1String(kRan2019)))
        return;
    // The tool themes of older versions get the template's styles of the tools that themes do
    // not recolour, each saved through the themes' writer; a damaged theme file is left as it is.
    if (!context.themesDirectory.isEmpty() && QFileInfo(context.themesDirectory).isDir()) {
        // One writer takes the saves of all themes, and the step waits for it once after the loop.
        ThemeWriter writer;
        const QFileInfoList themes =
            QDir(context.themesDirectory).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
        for (const QFileInfo& file : themes) {
            QString why;
            const auto theme = ToolTheme::unarchiveThemeAtPath(file.filePath(), &why);
            if (!theme) {
                Platform::log(QStringLiteral("Upgrade: the tool theme %@ is left as it is: %@"),
                              file.fileName(), why);
                continue;
            }
            // Changes only the theme in memory; the next line archives it and sends it to the path
            // it was read from.
            theme->addNonThemableStyles();
            writer.write(file.filePath(), theme->archivedData());
        }
        // The flag below must not be set while saves are still pending, or a launch cut short here
        // could leave themes without the added styles for good.
        writer.waitUntilWritten();
    }
    setFlag(*context.own, kRan2019);
}

void PreferencesUpgrader::upgradeFromAppSupportToGroupContainers(const Context& context) {
    if (isPresent(*context.own, kRanGroupContainers))
        return;
    // Both roots are needed, as an empty one would turn the paths below into relative ones. The
    // rest of the step and its flag do not depend on this copy.
    if (!context.applicationSupport.isEmpty() && !context.groupContainer.isEmpty()) {
        copyUnlessPresent(context.applicationSupport, QStringLiteral("DefaultEffects"),
                          context.groupContainer);
        copyUnlessPresent(context.applicationSupport, QStringLiteral("TrayContents.bin"),
                          context.groupContainer);
        // This item lies one level deeper, in ShareHistory, but lands directly in the container's
        // root like the other two.
        copyUnlessPresent(QDir(context.applicationSupport).filePath("ShareHistory"),
                          QStringLiteral("ShareHistoryArchivedItems"), context.groupContainer);
    }
    const QString downsize = QLatin1String(keySharedPref_DownsizeRetina);
    // Only a value stored in the shared file counts, not the registered default beneath it.
    context.shared->synchronize();
    // Reads the file itself, after synchronize() has brought it up to date, because asking the
    // store could not tell a stored value from a registered one.
    const auto stored = readDictionary(context.shared->filePath());
    // A missing or unreadable file counts as holding no value, and the editor's own setting is
    // then written to the shared store. A value already in the file wins over the editor's.
    if (!stored || !stored->contains(downsize))
        context.shared->setBool(context.own->boolForKey(downsize), downsize);
    context.own->setBool(false, QStringLiteral("kEditorHasShownFontMessage"));
    setFlag(*context.own, kRanGroupContainers);
}

// Has no flag: at every launch the shared entry is made to match the editor's own. A list is
// copied over, while a missing value or one of another type removes the shared entry, so a change
// made only in the shared store does not last.
void PreferencesUpgrader::migrateBlacklistedPluginsToSharedPrefs(const Context& context) {
    const QString key = QLatin1String(Constants::restrictedOutputs);
    const QVariant restricted = context.own->objectForKey(key);
    if (restricted.typeId() == QMetaType::QVariantList ||
        restricted.typeId() == QMetaType::QStringList)
        context.shared->setObject(restricted, key);
    else
        context.shared->removeObjectForKey(key);
}
