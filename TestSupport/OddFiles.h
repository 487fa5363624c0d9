#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace TestSupport {

// What a person or a peer may hand a reader under the name it expects that is no plain file
// to read whole: a FIFO no one writes to, a link to /dev/zero, a sparse file of `sparseBytes`
// (pass one byte more than the reader's bound) and a folder, each in a folder of its own
// under one name. A reader that sits in the FIFO's open or read past `release` is let go by
// a writer that opens it and closes it again; fifoWasReleased() tells, so a reader that
// would block fails its test instead of hanging it.
class OddFiles {
public:
    struct File {
        const char* kind;
        QString path;
    };

    OddFiles(const QString& folder, const QString& name, qint64 sparseBytes,
             std::chrono::milliseconds release = std::chrono::seconds(10));
    ~OddFiles();
    OddFiles(const OddFiles&) = delete;
    OddFiles& operator=(const OddFiles&) = delete;

    const std::vector<File>& files() const { return m_files; }
    QString fifoPath() const { return m_fifo; }
    bool fifoWasReleased() const { return m_released; }

private:
    std::vector<File> m_files;
    QString m_fifo;
    std::atomic<bool> m_released{false};
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_stopping = false;
    std::thread m_releaser;
};

} // namespace TestSupport
