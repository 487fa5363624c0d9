#pragma once

#include "Libraries/KRVRegionSelection/CaptureOptions.h"
#include "Platform/Desktop/Screens.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class PostSelectionDelegate;
class QLabel;
class QLineEdit;
class QWindow;

// The rules the size fields of the post-selection panels follow, on y-up global points.
namespace DimensionsRules {

// The screen with the greatest overlap, a later one winning ties (so the last one when none
// overlaps); none without screens.
std::optional<Platform::ScreenInfo>
greatestIntersectingScreen(const QRectF& rect, const QList<Platform::ScreenInfo>& screens);
// At least the minimum, at most the screen, fully on that screen, the width whole and even:
// rounded up, or down where up would pass the screen's right edge.
QRectF videoRule(const QRectF& rect, double minWidth, double minHeight,
                 const QList<Platform::ScreenInfo>& screens);
// Every corner on some screen (a point on a frame's right or top edge lies outside it).
bool cornersOnScreens(const QRectF& rect, const QList<Platform::ScreenInfo>& screens);

} // namespace DimensionsRules

// The base of every post-selection panel: a frameless window beside the selection with its
// width and height in two fields through which the selection is resized exactly, under the
// video rule when `applyVideoConstraints` is set. Frames are y-up global points.
class DimensionsController : public QWidget, public SelectionPostController {
    Q_OBJECT
public:
    static constexpr int kMaxRecursion = 9;

    explicit DimensionsController(QList<Platform::ScreenInfo> screens = {},
                                  QWidget* parent = nullptr);
    ~DimensionsController() override;

    bool applyVideoConstraints() const { return m_applyVideoConstraints; }
    void setApplyVideoConstraints(bool apply) { m_applyVideoConstraints = apply; }
    PostSelectionDelegate* delegate() const { return m_delegate; }

    QRectF currentSelectionRect() const;
    void setCurrentSelectionRect(const QRectF& rect);
    double minWidth() const { return std::max(1.0, m_minWidth); }
    double minHeight() const { return std::max(1.0, m_minHeight); }
    void setMinimumSize(double width, double height);
    QRectF currentSelectionRectWithVideoConstraints() const;
    void hideDimensions(bool hide);
    // Takes over what either field holds; the choice panel calls it before it acts.
    void forceUpdateSelectionRects();
    void adjustControl(QLineEdit* field, double by);
    void updateSelectionRectForTextField(QLineEdit* field);
    QLineEdit* widthField() const { return m_widthField; }
    QLineEdit* heightField() const { return m_heightField; }
    int recursionCount() const { return m_recursionCount; }
    const QList<Platform::ScreenInfo>& screens() const { return m_screens; }

    // SelectionPostController
    void setDelegate(PostSelectionDelegate* delegate) override;
    QRectF windowFrame() const override;
    void setWindowFrame(const QRectF& frame, bool display, bool animate) override;
    void orderFront() override;
    void orderOut() override;
    bool isVisible() const override { return QWidget::isVisible(); }
    void raiseAboveOverlay() override;
    void willShowWindow() override;
    void willHideWindow() override;

protected:
    // The row that holds the label and the two fields, for the panels' own layouts.
    QWidget* dimensionsRow() const { return m_row; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A key the fields did not use (Escape, a function key) goes on to the selection the
    // focus came from, as if the panel had never held it; Return stays with the field.
    void keyPressEvent(QKeyEvent* event) override;
    // The selection's rectangle changed through the fields.
    virtual void selectionRectChanged() {}

private:
    void writeFields(const QRectF& rect);
    void takeFocus(QLineEdit* field);
    void giveFocusBack();
    // Under Wayland the field edited through the overlay's keys, and its end: the edit is taken
    // over when the text was changed.
    void endEditThroughOverlay();

    QList<Platform::ScreenInfo> m_screens;
    PostSelectionDelegate* m_delegate = nullptr;
    QWidget* m_row = nullptr;
    QLabel* m_xByLabel = nullptr;
    QLineEdit* m_widthField = nullptr;
    QLineEdit* m_heightField = nullptr;
    bool m_applyVideoConstraints = false;
    int m_recursionCount = 0;
    double m_minWidth = 1;
    double m_minHeight = 1;
    QPointer<QWindow> m_focusBefore;
    QPointer<QLineEdit> m_editedThroughOverlay;
};
