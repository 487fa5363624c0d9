/*
 * Answers tree lookups through libatspi, whose calls are made on one worker thread. A lookup wraps
 * its calls in a lambda and gives it to Worker::run, which queues it and blocks for the result, or
 * calls it directly when already on the worker. Handles cross threads as plain strings; the
 * AtspiAccessible objects behind them stay in the worker's table, filled by remember and read by
 * find. Posted tasks go through the same queue, so a search with many lookups is queued once and
 * not once per lookup.
 */
#include "Platform/Accessibility/AtspiAccessibilityService.h"

#include "Platform/Core/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

// glib's headers name struct fields "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <atspi/atspi.h>
#include <dbus/dbus.h>
#pragma pop_macro("signals")

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace Platform::Accessibility {

namespace {

// Elements the worker has handed out, so that a handle finds its object again. Bounded: a
// handle older than the last clearing answers nothing, as one of a program that quit does.
constexpr int kMaxKnownElements = 8192;
// Element-at-point descends one level per call; a deeper tree than this is a loop.
constexpr int kMaxDepth = 64;

// Decides whether a worker thread is started at all. The registration check has to come before
// GetAddress, because a method call to an unregistered name may make the session bus launch its
// service.
bool accessibilityBusRuns() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // Asked without starting it: programs expose their trees only once it runs, so a bus
    // nobody started has nothing to tell.
    if (!bus.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value())
        return false;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    // A reply with an empty address counts as no bus, since there would be nothing to connect to.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           !reply.arguments().constFirst().toString().isEmpty();
}

Role roleFrom(AtspiRole role) {
    switch (role) {
    case ATSPI_ROLE_APPLICATION:
        return Role::Application;
    case ATSPI_ROLE_FRAME:
        return Role::Frame;
    case ATSPI_ROLE_WINDOW:
        return Role::Window;
    case ATSPI_ROLE_DIALOG:
        return Role::Dialog;
    case ATSPI_ROLE_SCROLL_PANE:
        return Role::ScrollPane;
    case ATSPI_ROLE_VIEWPORT:
        return Role::Viewport;
    case ATSPI_ROLE_SCROLL_BAR:
        return Role::ScrollBar;
    case ATSPI_ROLE_DOCUMENT_WEB:
        return Role::DocumentWeb;
    case ATSPI_ROLE_RULER:
        return Role::Ruler;
    // Header roles of plain and of table columns fold into one, so lookups need a single
    // comparison.
    case ATSPI_ROLE_COLUMN_HEADER:
    case ATSPI_ROLE_TABLE_COLUMN_HEADER:
        return Role::ColumnHeader;
    case ATSPI_ROLE_TABLE:
        return Role::Table;
    case ATSPI_ROLE_TREE:
    case ATSPI_ROLE_TREE_TABLE:
        return Role::Tree;
    case ATSPI_ROLE_MENU:
        return Role::Menu;
    case ATSPI_ROLE_MENU_BAR:
        return Role::MenuBar;
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
        return Role::MenuItem;
    case ATSPI_ROLE_POPUP_MENU:
        return Role::PopupMenu;
    case ATSPI_ROLE_PUSH_BUTTON:
        return Role::PushButton;
    case ATSPI_ROLE_TOGGLE_BUTTON:
        return Role::ToggleButton;
    case ATSPI_ROLE_LABEL:
        return Role::Label;
    case ATSPI_ROLE_FILLER:
        return Role::Filler;
    case ATSPI_ROLE_PANEL:
        return Role::Panel;
    // Kept apart from the default: an invalid role counts as no answer, a valid one not listed
    // here as Other.
    case ATSPI_ROLE_INVALID:
        return Role::Unknown;
    default:
        return Role::Other;
    }
}

// Takes the pointer by reference so that it is null again afterwards. GLib requires a null error
// on entry to a call, and the methods below pass one variable to several calls in turn.
void clear(GError*& error) {
    if (error)
        g_clear_error(&error);
}

// Takes ownership of `text`: the characters are copied into the QString before g_free releases
// them. Null, which a failed call returns, becomes a null string.
QString takeString(gchar* text) {
    if (!text)
        return {};
    QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

} // namespace

// Owns the thread, its task queue and the libatspi objects. The mutex guards tasks and stopping
// only; the table and the name cache need no lock because they stay on the worker thread.
struct AtspiAccessibilityService::Worker {
    bool available = false;
    std::thread thread;
    std::thread::id threadId;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;

    // Touched on the worker thread only.
    GMainContext* context = nullptr;
    bool initialised = false;
    // Holds one reference for each object in it, given back by forgetAll.
    QHash<Element, AtspiAccessible*> known;
    // A program's name by its unique bus name: asked once per program, since reaching the
    // application object costs a walk of round trips and a unique name is never reused on
    // the bus. Only names read are kept.
    QHash<QString, QString> applicationNames;

    Worker() {
        available = accessibilityBusRuns();
        if (!available)
            return;
        // Started in the constructor's body, when all members exist and available is set, since
        // loop uses them straight away. Without a bus no thread is made.
        thread = std::thread([this] { loop(); });
    }

    // Asks the loop to end and waits for it. The thread is not joinable when the constructor found
    // no bus, and joining it then would throw.
    ~Worker() {
        if (!thread.joinable())
            return;
        {
            // Set under the mutex, so the change cannot fall between the loop's test of stopping
            // and its going to sleep, which would lose the wake-up.
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    bool onWorker() const { return std::this_thread::get_id() == threadId; }

    void loop() {
        threadId = std::this_thread::get_id();
        for (;;) {
            // Declared inside the loop so that whatever a task captured is released before the
            // thread sleeps again.
            std::function<void()> task;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !tasks.empty(); });
                // Stopping alone does not end the loop: tasks already queued still run, so a
                // caller blocked in run gets its answer instead of a broken promise.
                if (stopping && tasks.empty())
                    break;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            // Runs with the mutex released, so other threads can queue more work during a slow
            // lookup.
            task();
            // Signals the bus sends the connection queue up unless someone reads them.
            if (context)
                while (g_main_context_iteration(context, FALSE)) {
                }
        }
        // The objects are released while libatspi is still set up, and the context goes last
        // because the library's connection is attached to it.
        forgetAll();
        if (initialised)
            atspi_exit();
        if (context)
            g_main_context_unref(context);
    }

    void enqueue(std::function<void()> task) {
        {
            std::lock_guard lock(mutex);
            tasks.push_back(std::move(task));
        }
        // Notified after the lock is released, so the woken worker does not at once block on the
        // mutex. One waiter is enough, as only the worker waits here.
        wake.notify_one();
    }

    // Brings a lookup to the worker and its result back. `fallback` is returned when no bus is
    // available or libatspi cannot be set up; it defaults to an empty Result, so a lookup for
    // which zero is a real answer must pass its own.
    template <typename Result, typename Call> Result run(Call&& call, Result fallback = Result{}) {
        if (!available)
            return fallback;
        // On the worker the call is made directly. Queued, it would wait for a task that cannot
        // start until the current one ends. A probe's search takes this path for its lookups.
        if (onWorker())
            return ensureInitialised() ? call() : fallback;
        // Shared because std::function needs a copyable target and a promise can only be moved.
        auto promise = std::make_shared<std::promise<Result>>();
        std::future<Result> answer = promise->get_future();
        enqueue([this, promise, fallback, call = std::forward<Call>(call)]() mutable {
            promise->set_value(ensureInitialised() ? call() : fallback);
        });
        // Has no time limit of its own: the caller also waits for the tasks queued ahead. A caller
        // that needs a limit posts its work and waits separately, as the probe does.
        return answer.get();
    }

    // Sets libatspi up on first use and on the worker thread, so that constructing a service does
    // not wait for it.
    bool ensureInitialised() {
        if (initialised)
            return true;
        // atspi_init answers 1 when it was set up before; anything else but 0 is a failure.
        if (atspi_init() > 1) {
            Platform::log(QStringLiteral("Accessibility: the accessibility bus does not answer"));
            // Later calls to run then return their fallback without queueing.
            available = false;
            return false;
        }
        initialised = true;
        // libatspi hooks its connection into the default main context, which belongs to
        // the program's main thread; it is moved to a context only this thread runs.
        context = g_main_context_new();
        atspi_set_main_context(context);
        // The first limit is for an ordinary call, the second the longer one libatspi grants a
        // program that has just started. With a call limit of 250 ms the second would be 1000 ms.
        atspi_set_timeout(static_cast<gint>(kCallTimeout.count()),
                          static_cast<gint>(kCallTimeout.count()) * 4);
        return true;
    }

    void forgetAll() {
        for (AtspiAccessible* object : std::as_const(known))
            g_object_unref(object);
        known.clear();
    }

    // Takes over the reference of `object`.
    Element remember(AtspiAccessible* object) {
        // Null is accepted so that the result of a libatspi getter can be passed on without a
        // check.
        if (!object)
            return {};
        const AtspiObject* base = reinterpret_cast<const AtspiObject*>(object);
        // An object without a bus name or path cannot be named by a handle, so its reference is
        // dropped and the answer is null.
        if (!base->app || !base->app->bus_name || !base->path) {
            g_object_unref(object);
            return {};
        }
        Element element{QString::fromUtf8(base->app->bus_name), QString::fromUtf8(base->path)};
        auto found = known.constFind(element);
        // The table already has a reference for this name, so the new one is surplus. The object
        // stored first stays.
        if (found != known.constEnd()) {
            g_object_unref(object);
            return element;
        }
        // Clearing comes before the insertion, so the new handle can always be found right after.
        // With 8192 entries, the next new element empties the table and becomes its only entry.
        if (known.size() >= kMaxKnownElements)
            forgetAll();
        known.insert(element, object);
        return element;
    }

    // The pointer is borrowed: the table keeps the reference and callers do not unref it. Null
    // means the handle is not known.
    AtspiAccessible* find(const Element& element) const { return known.value(element, nullptr); }

    // Walks the children of the desktop object, which are the running programs, and stops at the
    // first whose process id matches. Programs passed over are unreferenced at once; the match
    // goes to remember, which takes its reference.
    Element applicationOf(qint64 pid) {
        AtspiAccessible* desktop = atspi_get_desktop(0);
        if (!desktop)
            return {};
        Element result;
        GError* error = nullptr;
        const gint count = atspi_accessible_get_child_count(desktop, &error);
        clear(error);
        for (gint i = 0; i < count && result.isNull(); ++i) {
            AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, &error);
            clear(error);
            if (!app)
                continue;
            const guint appPid = atspi_accessible_get_process_id(app, &error);
            clear(error);
            // Widening keeps the unsigned id positive, so a `pid` of -1 matches nothing: the
            // largest guint becomes 4294967295.
            if (static_cast<qint64>(appPid) == pid)
                result = remember(app);
            else
                g_object_unref(app);
        }
        g_object_unref(desktop);
        return result;
    }

    // An object without the Component interface has no place on the screen and counts as not
    // holding the point.
    static bool contains(AtspiAccessible* object, QPoint point) {
        AtspiComponent* component = atspi_accessible_get_component_iface(object);
        if (!component)
            return false;
        GError* error = nullptr;
        const gboolean inside = atspi_component_contains(component, point.x(), point.y(),
                                                         ATSPI_COORD_TYPE_SCREEN, &error);
        clear(error);
        g_object_unref(component);
        return inside;
    }

    // The returned child carries a reference that the caller must release or pass on. Null ends
    // the descent in elementAtPoint.
    static AtspiAccessible* childAt(AtspiAccessible* object, QPoint point) {
        AtspiComponent* component = atspi_accessible_get_component_iface(object);
        if (!component)
            return nullptr;
        GError* error = nullptr;
        AtspiAccessible* child = atspi_component_get_accessible_at_point(
            component, point.x(), point.y(), ATSPI_COORD_TYPE_SCREEN, &error);
        clear(error);
        g_object_unref(component);
        return child;
    }

    // Works in three steps: find the program, pick its window, then descend from child to child
    // until none is nearer the point. `current` owns exactly one reference throughout, handed to
    // remember at the end.
    Element elementAtPoint(qint64 pid, QPoint point) {
        // applicationOf returns a handle, which find turns back into the object. The table holds
        // its reference, so `app` is not released here.
        AtspiAccessible* app = find(applicationOf(pid));
        if (!app)
            return {};
        // The application itself has no extents: its top-level windows are asked in turn,
        // and of those holding the point the first that is showing wins.
        GError* error = nullptr;
        const gint count = atspi_accessible_get_child_count(app, &error);
        clear(error);
        AtspiAccessible* current = nullptr;
        for (gint i = 0; i < count && !current; ++i) {
            AtspiAccessible* top = atspi_accessible_get_child_at_index(app, i, &error);
            clear(error);
            if (!top)
                continue;
            AtspiStateSet* states = atspi_accessible_get_state_set(top);
            const bool showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
            if (states)
                g_object_unref(states);
            // Showing is tested first, so a hidden window is not asked about the point. A window
            // that fails either test gives back its reference.
            if (showing && contains(top, point))
                current = top;
            else
                g_object_unref(top);
        }
        // Stopping at the depth limit still gives an answer: the element reached after 64 steps.
        for (int depth = 0; current && depth < kMaxDepth; ++depth) {
            AtspiAccessible* child = childAt(current, point);
            if (!child)
                break;
            // An object that names itself as the child has nothing deeper to offer. Both pointers
            // are one object, so only the extra reference is dropped.
            if (child == current) {
                g_object_unref(child);
                break;
            }
            // The parent is released only after the child has been obtained through it.
            g_object_unref(current);
            current = child;
        }
        // Also handles the case of no matching window: `current` is then null and so is the
        // handle.
        return remember(current);
    }
};

