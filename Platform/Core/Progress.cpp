/*
 * Tracks the progress of a tree of work. Changes travel up: a setter stores its value under the
 * lock, then changed() tells the observer and the parent, which works out its own fraction afresh.
 * Cancellation travels down to the children. A parent owns its children, while a child holds its
 * parent weakly, so they do not keep each other alive.
 */
#include "Platform/Core/Progress.h"

#include <algorithm>

namespace Platform {

std::shared_ptr<Progress> Progress::make(qint64 totalUnitCount) {
    std::shared_ptr<Progress> progress(new Progress);
    progress->m_total = totalUnitCount;
    return progress;
}

qint64 Progress::totalUnitCount() const {
    std::lock_guard lock(m_mutex);
    return m_total;
}

qint64 Progress::completedUnitCount() const {
    std::lock_guard lock(m_mutex);
    return m_completed;
}

void Progress::setTotalUnitCount(qint64 total) {
    {
        std::lock_guard lock(m_mutex);
        m_total = total;
    }
    changed();
}

void Progress::setCompletedUnitCount(qint64 completed) {
    {
        std::lock_guard lock(m_mutex);
        m_completed = completed;
    }
    changed();
}

// The caller holds m_mutex. With a total of 10, 2 units completed and a half-done child standing
// for 4, the result is (2 + 4 * 0.5) / 10 = 0.4.
double Progress::fractionLocked() const {
    if (m_total <= 0)
        return 0.0;
    double done = double(m_completed);
    // isFinished() is asked first because a child with a total of 0 is finished, yet its fraction
    // is 0.
    for (const Child& child : m_children)
        done += double(child.pendingUnits) *
                (child.progress->isFinished() ? 1.0 : child.progress->fractionCompleted());
    return std::clamp(done / double(m_total), 0.0, 1.0);
}

double Progress::fractionCompleted() const {
    std::lock_guard lock(m_mutex);
    return fractionLocked();
}

bool Progress::isIndeterminate() const {
    std::lock_guard lock(m_mutex);
    return m_total < 0 || m_completed < 0;
}

bool Progress::isFinished() const {
    std::lock_guard lock(m_mutex);
    return m_total >= 0 && m_completed >= m_total;
}

void Progress::addChild(const std::shared_ptr<Progress>& child, qint64 pendingUnitCount) {
    if (!child)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_children.push_back({child, pendingUnitCount});
    }
    {
        std::lock_guard lock(child->m_mutex);
        child->m_parent = weak_from_this();
    }
    changed();
}

void Progress::setCancellationHandler(std::function<void()> handler) {
    bool runNow = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled)
            runNow = true;
        else
            m_cancellationHandler = std::move(handler);
    }
    // Only the other branch moves from handler, so it is still intact here.
    if (runNow && handler)
        handler();
}

void Progress::cancel() {
    std::function<void()> handler;
    std::vector<Child> children;
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled)
            return;
        m_cancelled = true;
        handler = std::move(m_cancellationHandler);
        // A moved-from std::function has an unspecified value, hence the explicit reset.
        m_cancellationHandler = nullptr;
        children = m_children;
    }
    // Cancelling a piece of work cancels its parts.
    for (const Child& child : children)
        child.progress->cancel();
    if (handler)
        handler();
}

bool Progress::isCancelled() const {
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

void Progress::setObserver(Observer observer) {
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

void Progress::changed() {
    Observer observer;
    double fraction = 0;
    std::shared_ptr<Progress> parent;
    {
        // The lock ends before the parent is called. A parent locks its children while summing, so
        // holding a child's lock while waiting for the parent's could deadlock.
        std::lock_guard lock(m_mutex);
        observer = m_observer;
        fraction = fractionLocked();
        parent = m_parent.lock();
    }
    if (observer)
        observer(fraction);
    if (parent)
        parent->changed();
}

} // namespace Platform
