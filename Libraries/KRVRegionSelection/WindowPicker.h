#pragma once

#include "Libraries/KRVRegionSelection/MultiScreenWindowManager.h"
#include "Libraries/KRVRegionSelection/SelectionProtocols.h"
#include "Libraries/KRVRegionSelection/WindowPickerView.h"

// The window picker: every screen shows its windows as thumbnails spread apart over the
// dimmed desktop; a click on one chooses that window, Escape, a right click or a click
// beside the thumbnails cancels. The choice is reported once, after everything has glided
// back into place.
class WindowPicker : public MultiScreenWindowManager {
public:
    // None when the parent, the screen images or the window list is missing.
    static std::unique_ptr<WindowPicker>
    create(SelectionProtocol* parent, const QList<QImage>& screenImages,
           const QList<WindowInfoRef>& windowInfos, CaptureOptionsRef options,
           const Environment& environment, Platform::Error* error = nullptr);
    ~WindowPicker() override;

    // False with an error when the overlay cannot be shown or the input cannot be grabbed;
    // nothing is left grabbed then.
    bool startSelecting(Platform::Error* error = nullptr);
    void endSelecting();
    // From each view when its closing animation has ended.
    void animationComplete();

    QList<WindowPickerView*> pickerViews() const;
    qint64 windowIDToCapture() const { return m_windowIDToCapture; }
    QPointF currentScreenLocation() const { return m_currentScreenLocation; }
    bool isClosing() const { return m_closing; }

    // OverlayEventSink
    void overlayMouseDown(const SelectorEvent&) override {}
    void overlayMouseDragged(const SelectorEvent&) override {}
    void overlayMouseUp(const SelectorEvent& event) override;
    void overlayRightMouseUp(const SelectorEvent& event) override;
    void overlayKeyDown(const SelectorEvent& event) override;
    void overlayFlagsChanged(const SelectorEvent&) override {}

    static constexpr int kEscapeKeyCode = 53;

protected:
    void polledMouseLocationChangedWithPoint(const QPointF& p) override;
    void handleInternalFailure(const QString& what) override;

private:
    WindowPicker(SelectionProtocol* parent, const QList<QImage>& screenImages,
                 const QList<WindowInfoRef>& windowInfos, CaptureOptionsRef options,
                 const Environment& environment);
    void giveWindowInfosToViews();
    void setViewCursorLocations();

    SelectionProtocol* m_parent;
    QList<QImage> m_screenImagesArray;
    QList<WindowInfoRef> m_windowInfoArray;
    QPointF m_currentScreenLocation;
    quint64 m_viewsDoneAnimating = 0;
    qint64 m_windowIDToCapture = -1;
    bool m_closing = false;
    bool m_reported = false;
};