namespace {

// libatspi cannot be set up again after it was torn down, so every service of the process
// shares one worker, which lives until the process ends.
std::shared_ptr<AtspiAccessibilityService::Worker>* processWorker = nullptr;
// Keeps two services constructed at the same time from each making a worker.
std::mutex processWorkerMutex;

} // namespace

AtspiAccessibilityService::AtspiAccessibilityService() {
    std::lock_guard lock(processWorkerMutex);
    if (!processWorker) {
        // libatspi unrefs the missing reply of a call that timed out, and libdbus ends the
        // process on such a misuse unless told otherwise: a program too busy to answer in
        // time would take the caller with it. libdbus reads this at its first complaint.
        if (!qEnvironmentVariableIsSet("DBUS_FATAL_WARNINGS"))
            qputenv("DBUS_FATAL_WARNINGS", "0");
        // Has to follow qputenv, because constructing the worker may start the thread that calls
        // into libdbus.
        processWorker = new std::shared_ptr<Worker>(std::make_shared<Worker>());
    }
    // A second share of the same worker. The one in processWorker is never given up, so destroying
    // a service does not stop the thread.
    m_worker = *processWorker;
}

AtspiAccessibilityService::~AtspiAccessibilityService() = default;

// The static is made on the first call, once even across threads, so all callers get the same
// service.
AtspiAccessibilityService& AtspiAccessibilityService::shared() {
    static AtspiAccessibilityService service;
    return service;
}

