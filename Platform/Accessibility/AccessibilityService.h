#pragma once

// Other programs' user interface as their accessibility trees expose it. The one
// implementation that speaks to a desktop is AtspiAccessibilityService (AT-SPI over the
// accessibility bus); tests use a fake tree. Every answer is "nothing" (a null element, an
// empty string, a zero rectangle, no value) when the element is gone, the program does not
// answer or the bus does not run: callers never tell these apart, they fall back.

#include <QHash>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Platform::Accessibility {

// One node of a program's tree, named as the bus names it: the program's unique bus name and
// the object's path. Two handles are the same element when both match.
struct Element {
    QString busName;
    QString path;

    bool isNull() const { return busName.isEmpty() || path.isEmpty(); }
    explicit operator bool() const { return !isNull(); }
    bool operator==(const Element&) const = default;
};

inline size_t qHash(const Element& element, size_t seed = 0) {
    return ::qHash(element.busName, seed) ^ ::qHash(element.path, seed);
}

// The roles the lookups tell apart; every other role is Other.
enum class Role {
    Unknown, // no answer
    Application,
    Frame,
    Window,
    Dialog,
    ScrollPane,
    Viewport,
    ScrollBar,
    DocumentWeb,
    Ruler,
    ColumnHeader,
    Table,
    Tree, // also a tree table: an outline
    Menu,
    MenuBar,
    MenuItem,
    PopupMenu,
    PushButton,
    ToggleButton,
    Label,
    Filler,
    Panel,
    Other,
};

// The states the lookups read.
enum State : std::uint32_t {
    Vertical = 1u << 0,
    Horizontal = 1u << 1,
    Enabled = 1u << 2,
    Sensitive = 1u << 3,
    Showing = 1u << 4,
    Visible = 1u << 5,
};

// The Value interface of a scroll bar or slider.
struct ValueRange {
    double minimum = 0;
    double maximum = 0;
    double current = 0;
};

class AccessibilityService {
public:
    virtual ~AccessibilityService() = default;

    // The desktop's service (AT-SPI), made by its plug-in at the first call; without the
    // plug-in, with its reason logged, one whose every answer is nothing.
    static AccessibilityService& system();

    // Whether a tree can be read at all (the bus runs and is switched on).
    virtual bool isAvailable() const = 0;

    // The deepest element of process `pid` at `point` (screen pixels, top-left origin).
    virtual Element elementAtPoint(qint64 pid, QPoint point) = 0;
    virtual Element parent(const Element& element) = 0;
    virtual std::vector<Element> children(const Element& element) = 0;
    virtual Role role(const Element& element) = 0;
    virtual QString name(const Element& element) = 0;
    virtual std::uint32_t states(const Element& element) = 0;
    // Screen pixels, top-left origin; a null rectangle when unknown.
    virtual QRect extents(const Element& element) = 0;
    virtual std::optional<ValueRange> value(const Element& element) = 0;
    // Sets the Value interface's current value (a scroll bar moves its area); false when the
    // element has none, refuses it, or is gone.
    virtual bool setCurrentValue(const Element& element, double value) {
        (void)element;
        (void)value;
        return false;
    }
    // The document's "DocURL" attribute; empty when it has none.
    virtual QString documentUrl(const Element& element) = 0;
    // The owning program's name and process id (-1 when unknown).
    virtual QString applicationName(const Element& element) = 0;
    virtual qint64 processId(const Element& element) = 0;

    // Runs `task` where the lookups are made (the AT-SPI worker thread; at once for the
    // fake) and returns without waiting. Lookups made inside it cost no hop.
    virtual void post(std::function<void()> task) = 0;
};

// The name of a role, for logs and test failures.
QString roleName(Role role);

} // namespace Platform::Accessibility
