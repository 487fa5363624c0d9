#pragma once

// An accessibility tree built by a test: programs, their elements with role, name, states,
// extents, values and document address. Lookups count themselves, and a hook run before each
// lets a test stall them as a program that does not answer would.

#include "Platform/Accessibility/AccessibilityService.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace Platform::Accessibility {

class FakeAccessibilityTree final : public AccessibilityService {
public:
    struct Node {
        Role role = Role::Other;
        QString name;
        QRect extents;
        std::uint32_t states = Showing | Visible | Enabled;
        std::optional<ValueRange> value;
        QString documentUrl;
    };

    FakeAccessibilityTree() = default;
    ~FakeAccessibilityTree() override;

    Element addApplication(const QString& name, qint64 pid);
    Element add(const Element& parent, Node node);
    // Cuts an element off its parent (a program that dropped it); lookups of it then fail.
    void remove(const Element& element);
    void setAvailable(bool available) { m_available = available; }
    // Runs before every lookup, on the thread making it.
    void setBeforeLookup(std::function<void()> hook) { m_beforeLookup = std::move(hook); }
    int lookups() const { return m_lookups.load(); }
    // Waits for every posted task to end.
    void drain();

    bool isAvailable() const override { return m_available; }
    Element elementAtPoint(qint64 pid, QPoint point) override;
    Element parent(const Element& element) override;
    std::vector<Element> children(const Element& element) override;
    Role role(const Element& element) override;
    QString name(const Element& element) override;
    std::uint32_t states(const Element& element) override;
    QRect extents(const Element& element) override;
    std::optional<ValueRange> value(const Element& element) override;
    // Keeps the value within its range, or what the hook answers for it (a program moving its
    // content, which may keep another value).
    bool setCurrentValue(const Element& element, double value) override;
    void setOnValueSet(std::function<double(const Element&, double)> hook) {
        m_onValueSet = std::move(hook);
    }
    // What a reading of a value answers, given the true one (a program too busy to answer in
    // time).
    void setOnValueRead(
        std::function<std::optional<ValueRange>(const Element&, std::optional<ValueRange>)> hook) {
        m_onValueRead = std::move(hook);
    }
    // Values set refuse to change, as a read-only bar's.
    void setValuesReadOnly(bool readOnly) { m_readOnly = readOnly; }
    QString documentUrl(const Element& element) override;
    QString applicationName(const Element& element) override;
    qint64 processId(const Element& element) override;
    void post(std::function<void()> task) override;

private:
    struct Entry {
        Node node;
        Element parent;
        std::vector<Element> children;
        Element application;
        qint64 pid = -1;
    };
    std::optional<Entry> lookup(const Element& element);

    std::mutex m_mutex;
    QHash<Element, Entry> m_entries;
    std::vector<Element> m_applications;
    int m_next = 0;
    bool m_available = true;
    std::function<void()> m_beforeLookup;
    std::function<double(const Element&, double)> m_onValueSet;
    std::function<std::optional<ValueRange>(const Element&, std::optional<ValueRange>)>
        m_onValueRead;
    bool m_readOnly = false;
    std::atomic<int> m_lookups{0};
    std::vector<std::thread> m_tasks;
};

} // namespace Platform::Accessibility
