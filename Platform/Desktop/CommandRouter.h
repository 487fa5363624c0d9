#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QObject;
class QWidget;

namespace Platform {

// Menu and toolbar commands by action name ("zoomIn:", "revertDocumentToSaved:"), answered by
// an ordered chain of handlers (the canvas view first, then its views, the window, the window
// controller, the canvas controller, the tool controller): the first handler that responds
// to an action performs and validates it; an action no handler responds to is disabled.
// Validation runs when a menu is about to show, when the toolbar is refreshed, and for the
// items of a pressed key just before the key is matched to them.
class CommandRouter {
public:
    CommandRouter();
    ~CommandRouter();
    CommandRouter(const CommandRouter&) = delete;
    CommandRouter& operator=(const CommandRouter&) = delete;

    struct State {
        bool enabled = false;
        bool checked = false;
        QString title; // empty keeps the item's own title
    };
    struct Handler {
        QString name;
        std::function<bool(const QString& action)> respondsTo;
        std::function<void(const QString& action)> perform;
        // Absent: enabled whenever it responds.
        std::function<State(const QString& action)> validate;
    };

    // Appended at the end of the chain.
    void addHandler(Handler handler);
    QStringList handlerNames() const;

    // The name of the handler that takes `action`, empty for none.
    QString target(const QString& action) const;
    // False when no handler took it or it is disabled.
    bool perform(const QString& action);
    State validate(const QString& action) const;

    // A menu or toolbar item for `action`; triggering it performs the action.
    QAction* makeAction(const QString& action, const QString& title, const QKeySequence& key,
                        QObject* parent);
    // The items of `menu` are validated each time it is about to show.
    void attach(QMenu* menu);
    // Validates every item made here (the toolbar's refresh).
    void refresh();
    void refresh(QMenu* menu);
    // A key pressed in `window` first validates the items it may trigger: a key acts on what
    // is true when it is pressed (a text selected a moment ago), not on what was true when a
    // menu last showed. A disabled item's key goes on to the focused widget instead.
    void validateKeysPressedIn(QWidget* window);

private:
    class KeyWatcher;
    void apply(QAction* item);
    void validateItemsForKey(int key);

    QList<Handler> m_handlers;
    QList<QPointer<QAction>> m_items;
    std::unique_ptr<KeyWatcher> m_keyWatcher;
};

} // namespace Platform
