#pragma once

#include "Platform/Core/UserDefaults.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

// The one set of settings the editor and the capture helper share: a store in the app-group
// container that both processes read and write, each seeing the other's changes. Keys are in
// SharedPreferenceKeys.h, the switches in FeatureSwitches.h. Every member may be called from
// any thread; the read-modify-write members (feature switches, increment) are meant for one
// process per key, as the applications use them.
class VistrelSharedUserDefaults : public Platform::UserDefaults {
public:
    // State of the mobile-connect server, written by the capture helper.
    enum ConnectState : quint32 {
        ConnectStateOff = 0,      // grey
        ConnectStateRunning = 1,  // green
        ConnectStateFailed = 2,   // red: it stopped because it could not start
        ConnectStateSwitching = 3 // yellow, as is any other value
    };

    // Without a signing team on this platform the group is the bare app-group identifier.
    static QString defaultGroupIdentifier();
    // <container of the group>/Vistrel 2019/Preferences/<group identifier>.plist. The default
    // group's container is the platform's app-group container; another group's is the folder
    // of that name beside it.
    static QString filePathForGroup(const QString& groupIdentifier);

    // The process's store over the default group, made on first use and kept.
    static VistrelSharedUserDefaults& standardUserDefaults();

    // Opens the store of the group (the default group when empty). When its file did not
    // exist yet, copies the keys of keysForAllSharedPrefs() from `ownPreferences` (the
    // process's own preferences unless given).
    explicit VistrelSharedUserDefaults(const QString& groupIdentifier = {});
    VistrelSharedUserDefaults(const QString& groupIdentifier,
                              const Platform::UserDefaults& ownPreferences);

    QString groupIdentifier() const { return m_groupIdentifier; }

    // The 36 keys of the first-creation copy, in the order they are copied.
    static QStringList keysForAllSharedPrefs();
    // Copies each of those keys that has a value in the own preferences; keys without one are
    // left to the registered defaults.
    void migrateOwnPreferencesToSharedUserDefaults(const Platform::UserDefaults& ownPreferences);

    // The 47 registered defaults of the shared keys; the friendly name is made from the login
    // user name now.
    static QVariantMap sharedRegisteredDefaults();
    // Registers them on standardUserDefaults() (or the given store); never writes the file.
    static void initializeSharedPrefs();
    static void initializeSharedPrefs(Platform::UserDefaults& store);

    bool vistrelConnectEnabled() const;
    // When the value changes, the state becomes ConnectStateSwitching first; an unchanged
    // value writes nothing.
    void setVistrelConnectEnabled(bool enabled);
    quint32 vistrelConnectState() const;
    // Writes only a different value, so observers hear of real changes alone.
    void setVistrelConnectState(quint32 state);

    // Replaces the release set of switches; the debug menu's overrides stay.
    void configureFeatureSwitches(const QVariantMap& switches);
    // Adds the switches not stored yet and keeps the stored values; over no stored switches
    // it is configureFeatureSwitches.
    void configureDevelopmentFeatureSwitches(const QVariantMap& switches);
    // A switch set from the debug menu: kept apart from the release set, which every launch
    // writes anew, and read over it.
    void setValue(bool value, const QString& featureSwitch);
    QVariantMap featureSwitchOverrides() const;
    void removeFeatureSwitchOverrides();
    // The release set with the overrides over it.
    QVariantMap featureSwitches() const;
    // The value of any type, an override first, or none (invalid).
    QVariant valueForFeatureSwitch(const QString& featureSwitch) const;
    bool isFeatureEnabled(const QString& featureSwitch) const;

    // Stores integerForKey(key) + 1.
    void incrementValueForKey(const QString& key);
    // Usage data may be sent: the user allows it and the analytics switch is on.
    bool isTallyfinchEnabled() const;

private:
    QString m_groupIdentifier;
};
