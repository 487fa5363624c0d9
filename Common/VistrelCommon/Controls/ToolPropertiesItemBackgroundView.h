#pragma once

#include "Platform/Core/ObserverToken.h"

#include <QWidget>

// The rounded, themed background of one item of the tool property panels. It holds a colour
// well or a pop-up of the interface kit, draws a drop-down mark, and hands clicks on its
// whole area to that control.
class ToolPropertiesItemBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit ToolPropertiesItemBackgroundView(QWidget* parent = nullptr);

    // Whether the item shows as enabled: unless its first colour well is disabled.
    bool itemEnabled() const;
    // Where the drop-down mark goes, in the view's y-down coordinates.
    QRectF dropdownIconRect() const;
    // Colour wells and multi-column pop-ups open their choices next to this view.
    void updateRelativePositioningViews();

protected:
    void childEvent(QChildEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Platform::ObserverToken m_themeObservation;
    bool m_forwarding = false;
};
