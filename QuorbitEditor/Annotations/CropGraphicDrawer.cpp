#include "QuorbitEditor/Annotations/CropGraphicDrawer.h"

#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "QuorbitEditor/Annotations/CropGraphic.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"

QString CropGraphicDrawer::drawerClassName() const {
    return QStringLiteral("CropGraphicDrawer");
}

void CropGraphicDrawer::drawWithContextInfo(const QVariantMap& contextInfo) {
    DrawingContext* context = DrawingContext::current();
    const auto crop = std::dynamic_pointer_cast<CropGraphic>(graphic());
    // Without a path there is nothing to keep apart: clearing the whole bounds would wipe
    // the picture of a document whose crop record was damaged.
    if (!context || !crop || !crop->cropPath())
        return;
    context->saveGState();
    context->setCompositeOperation(DrawingContext::CompositeOperation::Clear);
    // The bounds are the context's pixels; in the drawing's own units they lie wherever the
    // context's transform puts them (the canvas view draws a frame whose corner is not 0,0).
    const QRectF inPixels =
        DrawingContext::rectFromContextInfo(contextInfo, Constants::kContextInfoBounds);
    bool invertible = false;
    const QTransform toUnits = context->worldTransform().inverted(&invertible);
    const double scale = DrawingContext::scaleFactorFromContextInfo(contextInfo);
    const QRectF bounds =
        invertible ? toUnits.mapRect(inPixels) : VistrelHelpers::scaleRect(inPixels, 1.0 / scale);
    Platform::BezierPath path = Platform::BezierPath::withRect(bounds);
    path.appendPath(*crop->cropPath());
    path.setWindingRule(Platform::BezierPath::WindingRule::EvenOdd);
    context->fillPath(path);
    context->restoreGState();
}
