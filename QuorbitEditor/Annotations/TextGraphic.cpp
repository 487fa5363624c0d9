#include "QuorbitEditor/Annotations/TextGraphic.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/StyleToolTips/ToolTipHelper.h"

namespace {
const QString kFlipHorizontalAction = QStringLiteral("flipHorizontal:");
const QString kFlipVerticalAction = QStringLiteral("flipVertical:");
} // namespace

TextGraphic::TextGraphic() {
    setToolType(ToolText);
    setVerticalAlignment(1);
}

TextGraphic::TextGraphic(const QPointF& point) : TextGraphic() {
    setPoints({point, point});
}

QString TextGraphic::className() const {
    return QStringLiteral("TextGraphic");
}

bool TextGraphic::isKindOfClass(const QString& name) const {
    return name == QStringLiteral("TextGraphic") || TextGraphicBase::isKindOfClass(name);
}

void TextGraphic::registerArchiveClass() {
    Platform::ArchiveClassRegistry::registerClass(makeArchiveClass<TextGraphic>(
        QStringLiteral("TextGraphic"),
        {QStringLiteral("TextGraphic"), QStringLiteral("TextGraphicBase"),
         QStringLiteral("ShapeGraphic"), QStringLiteral("ResizableKnobControl"),
         QStringLiteral("NSObject")}));
}

void TextGraphic::setShadow(std::optional<Platform::Shadow> shadow) {
    TextGraphicBase::setShadow(shadow);
    setFontShadow(shadow);
}

quint32 TextGraphic::deselectBehavior() const {
    return currentText().string().isEmpty() ? 2 : 0;
}

bool TextGraphic::supportsAction(const QString& action) const {
    if (action == kFlipHorizontalAction || action == kFlipVerticalAction)
        return false;
    return TextGraphicBase::supportsAction(action);
}

QSet<QString> TextGraphic::setOfFloatyPropertyKeys() const {
    return {QStringLiteral("fontColor"), QStringLiteral("fontStrokeColor"),
            QStringLiteral("fontStrokeWidth"), QStringLiteral("fontSize")};
}

void TextGraphic::expandBoundsToFixText() {
    setGrowHorizontally(true);
    const QList<QPointF> p = points();
    if (p.isEmpty())
        return;
    const double h = std::max(heightOfText(), 10.0);
    const QPointF click = p.first();
    setPoints({QPointF(click.x(), click.y() - h / 2), QPointF(click.x() + 50, click.y() + h / 2)});
}

std::shared_ptr<ShapeGraphic> TextGraphic::makeInstance() const {
    return std::make_shared<TextGraphic>();
}

QString TextGraphic::tooltipForObject() const {
    using Tip = ToolTipHelper;
    const QVariantMap attributes = currentTextAttributesFromGraphicProperties();
    return Platform::format(
        Platform::tr(QStringLiteral("Localizable"), QStringLiteral("%@\n%@\n%@\n%@\n%@")),
        fontLineForAttributes(attributes), textColorLineForAttributes(attributes),
        Tip::outlineStringForColor(fontStrokeColor()), Tip::stringForOpacity(opacity()),
        Tip::directionStringForShadow(shadow()));
}
