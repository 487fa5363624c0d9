#pragma once

#include "Platform/Core/Clock.h"
#include "QuorbitEditor/InAppMessages/InAppMessage.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace Platform {
class NotificationCenter;
class UserDefaults;
} // namespace Platform

// The editor's one queue of in-app messages waiting to be shown: kept in the queue file
// across runs, fed by the messages of the bundle and the remote feed, counting the trigger
// names the editor reports, and choosing the message the banner shows. Whenever that choice
// may have changed it posts "bannerNotificationsChanged". Main thread.
class PendingInAppMessages {
public:
    static constexpr const char* messageSettingsKey = "messageSettingsKey";
    static constexpr const char* inAppMessagesFileLocation = "inAppMessagesFileLocation";
    static constexpr const char* bannerNotificationsChanged = "bannerNotificationsChanged";
    // The key of an earlier build's setting, carried over once.
    static constexpr const char* kFormerMessageSettingKey = "inAppMessageSetting";
    // The queue file's name in the shared group folder.
    static constexpr const char* kQueueFileName = "InAppMessages";
    // A larger queue file is not read; nor more messages than this kept.
    static constexpr qint64 kMaxQueueFileBytes = 4LL * 1024 * 1024;
    static constexpr int kMaxMessages = 200;

    // 0 none, 1 tips only, 2 tips and promotions; any other stored value reads as 0.
    enum MessageSettings { OptedOut = 0, HelpOnly = 1, AllNotifications = 2 };

    struct Services {
        Platform::UserDefaults* defaults = nullptr; // the editor's own preferences
        Platform::Clock* clock = nullptr;
        Platform::NotificationCenter* center = nullptr;
        // The queue file; empty keeps no list (nothing is counted or saved).
        QString fileLocation;
    };

    // The queue over the editor's preferences, the system clock and the shared group folder,
    // made and loaded on first use.
    static PendingInAppMessages& sharedMessages();
    // The file the shared queue keeps its messages in.
    static QString defaultFileLocation();
    // The setting as the General pane shows it, without making the queue.
    static qint64 messageSetting(Platform::UserDefaults& defaults);
    // The value as stored, for the General pane, which selects no choice for another value.
    static qint64 storedMessageSetting(Platform::UserDefaults& defaults);
    static void setMessageSetting(Platform::UserDefaults& defaults, qint64 setting);
    // Registers the default and carries an earlier build's setting over.
    static void registerDefaults(Platform::UserDefaults& defaults);

    explicit PendingInAppMessages(Services services);
    ~PendingInAppMessages();
    PendingInAppMessages(const PendingInAppMessages&) = delete;
    PendingInAppMessages& operator=(const PendingInAppMessages&) = delete;

    // None while loading, while messages are switched off, or when none is eligible; else the
    // eligible message of the lowest priority, the earliest queued among equals.
    std::shared_ptr<InAppMessage> messageToShow() const;
    void dismissMessage(const std::shared_ptr<InAppMessage>& message);
    // Counts one report of `name` against every queued message, whatever the setting.
    void triggerMessagesWithTrigger(const QString& name);
    qint64 messageSetting() const;
    void setMessageSetting(qint64 setting);
    // Queues the message of a JSON file; false when there is no list or the file is no message.
    bool loadMesssageFromFile(const QString& path);
    // The messages shipped with the editor ("2018message1" to "2018message6", .json in
    // `folder`), each offered once per user: its flag, named after the resource, is set once
    // the queue kept it, so a start without a list does not lose it.
    void offerBundledMessages(const QString& folder);
    static QString bundledMessagesFolder();
    // Queues a message read elsewhere (the remote feed); false without a list.
    bool appendMessage(std::shared_ptr<InAppMessage> message);
    // The queue in arrival order; none without a file location.
    const std::optional<QList<std::shared_ptr<InAppMessage>>>& messages() const {
        return m_messages;
    }
    bool loadingMessages() const { return m_loadingMessages; }
    void setLoadingMessages(bool loading) { m_loadingMessages = loading; }
    const QString& fileLocation() const { return m_services.fileLocation; }
    void saveMessages();
    // "bannerNotificationsChanged" a second from now, as after a save: for a change of what
    // may be shown (a read ending) that left the queue file as it was.
    void postChangeLater();

private:
    void loadMessages();
    void trimToLimit();

    Services m_services;
    std::optional<QList<std::shared_ptr<InAppMessage>>> m_messages;
    bool m_loadingMessages = false;
    Platform::Timer m_emptyTrigger;
    Platform::Timer m_changePost;
};
