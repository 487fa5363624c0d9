/*
 * Answers accessibility queries from a hash of entries in memory. Queries about one element go
 * through `lookup`, which counts the call, runs the stall hook and returns a copy made under the
 * mutex, so callers read their field after the lock is gone. A point search counts and stalls the
 * same way, then walks the entries under the lock. Hooks run with the mutex released, so a stalled
 * one holds up only its own call. Posted tasks get threads of their own, which `drain` joins.
 */
#include "Platform/Accessibility/tests/FakeAccessibilityTree.h"

#include <algorithm>

namespace Platform::Accessibility {

FakeAccessibilityTree::~FakeAccessibilityTree() {
    // Destroying a joinable std::thread terminates the process, so the threads are joined before
    // the members go.
    drain();
}

void FakeAccessibilityTree::drain() {
    std::vector<std::thread> tasks;
    {
        // Taken out under the lock but joined outside it: a task making a lookup needs this mutex,
        // and joining while holding it would deadlock.
        std::lock_guard lock(m_mutex);
        tasks.swap(m_tasks);
    }
    for (std::thread& task : tasks)
        task.join();
}

Element FakeAccessibilityTree::addApplication(const QString& name, qint64 pid) {
    std::lock_guard lock(m_mutex);
    // Pid 4242 gives the bus name ":1.4242". The root path is the same for every application, so
    // the bus name alone tells them apart.
    const Element element{QStringLiteral(":1.%1").arg(pid),
                          QStringLiteral("/org/a11y/atspi/accessible/root")};
    Entry entry;
    entry.node.role = Role::Application;
    entry.node.name = name;
    entry.application = element;
    entry.pid = pid;
    m_entries.insert(element, entry);
    m_applications.push_back(element);
    return element;
}

Element FakeAccessibilityTree::add(const Element& parent, Node node) {
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(parent);
    if (found == m_entries.end())
        return {};
    // Elements share their parent's bus name. The counter runs across all applications, so the
    // first element added gets a path ending in "/1" and no number is used twice.
    const Element element{parent.busName,
                          QStringLiteral("/org/a11y/atspi/accessible/%1").arg(++m_next)};
    Entry entry;
    entry.node = std::move(node);
    entry.parent = parent;
    entry.application = found->application;
    entry.pid = found->pid;
    // The last use of `found`: the insert below may rehash and invalidate it.
    found->children.push_back(element);
    m_entries.insert(element, entry);
    return element;
}

void FakeAccessibilityTree::remove(const Element& element) {
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(element);
    if (found == m_entries.end())
        return;
    auto parent = m_entries.find(found->parent);
    if (parent != m_entries.end())
        std::erase(parent->children, element);
    // Only this entry goes; elements below it keep theirs and still answer by their own handles.
    m_entries.erase(found);
}

std::optional<FakeAccessibilityTree::Entry> FakeAccessibilityTree::lookup(const Element& element) {
    // Counted before the availability check, so a lookup that is refused counts too.
    m_lookups.fetch_add(1);
    if (m_beforeLookup)
        m_beforeLookup();
    if (!m_available)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    auto found = m_entries.constFind(element);
    if (found == m_entries.constEnd())
        return std::nullopt;
    return *found;
}

Element FakeAccessibilityTree::elementAtPoint(qint64 pid, QPoint point) {
    m_lookups.fetch_add(1);
    if (m_beforeLookup)
        m_beforeLookup();
    if (!m_available)
        return {};
    std::lock_guard lock(m_mutex);
    for (const Element& app : m_applications) {
        const Entry& entry = m_entries[app];
        if (entry.pid != pid)
            continue;
        // The deepest showing element holding the point, the later sibling drawn on top.
        Element current;
        // Each pass scans one level from its last child to its first and steps into the first
        // match. With overlapping siblings A then B, B wins, and A's subtree is not tried even if
        // nothing inside B holds the point.
        const std::vector<Element>* level = &entry.children;
        for (bool deeper = true; deeper;) {
            deeper = false;
            for (auto it = level->rbegin(); it != level->rend(); ++it) {
                const Entry& child = m_entries[*it];
                if ((child.node.states & Showing) && child.node.extents.contains(point)) {
                    current = *it;
                    level = &child.children;
                    deeper = true;
                    break;
                }
            }
        }
        // Null when no child of the application holds the point; the application itself is not
        // returned.
        return current;
    }
    return {};
}

Element FakeAccessibilityTree::parent(const Element& element) {
    const std::optional<Entry> entry = lookup(element);
    return entry ? entry->parent : Element{};
}

std::vector<Element> FakeAccessibilityTree::children(const Element& element) {
    const std::optional<Entry> entry = lookup(element);
    return entry ? entry->children : std::vector<Element>{};
}

Role FakeAccessibilityTree::role(const Element& element) {
    const std::optional<Entry> entry = lookup(element);
    return entry ? entry->node.role : Role::Unknown;
}

QString FakeAccessibilityTree::name(const Element& element) {
    const std::optional<Entry> entry = lookup(element);
    return entry ? entry->node.name : QString();
}

std::uint32_t FakeAccessibilityTree::states(const Element& element) {
    const std::optional<Entry> entry = lookup(element);
    return entry ? entry->node.states : 0;
}

QRect FakeAccessibilityTree::extents(const Element& element) {
    const std::optional<Entry> entry = lookup(element);
    return entry ? entry->node.extents : QRect();
}

std::optional<ValueRange> FakeAccessibilityTree::value(const Element& element) {
    const std::optional<Entry> entry = lookup(element);
    std::optional<ValueRange> value = entry ? entry->node.value : std::nullopt;
    // The hook also runs for an element that is gone or has no value, and is then given nullopt.
    return m_onValueRead ? m_onValueRead(element, value) : value;
}

bool FakeAccessibilityTree::setCurrentValue(const Element& element, double wanted) {
    const std::optional<Entry> entry = lookup(element);
    if (!entry || !entry->node.value || m_readOnly)
        return false;
    // With a range of 0 to 100, a wanted 250 becomes 100. The hook receives that 100, and its
    // answer is stored without being clamped again.
    double kept = std::clamp(wanted, entry->node.value->minimum, entry->node.value->maximum);
    if (m_onValueSet)
        kept = m_onValueSet(element, kept);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Looked up again because `entry` is a copy, and the element may have been removed while the
    // hook ran unlocked.
    const auto it = m_entries.find(element);
    if (it == m_entries.end() || !it->node.value)
        return false;
    it->node.value->current = kept;
    return true;
}

QString FakeAccessibilityTree::documentUrl(const Element& element) {
    const std::optional<Entry> entry = lookup(element);
    return entry ? entry->node.documentUrl : QString();
}

QString FakeAccessibilityTree::applicationName(const Element& element) {
    const std::optional<Entry> entry = lookup(element);
    if (!entry)
        return {};
    std::lock_guard lock(m_mutex);
    // `lookup` has already released the mutex, which is not recursive. An application no longer in
    // the hash yields a default entry and so an empty name.
    return m_entries.value(entry->application).node.name;
}

qint64 FakeAccessibilityTree::processId(const Element& element) {
    const std::optional<Entry> entry = lookup(element);
    return entry ? entry->pid : -1;
}

void FakeAccessibilityTree::post(std::function<void()> task) {
    std::lock_guard lock(m_mutex);
    m_tasks.emplace_back(std::move(task));
}

} // namespace Platform::Accessibility
