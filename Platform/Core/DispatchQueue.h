#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace Platform {

class Clock;

// Work queues. The main queue runs on the Qt event loop of the application's thread; a
// serial queue runs one task at a time in the order they were added, on pool threads; a
// concurrent queue runs tasks side by side on a pool of its own.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    using Task = std::function<void()>;

    virtual ~DispatchQueue();

    virtual void async(Task task) = 0;
    // Runs the task and waits for it. Called on the queue itself it runs at once, where the
    // platform would deadlock.
    virtual void sync(Task task);
    virtual bool isCurrent() const = 0;
    virtual QString label() const = 0;

    static std::shared_ptr<DispatchQueue> main();
    // The shared concurrent queue for background work.
    static std::shared_ptr<DispatchQueue> global();
    // Waits, at most `limit`, until the tasks handed to global() so far have run. A program
    // calls it before main returns: a task still running then would use shared objects of the
    // process (thread pools, registries) while they are destroyed.
    static bool waitForGlobalTasks(std::chrono::milliseconds limit);
    static std::shared_ptr<DispatchQueue> makeSerial(const QString& label);
    static std::shared_ptr<DispatchQueue> makeConcurrent(const QString& label, int maxThreads);
};

// Runs `task` on `queue` once `delay` has passed on `clock`.
void after(std::chrono::milliseconds delay, std::shared_ptr<DispatchQueue> queue,
           DispatchQueue::Task task);
void after(std::chrono::milliseconds delay, std::shared_ptr<DispatchQueue> queue,
           DispatchQueue::Task task, Clock& clock);

} // namespace Platform
