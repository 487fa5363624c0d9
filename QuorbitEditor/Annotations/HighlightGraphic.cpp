#include "QuorbitEditor/Annotations/HighlightGraphic.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/StyleToolTips/ToolTipHelper.h"

namespace {
const QString kHighlightColorKey = QStringLiteral("highlightColor");

void setUp(HighlightGraphic& g) {
    g.setToolType(ShapeGraphic::ToolHighlight);
    g.setFillColor(Platform::Color::rgb(1, 1, 0));
    g.setStrokeWidth(0);
}
} // namespace

HighlightGraphic::HighlightGraphic() {
    setUp(*this);
}

HighlightGraphic::HighlightGraphic(const QPointF& point) : ShapeGraphic(point) {
    setUp(*this);
}

QString HighlightGraphic::className() const {
    return QStringLiteral("HighlightGraphic");
}

bool HighlightGraphic::isKindOfClass(const QString& name) const {
    return name == QStringLiteral("HighlightGraphic") || ShapeGraphic::isKindOfClass(name);
}

QSet<QString> HighlightGraphic::setOfFloatyPropertyKeys() const {
    return {QStringLiteral("fillColor")};
}

void HighlightGraphic::encodeWithCoder(Platform::KeyedArchiver& coder) const {
    ShapeGraphic::encodeWithCoder(coder);
    coder.encodeObject(fillColor() ? QVariant::fromValue(*fillColor()) : QVariant(),
                       kHighlightColorKey);
}

bool HighlightGraphic::initWithCoder(Platform::KeyedUnarchiver& coder) {
    if (!ShapeGraphic::initWithCoder(coder))
        return false;
    const QVariant color = coder.decodeObject(kHighlightColorKey);
    if (coder.hasFailed())
        return false;
    if (color.metaType() == QMetaType::fromType<Platform::Color>())
        setFillColor(color.value<Platform::Color>());
    else
        setFillColor(strokeColor());
    setStrokeWidth(0);
    return true;
}

void HighlightGraphic::registerArchiveClass() {
    Platform::ArchiveClassRegistry::registerClass(makeArchiveClass<HighlightGraphic>(
        QStringLiteral("HighlightGraphic"),
        {QStringLiteral("HighlightGraphic"), QStringLiteral("ShapeGraphic"),
         QStringLiteral("ResizableKnobControl"), QStringLiteral("NSObject")}));
}

std::shared_ptr<ShapeGraphic> HighlightGraphic::makeInstance() const {
    return std::make_shared<HighlightGraphic>();
}

QString HighlightGraphic::tooltipForObject() const {
    using Tip = ToolTipHelper;
    return Platform::format(Platform::tr(QStringLiteral("Localizable"), QStringLiteral("%@\n%@")),
                            Tip::colorStringForColor(fillColor()),
                            Tip::stringForOpacity(opacity()));
}
