#pragma once

#include "TestSupport/TestSupport.h"

#include <QByteArray>

// Points the app-group container (through XDG_DATA_HOME) at a fresh folder while it lives,
// so each test starts from a container that has never been used.
class SharedContainerScope {
public:
    SharedContainerScope() : m_previous(qgetenv("XDG_DATA_HOME")) {
        qputenv("XDG_DATA_HOME", m_folder.path().toLocal8Bit());
    }
    ~SharedContainerScope() { qputenv("XDG_DATA_HOME", m_previous); }
    SharedContainerScope(const SharedContainerScope&) = delete;
    SharedContainerScope& operator=(const SharedContainerScope&) = delete;

    QString dataHome() const { return m_folder.path(); }

private:
    TestSupport::TemporaryFolder m_folder;
    QByteArray m_previous;
};
