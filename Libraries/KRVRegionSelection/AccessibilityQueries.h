#pragma once

// The questions region selection asks about other programs' user interface, over the
// accessibility service: the element under a point, the window and the scroll area holding
// it, where it is, its scroll bars and whether they can scroll, the owning program's name,
// and the program-specific rules for those that expose their documents oddly. Rectangles are
// in the accessibility convention (top-left origin, y down) unless said otherwise. A null
// element, a missing attribute or a program that quit gives nothing (null, empty, zero).

#include "Platform/Accessibility/AccessibilityService.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>

class WindowInfo;

namespace Platform::Display {
class WindowServer;
}

// Programs whose trees need their own rules, as the lookups classify them.
enum class SpecialCaseApp : qint32 {
    None = 0,
    Excel = 1,
    Word = 2,
    Mail = 3,
    SafariNoScrollBarInfo = 4,
    Chrome = 5,
    ITunes = 6,
    Xcode = 7,
};

class AccessibilityQueries {
public:
    using Element = Platform::Accessibility::Element;
    using Cancelled = std::function<bool()>;

    explicit AccessibilityQueries(Platform::Accessibility::AccessibilityService& service)
        : m_service(service) {}

    Platform::Accessibility::AccessibilityService& service() const { return m_service; }

    // Attributes.
    Platform::Accessibility::Role roleForElement(const Element& element) const;
    QString titleForElement(const Element& element) const;
    QSizeF sizeOfElement(const Element& element) const;
    // YES converts to bottom-left global coordinates.
    QRectF rectOfElement(const Element& element, bool inYUpCoordinates) const;
    bool isElementEnabled(const Element& element) const;
    bool childrenAvailableForElement(const Element& element) const;
    QString urlForWebAreaElement(const Element& element) const;
    float positionOfScrollbar(const Element& scrollBar) const;

    // Hierarchy and hit testing (point in accessibility coordinates).
    Element copyElementAtPoint(const QPointF& point, qint64 pid) const;
    bool isWindowElement(const Element& element) const;
    bool elementHasParentWindow(const Element& element) const;
    Element parentWindowForElement(const Element& element) const;
    bool isElementScrollArea(const Element& element) const;
    Element copyScrollAreaParentInWindow(const Element& element) const;
    Element copyHighestScrollAreaForScrollArea(const Element& element) const;
    Element getChildNamed(Platform::Accessibility::Role role, const Element& parent) const;
    Element childForElement(const Element& element, Platform::Accessibility::Role role,
                            const QString& titleContains) const;

    // Scroll bars.
    Element copyScrollbarOfArea(const Element& area, bool wantsVertical) const;
    Element copyScrollbarOfWordArea(const Element& area, bool wantsVertical) const;
    bool canScrollForScrollBarElement(const Element& scrollBar) const;
    // A scroll bar's buttons. AT-SPI has no subroles: a button is known by its name.
    Element scrollButtonNamed(const QString& name, const Element& scrollBar) const;
    // "Page down" (or "Page right" on a horizontal bar) and "Line up" (or "Line left").
    Element incrementPageButtonForScrollbar(const Element& scrollBar) const;
    Element scrollDecrementButtonForScrollbar(const Element& scrollBar) const;

    // To the front through the window manager: the program's X window that shows the
    // element's window (same process, the window's extents, else the one it overlaps most).
    // 0 when asked, -1 when no window of the program is found.
    qint32 activateApplicationForElement(const Element& element,
                                         Platform::Display::WindowServer* server) const;
    bool raiseWindowForElement(const Element& element,
                               Platform::Display::WindowServer* server) const;

    // Crops, in accessibility coordinates.
    // What the area shows of its contents: its child beside the bars (the viewport), else the
    // area without its bars.
    QRectF viewportOfScrollArea(const Element& area) const;
    QRectF cropScrollbarsFromRect(const QRectF& rect, const Element& area) const;
    QRectF cropHeadersAndFootersFromRect(const QRectF& rect, const Element& area) const;

    // Programs.
    QString applicationNameForElement(const Element& element) const;
    SpecialCaseApp specialCaseForElement(const Element& element) const;
    bool isSpecialCaseApp(const QString& applicationName, const Element& element) const;

    // The scroll area to capture for the element under the pointer in window `window`; null
    // when there is none, the window is a menu (without a lookup) or `cancelled` answers
    // true at one of its checks.
    Element getCurrentScrollableUIElementForWindowInfo(const WindowInfo* window,
                                                       const Element& hover,
                                                       const Cancelled& cancelled = {}) const;
    Element scrollAreaForMailWithElement(const Element& candidate) const;
    Element scrollAreaForExcelWithElement(const Element& element) const;
    Element scrollAreaForWordWithElement(const Element& element) const;
    Element scrollAreaForXcodeWithElement(const Element& element) const;

private:
    // The element itself or the nearest of its ancestors that `matches`; none beyond the
    // depth a tree may reasonably have, or where a parent loops back.
    Element selfOrAncestorWhere(const Element& element,
                                const std::function<bool(const Element&)>& matches) const;
    std::vector<Element> scrollBarsOf(const Element& area) const;
    bool isVertical(const Element& scrollBar) const;

    Platform::Accessibility::AccessibilityService& m_service;
};

// The scroll directions a scroll area offers: 0 none, 1 vertical, 2 horizontal, 3 both,
// 4 only the combined capture.
class ScrollDirectionHelpers {
public:
    static qint32 possibleScrollDirectionOfScrollArea(const AccessibilityQueries& ax,
                                                      const AccessibilityQueries::Element& area);
    static qint32
    possibleNoSpecialCaseScrollDirectionOfScrollArea(const AccessibilityQueries& ax,
                                                     const AccessibilityQueries::Element& area);
    static qint32
    possibleWordSpecialCaseDirectionOfScrollArea(const AccessibilityQueries& ax,
                                                 const AccessibilityQueries::Element& area);
    static qint32 possibleScrollDirectionSpecialCaseNoScrollbarInfoForScrollArea(
        const AccessibilityQueries& ax, const AccessibilityQueries::Element& area,
        Platform::Accessibility::Role childRole);
};
