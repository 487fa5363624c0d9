/*
 * Keeps a process's share outputs as two linked stores: ordered buttons in one file and plug-in
 * profiles in a folder beside it, joined by profile guid. Construction brings the profiles folder
 * into shape, converts an earlier list if one sits there, then loads the buttons and reconciles
 * them with the profiles; setupOutputPlugins is a separate later step that fills in defaults and
 * drops dead buttons. Adding or removing an output writes both stores, while renaming, reordering
 * and hotkey changes stay in memory until a save. The button list is guarded by one recursive
 * mutex, because the methods that hold it call each other.
 */
#include "Common/Sharing/OutputManager.h"

#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Core/UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QUuid>

namespace {

// A row of the default table; englishOnly rows are offered only when the localisation is exactly
// "en".
struct DefaultOutput {
    const char* identifier;
    bool englishOnly;
};

// The row order is the button order on a first start, since setupOutputPlugins appends the outputs
// one by one.
const DefaultOutput kDefaultOutputs[] = {
    {"com.korvane.shareplugin.Plendor", false},      {"com.korvane.shareplugin.Melvaro", false},
    {"com.korvane.shareplugin.MelvaroDrovel", true}, {"com.korvane.shareplugin.GoogleDrive", false},
    {"com.korvane.shareplugin.YouTube", false},      {"com.korvane.shareplugin.Dropbox", false},
    {"com.korvane.shareplugin.FTP", false},          {"com.korvane.shareplugin.FileSystem", false},
    {"com.korvane.shareplugin.MSWord", false},       {"com.korvane.shareplugin.Slidewell", false},
    {"com.korvane.shareplugin.Email", false},
};

// Longest icon side in pixels; only larger icons are rescaled, see iconForProfile.
constexpr int kIconSide = 26;

} // namespace

// Built at the first call, which C++ makes safe when several threads arrive together. The object
// is never deleted, so no destructor runs at exit while other code may still hold the reference.
OutputManager& OutputManager::sharedOutputManager() {
    static OutputManager* manager = [] {
        Options options;
        options.groupFolder = URLVistrelDirectories::vistrelSharedGroupContainerURL();
        options.pluginsFolder = pluginInstallPath();
        const QString key = QString::fromLatin1(Constants::restrictedOutputs);
        options.restrictedOwn =
            Platform::UserDefaults::standardUserDefaults().stringArrayForKey(key);
        options.restrictedShared =
            VistrelSharedUserDefaults::standardUserDefaults().stringArrayForKey(key);
        options.localisation = localisationOf(QLocale().uiLanguages());
        return new OutputManager(options);
    }();
    return *manager;
}

// Keeps only the language part of the first entry: "de-AT" gives "de", while an empty list, "C" or
// "POSIX" gives "en". Later preferences are not consulted.
QString OutputManager::localisationOf(const QStringList& uiLanguages) {
    const QString first =
        uiLanguages.isEmpty() ? QString() : uiLanguages.first().section(QLatin1Char('-'), 0, 0);
    return first.isEmpty() || first == QLatin1String("C") || first == QLatin1String("POSIX")
               ? QStringLiteral("en")
               : first;
}

QString OutputManager::pluginInstallPath() {
    return QDir(Platform::Bundle::main().pluginsPath()).filePath(QStringLiteral("DefaultPlugins"));
}

// With no restrictions "en" yields all eleven table rows and "de" yields ten, without the
// English-only one. Restricted identifiers that are not in the table have no effect.
QStringList OutputManager::defaultPluginsOrdered(const QString& localisation,
                                                 const QStringList& restricted) {
    QStringList identifiers;
    for (const DefaultOutput& output : kDefaultOutputs)
        if (!output.englishOnly || localisation == QLatin1String("en"))
            identifiers << QString::fromLatin1(output.identifier);
    for (const QString& identifier : restricted)
        identifiers.removeAll(identifier);
    return identifiers;
}

