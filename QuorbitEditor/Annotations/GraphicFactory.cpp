#include "QuorbitEditor/Annotations/GraphicFactory.h"

#include "Common/VistrelCommon/Text/FontAdditions.h"
#include "Platform/Graphics/FontDescriptor.h"
#include "QuorbitEditor/Annotations/AnnotationKinds.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphicBase.h"

#include <QFontMetricsF>

#include <algorithm>

namespace {

// The maker of a tool type, from the kinds' records. Cut Out (15) removes a band from the
// picture itself and Simplify (19) belongs to the simplify tools, so neither has one.
AnnotationKindRecord::MakeAt makerFor(qint64 toolType) {
    for (const AnnotationKindRecord& kind : kAnnotationKinds)
        for (const AnnotationKindRecord::ToolMaker& maker : kind.makers)
            if (maker.make && maker.toolType == toolType)
                return maker.make;
    return nullptr;
}

} // namespace

std::shared_ptr<ImageGraphic> GraphicFactory::imageGraphicForImage(const AnnotationImage& image,
                                                                   const QPointF& center) {
    auto g = ImageGraphic::graphicWithImage(image, center);
    g->setToolType(ShapeGraphic::ToolSelection);
    return g;
}

std::shared_ptr<TextGraphic>
GraphicFactory::textGraphicForString(const Platform::AttributedString& text) {
    if (text.string().isEmpty())
        return nullptr;
    const QVariant fontValue = text.attributesAt(0).value(TextGraphicBase::kFontAttribute);
    Platform::FontDescriptor font(QStringLiteral("Helvetica"), 12);
    if (fontValue.metaType() == QMetaType::fromType<Platform::FontDescriptor>())
        font = fontValue.value<Platform::FontDescriptor>();
    const QFontMetricsF metrics(FontAdditions::fontWithName(font.name(), font.pointSize()));
    const QSizeF size = metrics.size(0, text.string());
    auto g = std::make_shared<TextGraphic>();
    g->setPoints({QPointF(0, 0), QPointF(size.width() + font.pointSize(), size.height())});
    g->setCurrentText(text);
    return g;
}

std::shared_ptr<ShapeGraphic>
GraphicFactory::graphicForToolType(qint64 toolType, const QPointF& point, Platform::Error* error) {
    const AnnotationKindRecord::MakeAt maker = makerFor(toolType);
    if (!maker) {
        Platform::fail(error, QStringLiteral("GraphicFactory"), 1,
                       QStringLiteral("No object is made for tool type %1.").arg(toolType));
        return nullptr;
    }
    return maker(point);
}

QList<qint64> GraphicFactory::supportedToolTypes() {
    QList<qint64> types;
    for (const AnnotationKindRecord& kind : kAnnotationKinds)
        for (const AnnotationKindRecord::ToolMaker& maker : kind.makers)
            if (maker.make)
                types.append(maker.toolType);
    std::sort(types.begin(), types.end());
    return types;
}
