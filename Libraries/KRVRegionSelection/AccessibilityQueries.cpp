/*
 * Answers questions about other programs' user interfaces by reading roles, extents, states and
 * parent links from the accessibility service, and keeps nothing between calls but the reference
 * to that service. Small guarded getters sit at the bottom; above them, upward walks find windows
 * and scroll areas, and one shared search finds an area's scroll bars. The lookup for the element
 * under the pointer combines these with rules chosen by program name. ScrollDirectionHelpers then
 * takes an area and turns its bars, or its contents' size, into a direction code. Window
 * activation alone also goes through the window server.
 */
#include "Libraries/KRVRegionSelection/AccessibilityQueries.h"

#include "Libraries/KRVRegionSelection/RectHelpers.h"
#include "Libraries/KRVRegionSelection/WindowInfo.h"
#include "Platform/Display/WindowServer.h"

#include <algorithm>

using Platform::Accessibility::Element;
using Platform::Accessibility::Role;

namespace {

// Walks up through parents; a tree deeper than this is a loop.
constexpr int kMaxAncestors = 64;

// Compares the whole name, ignoring case: "excel" matches "Excel", but a longer name that merely
// contains it does not.
bool sameName(const QString& name, const char* wanted) {
    return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

} // namespace

// A null element reads as Unknown, so callers can switch on the role without a null check of their
// own.
Role AccessibilityQueries::roleForElement(const Element& element) const {
    return element ? m_service.role(element) : Role::Unknown;
}

QString AccessibilityQueries::titleForElement(const Element& element) const {
    return element ? m_service.name(element) : QString();
}

QSizeF AccessibilityQueries::sizeOfElement(const Element& element) const {
    if (!element)
        return {};
    const QRect extents = m_service.extents(element);
    // A default QSizeF is invalid, -1 by -1, which keeps missing extents distinct from a real size
    // of 0 by 0.
    return extents.isNull() ? QSizeF() : QSizeF(extents.size());
}

QRectF AccessibilityQueries::rectOfElement(const Element& element, bool inYUpCoordinates) const {
    if (!element)
        return {};
    const QRect extents = m_service.extents(element);
    const QRectF rect = extents.isNull() ? QRectF() : QRectF(extents);
    // The service's extents have y pointing down; the flip is applied last, so both forms start
    // from the same rectangle.
    return inYUpCoordinates ? RectHelpers::flippedRect(rect) : rect;
}

bool AccessibilityQueries::isElementEnabled(const Element& element) const {
    return element && (m_service.states(element) & Platform::Accessibility::Enabled);
}

bool AccessibilityQueries::childrenAvailableForElement(const Element& element) const {
    return element && !m_service.children(element).empty();
}

// The role is checked first, so the document URL is requested only from web documents and every
// other element gives a null string.
QString AccessibilityQueries::urlForWebAreaElement(const Element& element) const {
    if (roleForElement(element) != Role::DocumentWeb)
        return {};
    const QString url = m_service.documentUrl(element);
    // An empty URL is turned into a null string, so "no URL" has a single form for callers that
    // test isNull().
    return url.isEmpty() ? QString() : url;
}

float AccessibilityQueries::positionOfScrollbar(const Element& scrollBar) const {
    if (!scrollBar)
        return 0;
    const auto value = m_service.value(scrollBar);
    // A bar that reports no value gives 0, which cannot be told apart from a bar whose current
    // value is 0.
    return value ? float(value->current) : 0.0f;
}

Element AccessibilityQueries::copyElementAtPoint(const QPointF& point, qint64 pid) const {
    if (pid <= 0)
        return {};
    // Coordinates are narrowed to float and then truncated toward zero, not rounded: 10.9 becomes
    // 10 and -0.5 becomes 0.
    return m_service.elementAtPoint(pid, QPoint(int(float(point.x())), int(float(point.y()))));
}

// Frames, windows and dialogs count wherever they sit in the tree. Any other known role counts
// only as a direct child of the application, which costs one more parent lookup. A null element
// has the role Unknown and leaves before that lookup.
bool AccessibilityQueries::isWindowElement(const Element& element) const {
    switch (roleForElement(element)) {
    case Role::Frame:
    case Role::Window:
    case Role::Dialog:
        return true;
    case Role::Unknown:
    case Role::Application:
        return false;
    default:
        // Qt names a plain top-level widget a filler; what hangs off the program is a window.
        return roleForElement(m_service.parent(element)) == Role::Application;
    }
}

// Returns the nearest window strictly above the element. The test starts at the parent, so a
// window passed in is never its own answer. For a button inside a panel inside a frame, the panel
// is tested first and the frame is returned.
Element AccessibilityQueries::parentWindowForElement(const Element& element) const {
    Element current = element;
    for (int depth = 0; current && depth < kMaxAncestors; ++depth) {
        const Element up = m_service.parent(current);
        // A node that is its own parent ends the walk at once; longer loops are ended by the depth
        // limit, after at most 64 ancestors.
        if (!up || up == current)
            return {};
        if (isWindowElement(up))
            return up;
        current = up;
    }
    return {};
}

bool AccessibilityQueries::elementHasParentWindow(const Element& element) const {
    return !parentWindowForElement(element).isNull();
}

// Collects the bars among the direct children and those one level down in a container of bars, in
// tree order. That order matters because copyScrollbarOfArea takes the first bar with the wanted
// orientation.
std::vector<Element> AccessibilityQueries::scrollBarsOf(const Element& area) const {
    // GTK hangs scroll bars off the scroll pane; Qt puts them in a container beside the
    // viewport.
    std::vector<Element> bars;
    for (const Element& child : m_service.children(area)) {
        const Role role = m_service.role(child);
        if (role == Role::ScrollBar) {
            bars.push_back(child);
            continue;
        }
        // Children of a viewport or web document are content. Looking inside them could credit
        // this area with the bars of something nested in it.
        if (role == Role::Viewport || role == Role::DocumentWeb)
            continue;
        // Only a container of nothing but scroll bars counts, not any panel holding one.
        const std::vector<Element> inside = m_service.children(child);
        // The emptiness test is needed because all_of is true for an empty range, which would make
        // every childless element look like a bar container.
        const bool onlyBars =
            !inside.empty() && std::all_of(inside.begin(), inside.end(), [this](const Element& e) {
                return m_service.role(e) == Role::ScrollBar;
            });
        if (onlyBars)
            bars.insert(bars.end(), inside.begin(), inside.end());
    }
    return bars;
}

// A stated orientation wins over the shape, and Vertical is tested before Horizontal. Also used on
// rulers by cropHeadersAndFootersFromRect.
bool AccessibilityQueries::isVertical(const Element& scrollBar) const {
    const std::uint32_t states = m_service.states(scrollBar);
    if (states & Platform::Accessibility::Vertical)
        return true;
    if (states & Platform::Accessibility::Horizontal)
        return false;
    // Qt's bridge states no orientation: the bar's shape tells it.
    const QRect extents = m_service.extents(scrollBar);
    // A bar 15 wide and 200 high is vertical; a square one, or one without extents, counts as
    // horizontal.
    return extents.height() > extents.width();
}

// Decides whether an element is a scroll area inside some window. The scroll pane role is enough
// by itself, even with no bars; other roles must hold bars and be larger than one of them. The
// window check comes last, as it walks the ancestors.
bool AccessibilityQueries::isElementScrollArea(const Element& element) const {
    const Role role = roleForElement(element);
    if (role == Role::ScrollPane)
        return elementHasParentWindow(element);
    if (role == Role::Unknown || role == Role::ScrollBar || role == Role::Application)
        return false;
    // Qt's scroll areas are fillers holding their scroll bars; the container of the bars
    // alone is no bigger than a bar. A frameless Qt area is as high as its vertical bar (as
    // wide as its horizontal one), which sits in a container beside the viewport: there,
    // larger one way is enough.
    const std::vector<Element> bars = scrollBarsOf(element);
    if (bars.empty())
        return false;
    const QRect extents = m_service.extents(element);
    for (const Element& bar : bars) {
        const QRect barExtents = m_service.extents(bar);
        const bool wider = extents.width() > barExtents.width();
        const bool higher = extents.height() > barExtents.height();
        // With a frameless area of 300 by 200 and a contained bar of 15 by 200, the area is wider
        // but not higher, and passes because the bar's parent is the container. The container
        // itself, also 15 by 200, is the bar's direct parent and no larger either way, so it
        // fails.
        const bool inContainer = m_service.parent(bar) != element;
        if ((wider && higher) || (inContainer && (wider || higher)))
            return elementHasParentWindow(element);
    }
    return false;
}

// The element is tested before its ancestors, and the walk makes at most 64 tests: the element and
// 63 ancestors. Null comes back when nothing matches.
Element AccessibilityQueries::selfOrAncestorWhere(
    const Element& element, const std::function<bool(const Element&)>& matches) const {
    Element current = element;
    for (int depth = 0; current && depth < kMaxAncestors; ++depth) {
        if (matches(current))
            return current;
        const Element up = m_service.parent(current);
        if (up == current)
            break;
        current = up;
    }
    return {};
}

Element AccessibilityQueries::copyScrollAreaParentInWindow(const Element& element) const {
    return selfOrAncestorWhere(element,
                               [this](const Element& e) { return isElementScrollArea(e); });
}

// Climbs the whole chain instead of stopping at the first hit, so the outermost enclosing scroll
// area wins. The starting element is not tested itself: it is returned when no ancestor qualifies,
// so a non-null input always gives a non-null result.
Element AccessibilityQueries::copyHighestScrollAreaForScrollArea(const Element& element) const {
    if (!element)
        return {};
    Element highest = element;
    Element current = m_service.parent(element);
    for (int depth = 0; current && depth < kMaxAncestors; ++depth) {
        if (isElementScrollArea(current))
            highest = current;
        const Element up = m_service.parent(current);
        if (up == current)
            break;
        current = up;
    }
    return highest;
}

// Finds the first direct child by role, not by its accessible name; deeper descendants are not
// searched.
Element AccessibilityQueries::getChildNamed(Role role, const Element& parent) const {
    if (!parent)
        return {};
    for (const Element& child : m_service.children(parent))
        if (m_service.role(child) == role)
            return child;
    return {};
}

Element AccessibilityQueries::childForElement(const Element& element, Role role,
                                              const QString& titleContains) const {
    // An empty search text is refused because every string contains the empty string, so the first
    // child with the right role would match.
    if (!element || titleContains.isEmpty())
        return {};
    for (const Element& child : m_service.children(element))
        if (m_service.role(child) == role &&
            m_service.name(child).toLower().contains(titleContains.toLower()))
            return child;
    return {};
}

// When an area has several bars of the same orientation, the first in tree order is used. Null
// means there is none, which callers use as their test for the bar's presence.
Element AccessibilityQueries::copyScrollbarOfArea(const Element& area, bool wantsVertical) const {
    if (!area)
        return {};
    for (const Element& bar : scrollBarsOf(area))
        if (isVertical(bar) == wantsVertical)
            return bar;
    return {};
}

// Searches from the area's parent, because scrollAreaForWordWithElement returns the element lying
// beside the bar, not the one that holds it.
Element AccessibilityQueries::copyScrollbarOfWordArea(const Element& area,
                                                      bool wantsVertical) const {
    const Element parent = area ? m_service.parent(area) : Element{};
    return parent ? copyScrollbarOfArea(parent, wantsVertical) : Element{};
}

bool AccessibilityQueries::canScrollForScrollBarElement(const Element& scrollBar) const {
    // The accessibility bus has no value indicator; a bar scrolls when its range is not empty.
    if (!scrollBar)
        return false;
    const auto value = m_service.value(scrollBar);
    // Only the range counts, not the current position: 0 to 100 can scroll even when the bar is
    // already at its end, while 0 to 0 cannot. A bar without a value cannot scroll.
    return value && value->maximum > value->minimum;
}

// Returns the visible part of the first child that is neither a bar nor a container of bars and
// that overlaps the area. The area's own rectangle, less its bars, is used only when no child
// qualifies.
QRectF AccessibilityQueries::viewportOfScrollArea(const Element& area) const {
    for (const Element& child : m_service.children(area)) {
        const Role role = m_service.role(child);
        if (role == Role::ScrollBar)
            continue;
        const std::vector<Element> inside = m_service.children(child);
        const bool onlyBars =
            !inside.empty() && std::all_of(inside.begin(), inside.end(), [this](const Element& e) {
                return m_service.role(e) == Role::ScrollBar;
            });
        // A child may report its full content size, so it is clipped to the area: a document of
        // 800 by 3000 in an area of 800 by 600 at the same origin gives 800 by 600.
        QRectF rect = rectOfElement(child, false).intersected(rectOfElement(area, false));
        if (onlyBars || rect.isEmpty())
            continue;
        // Bars laid over the content (GTK's overlay bars) are drawn over what scrolls: what
        // shows the content alone ends where they begin.
        if (const Element vertical = copyScrollbarOfArea(area, true)) {
            const QRectF bar = rectOfElement(vertical, false);
            // Trims only when the bar overlaps the content and starts to the right of its left
            // edge. Content from x 0 to 300 under a bar starting at 288 ends at 288; a bar at the
            // left edge cuts nothing, as cutting there would leave no width.
            if (bar.intersects(rect) && bar.left() > rect.left())
                rect.setRight(std::min(rect.right(), bar.left()));
        }
        if (const Element horizontal = copyScrollbarOfArea(area, false)) {
            const QRectF bar = rectOfElement(horizontal, false);
            // The same rule downwards: a bar starting at or above the content's top edge is not
            // used to trim the bottom.
            if (bar.intersects(rect) && bar.top() > rect.top())
                rect.setBottom(std::min(rect.bottom(), bar.top()));
        }
        return rect;
    }
    return cropScrollbarsFromRect(rectOfElement(area, false), area);
}

// Takes the thickness off the right and bottom edges wherever the bars really sit. A rectangle of
// 300 by 200 with two bars 15 thick becomes 285 by 185, with its top-left corner unchanged.
QRectF AccessibilityQueries::cropScrollbarsFromRect(const QRectF& rect, const Element& area) const {
    QRectF result = rect;
    if (const Element vertical = copyScrollbarOfArea(area, true))
        result.setWidth(result.width() - sizeOfElement(vertical).width());
    if (const Element horizontal = copyScrollbarOfArea(area, false))
        result.setHeight(result.height() - sizeOfElement(horizontal).height());
    return result;
}

// Cuts at most one column header and one ruler, in that order. The ruler is measured against the
// rectangle already shortened by the header, so a strip they share is not taken off twice.
QRectF AccessibilityQueries::cropHeadersAndFootersFromRect(const QRectF& rect,
                                                           const Element& area) const {
    QRectF r = rect;
    // The contents' column header, then a ruler of the area.
    Element contents;
    // The first child that is neither a bar nor a ruler stands for the contents. If there is none,
    // contents stays null and the header lookup below finds nothing.
    for (const Element& child : m_service.children(area))
        if (m_service.role(child) != Role::ScrollBar && m_service.role(child) != Role::Ruler) {
            contents = child;
            break;
        }
    if (const Element header = getChildNamed(Role::ColumnHeader, contents)) {
        const QRectF headerRect = rectOfElement(header, false);
        // A header that reports exactly the whole rectangle is ignored, since cutting it would
        // leave nothing.
        if (headerRect != r) {
            // Only the overlap counts: with the top at 100 and a header from 90 to 120, the cut is
            // 20 high and the top moves to 120. The bottom edge stays where it was.
            const QRectF cut = headerRect.intersected(r);
            if (!cut.isEmpty()) {
                r.setTop(r.top() + cut.height());
            }
        }
    }
    if (const Element ruler = getChildNamed(Role::Ruler, area)) {
        const QRectF cut = rectOfElement(ruler, false).intersected(r);
        if (!cut.isEmpty()) {
            // A vertical ruler takes its width off the left; a horizontal one takes its height off
            // the top.
            if (isVertical(ruler))
                r.setLeft(r.left() + cut.width());
            else
                r.setTop(r.top() + cut.height());
        }
    }
    return r;
}

// The name must match exactly, case included, unlike the substring search in childForElement. Only
// direct children with the push button role are considered.
AccessibilityQueries::Element
AccessibilityQueries::scrollButtonNamed(const QString& name, const Element& scrollBar) const {
    if (!scrollBar)
        return {};
    for (const Element& child : m_service.children(scrollBar))
        if (m_service.role(child) == Platform::Accessibility::Role::PushButton &&
            m_service.name(child) == name)
            return child;
    return {};
}

AccessibilityQueries::Element
AccessibilityQueries::incrementPageButtonForScrollbar(const Element& scrollBar) const {
    return scrollButtonNamed(isVertical(scrollBar) ? QStringLiteral("Page down")
                                                   : QStringLiteral("Page right"),
                             scrollBar);
}

AccessibilityQueries::Element
AccessibilityQueries::scrollDecrementButtonForScrollbar(const Element& scrollBar) const {
    return scrollButtonNamed(
        isVertical(scrollBar) ? QStringLiteral("Line up") : QStringLiteral("Line left"), scrollBar);
}

namespace {

// The X window showing `extents` (screen pixels) among the windows of process `pid`.
quint32 windowOfProcess(Platform::Display::WindowServer& server, qint64 pid, const QRect& extents) {
    quint32 best = 0;
    // Starting below zero lets a window with no overlap at all be chosen, so a process with any
    // listed window yields one.
    qint64 bestArea = -1;
    for (const Platform::Display::WindowRecord& record : server.windowList()) {
        if (record.pid != pid)
            continue;
        if (!extents.isEmpty() && record.frame == extents)
            return record.id;
        const QRect common = record.frame.intersected(extents);
        // Without extents every window scores 0 and the first of the process is kept. The product
        // is computed in 64 bits so that large frames cannot overflow an int.
        const qint64 area = extents.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (area > bestArea) {
            best = record.id;
            bestArea = area;
        }
    }
    return best;
}

} // namespace

qint32
AccessibilityQueries::activateApplicationForElement(const Element& element,
                                                    Platform::Display::WindowServer* server) const {
    if (!element || !server)
        return -1;
    const qint64 pid = m_service.processId(element);
    if (pid <= 0)
        return -1;
    const Element window = parentWindowForElement(element);
    // If no enclosing window is found, empty extents are passed and the choice falls to the
    // program's first listed window.
    const quint32 id = windowOfProcess(*server, pid, window ? m_service.extents(window) : QRect());
    if (!id)
        return -1;
    // A refused activation also gives -1, so the result alone does not tell it from a missing
    // window.
    return server->activate(id) ? 0 : -1;
}

bool AccessibilityQueries::raiseWindowForElement(const Element& element,
                                                 Platform::Display::WindowServer* server) const {
    return activateApplicationForElement(element, server) == 0;
}

QString AccessibilityQueries::applicationNameForElement(const Element& element) const {
    return element ? m_service.applicationName(element) : QString();
}

// True for Safari when the element has a scroll bar but that bar has no children. The vertical bar
// is examined only when there is no horizontal one; with no bar at all the answer is false.
bool AccessibilityQueries::isSpecialCaseApp(const QString& applicationName,
                                            const Element& element) const {
    if (!sameName(applicationName, "Safari"))
        return false;
    Element bar = copyScrollbarOfArea(element, false);
    if (!bar)
        bar = copyScrollbarOfArea(element, true);
    return bar && !childrenAvailableForElement(bar);
}

// Most cases depend on the program name alone, but the Safari case also depends on the element's
// bars, so two elements of that program can be classed differently. A null element has an empty
// name and gives None.
SpecialCaseApp AccessibilityQueries::specialCaseForElement(const Element& element) const {
    const QString name = applicationNameForElement(element);
    if (sameName(name, "Excel"))
        return SpecialCaseApp::Excel;
    if (sameName(name, "Word"))
        return SpecialCaseApp::Word;
    if (sameName(name, "Mail"))
        return SpecialCaseApp::Mail;
    if (isSpecialCaseApp(name, element))
        return SpecialCaseApp::SafariNoScrollBarInfo;
    // Linux names the browser by its build.
    if (sameName(name, "Chrome") || sameName(name, "Google Chrome") || sameName(name, "Chromium"))
        return SpecialCaseApp::Chrome;
    if (sameName(name, "iTunes"))
        return SpecialCaseApp::ITunes;
    if (sameName(name, "Xcode"))
        return SpecialCaseApp::Xcode;
    return SpecialCaseApp::None;
}

// Tries the general scroll area search first and falls back to program rules only when it finds
// nothing. Mail is the exception: its rule refines an area already found.
Element AccessibilityQueries::getCurrentScrollableUIElementForWindowInfo(
    const WindowInfo* window, const Element& hover, const Cancelled& cancelled) const {
    // An empty std::function throws when called, so the default argument has to be tested before
    // the call.
    const auto isCancelled = [&cancelled] { return cancelled && cancelled(); };
    if (!hover)
        return {};
    // Both tests come before the first service lookup, so a menu or an early cancellation costs no
    // queries.
    if (isCancelled() || (window && window->isMenu()))
        return {};
    const QString name = applicationNameForElement(hover);
    // Safari takes the outermost area, other programs the nearest. As the Safari lookup falls back
    // to the hovered element, its candidate is never null here and the switch below is not reached
    // for it.
    Element candidate = sameName(name, "Safari") ? copyHighestScrollAreaForScrollArea(hover)
                                                 : copyScrollAreaParentInWindow(hover);
    const SpecialCaseApp code = specialCaseForElement(hover);
    if (!candidate) {
        if (isCancelled())
            return {};
        switch (code) {
        case SpecialCaseApp::Xcode:
            return scrollAreaForXcodeWithElement(hover);
        case SpecialCaseApp::Word:
            return scrollAreaForWordWithElement(hover);
        case SpecialCaseApp::Excel:
            return scrollAreaForExcelWithElement(hover);
        default:
            return {};
        }
    }
    // Cancelling at this point skips only the Mail step; the candidate already found is still
    // returned.
    if (code == SpecialCaseApp::Mail && !isCancelled()) {
        if (Element mail = scrollAreaForMailWithElement(candidate))
            return mail;
    }
    return candidate;
}

// Looks a single level up: a scroll area directly around the candidate replaces it, otherwise the
// candidate comes back unchanged.
Element AccessibilityQueries::scrollAreaForMailWithElement(const Element& candidate) const {
    const Element parent = candidate ? m_service.parent(candidate) : Element{};
    if (parent && isElementScrollArea(parent))
        return parent;
    return candidate;
}

// Goes by the exact title alone, starting with the element itself; no scroll bars or scroll area
// role are required.
Element AccessibilityQueries::scrollAreaForExcelWithElement(const Element& element) const {
    return selfOrAncestorWhere(element, [this](const Element& e) {
        return titleForElement(e) == QLatin1String("Content Area");
    });
}

// Climbs until the current element's parent has a vertical bar, then accepts the current element
// only if it lies against that bar. The first bar found settles it: a failed fit gives null and
// the climb does not go on.
Element AccessibilityQueries::scrollAreaForWordWithElement(const Element& element) const {
    Element current = element;
    for (int depth = 0; current && depth < kMaxAncestors; ++depth) {
        const Element parent = m_service.parent(current);
        if (!parent)
            return {};
        const Element bar = copyScrollbarOfArea(parent, true);
        if (!bar) {
            current = parent;
            continue;
        }
        const QRectF barRect = rectOfElement(bar, false);
        const QRectF rect = rectOfElement(current, false);
        // The bar must start less than 2 pixels from the element's right edge, and the element
        // must be taller than 80% of the bar. With a right edge at 785, a bar starting at 786 and
        // 600 high, the element has to be over 480 high.
        if (std::abs(barRect.left() - rect.right()) < 2 && rect.height() > 0.8 * barRect.height())
            return current;
        return {};
    }
    return {};
}

// Accepts the direct parent if it has a bar of either orientation, without the size and window
// tests of isElementScrollArea.
Element AccessibilityQueries::scrollAreaForXcodeWithElement(const Element& element) const {
    const Element parent = element ? m_service.parent(element) : Element{};
    if (parent && (copyScrollbarOfArea(parent, true) || copyScrollbarOfArea(parent, false)))
        return parent;
    return {};
}

// ---- scroll directions ---------------------------------------------------------------------

qint32 ScrollDirectionHelpers::possibleScrollDirectionOfScrollArea(const AccessibilityQueries& ax,
                                                                   const Element& area) {
    switch (ax.specialCaseForElement(area)) {
    case SpecialCaseApp::Excel:
        return 3;
    case SpecialCaseApp::Word:
        return possibleWordSpecialCaseDirectionOfScrollArea(ax, area);
    case SpecialCaseApp::SafariNoScrollBarInfo:
        return possibleScrollDirectionSpecialCaseNoScrollbarInfoForScrollArea(ax, area,
                                                                              Role::DocumentWeb);
    case SpecialCaseApp::Chrome:
        return 4;
    case SpecialCaseApp::ITunes:
        // A tree child is tried first; a result of 0, whether from a missing tree or one that
        // fits, leads on to the web document.
        if (qint32 direction = possibleScrollDirectionSpecialCaseNoScrollbarInfoForScrollArea(
                ax, area, Role::Tree))
            return direction;
        return possibleScrollDirectionSpecialCaseNoScrollbarInfoForScrollArea(ax, area,
                                                                              Role::DocumentWeb);
    default:
        return possibleNoSpecialCaseScrollDirectionOfScrollArea(ax, area);
    }
}

namespace {

// Vertical counts 1 and horizontal 2, so both together give their sum, 3, and neither gives 0.
qint32 directionOf(bool vertical, bool horizontal) {
    return vertical && horizontal ? 3 : vertical ? 1 : horizontal ? 2 : 0;
}

} // namespace

// A direction is offered only when its bar exists and has a non-empty range; a bar that is shown
// but cannot move adds nothing.
qint32 ScrollDirectionHelpers::possibleNoSpecialCaseScrollDirectionOfScrollArea(
    const AccessibilityQueries& ax, const Element& area) {
    const Element vertical = ax.copyScrollbarOfArea(area, true);
    const Element horizontal = ax.copyScrollbarOfArea(area, false);
    return directionOf(vertical && ax.canScrollForScrollBarElement(vertical),
                       horizontal && ax.canScrollForScrollBarElement(horizontal));
}

// Applies the default rule to the bars of the area's parent, matching the kind of element that
// scrollAreaForWordWithElement returns.
qint32
ScrollDirectionHelpers::possibleWordSpecialCaseDirectionOfScrollArea(const AccessibilityQueries& ax,
                                                                     const Element& area) {
    const Element vertical = ax.copyScrollbarOfWordArea(area, true);
    const Element horizontal = ax.copyScrollbarOfWordArea(area, false);
    return directionOf(vertical && ax.canScrollForScrollBarElement(vertical),
                       horizontal && ax.canScrollForScrollBarElement(horizontal));
}

// Used where bar values are not consulted: the contents must exceed the area in at least one
// dimension, and the bars present then give the directions. An area of 800 by 600 with a child of
// 800 by 2000 and only a vertical bar gives 1; with both bars it gives 3, although the width fits.
qint32 ScrollDirectionHelpers::possibleScrollDirectionSpecialCaseNoScrollbarInfoForScrollArea(
    const AccessibilityQueries& ax, const Element& area, Role childRole) {
    const Element child = ax.getChildNamed(childRole, area);
    if (!child)
        return 0;
    const QSizeF areaSize = ax.sizeOfElement(area);
    const QSizeF childSize = ax.sizeOfElement(child);
    if (areaSize.width() >= childSize.width() && areaSize.height() >= childSize.height())
        return 0;
    return directionOf(!ax.copyScrollbarOfArea(area, true).isNull(),
                       !ax.copyScrollbarOfArea(area, false).isNull());
}
