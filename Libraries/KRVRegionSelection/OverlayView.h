#pragma once

#include "Libraries/KRVRegionSelection/LayerTree.h"

#include <QPointF>
#include <QRegion>

#include <functional>

// What an overlay window shows and paints: a layer tree in the view's own y-up points
// (origin at the screen's bottom-left corner), repainted where the view says it changed.
class OverlayView {
public:
    virtual ~OverlayView() = default;
    virtual Layer* rootLayer() = 0;
    // Called after every change with the part of the view to repaint, in the window's y-down
    // pixels.
    virtual void setChangeHandler(std::function<void(const QRegion&)> handler) = 0;
    // A click on a button of the view runs its action; true when one took it.
    virtual bool pressButtonAtPoint(const QPointF&) { return false; }
};