// Begins as the result of the bus check and turns false if libatspi later fails to set up. True
// before the first lookup therefore means only that the bus gave an address.
bool AtspiAccessibilityService::isAvailable() const {
    return m_worker->available;
}

Element AtspiAccessibilityService::elementAtPoint(qint64 pid, QPoint point) {
    return m_worker->run<Element>(
        [this, pid, point] { return m_worker->elementAtPoint(pid, point); });
}

// The handle is captured by value and looked up on the worker, since the table may be read only
// there. The explicit return type is needed because `{}` has none to deduce.
Element AtspiAccessibilityService::parent(const Element& element) {
    return m_worker->run<Element>([this, element]() -> Element {
        AtspiAccessible* object = m_worker->find(element);
        if (!object)
            return {};
        GError* error = nullptr;
        AtspiAccessible* up = atspi_accessible_get_parent(object, &error);
        clear(error);
        return m_worker->remember(up);
    });
}

// Keeps the tree's order but leaves out a child that cannot be fetched or named. If the second of
// three is gone the result has two entries, so positions in it are not tree indexes.
std::vector<Element> AtspiAccessibilityService::children(const Element& element) {
    return m_worker->run<std::vector<Element>>([this, element] {
        std::vector<Element> result;
        AtspiAccessible* object = m_worker->find(element);
        if (!object)
            return result;
        GError* error = nullptr;
        const gint count = atspi_accessible_get_child_count(object, &error);
        clear(error);
        for (gint i = 0; i < count; ++i) {
            AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, &error);
            clear(error);
            if (Element handle = m_worker->remember(child))
                result.push_back(std::move(handle));
        }
        return result;
    });
}

