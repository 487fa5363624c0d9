#include "Platform/Desktop/CommandRouter.h"

#include <QAction>
#include <QMenu>

namespace Platform {

namespace {
const char* const kActionProperty = "vistrelAction";
const char* const kTitleProperty = "vistrelTitle";
} // namespace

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
        return handler.validate(action);
    }
    return {};
}

bool CommandRouter::perform(const QString& action) {
    for (const Handler& handler : m_handlers) {
        if (!handler.respondsTo || !handler.respondsTo(action))
            continue;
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
    QObject::connect(item, &QAction::triggered, item, [this, action] { perform(action); });
    m_items.append(item);
    apply(item);
    return item;
}

void CommandRouter::apply(QAction* item) {
    const State state = validate(item->property(kActionProperty).toString());
    item->setEnabled(state.enabled);
    item->setCheckable(state.checked || item->isCheckable());
    item->setChecked(state.checked);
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

void CommandRouter::refresh() {
    m_items.removeAll(nullptr);
    for (const QPointer<QAction>& item : m_items)
        apply(item);
}

} // namespace Platform
