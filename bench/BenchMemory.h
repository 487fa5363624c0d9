#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <malloc.h>

// Memory figures of this process in bytes, as /proc/self/status gives them under `key`
// ("VmRSS" resident now, "VmHWM" the peak); 0 where there is no such file or line.
inline qint64 statusBytes(const char* key) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').value(0).toLongLong() *
                   1024;
    return 0;
}

// Starts the peak ("VmHWM") afresh from the resident figure of now.
inline void resetPeak() {
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

// The bytes the heap has handed out and not had back, over all of malloc's arenas.
inline qint64 heapBytesInUse() {
    return qint64(mallinfo2().uordblks);
}
