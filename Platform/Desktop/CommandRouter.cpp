/*
 * Routes named actions to the first handler that responds and keeps the menu and toolbar items
 * made here in step with what that handler reports. Each item carries its action name and first
 * title as properties, which apply reads back to validate it. Items are refreshed after a
 * performed command, before an attached menu shows, and when a key of the watched window may
 * trigger them. Items belong to their parents; the router holds only guarded pointers.
 */
#include "Platform/Desktop/CommandRouter.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

namespace Platform {

namespace {
const char* const kActionProperty = "vistrelAction";
const char* const kTitleProperty = "vistrelTitle";
} // namespace

// Sees every key of the program just before Qt matches it to shortcuts (the focused widget
// is asked first whether it wants the key itself: ShortcutOverride).
class CommandRouter::KeyWatcher : public QObject {
public:
    KeyWatcher(CommandRouter& router, QWidget* window) : m_router(router), m_window(window) {
        // The filter sits on the application, so it sees events for every object; the window test
        // in eventFilter narrows them down. Once the window is destroyed m_window is null and the
        // filter does nothing.
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride || !m_window)
            return false;
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == m_window)
            m_router.validateItemsForKey(static_cast<QKeyEvent*>(event)->key());
        // The event is never consumed: the focused widget and Qt's shortcut matching still get the
        // key.
        return false;
    }

private:
    CommandRouter& m_router;
    QPointer<QWidget> m_window;
};

CommandRouter::CommandRouter() = default;
// Defined here because the unique_ptr needs the complete KeyWatcher type to destroy it.
CommandRouter::~CommandRouter() = default;

// Adding a handler does not refresh items: one made earlier for its action stays disabled until
// the next validation.
void CommandRouter::addHandler(Handler handler) {
    m_handlers.append(std::move(handler));
}

QStringList CommandRouter::handlerNames() const {
    QStringList names;
    for (const Handler& handler : m_handlers)
        names.append(handler.name);
    return names;
}

QString CommandRouter::target(const QString& action) const {
    for (const Handler& handler : m_handlers)
        if (handler.respondsTo && handler.respondsTo(action))
            return handler.name;
    return {};
}

CommandRouter::State CommandRouter::validate(const QString& action) const {
    for (const Handler& handler : m_handlers) {
        if (!handler.respondsTo || !handler.respondsTo(action))
            continue;
        if (!handler.validate)
            return State{true, false, {}};
        // The first responder's answer is final. If two handlers respond and the first reports
        // disabled, the second is not asked.
        return handler.validate(action);
    }
    return {};
}

bool CommandRouter::perform(const QString& action) {
    for (const Handler& handler : m_handlers) {
        if (!handler.respondsTo || !handler.respondsTo(action))
            continue;
        // Validated again at this moment, since the item's state may be older than the current
        // situation. A refusal ends the search.
        if (handler.validate && !handler.validate(action).enabled)
            return false;
        if (handler.perform)
            handler.perform(action);
        // A command changes what others may do (undo after an edit).
        refresh();
        return true;
    }
    return false;
}

QAction* CommandRouter::makeAction(const QString& action, const QString& title,
                                   const QKeySequence& key, QObject* parent) {
    auto* item = new QAction(title, parent);
    item->setProperty(kActionProperty, action);
    item->setProperty(kTitleProperty, title);
    if (!key.isEmpty())
        item->setShortcut(key);
    // The item is the connection's context, so the connection ends with it. The lambda keeps a
    // bare pointer to the router, which must outlive any triggering.
    QObject::connect(item, &QAction::triggered, item, [this, action] { perform(action); });
    m_items.append(item);
    apply(item);
    return item;
}

void CommandRouter::apply(QAction* item) {
    const State state = validate(item->property(kActionProperty).toString());
    item->setEnabled(state.enabled);
    // Must precede setChecked, which has no effect on an action that is not checkable. An item
    // checked once stays checkable, so a later unchecked state can clear it.
    item->setCheckable(state.checked || item->isCheckable());
    item->setChecked(state.checked);
    // Falls back to the title given at creation, not the current text: an item renamed "Undo
    // Typing" returns to "Undo" when the handler gives no title.
    item->setText(state.title.isEmpty() ? item->property(kTitleProperty).toString() : state.title);
}

void CommandRouter::attach(QMenu* menu) {
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { refresh(menu); });
}

void CommandRouter::refresh(QMenu* menu) {
    for (QAction* item : menu->actions())
        if (item->property(kActionProperty).isValid())
            apply(item);
}

void CommandRouter::validateKeysPressedIn(QWidget* window) {
    // A new watcher replaces the earlier one, so one window is watched at a time.
    m_keyWatcher = std::make_unique<KeyWatcher>(*this, window);
}

void CommandRouter::validateItemsForKey(int key) {
    // Every item whose key uses this key, whatever its modifiers (Qt also tries the shifted
    // forms): a few items, validated, rather than the whole menu bar on each key.
    m_items.removeAll(nullptr);
    for (const QPointer<QAction>& item : m_items)
        for (const QKeySequence& shortcut : item->shortcuts())
            if (!shortcut.isEmpty() && shortcut[0].key() == Qt::Key(key)) {
                // Only the first key of a sequence counts: pressing S validates items on Ctrl+S
                // and Ctrl+Shift+S alike. One match is enough, so the item is validated once.
                apply(item);
                break;
            }
}

void CommandRouter::refresh() {
    // Actions destroyed by their parents have become null here and are dropped before the loop
    // dereferences them.
    m_items.removeAll(nullptr);
    for (const QPointer<QAction>& item : m_items)
        apply(item);
}

} // namespace Platform
