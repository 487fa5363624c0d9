#pragma once

#include "Platform/Core/Error.h"

namespace Platform {

// The errors of the links between processes: remote objects and distributed notifications.
struct IpcError {
    static constexpr const char* kDomain = "com.korvane.platform.ipc";
    enum Code {
        NotConnected = 1,     // no server under the name, or no session bus
        TimedOut = 2,         // the peer did not answer within the time-out
        PeerGone = 3,         // the server went away before or during the call
        AccessDenied = 4,     // the caller is not allowed to call this server
        UnknownOperation = 5, // the server has no such operation
        InvalidArguments = 6, // wrong number or kinds of arguments, unreadable property list
        TooLarge = 7,         // the arguments exceed the bound for one call
        NameTaken = 8,        // another process owns the server name
        InvalidName = 9,      // not a well-known bus name
        OperationFailed = 10, // the operation itself reported an error (in userInfo "error")
    };

    static Error make(Code code, const QString& message);
};

} // namespace Platform
