/*
 * Keeps two lists of hooks and runs them around the outermost input event of a thread. beginEvent
 * raises a per-thread depth and runs the first list when the depth was zero; endEvent lowers it
 * and runs the second list when handed a true result from beginEvent. Both lists are shared by the
 * threads under one mutex, held to change or fetch a list but not while hooks run.
 */
#include "Platform/Core/EventHooks.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace Platform {

namespace {

thread_local int t_eventDepth = 0;

struct HookEntry {
    EventHooks::Hook hook;
    // Lets a dispatch already walking an older list skip a hook whose token is gone. Atomic
    // because runHooks reads it without the mutex.
    std::atomic<bool> removed{false};
};

// Published copy-on-write: dispatch takes the current list without copying it, since the
// hooks run around every input event and registration is rare.
using HookList = std::vector<std::shared_ptr<HookEntry>>;
using HookListRef = std::shared_ptr<const HookList>;

} // namespace

struct EventHooks::State {
    std::mutex mutex;
    HookListRef before = std::make_shared<const HookList>();
    HookListRef after = std::make_shared<const HookList>();
};

EventHooks& EventHooks::instance() {
    static EventHooks hooks;
    return hooks;
}

EventHooks::State& EventHooks::state() {
    static State s;
    return s;
}

static ObserverToken addTo(std::mutex& mutex, HookListRef& list, EventHooks::Hook hook) {
    auto entry = std::make_shared<HookEntry>();
    entry->hook = std::move(hook);
    {
        std::lock_guard lock(mutex);
        auto grown = std::make_shared<HookList>(*list);
        grown->push_back(entry);
        list = std::move(grown);
    }
    return ObserverToken([&mutex, &list, entry] {
        std::lock_guard lock(mutex);
        entry->removed = true;
        auto shrunk = std::make_shared<HookList>(*list);
        std::erase(*shrunk, entry);
        list = std::move(shrunk);
    });
}

ObserverToken EventHooks::addBeforeEvent(Hook hook) {
    return addTo(state().mutex, state().before, std::move(hook));
}

ObserverToken EventHooks::addAfterEvent(Hook hook) {
    return addTo(state().mutex, state().after, std::move(hook));
}

bool EventHooks::isInputEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::NativeGesture:
    case QEvent::ApplicationActivate:
    case QEvent::ApplicationDeactivate:
        return true;
    default:
        return false;
    }
}

static void runHooks(std::mutex& mutex, const HookListRef& list, const QEvent& event) {
    // The local reference keeps this list alive while hooks add or remove others. Calling hooks
    // under the lock would deadlock one that registers, as the mutex is not recursive.
    HookListRef current;
    {
        std::lock_guard lock(mutex);
        current = list;
    }
    for (const auto& entry : *current) {
        if (!entry->removed)
            entry->hook(event);
    }
}

bool EventHooks::beginEvent(const QEvent& event) {
    if (!isInputEvent(event.type()))
        return false;
    // The depth rises for a nested event too, although the result is false, so endEvent must
    // follow in both cases.
    if (t_eventDepth++ > 0)
        return false;
    runHooks(state().mutex, state().before, event);
    return true;
}

void EventHooks::endEvent(const QEvent& event, bool began) {
    if (!isInputEvent(event.type()))
        return;
    // Lowered before the hooks run, so an input event sent by an after hook counts as outermost.
    --t_eventDepth;
    if (began)
        runHooks(state().mutex, state().after, event);
}

bool EventHooks::isDispatchingEvent() {
    return t_eventDepth > 0;
}

} // namespace Platform
