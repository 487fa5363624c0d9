#pragma once

#include <QPoint>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

// The size readout beside the pointer while an object is dragged out or resized, or the
// cut-out strip is dragged: width and height on two lines, or one length. It is a child
// widget of the canvas area (it needs no window placement of its own, so it works wherever
// the canvas does), shows document pixels (points times the document's scale) and sits 20
// pixels to the right of and above the pointer. Each drag makes its own and closes it at the
// end. Main thread.
class PixelInfoController {
public:
    // Hidden at the pointer until a size other than zero is shown.
    static std::unique_ptr<PixelInfoController> controllerWithParentWindow(QWidget* parent,
                                                                           double documentScale);
    ~PixelInfoController();

    // Two lines: width and height in points.
    void showWithSize(const QSizeF& size);
    // One line: a length in points, in a 60 by 26 readout.
    void showWithPixels(double length);
    void close();

    // "1,234 px": the whole pixels of a length in points, truncated towards zero, grouped in
    // threes with the localised separator, passed through the string table.
    static QString textForPoints(double points, double documentScale);

    QWidget* window() const { return m_window; }
    QLabel* widthLabel() const { return m_widthLabel; }
    QLabel* heightLabel() const { return m_heightLabel; }
    QLabel* wLabel() const { return m_wLabel; }
    QLabel* hLabel() const { return m_hLabel; }
    // Where the pointer is in the parent's coordinates; the global pointer position unless a
    // test gives one.
    void setPointerSource(std::function<QPoint()> source) { m_pointer = std::move(source); }

private:
    PixelInfoController(QWidget* parent, double documentScale);
    void positionWindow();

    QPointer<QWidget> m_window;
    QPointer<QLabel> m_widthLabel, m_heightLabel, m_wLabel, m_hLabel;
    double m_scale;
    std::function<QPoint()> m_pointer;
};
