#pragma once

#include <QProcess>
#include <QTemporaryDir>

namespace TestSupport {

// A secret service of the test's own: gnome-keyring-daemon on the test's private session
// bus, with a fresh login keyring of its own, unlocked. Ended by its process id when
// it goes out of scope.
class KeyringDaemon {
public:
    KeyringDaemon();
    ~KeyringDaemon();
    KeyringDaemon(const KeyringDaemon&) = delete;
    KeyringDaemon& operator=(const KeyringDaemon&) = delete;

    // Whether it started and answers on the bus as org.freedesktop.secrets.
    bool waitUntilReady();

private:
    QTemporaryDir m_data;
    QProcess m_process;
};

} // namespace TestSupport
