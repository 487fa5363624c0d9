/*
 * Hands each log text to a replaceable sink, or to standard error with a local timestamp when none
 * is installed.
 */
#include "Platform/Core/Log.h"

#include <QDateTime>

#include <cstdio>
#include <mutex>

namespace Platform {

namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

Log::Sink& currentSink() {
    static Log::Sink sink;
    return sink;
}

void writeToStandardError(const QString& message) {
    const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() +
                            ' ' + message.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}

} // namespace

void Log::write(const QString& message) {
    // The sink is copied under the lock and called after its release, so a sink may itself log or
    // call setSink without deadlocking on this non-recursive mutex.
    Sink sink;
    {
        std::lock_guard lock(sinkMutex());
        sink = currentSink();
    }
    if (sink)
        sink(message);
    else
        writeToStandardError(message);
}

Log::Sink Log::setSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    Sink old = std::move(currentSink());
    currentSink() = std::move(sink);
    return old;
}

} // namespace Platform
