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
    const double scale = DrawingContext::scaleFactorFromContextInfo(contextInfo);
    const QRectF bounds = VistrelHelpers::scaleRect(
        DrawingContext::rectFromContextInfo(contextInfo, Constants::kContextInfoBounds),
        1.0 / scale);
    Platform::BezierPath path = Platform::BezierPath::withRect(bounds);
    path.appendPath(*crop->cropPath());
    path.setWindingRule(Platform::BezierPath::WindingRule::EvenOdd);
    context->fillPath(path);
    context->restoreGState();
}
