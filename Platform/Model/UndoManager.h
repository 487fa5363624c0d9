#pragma once

#include "Platform/Core/ObserverToken.h"
#include "Platform/Model/UndoStep.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace Platform {

class NotificationCenter;

// Notifications the undo manager posts on its notification centre, with itself as sender.
inline constexpr const char* kUndoManagerCheckpointNotification =
    "NSUndoManagerCheckpointNotification";
inline constexpr const char* kUndoManagerDidOpenUndoGroupNotification =
    "NSUndoManagerDidOpenUndoGroupNotification";
inline constexpr const char* kUndoManagerWillCloseUndoGroupNotification =
    "NSUndoManagerWillCloseUndoGroupNotification";
inline constexpr const char* kUndoManagerDidCloseUndoGroupNotification =
    "NSUndoManagerDidCloseUndoGroupNotification";
inline constexpr const char* kUndoManagerWillUndoChangeNotification =
    "NSUndoManagerWillUndoChangeNotification";
inline constexpr const char* kUndoManagerDidUndoChangeNotification =
    "NSUndoManagerDidUndoChangeNotification";
inline constexpr const char* kUndoManagerWillRedoChangeNotification =
    "NSUndoManagerWillRedoChangeNotification";
inline constexpr const char* kUndoManagerDidRedoChangeNotification =
    "NSUndoManagerDidRedoChangeNotification";

// Undo and redo stacks of groups of steps. Steps (UndoStep, or a closure for a one-off) are
// registered with a target (an identity that removeAllActionsWithTarget matches). An undo
// runs the steps of the top group in reverse order; what they register meanwhile becomes the redo
// group, and what a redo registers becomes the undo group again. A registration outside undo and
// redo clears the redo stack.
//
// With groupsByEvent (the default) a registration or beginUndoGrouping with no group open,
// during an input event, first opens the event's own group, which is closed after the event
// together with any group the event left open (logged). A registration outside an event
// opens a group closed on the next turn of the main queue; a group a caller begins outside
// an event stays open until the caller ends it. A group meant to span several events is
// begun with groupsByEvent turned off for the span. Main thread only.
class UndoManager {
public:
    using Action = std::function<void()>;

    // Notifications go to `center`, the default centre when none is given.
    explicit UndoManager(NotificationCenter* center = nullptr);
    virtual ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    virtual void beginUndoGrouping();
    // Closes the innermost open group; with no group open it logs and does nothing.
    virtual void endUndoGrouping();
    int groupingLevel() const;
    bool groupsByEvent() const;
    void setGroupsByEvent(bool groupsByEvent);

    void registerStep(const void* target, std::unique_ptr<UndoStep> step);
    // A closure as a step of its own, for a change no step type records.
    void registerUndo(const void* target, Action action);
    // Removes every action of `target` from both stacks; groups left empty go.
    void removeAllActionsWithTarget(const void* target);
    void removeAllActions();

    // Each call counts; registration is enabled again when every disable is matched. An
    // enable without a disable logs and does nothing.
    virtual void disableUndoRegistration();
    virtual void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const;

    virtual bool canUndo() const;
    virtual bool canRedo() const;
    // An undo with the event's own group still open closes it first; with a group opened
    // by a caller still open it logs and does nothing.
    virtual void undo();
    virtual void redo();
    bool isUndoing() const;
    bool isRedoing() const;

    // The most undo groups kept; 0 keeps all. The oldest go first.
    int levelsOfUndo() const;
    void setLevelsOfUndo(int levels);
    int undoCount() const;
    int redoCount() const;

    // Names the group being built, or when none is open the group last closed.
    void setActionName(const QString& name);
    QString undoActionName() const;
    QString redoActionName() const;
    // "Undo", "Redo", "Undo <name>", "Redo <name>" as the Edit menu shows them.
    QString undoMenuItemTitle() const;
    QString redoMenuItemTitle() const;
    virtual QString undoMenuTitleForUndoActionName(const QString& name) const;
    virtual QString redoMenuTitleForUndoActionName(const QString& name) const;

private:
    struct Group;
    struct Entry;
    using GroupRef = std::shared_ptr<Group>;

    void post(const char* name);
    void closeGroup();
    void closeEventGroups();
    void scheduleTurnEnd();
    enum class State { Collecting, Undoing, Redoing };
    void runGroup(const GroupRef& group);
    void replay(State direction);
    std::vector<GroupRef>& collectingStack();
    void trimUndoStack();

    NotificationCenter* m_center;
    std::vector<GroupRef> m_undoStack;
    std::vector<GroupRef> m_redoStack;
    // Open groups, outermost first.
    std::vector<GroupRef> m_open;
    int m_disableCount = 0;
    int m_levels = 0;
    bool m_groupsByEvent = true;
    bool m_autoGroupOpen = false;
    bool m_turnEndScheduled = false;
    State m_state = State::Collecting;
    ObserverToken m_afterEvent;
    std::shared_ptr<bool> m_alive;
};

} // namespace Platform
