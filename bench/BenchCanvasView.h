#pragma once

#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"

// A canvas view that draws nothing: what a canvas controller asks of its view, answered at
// 100 % in a front-most window, so only the controller's own work is measured.
class QuietCanvasView : public CanvasViewProtocol {
public:
    void setNeedsDisplayInRects(const QList<QRectF>&) override {}
    void markGraphicDirty(const std::shared_ptr<Platform::Object>&) override {}
    void dirtyCache() override {}
    double knobRadiusTolerance() const override { return 5.0; }
    double zoomLevel() const override { return 1.0; }
    void zoomFitAndAdjustFrame() override {}
    void adjustFrameAndOrigin() override {}
    void zoomToFitIfNecessary() override {}
    void zoomFitInWindow() override {}
    void setZoomSliderValue(double) override {}
    void setInLiveZoom(bool) override {}
    void clearSnapLines() override {}
    bool editorWindowIsFrontmost() const override { return true; }
};
