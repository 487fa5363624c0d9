/*
 * Records changes as steps in nested groups and replays them to undo or redo. A registration lands
 * in the innermost open group; closing that group folds it into its parent or, for the outermost,
 * pushes it on the stack m_state selects. Undo and redo share replay, which pops a group, opens a
 * fresh one and runs the old steps, whose own registrations fill the fresh one for the opposite
 * stack. So m_state has to change before the steps run and change back only after the fresh group
 * closes. Groups opened automatically are closed after the event or by a block on the main queue.
 */
#include "Platform/Model/UndoManager.h"

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/EventHooks.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"

namespace Platform {

namespace {

// Keeps the base absorbs, which returns false, so two closures registered in a row for one target
// both stay and both run.
class ActionStep : public UndoStep {
public:
    explicit ActionStep(UndoManager::Action action) : m_action(std::move(action)) {}
    void undo() override { m_action(); }

private:
    UndoManager::Action m_action;
};

} // namespace

// Holds either a step or a nested group. For a nested group the target stays null and the real
// targets sit on the entries inside, so removal by target has to descend.
struct UndoManager::Entry {
    const void* target = nullptr;
    std::unique_ptr<UndoStep> step;
    GroupRef group; // a nested group instead of a step
};

// The name counts on an outermost group only: setActionName writes it there, and closing a nested
// group does not pass its name up.
struct UndoManager::Group {
    std::vector<Entry> entries;
    QString actionName;
};

UndoManager::UndoManager(NotificationCenter* center)
    : m_center(center ? center : &NotificationCenter::defaultCenter()),
      m_alive(std::make_shared<bool>(true)) {
    m_afterEvent =
        EventHooks::instance().addAfterEvent([this](const QEvent&) { closeEventGroups(); });
}

UndoManager::~UndoManager() = default;

void UndoManager::post(const char* name) {
    m_center->post(QString::fromLatin1(name), static_cast<const void*>(this));
}

void UndoManager::beginUndoGrouping() {
    // Inside an input event the event's own group comes first, so whatever the event leaves
    // open is closed with it.
    if (m_groupsByEvent && m_open.empty() && m_state == State::Collecting &&
        EventHooks::isDispatchingEvent()) {
        m_open.push_back(std::make_shared<Group>());
        m_autoGroupOpen = true;
        post(kUndoManagerDidOpenUndoGroupNotification);
    }
    if (!m_open.empty())
        post(kUndoManagerCheckpointNotification);
    // Inside an event with nothing open, one call takes groupingLevel from 0 to 2; the caller's
    // endUndoGrouping then leaves the event's group at level 1.
    m_open.push_back(std::make_shared<Group>());
    post(kUndoManagerDidOpenUndoGroupNotification);
}

void UndoManager::endUndoGrouping() {
    if (m_open.empty()) {
        log(QStringLiteral("endUndoGrouping called with no open undo group"));
        return;
    }
    closeGroup();
}

// Redoing shares the undo stack with ordinary collecting, because what a redo registers has to be
// undoable again.
std::vector<UndoManager::GroupRef>& UndoManager::collectingStack() {
    return m_state == State::Undoing ? m_redoStack : m_undoStack;
}

void UndoManager::closeGroup() {
    // Both notifications go out before the pop, so an observer that asks for groupingLevel still
    // finds the closing group counted.
    post(kUndoManagerCheckpointNotification);
    post(kUndoManagerWillCloseUndoGroupNotification);
    GroupRef group = m_open.back();
    m_open.pop_back();
    if (m_open.empty()) {
        m_autoGroupOpen = false;
        // An empty group is dropped, so an event that registers nothing adds no blank undo step.
        // The closing notifications are posted for it all the same.
        if (!group->entries.empty()) {
            collectingStack().push_back(group);
            trimUndoStack();
        }
    } else if (!group->entries.empty()) {
        Entry entry;
        entry.group = group;
        m_open.back()->entries.push_back(std::move(entry));
    }
    post(kUndoManagerDidCloseUndoGroupNotification);
}

void UndoManager::closeEventGroups() {
    // Without the flag the open groups were begun by a caller outside an event, and stay open
    // across events until that caller ends them.
    if (!m_autoGroupOpen || m_state != State::Collecting)
        return;
    if (m_open.size() > 1)
        log(QStringLiteral("%d undo group(s) left open at the end of an event were closed"),
            int(m_open.size() - 1));
    while (!m_open.empty())
        closeGroup();
}

void UndoManager::scheduleTurnEnd() {
    // One pending block is enough, as it closes whatever automatic group is open when it runs.
    if (m_turnEndScheduled)
        return;
    m_turnEndScheduled = true;
    std::weak_ptr<bool> alive = m_alive;
    DispatchQueue::main()->async([this, alive] {
        // The block may outlive the manager. m_alive dies with it, so the expired check has to
        // come before the first use of a member.
        if (alive.expired())
            return;
        m_turnEndScheduled = false;
        closeEventGroups();
    });
}

int UndoManager::groupingLevel() const {
    return int(m_open.size());
}

bool UndoManager::groupsByEvent() const {
    return m_groupsByEvent;
}

void UndoManager::setGroupsByEvent(bool groupsByEvent) {
    m_groupsByEvent = groupsByEvent;
}

void UndoManager::registerUndo(const void* target, Action action) {
    // An empty closure is dropped here, since calling an empty std::function during an undo would
    // throw.
    if (action)
        registerStep(target, std::make_unique<ActionStep>(std::move(action)));
}

void UndoManager::registerStep(const void* target, std::unique_ptr<UndoStep> step) {
    if (!isUndoRegistrationEnabled() || !step)
        return;
    if (m_open.empty()) {
        if (!m_groupsByEvent) {
            log(QStringLiteral("registerUndo called with no open undo group; ignored"));
            return;
        }
        m_open.push_back(std::make_shared<Group>());
        m_autoGroupOpen = true;
        post(kUndoManagerDidOpenUndoGroupNotification);
        // During an event the after-event hook closes the new group; outside one no such hook is
        // due, so a main queue block stands in.
        if (!EventHooks::isDispatchingEvent())
            scheduleTurnEnd();
    }
    // Registrations made by a running undo or redo must leave this stack alone: with two groups to
    // redo, redoing the first would otherwise wipe out the second.
    if (m_state == State::Collecting)
        m_redoStack.clear();
    auto& entries = m_open.back()->entries;
    if (!entries.empty()) {
        const Entry& last = entries.back();
        // Just the newest entry is asked, so a step for something else in between keeps both. When
        // a value goes 1, 2, 3, the steps hold 1 and 2; the first absorbs the second, and undo
        // returns to 1.
        if (last.step && last.target == target && last.step->absorbs(*step))
            return;
    }
    Entry entry;
    entry.target = target;
    entry.step = std::move(step);
    entries.push_back(std::move(entry));
}

void UndoManager::removeAllActionsWithTarget(const void* target) {
    // Strips a nested group first and then judges it by what is left, so a parent loses a child
    // that held nothing but this target. A std::function lets the lambda call itself.
    std::function<void(Group&)> strip = [&](Group& group) {
        std::erase_if(group.entries, [&](Entry& entry) {
            if (entry.group) {
                strip(*entry.group);
                return entry.group->entries.empty();
            }
            return entry.target == target;
        });
    };
    for (auto* stack : {&m_undoStack, &m_redoStack}) {
        for (auto& group : *stack)
            strip(*group);
        std::erase_if(*stack, [](const GroupRef& g) { return g->entries.empty(); });
    }
    // Open groups are stripped but stay in m_open even when empty, because the end call or
    // automatic close still to come expects to find them.
    for (auto& group : m_open)
        strip(*group);
}

void UndoManager::removeAllActions() {
    m_undoStack.clear();
    m_redoStack.clear();
    // The groups themselves stay open, so begin and end calls remain paired.
    for (auto& group : m_open)
        group->entries.clear();
    // Outstanding disables are forgotten too: after two disables and this call registration is on,
    // and a late enable just logs.
    m_disableCount = 0;
}

void UndoManager::disableUndoRegistration() {
    ++m_disableCount;
}

void UndoManager::enableUndoRegistration() {
    if (m_disableCount == 0) {
        log(QStringLiteral("enableUndoRegistration called while registration is enabled"));
        return;
    }
    --m_disableCount;
}

bool UndoManager::isUndoRegistrationEnabled() const {
    return m_disableCount == 0;
}

bool UndoManager::canUndo() const {
    if (!m_undoStack.empty())
        return true;
    // The event's own group becomes an undo step as soon as undo closes it.
    return m_autoGroupOpen && m_open.size() == 1 && !m_open.front()->entries.empty();
}

bool UndoManager::canRedo() const {
    return !m_redoStack.empty();
}

// Goes backwards because later steps may build on earlier ones. Steps A, B run as B, A and
// register their opposites in that order, so the next replay runs them as A, B again.
void UndoManager::runGroup(const GroupRef& group) {
    for (auto it = group->entries.rbegin(); it != group->entries.rend(); ++it) {
        if (it->group)
            runGroup(it->group);
        else
            it->step->undo();
    }
}

void UndoManager::undo() {
    // A lone automatic group becomes the newest undo group here. With a caller's group nested in
    // it the size is 2, nothing is closed, and replay refuses.
    if (m_state == State::Collecting && m_autoGroupOpen && m_open.size() == 1)
        closeGroup();
    replay(State::Undoing);
}

void UndoManager::redo() {
    replay(State::Redoing);
}

// Runs the newest group of one stack; what it registers meanwhile forms the group that
// takes it back, on the other stack.
void UndoManager::replay(State direction) {
    const bool undoing = direction == State::Undoing;
    const QString verb = undoing ? QStringLiteral("undo") : QStringLiteral("redo");
    if (m_state != State::Collecting) {
        log(QStringLiteral("%@ called while undoing or redoing; ignored"), verb);
        return;
    }
    if (!m_open.empty()) {
        log(QStringLiteral("%@ called with an open undo group; ignored"), verb);
        return;
    }
    auto& stack = undoing ? m_undoStack : m_redoStack;
    if (stack.empty())
        return;
    post(undoing ? kUndoManagerWillUndoChangeNotification : kUndoManagerWillRedoChangeNotification);
    // The group leaves the stack but is held by this local reference, so a step that calls
    // removeAllActions cannot destroy the group being run.
    GroupRef group = stack.back();
    stack.pop_back();
    m_state = direction;
    m_open.push_back(std::make_shared<Group>());
    // Carries the name across, so undoing "Paste" offers a redo of "Paste" unless a step sets
    // another name.
    m_open.back()->actionName = group->actionName;
    runGroup(group);
    // Also closes groups the steps left open. This has to happen while m_state still holds the
    // direction, as closeGroup picks the target stack by it.
    while (!m_open.empty())
        closeGroup();
    m_state = State::Collecting;
    post(undoing ? kUndoManagerDidUndoChangeNotification : kUndoManagerDidRedoChangeNotification);
}

bool UndoManager::isUndoing() const {
    return m_state == State::Undoing;
}

bool UndoManager::isRedoing() const {
    return m_state == State::Redoing;
}

int UndoManager::levelsOfUndo() const {
    return m_levels;
}

void UndoManager::setLevelsOfUndo(int levels) {
    m_levels = std::max(0, levels);
    trimUndoStack();
}

void UndoManager::trimUndoStack() {
    if (m_levels <= 0)
        return;
    // Drops from the front, where the oldest groups are: with a limit of 2 and three groups, the
    // first goes.
    for (auto* stack : {&m_undoStack, &m_redoStack})
        if (stack->size() > size_t(m_levels))
            stack->erase(stack->begin(), stack->end() - m_levels);
}

int UndoManager::undoCount() const {
    return int(m_undoStack.size());
}

int UndoManager::redoCount() const {
    return int(m_redoStack.size());
}

void UndoManager::setActionName(const QString& name) {
    // Names the outermost group even when nested ones are open, since that is the one that reaches
    // a stack.
    if (!m_open.empty())
        m_open.front()->actionName = name;
    else if (!collectingStack().empty())
        collectingStack().back()->actionName = name;
}

QString UndoManager::undoActionName() const {
    // Matches undo, which would close this group first and then run it, so the menu names the
    // change that undo will really take back.
    if (m_autoGroupOpen && m_open.size() == 1 && !m_open.front()->entries.empty())
        return m_open.front()->actionName;
    return m_undoStack.empty() ? QString() : m_undoStack.back()->actionName;
}

QString UndoManager::redoActionName() const {
    return m_redoStack.empty() ? QString() : m_redoStack.back()->actionName;
}

QString UndoManager::undoMenuItemTitle() const {
    // Goes through the virtual title method, so a subclass that overrides it changes the menu item
    // as well.
    return undoMenuTitleForUndoActionName(undoActionName());
}

QString UndoManager::redoMenuItemTitle() const {
    return redoMenuTitleForUndoActionName(redoActionName());
}

QString UndoManager::undoMenuTitleForUndoActionName(const QString& name) const {
    const QString table = QStringLiteral("Localizable");
    if (name.isEmpty())
        return tr(table, QStringLiteral("Undo"));
    // The pattern is looked up whole and the name put in afterwards, so a translation can place
    // the name where its grammar needs it.
    return format(tr(table, QStringLiteral("Undo %@")), name);
}

QString UndoManager::redoMenuTitleForUndoActionName(const QString& name) const {
    const QString table = QStringLiteral("Localizable");
    if (name.isEmpty())
        return tr(table, QStringLiteral("Redo"));
    return format(tr(table, QStringLiteral("Redo %@")), name);
}

} // namespace Platform