OutputManager::OutputManager(Options options)
    : m_options(std::move(options)), m_plugins(m_options.pluginsFolder) {
    // The profiles folder's name may be taken by a plain file, the earlier list. Its bytes are
    // read first, because the file must then move away before a folder of that name can be made.
    const bool convert = QFileInfo(profilesFolder()).isFile();
    QByteArray earlier;
    if (QFile file(profilesFolder()); convert && file.open(QIODevice::ReadOnly))
        earlier = file.readAll();
    if (convert && !setAsideEarlierList())
        Platform::log(
            QStringLiteral("The earlier output list %@ stays in the way; no outputs are kept"),
            profilesFolder());
    // Does nothing when the folder already exists. If the file could not be moved, no folder can
    // be made here, and the isDir check below then skips the conversion.
    QDir().mkpath(profilesFolder());
    // Must come before the conversion and the load, which save and read profiles through this
    // path.
    m_profiles.setSettingsPathOnDisk(profilesFolder());
    if (convert && QFileInfo(profilesFolder()).isDir())
        convertEarlierList(earlier);
    loadProfileNames();
}

KRVSharingPluginManager& OutputManager::plugins() const {
    // The plug-ins map the network and cloud libraries (TLS, curl, Kerberos...): the output
    // list, the menus and the toolbar read their catalogues, and a plug-in is loaded at its
    // first share, settings view or sign-in.
    std::call_once(m_pluginsLoaded, [this] {
        m_plugins.loadAllBundles();
        // Their objects belong to the main thread whichever thread asked first, so that a
        // worker's end leaves them no thread.
        if (auto* application = QCoreApplication::instance())
            m_plugins.moveObjectsToThread(application->thread());
    });
    return m_plugins;
}