Role AtspiAccessibilityService::role(const Element& element) {
    return m_worker->run<Role>([this, element] {
        AtspiAccessible* object = m_worker->find(element);
        if (!object)
            return Role::Unknown;
        GError* error = nullptr;
        const AtspiRole role = atspi_accessible_get_role(object, &error);
        // Checked before the mapping, so that a failed call gives Unknown and is not taken for a
        // role the program reported.
        if (error) {
            clear(error);
            return Role::Unknown;
        }
        return roleFrom(role);
    });
}

// An element without a name and one that did not answer both give an empty string.
QString AtspiAccessibilityService::name(const Element& element) {
    return m_worker->run<QString>([this, element] {
        AtspiAccessible* object = m_worker->find(element);
        if (!object)
            return QString();
        GError* error = nullptr;
        QString result = takeString(atspi_accessible_get_name(object, &error));
        clear(error);
        return result;
    });
}

// Translates libatspi's state set into the State bits. An element that is enabled and showing,
// with no other listed state, gives 4 + 16 = 20.
std::uint32_t AtspiAccessibilityService::states(const Element& element) {
    return m_worker->run<std::uint32_t>([this, element]() -> std::uint32_t {
        AtspiAccessible* object = m_worker->find(element);
        if (!object)
            return 0;
        AtspiStateSet* set = atspi_accessible_get_state_set(object);
        if (!set)
            return 0;
        std::uint32_t result = 0;
        const std::pair<AtspiStateType, State> table[] = {
            {ATSPI_STATE_VERTICAL, Vertical}, {ATSPI_STATE_HORIZONTAL, Horizontal},
            {ATSPI_STATE_ENABLED, Enabled},   {ATSPI_STATE_SENSITIVE, Sensitive},
            {ATSPI_STATE_SHOWING, Showing},   {ATSPI_STATE_VISIBLE, Visible},
        };
        for (const auto& [atspi, state] : table)
            if (atspi_state_set_contains(set, atspi))
                result |= state;
        g_object_unref(set);
        return result;
    });
}

