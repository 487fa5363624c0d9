/*
 * Creates four odd entries of one name in sibling folders and runs a thread that frees a reader
 * stuck on the FIFO. The thread starts last, once the FIFO's path is set, and shares m_stopping
 * with the destructor under m_mutex. The destructor ends the thread but leaves the entries on
 * disk.
 */
#include "TestSupport/OddFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

OddFiles::OddFiles(const QString& folder, const QString& name, qint64 sparseBytes,
                   std::chrono::milliseconds release) {
    auto place = [&](const char* kind) {
        const QString sub = folder + QStringLiteral("/odd-") + QLatin1String(kind);
        EXPECT_TRUE(QDir().mkpath(sub)) << sub.toStdString();
        return sub + QLatin1Char('/') + name;
    };
    m_fifo = place("fifo");
    EXPECT_EQ(::mkfifo(QFile::encodeName(m_fifo).constData(), 0600), 0) << m_fifo.toStdString();
    m_files.push_back({"FIFO", m_fifo});
    const QString zero = place("zero");
    EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    m_files.push_back({"link to /dev/zero", zero});
    const QString sparse = place("sparse");
    {
        QFile file(sparse);
        // Growing the file by resize alone writes no data, so even a large size costs hardly any
        // disk space.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(sparseBytes));
    }
    m_files.push_back({"sparse file", sparse});
    const QString folderThere = place("folder");
    EXPECT_TRUE(QDir().mkpath(folderThere));
    m_files.push_back({"folder", folderThere});

    m_releaser = std::thread([this, release] {
        std::unique_lock lock(m_mutex);
        // wait_for returns the predicate's value: true means the object is going away before
        // `release` passed, and the FIFO is left alone.
        if (m_stop.wait_for(lock, release, [this] { return m_stopping; }))
            return;
        const QByteArray native = QFile::encodeName(m_fifo);
        // A write end opens without blocking only while a reader holds the FIFO open.
        while (
            !m_stop.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_stopping; })) {
            const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                // Closing the only write end gives the reader end of file. The loop goes on, so a
                // later reader is freed too.
                m_released = true;
                ::close(fd);
            }
        }
    });
}

OddFiles::~OddFiles() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stop.notify_all();
    m_releaser.join();
}

} // namespace TestSupport