// Renames within the same directory. When the stamped name is taken, "-2", "-3" and so on are
// tried, as QFile::rename refuses to replace an existing file.
bool OutputManager::setAsideEarlierList() {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside = profilesFolder() + QStringLiteral(".standin-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside =
            profilesFolder() + QStringLiteral(".standin-") + stamp + QStringLiteral("-%1").arg(n);
    return QFile::rename(profilesFolder(), aside);
}

// Runs from the constructor, before loadProfileNames, which then reads back the button file
// written here. Asking for each plug-in's secret keys brings the plug-in host up already during
// construction.
void OutputManager::convertEarlierList(const QByteArray& data) {
    // The list the outputs were kept in before the plug-in host: one property list of
    // buttons, each with its plug-in and settings. Read once into profiles and buttons.
    const auto value = Platform::PropertyList::parse(data);
    if (!value || value->typeId() != QMetaType::QVariantList) {
        Platform::log(QStringLiteral("The earlier output list cannot be read; it is kept aside"));
        return;
    }
    QList<ProfileButtonModel> buttons;
    for (const QVariant& entry : value->toList()) {
        const QVariantMap map = entry.toMap();
        KRVSharingProfile profile;
        profile.guid = map.value(QStringLiteral("profileGuid")).toString();
        const QString identifier = map.value(QStringLiteral("pluginIdentifier")).toString();
        // Both values are needed: the guid joins button and profile, and the identifier names the
        // plug-in that owns the settings. An entry lacking either is skipped and the rest still
        // convert.
        if (profile.guid.isEmpty() || identifier.isEmpty())
            continue;
        profile.settings = map.value(QStringLiteral("profile")).toMap();
        // The identifier is handed to setProfile on its own, so it does not stay among the
        // plug-in's settings.
        profile.settings.remove(QStringLiteral("pluginIdentifier"));
        m_profiles.setProfile(profile, identifier,
                              plugins().secretSettingKeysForIdentifier(identifier));
        ProfileButtonModel button;
        button.buttonName = map.value(QStringLiteral("buttonName")).toString();
        button.profileGuid = profile.guid;
        // Tests for the key's presence, not its value, so a stored code of 0 still makes a hotkey;
        // without the key the button has none.
        if (map.contains(QStringLiteral("hotkeyCode")))
            button.hotkeyCombo =
                Platform::Display::KeyCombo{map.value(QStringLiteral("hotkeyCode")).toLongLong(),
                                            map.value(QStringLiteral("hotkeyFlags")).toULongLong()};
        buttons << button;
    }
    m_profiles.saveProfiles();
    QMutexLocker lock(&m_mutex);
    // An existing button file wins over the converted list. Converted profiles it does not mention
    // get a button from addOrphanedProfiles during the load that follows.
    if (QFileInfo::exists(buttonFilePath()))
        return;
    m_buttons = buttons;
    saveLocked();
}

QString OutputManager::buttonFilePath() const {
    return QDir(m_options.groupFolder).filePath(QString::fromLatin1(kButtonFileName));
}

QString OutputManager::profilesFolder() const {
    return QDir(m_options.groupFolder).filePath(QString::fromLatin1(kProfilesFolderName));
}

// Replaces the list in memory, so unsaved renames, moves and hotkeys are lost. A missing file is
// no error and simply leaves the list empty before the profiles are matched.
void OutputManager::loadProfileNames() {
    QMutexLocker lock(&m_mutex);
    m_buttons.clear();
    QFile file(buttonFilePath());
    if (file.exists()) {
        QString reason;
        std::optional<QList<ProfileButtonModel>> read;
        if (file.open(QIODevice::ReadOnly))
            read = ProfileButtonArchive::buttons(file.readAll(), &reason);
        else
            reason = file.errorString();
        file.close();
        if (read) {
            m_buttons = *read;
        } else {
            // Kept aside for a person to look at; the next save starts afresh.
            Platform::log(
                QStringLiteral("The outputs in %@ cannot be read (%@); the list starts empty"),
                file.fileName(), reason);
            Platform::FileSystem::moveAsideDamaged(file.fileName());
        }
    }
    // The order matters: the first step adds a button for every profile without one, so running
    // the restriction filter earlier would let restricted outputs back in.
    addOrphanedProfiles();
    removeRestrictedPlugins();
}

// Gives each profile without a button a new one at the end, named after its plug-in, or by its
// guid when the plug-in has no name. This is how outputs reappear after an unreadable button file.
// Nothing is saved here.
void OutputManager::addOrphanedProfiles() {
    QMutexLocker lock(&m_mutex);
    m_profiles.loadProfiles();
    for (const auto& profile : m_profiles.allProfiles()) {
        const bool hasButton = std::any_of(
            m_buttons.cbegin(), m_buttons.cend(),
            [&](const ProfileButtonModel& button) { return button.profileGuid == profile->guid; });
        if (hasButton)
            continue;
        ProfileButtonModel button;
        const QString name = plugins().pluginNameForIdentifier(profile->pluginIdentifier);
        button.buttonName = name.isEmpty() ? profile->guid : name;
        button.profileGuid = profile->guid;
        m_buttons << button;
    }
    // Refreshes every button, not just the new ones; a button whose profile is gone ends up with
    // an empty identifier.
    for (ProfileButtonModel& button : m_buttons)
        button.pluginIdentifier = m_profiles.identifierForProfileGuid(button.profileGuid);
}

// Uses the shared restriction list and changes only the list in memory: the profiles stay stored,
// but the next save writes the buttons without these.
void OutputManager::removeRestrictedPlugins() {
    QMutexLocker lock(&m_mutex);
    m_buttons.removeIf([&](const ProfileButtonModel& button) {
        return m_options.restrictedShared.contains(
            m_profiles.identifierForProfileGuid(button.profileGuid));
    });
}

// Defaults are made only when loadProfiles reports false, and default plug-ins that are not
// installed are passed over. They go through addOutputLocked, so no added notification is posted
// for them.
void OutputManager::setupOutputPlugins() {
    {
        QMutexLocker lock(&m_mutex);
        if (!m_profiles.loadProfiles()) {
            for (const QString& identifier :
                 defaultPluginsOrdered(m_options.localisation, m_options.restrictedOwn))
                if (plugins().hasPlugin(identifier))
                    addOutputLocked(plugins().pluginNameForIdentifier(identifier), identifier,
                                    true);
        }
    }
    cleanUpDeadProfiles();
}

// A button is dead when its guid leads to no plug-in identifier.
void OutputManager::cleanUpDeadProfiles() {
    QMutexLocker lock(&m_mutex);
    // Iterates over a copy, since the loop removes entries from m_buttons and would otherwise
    // invalidate its own iterators.
    const QList<ProfileButtonModel> buttons = m_buttons;
    for (const ProfileButtonModel& button : buttons) {
        if (!m_profiles.identifierForProfileGuid(button.profileGuid).isEmpty())
            continue;
        m_buttons.removeIf(
            [&](const ProfileButtonModel& b) { return b.profileGuid == button.profileGuid; });
        saveLocked();
        m_profiles.removeProfileWithProfileGuid(button.profileGuid);
        m_profiles.saveProfiles();
    }
}

// Returns a copy, so callers can walk it without the lock; changing it does not change the
// outputs.
QList<ProfileButtonModel> OutputManager::allButtons() const {
    QMutexLocker lock(&m_mutex);
    return m_buttons;
}

// The identifier here is the profile guid, not the plug-in's; the first match is returned.
std::optional<ProfileButtonModel>
OutputManager::buttonForIdentifier(const QString& profileGuid) const {
    QMutexLocker lock(&m_mutex);
    for (const ProfileButtonModel& button : m_buttons)
        if (button.profileGuid == profileGuid)
            return button;
    return std::nullopt;
}

std::optional<ProfileButtonModel>
OutputManager::getLegacyButtonArrayObjectAtIndex(int index) const {
    // Locked before the range check, so the list cannot shrink between the check and the read.
    QMutexLocker lock(&m_mutex);
    if (index < 0 || index >= m_buttons.size())
        return std::nullopt;
    return m_buttons.at(index);
}

// `to` is a gap between buttons in the list as it stood before the move, so it may equal the size.
// In A B C, moving 0 to 3 takes A out and inserts it at 2, giving B C A; moving 2 to 0 gives C A
// B. A `to` equal to `from` or `from` + 1 leaves the order as it was.
bool OutputManager::moveLegacyButtonArrayObjectFromIndex(int from, int to) {
    QMutexLocker lock(&m_mutex);
    if (from < 0 || from >= m_buttons.size() || to < 0 || to > m_buttons.size())
        return false;
    const ProfileButtonModel moved = m_buttons.takeAt(from);
    m_buttons.insert(from < to ? to - 1 : to, moved);
    return true;
}

QString OutputManager::addOutputWithName(const QString& name, const QString& pluginIdentifier,
                                         bool addToEnd) {
    QString guid;
    {
        QMutexLocker lock(&m_mutex);
        guid = addOutputLocked(name, pluginIdentifier, addToEnd);
    }
    // Posted after the lock is released, so this call does not hold the list while observers react
    // to it.
    if (!guid.isEmpty())
        Platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kProfileAddedNotification), nullptr,
            {{QStringLiteral("profileGuid"), guid}});
    return guid;
}

