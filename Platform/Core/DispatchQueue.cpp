#include "Platform/Core/DispatchQueue.h"

#include "Platform/Core/Clock.h"
#include "Platform/Core/Log.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Platform {

namespace {

thread_local const DispatchQueue* t_currentQueue = nullptr;

class CurrentQueueScope {
public:
    explicit CurrentQueueScope(const DispatchQueue* queue) : m_previous(t_currentQueue) {
        t_currentQueue = queue;
    }
    ~CurrentQueueScope() { t_currentQueue = m_previous; }

private:
    const DispatchQueue* m_previous;
};

// Static initialisation runs on the process's first thread, the one the application will live
// on; known before any application exists.
const std::thread::id kProcessMainThread = std::this_thread::get_id();

class MainQueue final : public DispatchQueue {
public:
    void async(Task task) override {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            if (std::this_thread::get_id() != kProcessMainThread) {
                // An answer from a worker once the application has gone (or in a program that
                // never made one) would run on the worker, among objects being destroyed.
                log(QStringLiteral("A main queue task from another thread is dropped: no "
                                   "application runs"));
                return;
            }
            // Without an event loop there is no main queue to wait for.
            log(QStringLiteral("Main queue used before the application exists"));
            task();
            return;
        }
        QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
    }
    bool isCurrent() const override {
        QCoreApplication* app = QCoreApplication::instance();
        return app ? QThread::currentThread() == app->thread() : true;
    }
    QString label() const override { return QStringLiteral("com.apple.main-thread"); }
};

// Serial queues drain on a pool of their own: the global pool belongs to drawing frames, and a
// long encode or recognition job there would starve a frame of its threads.
QThreadPool& serialQueuePool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
        return made;
    }();
    return *pool;
}

class SerialQueue final : public DispatchQueue {
public:
    explicit SerialQueue(QString label) : m_label(std::move(label)) {}

    void async(Task task) override {
        bool startDrainer = false;
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
            if (!m_draining) {
                m_draining = true;
                startDrainer = true;
            }
        }
        if (startDrainer) {
            auto self = std::static_pointer_cast<SerialQueue>(shared_from_this());
            serialQueuePool().start([self] { self->drain(); });
        }
    }
    bool isCurrent() const override { return t_currentQueue == this; }
    QString label() const override { return m_label; }

private:
    void drain() {
        CurrentQueueScope scope(this);
        for (;;) {
            Task task;
            {
                std::lock_guard lock(m_mutex);
                if (m_tasks.empty()) {
                    m_draining = false;
                    return;
                }
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    QString m_label;
    std::mutex m_mutex;
    std::deque<Task> m_tasks;
    bool m_draining = false;
};

class ConcurrentQueue final : public DispatchQueue {
public:
    ConcurrentQueue(QString label, int maxThreads) : m_label(std::move(label)) {
        m_pool.setMaxThreadCount(std::max(1, maxThreads));
    }
    ~ConcurrentQueue() override { m_pool.waitForDone(); }

    void async(Task task) override {
        m_pool.start([this, task = std::move(task)] {
            CurrentQueueScope scope(this);
            task();
        });
    }
    bool isCurrent() const override { return t_currentQueue == this; }
    QString label() const override { return m_label; }
    bool waitForDone(std::chrono::milliseconds limit) {
        return m_pool.waitForDone(int(limit.count()));
    }

private:
    QString m_label;
    QThreadPool m_pool;
};

} // namespace

DispatchQueue::~DispatchQueue() = default;

void DispatchQueue::sync(Task task) {
    if (isCurrent()) {
        task();
        return;
    }
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    async([&] {
        task();
        std::lock_guard lock(mutex);
        finished = true;
        done.notify_one();
    });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return finished; });
}

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
    // Never destroyed: a worker still finishing as the process exits (a keyring answer) asks
    // for it after static destruction has begun.
    static const auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<MainQueue>());
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global() {
    static const std::shared_ptr<DispatchQueue> queue = std::make_shared<ConcurrentQueue>(
        QStringLiteral("com.apple.root.default-qos"), QThread::idealThreadCount());
    return queue;
}

bool DispatchQueue::waitForGlobalTasks(std::chrono::milliseconds limit) {
    return static_cast<ConcurrentQueue&>(*global()).waitForDone(limit);
}

std::shared_ptr<DispatchQueue> DispatchQueue::makeSerial(const QString& label) {
    return std::make_shared<SerialQueue>(label);
}

std::shared_ptr<DispatchQueue> DispatchQueue::makeConcurrent(const QString& label, int maxThreads) {
    return std::make_shared<ConcurrentQueue>(label, maxThreads);
}

void after(std::chrono::milliseconds delay, std::shared_ptr<DispatchQueue> queue,
           DispatchQueue::Task task) {
    after(delay, std::move(queue), std::move(task), Clock::system());
}

void after(std::chrono::milliseconds delay, std::shared_ptr<DispatchQueue> queue,
           DispatchQueue::Task task, Clock& clock) {
    clock.after(delay, [queue = std::move(queue), task = std::move(task)]() mutable {
        queue->async(std::move(task));
    });
}

} // namespace Platform
