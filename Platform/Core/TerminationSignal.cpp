/*
 * Bridges a signal to the event loop: onTerminationSignal writes to a non-blocking pipe, a
 * QSocketNotifier on the read end drains it, and g_received lets only the first wake-up reach
 * g_handler. The state is global because a signal handler gets no context argument.
 */
#include "Platform/Core/TerminationSignal.h"

#include "Platform/Core/Log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace Platform {

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_received{false};
std::function<void()>* g_handler = nullptr;

extern "C" void onTerminationSignal(int) {
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    // Only async-signal-safe calls here; a full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void TerminationSignal::install(std::function<void()> handler) {
    // A second install swaps only the function; pipe, notifier and signal action stay.
    if (g_handler) {
        *g_handler = std::move(handler);
        return;
    }
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        log(QStringLiteral("SIGTERM is not handled: no pipe (%d)"), errno);
        return;
    }
    g_handler = new std::function<void()>(std::move(handler));
    auto* notifier =
        new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buffer[64];
        // Drain the pipe, or the notifier fires again for leftover bytes.
        while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
        }
        if (g_received.exchange(true))
            return;
        log(QStringLiteral("Received SIGTERM; quitting"));
        if (g_handler && *g_handler)
            (*g_handler)();
    });
    // Comes last, so that no signal reaches the handler before the pipe exists.
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

bool TerminationSignal::received() {
    return g_received.load();
}

} // namespace Platform