// The caller must hold m_mutex. Returns an empty guid, with nothing changed, when the plug-in host
// does not know the identifier.
QString OutputManager::addOutputLocked(const QString& name, const QString& pluginIdentifier,
                                       bool addToEnd) {
    if (!plugins().hasPlugin(pluginIdentifier))
        return {};
    KRVSharingProfile profile;
    // Guids are compared case-sensitively in this class, so callers should pass back the exact
    // upper-case text they received.
    profile.guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    profile.settings = plugins().defaultSettingsForIdentifier(pluginIdentifier);
    m_profiles.setProfile(profile, pluginIdentifier,
                          plugins().secretSettingKeysForIdentifier(pluginIdentifier));
    // The profile is stored before its button. If the process ends in between, the next load finds
    // a profile without a button and makes one, whereas the opposite order would leave a dead
    // button.
    m_profiles.saveProfiles();
    ProfileButtonModel button;
    button.buttonName = name;
    button.profileGuid = profile.guid;
    button.pluginIdentifier = pluginIdentifier;
    if (addToEnd)
        m_buttons.append(button);
    else
        m_buttons.prepend(button);
    saveLocked();
    return profile.guid;
}

// An empty guid is ignored. A guid that matches nothing still saves both stores and posts the
// removed notification.
void OutputManager::removeProfileWithGuid(const QString& profileGuid) {
    if (profileGuid.isEmpty())
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_buttons.removeIf(
            [&](const ProfileButtonModel& button) { return button.profileGuid == profileGuid; });
        saveLocked();
        m_profiles.removeProfileWithProfileGuid(profileGuid);
        m_profiles.saveProfiles();
    }
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kProfileRemovedNotification), nullptr,
        {{QStringLiteral("profileGuid"), profileGuid}});
}

