#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace TestSupport {

// The desktop's password dialog for the keyring (org.gnome.keyring.SystemPrompter) as a person
// leaves it standing: it takes every prompt and never answers. It keeps the kinds of prompt it
// was asked to begin.
class StandingPrompter : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.keyring.internal.Prompter")
public:
    StandingPrompter();
    ~StandingPrompter() override;
    // Takes the prompter's name on the session bus; false when another holds it.
    bool start();
    int promptsBegun() const { return m_begun; }

public slots:
    void BeginPrompting(const QDBusObjectPath& callback);
    void PerformPrompt(const QDBusObjectPath& callback, const QString& type,
                       const QVariantMap& properties, const QString& exchange);
    void StopPrompting(const QDBusObjectPath& callback);

private:
    int m_begun = 0;
    bool m_started = false;
};

// A secret service of the test's own: gnome-keyring-daemon on the test's private session
// bus, with keyrings in a folder of its own. Ended by its process id when it goes out of
// scope.
class KeyringDaemon {
public:
    enum class Keyring {
        // A fresh login keyring, unlocked, as after a desktop's log-in.
        kUnlocked,
        // A login keyring from an earlier run, locked: using it asks for its password.
        kLocked,
        // No keyring yet: storing a secret asks for a password for a new one.
        kNone,
    };

    // With kLocked, `whileUnlocked` runs once the login keyring is made and still unlocked (a
    // secret it stores is in the keyring that is locked afterwards).
    explicit KeyringDaemon(Keyring keyring = Keyring::kUnlocked,
                           const std::function<void()>& whileUnlocked = {});
    ~KeyringDaemon();
    KeyringDaemon(const KeyringDaemon&) = delete;
    KeyringDaemon& operator=(const KeyringDaemon&) = delete;

    // Whether it started and answers on the bus as org.freedesktop.secrets.
    bool waitUntilReady();
    // With a locked keyring or none, the password dialog, which never answers; null otherwise.
    const StandingPrompter* prompter() const { return m_prompter.get(); }

private:
    void start(bool unlock);
    void stop();

    QTemporaryDir m_data;
    QProcess m_process;
    std::unique_ptr<StandingPrompter> m_prompter;
    bool m_ready = true;
};

} // namespace TestSupport
