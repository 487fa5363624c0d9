/*
 * Keeps registrations in a mutex-guarded list and delivers a notification by copying the matching
 * entries under the lock, then calling their handlers outside it. Removal marks an entry and then
 * erases it, so a delivery already working from its copy skips it too. Main-queue observers are
 * ordinary ones whose handler forwards to the queue. Tokens refer to the list weakly, so one may
 * outlive its center.
 */
#include "Platform/Core/NotificationCenter.h"

#include "Platform/Core/DispatchQueue.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace Platform {

namespace {

struct Entry {
    quint64 id = 0;
    QString name;
    const void* object = nullptr;
    NotificationCenter::Handler handler;
    // Atomic because post reads it without the mutex while a token may set it from another thread.
    std::atomic<bool> removed{false};
};

} // namespace

struct NotificationCenter::State {
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
    quint64 nextId = 1;
};

NotificationCenter::NotificationCenter() : m_state(std::make_shared<State>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

ObserverToken NotificationCenter::addObserver(const QString& name, const void* object,
                                              Handler handler) {
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->object = object;
    entry->handler = std::move(handler);
    {
        std::lock_guard lock(m_state->mutex);
        entry->id = m_state->nextId++;
        m_state->entries.push_back(entry);
    }
    std::weak_ptr<State> weakState = m_state;
    return ObserverToken([weakState, weakEntry = std::weak_ptr<Entry>(entry)] {
        auto target = weakEntry.lock();
        if (target)
            target->removed = true;
        auto state = weakState.lock();
        if (!state || !target)
            return;
        std::lock_guard lock(state->mutex);
        std::erase(state->entries, target);
    });
}

ObserverToken NotificationCenter::addObserverOnMainQueue(const QString& name, const void* object,
                                                         Handler handler) {
    // The flag stops queued deliveries that arrive after the token was dropped.
    auto alive = std::make_shared<std::atomic<bool>>(true);
    // Shared so that a queued delivery keeps the handler alive even after its entry is erased.
    auto shared = std::make_shared<Handler>(std::move(handler));
    ObserverToken inner = addObserver(name, object, [alive, shared](const Notification& n) {
        auto queue = DispatchQueue::main();
        if (queue->isCurrent()) {
            (*shared)(n);
            return;
        }
        // The notification is captured by value because the poster does not wait. Its objectRef
        // keeps a model object alive until delivery; a bare object pointer does not, so there it
        // serves only as an identity.
        queue->async([alive, shared, n] {
            if (*alive)
                (*shared)(n);
        });
    });
    // std::function needs a copyable callable and a token can only be moved, so the lambda holds
    // it through a shared pointer.
    auto innerHolder = std::make_shared<ObserverToken>(std::move(inner));
    return ObserverToken([alive, innerHolder] {
        *alive = false;
        innerHolder->remove();
    });
}

void NotificationCenter::post(const Notification& notification) {
    // Handlers run without the lock and may therefore add observers, drop tokens or post again. An
    // observer added during a delivery first hears the next notification.
    std::vector<std::shared_ptr<Entry>> snapshot;
    {
        std::lock_guard lock(m_state->mutex);
        snapshot.reserve(m_state->entries.size());
        for (const auto& entry : m_state->entries) {
            if ((entry->name.isEmpty() || entry->name == notification.name) &&
                (!entry->object || entry->object == notification.object))
                snapshot.push_back(entry);
        }
    }
    for (const auto& entry : snapshot) {
        if (!entry->removed)
            entry->handler(notification);
    }
}

void NotificationCenter::post(const QString& name, const void* object,
                              const QVariantMap& userInfo) {
    post(Notification{name, object, nullptr, userInfo});
}

void NotificationCenter::post(const QString& name, const ObjectRef& object,
                              const QVariantMap& userInfo) {
    post(Notification{name, object.get(), object, userInfo});
}

int NotificationCenter::observerCount() const {
    std::lock_guard lock(m_state->mutex);
    return static_cast<int>(m_state->entries.size());
}

} // namespace Platform
