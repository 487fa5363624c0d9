/*
 * Loads a stored list of messages, runs trigger names against it, picks the one to show and writes
 * the list back. The constructor fills in missing services and registers the default setting
 * before it loads, since loading already uses the clock. m_messages has no value without a file
 * location, and the methods that work on the list test for that. Triggers and dismissals save at
 * once, while appendMessage leaves saving to its caller. Listeners hear of changes through the
 * notification center.
 */
#include "QuorbitEditor/InAppMessages/PendingInAppMessages.h"

#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

} // namespace

// The static runs the lambda once. Archive classes are registered before the queue is made,
// because its constructor already unarchives the file.
PendingInAppMessages& PendingInAppMessages::sharedMessages() {
    static PendingInAppMessages* shared = [] {
        InAppMessage::registerArchiveClasses();
        Services services;
        services.defaults = &Platform::UserDefaults::standardUserDefaults();
        services.clock = &Platform::Clock::system();
        services.center = &Platform::NotificationCenter::defaultCenter();
        services.fileLocation = defaultFileLocation();
        // Lives as long as the editor process.
        return new PendingInAppMessages(services);
    }();
    return *shared;
}

QString PendingInAppMessages::defaultFileLocation() {
    const QString folder = URLVistrelDirectories::vistrelSharedGroupContainerURL();
    // No folder gives an empty location, and with it a queue without a list.
    if (folder.isEmpty())
        return {};
    QDir().mkpath(folder);
    return QDir(folder).filePath(key(kQueueFileName));
}

void PendingInAppMessages::registerDefaults(Platform::UserDefaults& defaults) {
    const QString former = key(kFormerMessageSettingKey);
    const QVariant carried = defaults.objectForKey(former);
    if (carried.isValid()) {
        // A value already under the current key wins, and the former one is then just dropped.
        // Removing the former key makes this a one-time step: a former 1 moves over as 1, and the
        // next start finds nothing to carry.
        if (!defaults.dictionaryRepresentation().contains(key(messageSettingsKey)))
            defaults.setInteger(defaults.integerForKey(former), key(messageSettingsKey));
        defaults.removeObjectForKey(former);
    }
    defaults.registerDefaults({{key(messageSettingsKey), qint64(AllNotifications)}});
}

// A stored 7 reads as 0 here and so shows no messages, while storedMessageSetting returns the 7
// unchanged.
qint64 PendingInAppMessages::messageSetting(Platform::UserDefaults& defaults) {
    const qint64 setting = defaults.integerForKey(key(messageSettingsKey));
    return setting == HelpOnly || setting == AllNotifications ? setting : qint64(OptedOut);
}

qint64 PendingInAppMessages::storedMessageSetting(Platform::UserDefaults& defaults) {
    return defaults.integerForKey(key(messageSettingsKey));
}

void PendingInAppMessages::setMessageSetting(Platform::UserDefaults& defaults, qint64 setting) {
    defaults.setInteger(setting, key(messageSettingsKey));
}

PendingInAppMessages::PendingInAppMessages(Services services) : m_services(std::move(services)) {
    if (!m_services.clock)
        m_services.clock = &Platform::Clock::system();
    if (!m_services.center)
        m_services.center = &Platform::NotificationCenter::defaultCenter();
    if (!m_services.defaults)
        m_services.defaults = &Platform::UserDefaults::standardUserDefaults();
    registerDefaults(*m_services.defaults);
    // The location comes from the group folder when the queue is made, so that the queue
    // keeps its messages from the very first start.
    if (!m_services.fileLocation.isEmpty())
        m_services.defaults->setObject(QUrl::fromLocalFile(m_services.fileLocation).toString(),
                                       key(inAppMessagesFileLocation));
    loadMessages();
}

PendingInAppMessages::~PendingInAppMessages() = default;

// Without a location the list stays unset rather than empty, and no first trigger is scheduled. A
// missing file is no error: the list is then present but empty.
void PendingInAppMessages::loadMessages() {
    if (m_services.fileLocation.isEmpty())
        return;
    m_messages = QList<std::shared_ptr<InAppMessage>>();
    const QString path = m_services.fileLocation;
    if (QFileInfo::exists(path)) {
        Platform::Error error;
        bool readable = false;
        if (const auto data =
                Platform::FileSystem::readRegularFile(path, kMaxQueueFileBytes, &error)) {
            Platform::KeyedUnarchiver::Options options;
            options.allowedClasses = InAppMessage::archiveClasses();
            options.refusesClassesOutsideAllowed = true;
            const auto root = Platform::KeyedUnarchiver::unarchivedObject(*data, options, &error);
            if (root && root->metaType() == QMetaType::fromType<QVariantList>()) {
                // Reading is all or nothing: messages gather in a separate list, and one item of
                // another type rejects the whole file. Expired messages are left out only after
                // that, so they do not count as damage.
                QList<std::shared_ptr<InAppMessage>> read;
                readable = true;
                for (const QVariant& item : root->toList()) {
                    auto message = Platform::objectFromVariantAs<InAppMessage>(item);
                    if (!message) {
                        readable = false;
                        break;
                    }
                    read.append(std::move(message));
                }
                if (readable) {
                    const QDateTime now = m_services.clock->now();
                    for (auto& message : read)
                        if (!message->hasExpired(now))
                            m_messages->append(std::move(message));
                }
            }
        }
        if (!readable) {
            // Kept for whoever wants to look at it, and out of the way of the next save.
            const QString aside = path + QStringLiteral(".unreadable");
            // QFile::rename does not overwrite, so an earlier copy set aside has to go first.
            QFile::remove(aside);
            QFile::rename(path, aside);
            Platform::log("The in-app message queue could not be read and starts empty: %@",
                          error.message.isEmpty() ? QStringLiteral("not a list of messages")
                                                  : error.message);
        }
    }
    trimToLimit();
    // A second after loading, the empty trigger name runs through the queue, which also saves the
    // list without its expired entries and posts the change.
    m_emptyTrigger =
        m_services.clock->schedule(1s, [this] { triggerMessagesWithTrigger(QString()); });
}

