/*
 * Keeps the outputs in two containers that belong together, the ordered m_buttons and the hash
 * m_profiles keyed by profileGuid, and mirrors both to a single property-list file. load replaces
 * the two from the file and saveProfileNames writes them back whole. Adding or removing an output
 * saves at once, while moving one, calling updateProfile or changing a button through a returned
 * pointer alters memory alone until the caller saves. Questions about plug-ins are answered from a
 * fixed table, which also decides which stored entries load accepts.
 */
#include "QuorbitEditor/Preferences/OutputManagerStandIn.h"

#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <QUuid>

namespace {

struct Plugin {
    const char* identifier;
    const char* name;
};

// Identifiers outside this table are refused by addOutputWithName and dropped by load. The order
// here is the order allPluginIdentifiers returns.
const Plugin kPlugins[] = {
    {"com.korvane.shareplugin.FileSystem", "File"},
    {"com.korvane.shareplugin.Email", "Email"},
    {"com.korvane.shareplugin.FTP", "FTP"},
    {"com.korvane.shareplugin.Dropbox", "Dropbox"},
    {"com.korvane.shareplugin.GoogleDrive", "Google Drive"},
    {"com.korvane.shareplugin.Slidewell", "Slidewell"},
    {OutputManagerStandIn::kDrovelPluginIdentifier, "Drovel"},
};

} // namespace

OutputManagerStandIn& OutputManagerStandIn::sharedOutputManager() {
    static OutputManagerStandIn manager(QDir(URLVistrelDirectories::vistrelSharedGroupContainerURL()).filePath(QStringLiteral("PlugInProfiles")));
    // The initializer of a local static runs once, so later calls do not read the file again. A
    // failed read still yields a manager, with an empty list.
    static const bool loaded = manager.load();
    Q_UNUSED(loaded)
    return manager;
}

OutputManagerStandIn::OutputManagerStandIn(QString filePath) : m_filePath(std::move(filePath)) {}

bool OutputManagerStandIn::load(Platform::Error* error) {
    // Cleared before anything can fail, so each early return leaves both containers empty. A file
    // that does not exist yet counts as success.
    m_buttons.clear();
    m_profiles.clear();
    QFile file(m_filePath);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return Platform::fail(error, Platform::posixError(EACCES, m_filePath));
    const auto value = Platform::PropertyList::parse(file.readAll(), error);
    if (!value || value->typeId() != QMetaType::QVariantList) {
        Platform::log("The outputs in %@ cannot be read; none are shown", m_filePath);
        return false;
    }
    for (const QVariant& entry : value->toList()) {
        const QVariantMap map = entry.toMap();
        ProfileButtonModel button;
        button.buttonName = map.value(QStringLiteral("buttonName")).toString();
        button.profileGuid = map.value(QStringLiteral("profileGuid")).toString();
        button.pluginIdentifier = map.value(QStringLiteral("pluginIdentifier")).toString();
        // An entry without a guid or with an unknown plug-in reaches neither container, so the
        // next saveProfileNames writes the file without it.
        if (button.profileGuid.isEmpty() || !allPluginIdentifiers().contains(button.pluginIdentifier))
            continue;
        // The presence of hotkeyCode alone decides whether there is a combination; a missing
        // hotkeyFlags reads as 0.
        if (map.contains(QStringLiteral("hotkeyCode")))
            button.hotkeyCombo = Platform::Display::KeyCombo{map.value(QStringLiteral("hotkeyCode")).toLongLong(),
                                                             map.value(QStringLiteral("hotkeyFlags")).toULongLong()};
        m_profiles.insert(button.profileGuid, map.value(QStringLiteral("profile")).toMap());
        m_buttons.append(button);
    }
    return true;
}

// The pointer leads into m_buttons, so it must not be kept once the list is added to, removed
// from, reordered or loaded again.
ProfileButtonModel* OutputManagerStandIn::getLegacyButtonArrayObjectAtIndex(int index) {
    return index >= 0 && index < m_buttons.size() ? &m_buttons[index] : nullptr;
}

ProfileButtonModel* OutputManagerStandIn::buttonForProfile(const QString& profileGuid) {
    for (ProfileButtonModel& button : m_buttons)
        if (button.profileGuid == profileGuid)
            return &button;
    return nullptr;
}

