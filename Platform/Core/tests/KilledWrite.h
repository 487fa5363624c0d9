#pragma once

// A write of ours killed half-way: a forked process writes `bytes` into an atomic write of
// `target` and is killed with SIGKILL while the write is still open, as a crash leaves it.

#include "Platform/Core/FileSystem.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace KilledWrite {

// True once the writer had written its bytes and was then ended by the signal.
inline bool killHalfWay(const QString& target, qint64 bytes = 2 * 1024 * 1024) {
    int ready[2];
    if (::pipe(ready) != 0)
        return false;
    const pid_t writer = ::fork();
    if (writer < 0)
        return false;
    if (writer == 0) {
        ::close(ready[0]);
        Platform::FileSystem::writeFileAtomically(target, [&](QIODevice& out, Platform::Error*) {
            out.write(QByteArray(bytes, 'p'));
            const char byte = 1;
            (void)!::write(ready[1], &byte, 1);
            for (;;)
                ::pause();
            return true;
        });
        ::_exit(0);
    }
    ::close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    const bool writing = ::poll(&wait, 1, 30000) == 1;
    ::kill(writer, SIGKILL);
    int status = 0;
    ::waitpid(writer, &status, 0);
    ::close(ready[0]);
    return writing && WIFSIGNALED(status);
}

} // namespace KilledWrite
