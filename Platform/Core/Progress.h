#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Platform {

// How much of a piece of work is done, for the views that show it and the code that may
// cancel it. A total or a completed count of -1 is indeterminate (the fraction is 0 then). A
// child added with a number of pending units counts for that many units of its parent, in
// proportion to its own fraction. Thread-safe; observers run on the thread that changed the
// progress, outside its lock.
class Progress : public std::enable_shared_from_this<Progress> {
public:
    static constexpr qint64 kIndeterminate = -1;

    static std::shared_ptr<Progress> make(qint64 totalUnitCount = kIndeterminate);

    qint64 totalUnitCount() const;
    qint64 completedUnitCount() const;
    void setTotalUnitCount(qint64 total);
    void setCompletedUnitCount(qint64 completed);
    // Completed / total, children's shares included; 0 while indeterminate, never above 1.
    double fractionCompleted() const;
    bool isIndeterminate() const;
    bool isFinished() const;

    // `child` takes over `pendingUnitCount` units of this progress: they count as done as far
    // as the child is done, and wholly once it finishes.
    void addChild(const std::shared_ptr<Progress>& child, qint64 pendingUnitCount);

    // The handler runs once, on the thread that cancels (at once when already cancelled).
    void setCancellationHandler(std::function<void()> handler);
    void cancel();
    bool isCancelled() const;

    // Called after every change of the fraction (also a child's).
    using Observer = std::function<void(double fractionCompleted)>;
    void setObserver(Observer observer);

private:
    Progress() = default;
    void changed();
    double fractionLocked() const;

    mutable std::recursive_mutex m_mutex;
    qint64 m_total = kIndeterminate;
    qint64 m_completed = 0;
    struct Child {
        std::shared_ptr<Progress> progress;
        qint64 pendingUnits;
    };
    std::vector<Child> m_children;
    std::weak_ptr<Progress> m_parent;
    bool m_cancelled = false;
    std::function<void()> m_cancellationHandler;
    Observer m_observer;
};

} // namespace Platform
