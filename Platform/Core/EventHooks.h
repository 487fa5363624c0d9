#pragma once

#include "Platform/Core/ObserverToken.h"

#include <QEvent>

#include <functional>

namespace Platform {

// Work that runs around each input event the application dispatches: the per-event tasks
// before it, and the closing of the undo group the event opened after it. Only input events
// count (mouse, key, wheel, tablet, touch, activation), and an event sent while another is
// being dispatched belongs to the outer one, so the hooks stay cheap and run once per event.
class EventHooks {
public:
    using Hook = std::function<void(const QEvent& event)>;

    static EventHooks& instance();

    ObserverToken addBeforeEvent(Hook hook);
    ObserverToken addAfterEvent(Hook hook);

    static bool isInputEvent(QEvent::Type type);

    // Called by the application around its dispatch of `event`; returns whether this is an
    // outermost input event, which must be passed to endEvent.
    bool beginEvent(const QEvent& event);
    void endEvent(const QEvent& event, bool began);

    // Whether an input event is being dispatched on this thread.
    static bool isDispatchingEvent();

private:
    EventHooks() = default;
    struct State;
    static State& state();
};

} // namespace Platform