QRect AtspiAccessibilityService::extents(const Element& element) {
    return m_worker->run<QRect>([this, element] {
        AtspiAccessible* object = m_worker->find(element);
        AtspiComponent* component = object ? atspi_accessible_get_component_iface(object) : nullptr;
        if (!component)
            return QRect();
        GError* error = nullptr;
        AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
        clear(error);
        // The interface reference is released before the null check, so both ways out leave
        // nothing behind.
        g_object_unref(component);
        if (!rect)
            return QRect();
        const QRect result(rect->x, rect->y, rect->width, rect->height);
        g_free(rect);
        // A size of zero or less means no usable place: width 0 and height 20 at (10, 10) gives a
        // null rectangle, not an empty one that still has a position.
        return result.width() > 0 && result.height() > 0 ? result : QRect();
    });
}

// Makes three separate calls and gives a range only when all succeed. A partly read one would hold
// a number that could pass for a real limit.
std::optional<ValueRange> AtspiAccessibilityService::value(const Element& element) {
    return m_worker->run<std::optional<ValueRange>>([this, element]() -> std::optional<ValueRange> {
        AtspiAccessible* object = m_worker->find(element);
        AtspiValue* value = object ? atspi_accessible_get_value_iface(object) : nullptr;
        if (!value)
            return std::nullopt;
        GError* error = nullptr;
        ValueRange range;
        range.minimum = atspi_value_get_minimum_value(value, &error);
        bool ok = !error;
        clear(error);
        range.maximum = atspi_value_get_maximum_value(value, &error);
        // Once false, ok stays false. The error is read before clear resets it for the next call.
        ok = ok && !error;
        clear(error);
        range.current = atspi_value_get_current_value(value, &error);
        ok = ok && !error;
        clear(error);
        g_object_unref(value);
        if (!ok)
            return std::nullopt;
        return range;
    });
}

// True says the program accepted the call without an error. The value is not read back, so it may
// differ from `wanted`.
bool AtspiAccessibilityService::setCurrentValue(const Element& element, double wanted) {
    return m_worker->run<bool>([this, element, wanted] {
        AtspiAccessible* object = m_worker->find(element);
        AtspiValue* value = object ? atspi_accessible_get_value_iface(object) : nullptr;
        if (!value)
            return false;
        GError* error = nullptr;
        const gboolean set = atspi_value_set_current_value(value, wanted, &error);
        const bool ok = set && !error;
        clear(error);
        g_object_unref(value);
        return ok;
    });
}