// Changes memory only; saveProfileNames makes it last. False means no button has this guid.
bool OutputManager::setButtonName(const QString& profileGuid, const QString& name) {
    QMutexLocker lock(&m_mutex);
    for (ProfileButtonModel& button : m_buttons)
        if (button.profileGuid == profileGuid) {
            button.buttonName = name;
            return true;
        }
    return false;
}

// An empty `combo` clears the hotkey. As with the name, the change is not written until a save.
bool OutputManager::setHotkey(const QString& profileGuid,
                              const std::optional<Platform::Display::KeyCombo>& combo) {
    QMutexLocker lock(&m_mutex);
    for (ProfileButtonModel& button : m_buttons)
        if (button.profileGuid == profileGuid) {
            button.hotkeyCombo = combo;
            return true;
        }
    return false;
}

// An unknown guid and a button without a name both give an empty string.
QString OutputManager::nameForProfile(const QString& profileGuid) const {
    const auto button = buttonForIdentifier(profileGuid);
    return button ? button->buttonName : QString();
}

QImage OutputManager::iconForBundleId(const QString& pluginIdentifier) const {
    return plugins().iconForBundleIdentifier(pluginIdentifier);
}

QImage OutputManager::iconForProfile(const QString& profileGuid) {
    QMutexLocker lock(&m_mutex);
    const QString identifier = m_profiles.identifierForProfileGuid(profileGuid);
    if (identifier.isEmpty())
        return {};
    // Cached by plug-in, so outputs of the same plug-in share one icon. A null icon is cached too,
    // which keeps a plug-in without one from being asked again at each menu.
    if (m_icons.contains(identifier))
        return m_icons.value(identifier);
    // A 64 by 32 icon is stretched to 26 by 26; one that fits within 26 on both sides keeps its
    // size.
    QImage icon = iconForBundleId(identifier);
    // Square, whatever the plug-in drew: the menus and the list lay icons out on a grid.
    if (!icon.isNull() && (icon.width() > kIconSide || icon.height() > kIconSide))
        icon = icon.scaled(kIconSide, kIconSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_icons.insert(identifier, icon);
    return icon;
}

bool OutputManager::saveProfileNames() {
    QMutexLocker lock(&m_mutex);
    return saveLocked();
}

// The caller must hold m_mutex. An empty archive counts as a failure and leaves the file on disk
// untouched.
bool OutputManager::saveLocked() {
    const QByteArray data = ProfileButtonArchive::archivedData(m_buttons);
    if (data.isEmpty())
        return false;
    QDir().mkpath(m_options.groupFolder);
    QSaveFile file(buttonFilePath());
    // QSaveFile writes to a temporary file and replaces the real one only at commit, so another
    // process reading the list sees the old or the new one whole. A failed or short write returns
    // false before commit and the old file stays.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

QString OutputManager::identifierForProfileGuid(const QString& profileGuid) const {
    return m_profiles.identifierForProfileGuid(profileGuid);
}

QString OutputManager::pluginNameForIdentifier(const QString& identifier) const {
    return plugins().pluginNameForIdentifier(identifier);
}

// The direction of the test matters: the given type must conform to a supported one. A plug-in
// that lists public.image accepts public.png, but one that lists only public.png does not accept
// public.image.
bool OutputManager::pluginIdentifierSupportsUTIType(const QString& pluginIdentifier,
                                                    const QString& type) const {
    for (const QString& supported : plugins().supportedTypesForIdentifier(pluginIdentifier))
        if (Platform::TypeIdentifiers::conformsTo(type, supported))
            return true;
    return false;
}

bool OutputManager::profileGuidSupportsUTIType(const QString& profileGuid,
                                               const QString& type) const {
    return pluginIdentifierSupportsUTIType(identifierForProfileGuid(profileGuid), type);
}

QString OutputManager::pluginDescriptionForProfileGuid(const QString& profileGuid) const {
    return plugins().descriptionForIdentifier(identifierForProfileGuid(profileGuid));
}
