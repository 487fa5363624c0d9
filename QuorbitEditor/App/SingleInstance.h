#pragma once

#include "Platform/Ipc/RemoteObjectServer.h"

#include <QStringList>

#include <chrono>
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
    // How long a later start waits for an owner that runs but has not answered yet (it is
    // still starting).
    static constexpr std::chrono::seconds kHandOverPatience{30};

    // What a hand-over found.
    enum class HandOver {
        Taken,    // a running editor took the paths
        NoOwner,  // nobody holds the name (any more)
        Stranger, // the name's owner is no editor of this user: the files stay here
        NoAnswer, // an editor holds the name but did not answer in time
    };
    static HandOver handOverTo(const QStringList& paths);
    // True when a running editor took `paths` (this process should end).
    static bool handOver(const QStringList& paths) { return handOverTo(paths) == HandOver::Taken; }

    // What a start is to do.
    enum class Start { Serve, HandedOver, Alone };
    // The name first, so that of two starts however close only one owns it: Serve when this
    // process owns it now; else the files go to the owner, waited for while it runs and does
    // not answer yet, at most `patience` (HandedOver); Alone without a session bus, with a
    // stranger holding the name, or when the owner never answered.
    Start claimOrHandOver(const QStringList& paths,
                          std::chrono::milliseconds patience = kHandOverPatience);

    // Serves the bus name (claiming it now unless claimOrHandOver did); `open` receives every
    // hand-over, those that arrived before this call first. False when there is no session bus
    // or the name is taken (the editor then runs on its own).
    bool serve(std::function<void(const QStringList& paths)> open);

private:
    bool claim(Platform::Error* error);

    std::unique_ptr<Platform::RemoteObjectServer> m_server;
    std::function<void(const QStringList& paths)> m_open;
    QList<QStringList> m_early;
};
