#pragma once

#include "Platform/Core/Clock.h"

#include <QMap>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>

class QLabel;

// One of the capture helper's own tooltips: a borderless grey box with one centred line of
// text, hanging directly below the view it describes and kept inside the screen sideways.
class VTToolTip : public QWidget {
    Q_OBJECT
public:
    // The levels owners ask for; a tooltip at the maximum level is raised above every other
    // window of ours when it shows.
    static constexpr int kFloatingWindowLevel = 3;
    static constexpr int kMaximumWindowLevel = 2147483631;
    static constexpr int kFadeMilliseconds = 200;

    // Shown at once below `view`, on the view's screen.
    VTToolTip(const QString& text, QWidget* view, int windowLevel);
    ~VTToolTip() override;

    // The window's rectangle for text `textSize` below `described` (both in global
    // coordinates) on a screen of frame `screen`: left-aligned, 3 points taller than the text,
    // 10 points inside either side edge; never moved up.
    static QRect windowRect(const QSize& textSize, const QRect& described, const QRect& screen);
    static QFont toolTipFont();

    bool hiding() const { return m_hiding; }
    void setHiding(bool hiding) { m_hiding = hiding; }
    // Fades out; the window goes when the fade ends.
    void animatedClose();
    // Gone at once.
    void hideNow();
    QString text() const;
    int windowLevel() const { return m_level; }

private:
    QLabel* m_label = nullptr;
    int m_level;
    bool m_hiding = false;
};

// A view that owns the tooltips of its subviews: their texts are collected from the subviews'
// own tooltips (which it then clears, so the desktop's tooltip no longer shows), and half a
// second after the pointer enters one a VTToolTip opens below it, to go six seconds later or
// when a newer one opens. Requests closer together than half a second open only the last; none
// opens while the view is hidden, and hiding it dismisses them all. Main thread only.
class VTToolTipView : public QWidget {
    Q_OBJECT
public:
    explicit VTToolTipView(QWidget* parent = nullptr);
    ~VTToolTipView() override;

    // Whose timers the delays run on; the system clock unless a test gives another.
    void setClock(Platform::Clock* clock) { m_clock = clock; }

    int toolTipLevel() const { return m_toolTipLevel; }
    void setToolTipLevel(int level) { m_toolTipLevel = level; }
    QColor backgroundFillColor() const { return m_backgroundFillColor; }
    void setBackgroundFillColor(const QColor& color);

    // Text → subview from the whole subview tree, descendants before their ancestors, the one
    // stored last winning for equal texts; the subviews' own tooltips are cleared.
    QMap<QString, QPointer<QWidget>> createToolTipsFromSubViews();
    // Collects the subviews' tooltips and watches them; call once the subviews exist.
    void awakeFromNib();
    void setupSubViewsAndToolTips(const QMap<QString, QPointer<QWidget>>& toolTips);
    const QMap<QString, QPointer<QWidget>>& subViewsAndToolTips() const {
        return m_subViewsAndToolTips;
    }
    // After subviews were shown or hidden: a hidden one is not watched.
    void resetTrackingAreas();
    // A registered subview's new text; one without an entry gets none.
    void setToolTipForSubView(const QString& text, QWidget* subview);

    void showToolTipWithText(const QString& text, QWidget* view);
    void showToolTipWithText(const QString& text, QWidget* view, int windowLevel);
    void scheduleHideToolTip(VTToolTip* toolTip);
    void startHidingToolTip(VTToolTip* toolTip);
    void dismissAllToolTips();

    VTToolTip* lastToolTip() const { return m_lastToolTip; }
    QWidget* lastToolTipView() const { return m_lastToolTipView; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void addTrackingAreasForSubViewsAndToolTips();
    void removeTrackingAreasForSubViewsAndToolTips();

    Platform::Clock* m_clock = &Platform::Clock::system();
    int m_toolTipLevel = VTToolTip::kFloatingWindowLevel;
    QColor m_backgroundFillColor;
    QMap<QString, QPointer<QWidget>> m_subViewsAndToolTips;
    QPointer<VTToolTip> m_lastToolTip;
    std::uint64_t m_toolTipsRequested = 0;
    std::uint64_t m_nowServing = 0;
    QPointer<QWidget> m_lastToolTipView;
    // The watched subviews with their texts.
    QMap<QWidget*, QString> m_trackingAreas;
};

// The tooltip view of a window or view controller: the widget itself when it is one, else its
// first direct child that is one; null when neither is.
VTToolTipView* toolTipController(QWidget* windowOrView);