QString AtspiAccessibilityService::documentUrl(const Element& element) {
    return m_worker->run<QString>([this, element] {
        AtspiAccessible* object = m_worker->find(element);
        AtspiDocument* document = object ? atspi_accessible_get_document_iface(object) : nullptr;
        if (!document)
            return QString();
        GError* error = nullptr;
        // A writable array, because libatspi takes the attribute's name as a non-const gchar
        // pointer.
        gchar key[] = "DocURL";
        QString result =
            takeString(atspi_document_get_document_attribute_value(document, key, &error));
        clear(error);
        g_object_unref(document);
        return result;
    });
}

QString AtspiAccessibilityService::applicationName(const Element& element) {
    return m_worker->run<QString>([this, element] {
        // Looked up by bus name before the element itself, so a handle that the table has dropped
        // still gets its program's name once that was read.
        const auto cached = m_worker->applicationNames.constFind(element.busName);
        if (cached != m_worker->applicationNames.cend())
            return *cached;
        AtspiAccessible* object = m_worker->find(element);
        if (!object)
            return QString();
        GError* error = nullptr;
        AtspiAccessible* app = atspi_accessible_get_application(object, &error);
        clear(error);
        if (!app)
            return QString();
        QString result = takeString(atspi_accessible_get_name(app, &error));
        const bool answered = !error;
        clear(error);
        g_object_unref(app);
        // A failed or empty answer is not stored, so a program that was too busy this time is
        // asked again next time.
        if (answered && !result.isEmpty())
            m_worker->applicationNames.insert(element.busName, result);
        return result;
    });
}

// Passes -1 as the fallback because the default Result would be 0, which reads as a process id.
qint64 AtspiAccessibilityService::processId(const Element& element) {
    return m_worker->run<qint64>(
        [this, element]() -> qint64 {
            AtspiAccessible* object = m_worker->find(element);
            if (!object)
                return -1;
            GError* error = nullptr;
            const guint pid = atspi_accessible_get_process_id(object, &error);
            // The error decides, since an unsigned id cannot carry -1: the same bits would widen
            // to 4294967295.
            if (error) {
                clear(error);
                return -1;
            }
            return static_cast<qint64>(pid);
        },
        qint64(-1));
}

void AtspiAccessibilityService::post(std::function<void()> task) {
    // Without a bus the task runs on the caller's thread, before post returns. It must still run,
    // since someone may be waiting for what it produces; its lookups return their fallbacks.
    if (!m_worker->available) {
        task();
        return;
    }
    // A task posted from the worker runs at once, ahead of those already queued, and is finished
    // when post returns.
    if (m_worker->onWorker()) {
        task();
        return;
    }
    m_worker->enqueue([this, task = std::move(task)] {
        // The result is ignored on purpose: the task runs even when the setup failed, and lookups
        // inside it then give empty answers.
        m_worker->ensureInitialised();
        task();
    });
}

// Times one Peer.Ping round trip to the element's program, which shows how fast it answers without
// touching its tree. Only the element's bus name is used, so the handle need not be in the table.
// The fallback is -1 because the default of 0 would look like an instant answer.
std::chrono::microseconds AtspiAccessibilityService::ping(const Element& element) {
    return m_worker->run<std::chrono::microseconds>(
        [element]() {
            const std::chrono::microseconds failed{-1};
            // The connection is libatspi's own, so it is not unreferenced here.
            DBusConnection* bus = atspi_get_a11y_bus();
            if (!bus || element.isNull())
                return failed;
            // Kept in a named variable so that the bytes behind constData stay alive while the
            // message is built.
            const QByteArray destination = element.busName.toUtf8();
            DBusMessage* call = dbus_message_new_method_call(destination.constData(), "/",
                                                             "org.freedesktop.DBus.Peer", "Ping");
            if (!call)
                return failed;
            // Started on the worker just before sending, so time spent in the queue is not
            // counted.
            const auto start = std::chrono::steady_clock::now();
            DBusError error;
            dbus_error_init(&error);
            DBusMessage* reply = dbus_connection_send_with_reply_and_block(
                bus, call, static_cast<int>(kCallTimeout.count()), &error);
            const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - start);
            dbus_message_unref(call);
            // libdbus returns null both on a timeout and on an error reply, so either one counts
            // as failed.
            const bool answered = reply != nullptr;
            if (reply)
                dbus_message_unref(reply);
            dbus_error_free(&error);
            return answered ? elapsed : failed;
        },
        std::chrono::microseconds(-1));
}

} // namespace Platform::Accessibility