// Archives the whole list in one go. Empty archive data counts as a failure and skips the write; a
// failure is logged and the list in memory stays as it is. The delayed post is for a list that
// still holds messages, while the trigger path posts by itself either way.
void PendingInAppMessages::saveMessages() {
    if (!m_messages)
        return;
    Platform::Error error;
    QVariantList list;
    list.reserve(m_messages->size());
    for (const auto& message : std::as_const(*m_messages))
        list.append(Platform::toVariant(message));
    const QByteArray data = Platform::KeyedArchiver::archivedData(list, &error);
    if (data.isEmpty() ||
        !Platform::FileSystem::writeFileAtomically(m_services.fileLocation, data, &error))
        Platform::log("The in-app message queue was not saved: %@", error.message);
    if (!m_messages->isEmpty())
        postChangeLater();
}

void PendingInAppMessages::postChangeLater() {
    m_changePost = m_services.clock->schedule(
        1s, [this] { m_services.center->post(key(bannerNotificationsChanged)); });
}

void PendingInAppMessages::triggerMessagesWithTrigger(const QString& name) {
    if (!m_messages)
        return;
    const QDateTime now = m_services.clock->now();
    // Removing from the list being walked would upset the loop, so it walks a copy. The copy
    // shares the message objects, so applyTrigger still changes the queued ones.
    const auto snapshot = *m_messages;
    for (const auto& message : snapshot) {
        if (message->shouldDeleteForTrigger(name))
            m_messages->removeOne(message);
        else
            message->applyTrigger(name, now);
    }
    saveMessages();
    m_services.center->post(key(bannerNotificationsChanged));
}

// Matches by pointer, so an equal message loaded separately is not removed.
void PendingInAppMessages::dismissMessage(const std::shared_ptr<InAppMessage>& message) {
    if (m_messages && message)
        m_messages->removeOne(message);
    saveMessages();
}

qint64 PendingInAppMessages::messageSetting() const {
    return messageSetting(*m_services.defaults);
}

void PendingInAppMessages::setMessageSetting(qint64 setting) {
    setMessageSetting(*m_services.defaults, setting);
}

std::shared_ptr<InAppMessage> PendingInAppMessages::messageToShow() const {
    if (m_loadingMessages)
        return nullptr;
    const qint64 setting = messageSetting();
    if (setting != HelpOnly && setting != AllNotifications)
        return nullptr;
    if (!m_messages)
        return nullptr;
    std::shared_ptr<InAppMessage> best;
    // The strict comparison keeps the earlier of two equals: with priorities 5, 2, 2 the second
    // message is chosen.
    for (const auto& message : *m_messages)
        if (!message->needsTriggering() && (!best || message->priority() < best->priority()))
            best = message;
    return best;
}

// Returns true once the message was added, even if trimming took it out again: in a full queue
// whose other messages are all eligible, a new message that waits for triggers is the one erased.
bool PendingInAppMessages::appendMessage(std::shared_ptr<InAppMessage> message) {
    if (!m_messages || !message)
        return false;
    m_messages->append(std::move(message));
    trimToLimit();
    return true;
}

bool PendingInAppMessages::loadMesssageFromFile(const QString& path) {
    if (path.isEmpty())
        return false;
    const auto data = Platform::FileSystem::readRegularFile(path, kMaxQueueFileBytes);
    if (!data)
        return false;
    auto message = InAppMessage::fromJSON(*data, m_services.clock->now());
    if (!message)
        return false;
    const bool queued = appendMessage(message);
    saveMessages();
    // Asks the list itself, since trimming may have dropped the message. Testing queued first also
    // guards m_messages, which has no value when appending failed here.
    return queued && m_messages->contains(message);
}

QString PendingInAppMessages::bundledMessagesFolder() {
    return Platform::Bundle::main().resourcePath(QStringLiteral("InAppMessages"));
}

void PendingInAppMessages::offerBundledMessages(const QString& folder) {
    for (int index = 1; index <= 6; ++index) {
        const QString name = QStringLiteral("2018message%1").arg(index);
        if (m_services.defaults->boolForKey(name))
            continue;
        // The flag follows a successful load, so a file that is absent or does not parse is tried
        // again on the next call.
        if (loadMesssageFromFile(QDir(folder).filePath(name + QStringLiteral(".json"))))
            m_services.defaults->setBool(true, name);
    }
}

void PendingInAppMessages::trimToLimit() {
    if (!m_messages)
        return;
    // Messages still waiting for their triggers go first, the oldest of them first; only then
    // the oldest eligible ones.
    while (m_messages->size() > kMaxMessages) {
        // The list is in arrival order, so the first match is the oldest. With 201 messages and
        // waiting ones at indexes 3 and 7, index 3 goes and the loop ends.
        const auto waiting =
            std::find_if(m_messages->begin(), m_messages->end(),
                         [](const auto& message) { return message->needsTriggering(); });
        m_messages->erase(waiting != m_messages->end() ? waiting : m_messages->begin());
    }
}
