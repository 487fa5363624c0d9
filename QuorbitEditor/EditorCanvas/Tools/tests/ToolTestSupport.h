/*
 * Gives the tool tests a canvas with working tools, while the view merely counts what is asked of
 * it. SetUp clears the remembered tool, gives ImageController a maker for ToolController and then
 * builds the canvas, which gets its tool controller from that maker. The maker is shared state, so
 * TearDown puts the former one back. tools() and undo() reach through the canvas and the document,
 * so they work only after SetUp.
 */
#pragma once

#include "Platform/Core/UserDefaults.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/EffectsControllerProtocol.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolCursors.h"
#include "QuorbitEditor/EditorCanvas/tests/CanvasTestSupport.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

// A canvas view at a given zoom that records the redraws asked of it.
class ToolTestView : public CanvasViewProtocol {
public:
    // Adds the number of rectangles and not of calls: one call with three rectangles counts 3.
    void setNeedsDisplayInRects(const QList<QRectF>& rects) override { redrawn += rects.size(); }
    void markGraphicDirty(const std::shared_ptr<Platform::Object>&) override {}
    void dirtyCache() override {}
    // The radius is in canvas points: at zoom 2 it is 2.5, which keeps it the same size on screen.
    // The zoom must not be 0.
    double knobRadiusTolerance() const override { return 5.0 / zoom; }
    double zoomLevel() const override { return zoom; }
    void zoomFitAndAdjustFrame() override {}
    void adjustFrameAndOrigin() override {}
    void zoomToFitIfNecessary() override {}
    void zoomFitInWindow() override {}
    void setZoomSliderValue(double) override {}
    void setInLiveZoom(bool) override {}
    void clearSnapLines() override { ++snapClears; }
    bool editorWindowIsFrontmost() const override { return true; }

    double zoom = 1.0;
    int redrawn = 0;
    int snapClears = 0;
};

// A 400 × 300 point document on a canvas controller with the real tool controller.
class ToolCanvas : public ::testing::Test {
protected:
    void SetUp() override {
        QuorbitEditorCanvas::registerAll();
        auto& defaults = Platform::UserDefaults::standardUserDefaults();
        for (const char* key :
             {ToolController::kLastUsedToolKey, ToolController::kPreviousUsedToolKey})
            defaults.removeObjectForKey(QString::fromLatin1(key));
        defaults.removeObjectForKey(ObjectSnap::canvasSnappingEnabledKey());
        // Must come before ImageController::create() below. The call returns the maker it
        // replaces, which is kept for TearDown.
        m_previousMaker = ImageController::setToolControllerMaker(
            [](ImageController& canvas) -> std::shared_ptr<ToolControllerProtocol> {
                return ToolController::create(canvas);
            });
        document = whiteCanvasDocument();
        canvas = ImageController::create(&view, nullptr, document);
        undo().setGroupsByEvent(false);
    }
    void TearDown() override {
        tools().setToolType(ShapeGraphic::ToolArrow);
        ImageController::setToolControllerMaker(m_previousMaker);
    }

    // The cast holds because the maker set in SetUp creates nothing but a ToolController.
    ToolController& tools() { return static_cast<ToolController&>(canvas->toolController()); }
    Platform::UndoManager& undo() { return *document->undoManager(); }
    // Undoes everything, counting the steps.
    int undoAll() {
        int steps = 0;
        while (undo().canUndo()) {
            undo().undo();
            ++steps;
        }
        return steps;
    }

    // Declared before the canvas, which is given its address: members are destroyed in reverse
    // order, so the view outlives it.
    ToolTestView view;
    std::shared_ptr<ImageDocument> document;
    std::shared_ptr<ImageController> canvas;

private:
    ImageController::ToolControllerMaker m_previousMaker;
};

// Cursors compare by picture and hot spot.
inline bool sameCursor(const CanvasCursor& a, const CanvasCursor& b) {
    // Both pictures are converted to one format, since QImage treats images of different formats
    // as unequal.
    return a.name == b.name && a.hotSpot == b.hotSpot &&
           a.image.convertToFormat(QImage::Format_ARGB32) ==
               b.image.convertToFormat(QImage::Format_ARGB32);
}

inline CanvasCursor named(const char* name, double x, double y) {
    return ToolCursors::namedCursor(QString::fromLatin1(name), QPointF(x, y));
}
