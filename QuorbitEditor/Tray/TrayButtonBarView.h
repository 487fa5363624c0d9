#pragma once

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

// A recessed dark bar whose one subview, the centred view, stays centred in it whatever the
// bar's width: the editor's bottom bar keeps the canvas's zoom and size buttons in it, under
// the middle of the window. The bar is always dark, so the titles on it are light in every
// theme.
class TrayButtonBarView : public QWidget {
public:
    // How a centred frame on half a point is brought to whole points.
    enum class Rounding {
        // Outward to whole points, so the view may grow by a point (the first placement).
        Outward,
        // The origin truncated, the size kept (every later placement).
        TruncateOrigin,
    };
    // The frame of a view of `view` size centred in a bar of `bar` size.
    static QRect centredFrame(QSize bar, QSize view, Rounding rounding);

    static constexpr QColor kFillGrey{43, 43, 43};
    static constexpr QColor kOuterLineGrey{13, 13, 13};
    static constexpr QColor kInnerLineGrey{53, 53, 53};
    // Titles and pictures of the buttons on the bar.
    static constexpr QColor kTitleColour{222, 224, 228};

    explicit TrayButtonBarView(QWidget* parent = nullptr);

    // Takes `view` as a subview and centres it; the bar does not own it beyond that (the
    // view may be deleted at any time).
    void setCenteredView(QWidget* view);
    QWidget* centeredView() const { return m_centeredView; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void centre(QSize size, Rounding rounding);

    QPointer<QWidget> m_centeredView;
};
