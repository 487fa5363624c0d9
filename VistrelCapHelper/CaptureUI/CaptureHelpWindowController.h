#pragma once

#include "Libraries/KRVRegionSelection/CaptureOptions.h"

#include <QWidget>

class QLabel;
class QVariantAnimation;

// The key legend in a corner of the first screen while a region is selected: an expanded
// form (every key) and a collapsed one (how to bring the legend back), with the line about
// the size guides. Region selection shows, sizes, moves and closes it; the image form serves
// image captures, the video form video and panoramic ones. It stands above the overlay and
// takes no focus.
class CaptureHelpWindowController : public QWidget, public RegionSelectionHelpWindow {
    Q_OBJECT
public:
    enum class Form { Image, Video, Panoramic };
    static constexpr int kAnimationMilliseconds = 150;

    explicit CaptureHelpWindowController(Form form);
    ~CaptureHelpWindowController() override;

    // The legend's scale on a first screen `screenWidth` wide: 0.6 when the legend takes more
    // than 40 % of it, else 1.
    static double scaleForLegendWidth(double legendWidth, double screenWidth);

    void expandHelp(bool expand) override;
    void captureGuidesToggled(bool on) override;
    QSizeF contentSize() const override;
    // In the y-up coordinates of region selection.
    QRectF windowFrame() const override;
    void setWindowFrame(const QRectF& frame, bool animate) override;
    void orderFront() override;
    void close() override;

    Form form() const { return m_form; }
    bool isExpanded() const { return m_expanded; }
    QWidget* expandedHelpView() const { return m_expandedView; }
    QWidget* collapsedHelpView() const { return m_collapsedView; }
    QLabel* guideToggleLabel() const { return m_guideLabel; }
    double legendScale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Form m_form;
    QWidget* m_expandedView = nullptr;
    QWidget* m_collapsedView = nullptr;
    QLabel* m_guideLabel = nullptr;
    bool m_expanded = false;
    double m_scale = 1;
    QVariantAnimation* m_move = nullptr;
};
