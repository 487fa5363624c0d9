#pragma once

#include "Libraries/KRVRegionSelection/CaptureOptions.h"
#include "Libraries/KRVRegionSelection/MenuCreator.h"
#include "Platform/Accessibility/AccessibilityService.h"
#include "Platform/Core/Error.h"

#include <QList>
#include <QRectF>
#include <QStringList>

#include <memory>

class WindowInfo;

// An element of the accessibility tree (a scrolling area) as a selection hands it on.
class AccessibilityElement {
public:
    AccessibilityElement() = default;
    explicit AccessibilityElement(Platform::Accessibility::Element element)
        : m_element(std::move(element)) {}
    virtual ~AccessibilityElement() = default;
    const Platform::Accessibility::Element& element() const { return m_element; }

private:
    Platform::Accessibility::Element m_element;
};
using AccessibilityElementRef = std::shared_ptr<AccessibilityElement>;

// What a scroll key over a window without an accessible scrolling area hands on: the
// window's client area, scrolled by the wheel from where the pointer was. Rectangle and
// pointer in y-up points, as the selection has them.
class WindowScrollTarget : public AccessibilityElement {
public:
    WindowScrollTarget(qint32 windowID, const QRectF& rect, const QPointF& pointer)
        : m_windowID(windowID), m_rect(rect), m_pointer(pointer) {}
    qint32 windowID() const { return m_windowID; }
    const QRectF& rect() const { return m_rect; }
    const QPointF& pointer() const { return m_pointer; }

private:
    qint32 m_windowID;
    QRectF m_rect;
    QPointF m_pointer;
};

// What a selector reports to its parent (the selection controller). Optional operations
// answer false when the receiver does not take them.
class SelectionProtocol {
public:
    virtual ~SelectionProtocol() = default;
    virtual void selectionCancelled() = 0;
    virtual void selectWindowId(qint32 windowID) = 0;
    virtual void selectScreen(quint64 index) = 0;
    virtual void selectRect(const QRectF& rect) = 0;
    virtual void showAccessibilityPrompt() = 0;
    virtual void selectScrollingWindowId(qint32 windowID, const AccessibilityElementRef& area,
                                         qint32 direction) = 0;
    virtual bool selectMenus() { return false; }
    virtual bool selectRects(const QList<QRectF>&) { return false; }
    // A failure inside the selector itself: the selector has already closed.
    virtual void selectorFailed(const QString& what) = 0;
};

// What the controller reports to whoever asked for the selection. Optional operations
// answer false when the listener does not take them.
class SelectionStatusListenerProtocol {
public:
    virtual ~SelectionStatusListenerProtocol() = default;
    virtual void selectionFinished(const QRectF& rect) = 0;
    virtual void selectionCancelled() = 0;
    virtual void selectionFailedWithError(const Platform::Error& error) = 0;
    virtual bool selectWindowId(qint32) { return false; }
    virtual bool selectScreen(quint64) { return false; }
    virtual bool showAccessibilityPrompt() { return false; }
    virtual bool selectScrollingWindowId(qint32, const AccessibilityElementRef&, qint32) {
        return false;
    }
    virtual bool selectMenus(const QList<MenuRef>&) { return false; }
    virtual bool selectRects(const QList<QRectF>&) { return false; }
};

// What the post controller may ask of the selector.
class PostSelectionDelegate {
public:
    virtual ~PostSelectionDelegate() = default;
    virtual void select() = 0;
    virtual void setRectCurrentSelection(const QRectF& rect) = 0;
    virtual void redoSelection() = 0;
    virtual void cancelSelection() = 0;
    virtual QRectF currentSelectionRect() const = 0;
    virtual void beginPostSelection() = 0;
    // The options of the selection run, shared with the panels.
    virtual CaptureOptionsRef captureOptions() const = 0;
    virtual void setCaptureOptions(const CaptureOptionsRef& options) = 0;
    // Makes `controller` the panel shown beside the selection (and its delegate this).
    virtual void setPostController(SelectionPostController* controller) = 0;
    // The labels of the preset sizes that fit the screen, and the choice of one.
    virtual QStringList presetSizes() const = 0;
    virtual void selectPresetSize(const QString& label) = 0;
};
