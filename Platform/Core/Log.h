#pragma once

#include "Platform/Core/Format.h"

#include <QString>

#include <functional>

namespace Platform {

// The system log. Messages are whole texts built from the system's format strings; there
// are no levels. The sink is replaceable so tests read the exact texts that were logged.
class Log {
public:
    using Sink = std::function<void(const QString& message)>;

    static void write(const QString& message);
    // Installs a sink and returns the one it replaced; an empty sink restores standard error.
    static Sink setSink(Sink sink);
};

template <typename... Args> void log(const QString& fmt, Args&&... arguments) {
    Log::write(format(fmt, std::forward<Args>(arguments)...));
}

} // namespace Platform
