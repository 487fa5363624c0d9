#pragma once

#include "Platform/Ipc/RemoteObjectServer.h"

#include <QStringList>

#include <functional>
#include <memory>

// One editor per user session: the first start owns the editor's bus name and takes the files
// later starts hand it; a later start hands its files over and ends. Calls from other users
// are refused by the remote-object server.
class SingleInstance {
public:
    static constexpr const char* kBusName = "com.korvane.vistrel.Editor";
    static constexpr const char* kProtocol = "VistrelEditorInstance";
    static constexpr const char* kOpenFilesSelector = "openFiles:";

    // True when a running editor took `paths` (this process should end). The name's owner
    // must run the editor's executable as this user, else the files are kept.
    static bool handOver(const QStringList& paths);

    // Serves the bus name; `open` receives every hand-over. False when there is no session
    // bus or the name is taken (the editor then runs on its own).
    bool serve(std::function<void(const QStringList& paths)> open);

private:
    std::unique_ptr<Platform::RemoteObjectServer> m_server;
};
