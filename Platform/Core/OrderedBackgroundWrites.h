#pragma once

#include "Platform/Core/DispatchQueue.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace Platform {

// Changes to shared files made on any thread, written off it in the order they were made: one
// drain at a time hands each run of changes for one file to `write` together, so that two
// processes sharing the file take turns in few writes, and a later change is never written
// before an earlier one.
template <typename Change> class OrderedBackgroundWrites {
public:
    using Writer = std::function<void(const QString& file, const std::vector<Change>& batch)>;

    explicit OrderedBackgroundWrites(Writer write) : m_write(std::move(write)) {}

    void add(QString file, Change change) {
        {
            std::lock_guard lock(m_mutex);
            m_queued.emplace_back(std::move(file), std::move(change));
            ++m_count;
            if (m_draining)
                return;
            m_draining = true;
        }
        DispatchQueue::global()->async([this] { drain(); });
    }

    // Until every change added so far is written (or its write has failed).
    void waitUntilWritten() {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [&] { return m_count == 0 && !m_draining; });
    }

private:
    void drain() {
        for (;;) {
            std::vector<std::pair<QString, Change>> queued;
            {
                std::lock_guard lock(m_mutex);
                if (m_queued.empty()) {
                    m_draining = false;
                    m_done.notify_all();
                    return;
                }
                queued.swap(m_queued);
            }
            for (std::size_t first = 0; first < queued.size();) {
                std::size_t end = first;
                std::vector<Change> batch;
                while (end < queued.size() && queued[end].first == queued[first].first)
                    batch.push_back(std::move(queued[end++].second));
                m_write(queued[first].first, batch);
                first = end;
            }
            std::lock_guard lock(m_mutex);
            m_count -= static_cast<int>(queued.size());
            if (m_count == 0)
                m_done.notify_all();
        }
    }

    Writer m_write;
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::vector<std::pair<QString, Change>> m_queued;
    int m_count = 0; // queued or being written
    bool m_draining = false;
};

} // namespace Platform
