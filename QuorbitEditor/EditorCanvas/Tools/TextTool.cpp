/*
 * Makes text objects and settles what becomes of them once the mouse is released. A new object
 * starts with empty text; finalize then keeps a drawn box as it is, or turns a mere click into a
 * box that grows sideways and opens the base class's edit on it. Text objects can also be built
 * from another shape's geometry, with no edit opened.
 */
#include "QuorbitEditor/EditorCanvas/Tools/TextTool.h"

#include "QuorbitEditor/Annotations/TextGraphic.h"

TextTool::TextTool()
    : TextBaseTool({ShapeGraphic::ToolText, QStringLiteral("Text"), QStringLiteral("Text"),
                    QStringLiteral("Text Tool"), QStringLiteral("TextToolSettingsKey"),
                    QStringLiteral("TextGraphic"), QStringLiteral("editor-textTool"),
                    QStringLiteral("HELP_TEXT"), QStringLiteral("Add plain text to an image."),
                    QStringLiteral("TextCursor"), QPointF(9, 9), 2,
                    [](const QPointF& p) { return std::make_shared<TextGraphic>(p); }}) {
    setClassName(QStringLiteral("TextTool"));
    m_shouldDrawOnClick = true;
    m_allowsFill = true;
    m_allowsNoneColor = true;
    m_canAddGalleryItem = true;
}

std::shared_ptr<ShapeGraphic> TextTool::createShapeGraphicAtPoint(const QPointF& point) {
    auto object = TextBaseTool::createShapeGraphicAtPoint(point);
    if (const auto text = std::dynamic_pointer_cast<TextGraphic>(object))
        text->setCurrentText(Platform::AttributedString());
    return object;
}

bool TextTool::finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) {
    // Asks only for the base's drag test, since TextBaseTool::finalize may itself resize the box
    // and open an edit.
    bool kept = finalizeAsDrawn(object);
    if (!kept) {
        const auto text = std::dynamic_pointer_cast<TextGraphic>(object);
        // Returning here also skips countUseOnce, so a rejected click is not counted as a use.
        if (mustDrag || !text)
            return false;
        text->expandBoundsToFixText();
        text->setGrowHorizontally(true);
        beginEditingGraphic(text);
        kept = true;
    }
    countUseOnce();
    return kept;
}

std::shared_ptr<ShapeGraphic>
TextTool::createTextGraphicFrom(const ShapeGraphic& source,
                                const Platform::AttributedString& text) {
    auto object = createShapeGraphicAtPoint(source.boundingBox().topLeft());
    const auto graphic = std::dynamic_pointer_cast<TextGraphic>(object);
    if (!graphic)
        return nullptr;
    graphic->setFontStrokeColor(Platform::Color::clear());
    graphic->setFontStrokeWidth(0.0);
    graphic->setShadow(std::nullopt);
    // Has to follow creation, which empties the text.
    graphic->setCurrentText(text);
    // Replaces the provisional position taken from the bounding box's top left corner.
    graphic->setPoints(source.points());
    return graphic;
}

bool TextTool::keyPathEndsEditing(const QString& keyPath) const {
    return TextBaseTool::keyPathEndsEditing(keyPath) || keyPath == QLatin1String("fillColor") ||
           keyPath == QLatin1String("strokeColor");
}