bool OutputManagerStandIn::moveLegacyButtonArrayObjectFromIndex(int from, int to) {
    // `to` names a gap rather than a row, so it may equal the size, meaning after the last output.
    if (from < 0 || from >= m_buttons.size() || to < 0 || to > m_buttons.size())
        return false;
    const ProfileButtonModel moved = m_buttons.takeAt(from);
    // takeAt has moved the later rows up by one. With A, B, C and a move from 0 to 2, B and C
    // remain, A goes in at 1 and the order is B, A, C. A `to` equal to `from` or one above it
    // changes nothing.
    m_buttons.insert(to > from ? to - 1 : to, moved);
    return true;
}

ProfileButtonModel* OutputManagerStandIn::addOutputWithName(const QString& name, const QString& pluginIdentifier,
                                                            bool addToEnd) {
    if (!allPluginIdentifiers().contains(pluginIdentifier))
        return nullptr;
    ProfileButtonModel button;
    button.buttonName = name;
    button.pluginIdentifier = pluginIdentifier;
    button.profileGuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_profiles.insert(button.profileGuid, QVariantMap{{QStringLiteral("pluginIdentifier"), pluginIdentifier}});
    if (addToEnd)
        m_buttons.append(button);
    else
        m_buttons.prepend(button);
    saveProfileNames();
    return addToEnd ? &m_buttons.last() : &m_buttons.first();
}

void OutputManagerStandIn::removeProfileWithGuid(const QString& profileGuid) {
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons.at(i).profileGuid != profileGuid)
            continue;
        m_buttons.removeAt(i);
        m_profiles.remove(profileGuid);
        saveProfileNames();
        // Posted after the list and the profiles have changed and the save has run, so an observer
        // that asks the manager no longer finds the output. An unknown guid saves and posts
        // nothing.
        Platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kProfileRemovedNotification), nullptr,
                                                           {{QStringLiteral("profileGuid"), profileGuid}});
        return;
    }
}

bool OutputManagerStandIn::saveProfileNames(Platform::Error* error) {
    QVariantList list;
    for (const ProfileButtonModel& button : m_buttons) {
        QVariantMap map{{QStringLiteral("buttonName"), button.buttonName},
                        {QStringLiteral("profileGuid"), button.profileGuid},
                        {QStringLiteral("pluginIdentifier"), button.pluginIdentifier},
                        {QStringLiteral("profile"), m_profiles.value(button.profileGuid)}};
        if (button.hotkeyCombo) {
            map.insert(QStringLiteral("hotkeyCode"), button.hotkeyCombo->keyCode);
            map.insert(QStringLiteral("hotkeyFlags"), qint64(button.hotkeyCombo->flags));
        }
        list.append(map);
    }
    const QByteArray data = Platform::PropertyList::serialize(list, Platform::PropertyListFormat::Xml, error);
    // An empty result stands for a failed serialization; leaving here keeps the file already on
    // disk.
    if (data.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    return Platform::FileSystem::writeFileAtomically(m_filePath, data, error);
}

QStringList OutputManagerStandIn::allPluginIdentifiers() {
    QStringList identifiers;
    for (const Plugin& plugin : kPlugins)
        identifiers.append(QString::fromLatin1(plugin.identifier));
    return identifiers;
}

QString OutputManagerStandIn::pluginNameForIdentifier(const QString& pluginIdentifier) {
    for (const Plugin& plugin : kPlugins)
        if (pluginIdentifier == QLatin1String(plugin.identifier))
            return QString::fromLatin1(plugin.name);
    return {};
}

bool OutputManagerStandIn::isDrovelPlugin(const QString& pluginIdentifier) {
    return pluginIdentifier == QLatin1String(kDrovelPluginIdentifier);
}

QString OutputManagerStandIn::identifierForProfileGuid(const QString& profileGuid) const {
    for (const ProfileButtonModel& button : m_buttons)
        if (button.profileGuid == profileGuid)
            return button.pluginIdentifier;
    return {};
}

QVariantMap OutputManagerStandIn::profileForGuid(const QString& profileGuid) const {
    return m_profiles.value(profileGuid);
}

void OutputManagerStandIn::updateProfile(const QString& profileGuid, const QVariantMap& profile) {
    // Unknown guids are ignored, so this call cannot create a profile that has no output.
    if (m_profiles.contains(profileGuid))
        m_profiles.insert(profileGuid, profile);
}

int OutputManagerStandIn::profilesForIdentifier(const QString& pluginIdentifier) const {
    int count = 0;
    // The comparison adds 1 or 0: two Email outputs and one FTP output give 2 for Email's
    // identifier.
    for (const ProfileButtonModel& button : m_buttons)
        count += button.pluginIdentifier == pluginIdentifier;
    return count;
}
