/*
 * Draws a text object's selection and hover frames, and the sample letter that stands for its
 * style in a gallery. Both knob methods stroke a two-tone frame around the text bounds, then hand
 * over to the base drawer. The gallery path takes the style from a gallery copy of the graphic,
 * turns one letter into a vector outline, resizes it to suit the cell, centres it, and paints
 * shadow, outline and fill in that order. Everything goes to the current DrawingContext, and
 * without one the frame and the letter are skipped.
 */
#include "QuorbitEditor/Annotations/TextGraphicDrawer.h"

#include "Common/VistrelCommon/Geometry/AffineTransformAdditions.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Graphics/FontDescriptor.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"

#include <QRawFont>
#include <QTextLayout>

namespace {

// The outline of the first glyph of `text` in `font`, its pen position at the origin, y up.
QPainterPath letterOutline(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // The glyph runs carry the raw font the layout really chose, so a letter missing from `font`
    // still gets its shape from the fallback font.
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty() || runs.first().glyphIndexes().isEmpty())
        return QPainterPath();
    const QPainterPath glyph =
        runs.first().rawFont().pathForGlyph(runs.first().glyphIndexes().first());
    // Qt gives glyph paths with y down; the flip makes them y up.
    return QTransform::fromScale(1, -1).map(glyph);
}

} // namespace

QString TextGraphicDrawer::drawerClassName() const {
    return QStringLiteral("TextGraphicDrawer");
}

// The rectangle passed in is ignored: the frame follows the object's own text bounds and rotation.
void TextGraphicDrawer::drawBorderInRect(const QRectF&, const Platform::Color& background,
                                         const Platform::Color& foreground) {
    DrawingContext* context = DrawingContext::current();
    const auto text = std::dynamic_pointer_cast<TextGraphic>(graphic());
    if (!context || !text)
        return;
    context->saveGState();
    context->concat(AffineTransformAdditions::transformWithStrokeWidth(1));
    context->concat(text->rotationTransformAroundCenterPoint());
    context->setAlpha(text->opacity());
    Platform::BezierPath frame = Platform::BezierPath::withRect(text->textBounds());
    frame.setLineJoinStyle(Platform::BezierPath::LineJoin::Round);
    frame.setLineWidth(1.5);
    // The 1.5 wide background stroke goes first, so the 1 wide foreground stroke leaves 0.25 of it
    // showing on either side.
    context->setStrokeColor(background);
    context->strokePath(frame);
    frame.setLineWidth(1);
    context->setStrokeColor(foreground);
    context->strokePath(frame);
    context->restoreGState();
}

void TextGraphicDrawer::drawKnobsInRect(const QRectF& rect) {
    drawBorderInRect(rect, Platform::Color::white(1), Platform::Color::white(0));
    TextGraphicDrawerBase::drawKnobsInRect(rect);
}

void TextGraphicDrawer::drawHoveredKnobsInRect(const QRectF& rect) {
    drawBorderInRect(rect, Platform::Color::white(1, 0.6), Platform::Color::white(0, 0.5));
    TextGraphicDrawerBase::drawHoveredKnobsInRect(rect);
}

// Returns the factor that brings `a` within `b` less the padding, or up to the minimum, and 0 when
// the size can stay. A 60×80 letter in a 50×50 cell with padding 15 gives min(35/60, 35/80) =
// 0.4375. Both sides of `a` must be non-zero, as they are divisors.
float TextGraphicDrawer::scaleForRect(const QRectF& a, const QRectF& b, float padding,
                                      float minimum) {
    const double p = padding, m = minimum;
    if (a.width() > b.width() - p || a.height() > b.height() - p)
        return float(std::min((b.width() - p) / a.width(), (b.height() - p) / a.height()));
    if (a.width() < m || a.height() < m)
        return float(std::max(m / a.width(), m / a.height()));
    return 0;
}

void TextGraphicDrawer::drawForGalleryInRect(const QRectF& rect) {
    DrawingContext* context = DrawingContext::current();
    const auto own = std::dynamic_pointer_cast<TextGraphicBase>(graphic());
    if (!context || !own)
        return;
    const auto copy = std::dynamic_pointer_cast<TextGraphicBase>(galleryCopyGraphic(*own));
    const QVariantMap attributes = copy->currentTextAttributesFromGraphicProperties();
    const auto descriptor =
        attributes.value(TextGraphicBase::kFontAttribute).value<Platform::FontDescriptor>();
    if (!attributes.contains(TextGraphicBase::kFontAttribute))
        return; // a style without a font has no letter to show
    const QString letter = Platform::tr(QStringLiteral("Localizable"), QStringLiteral("A"));
    QFont font = descriptor.toQFont();
    QPainterPath outline = letterOutline(letter, font);
    QRectF a = outline.boundingRect();
    if (a.isEmpty())
        return;
    const float k = scaleForRect(a, rect, 15, 10);
    // A cell no larger than the padding yields a factor of zero or less, which also keeps the
    // font's own size.
    if (k > 0) {
        font = Platform::FontDescriptor(descriptor.name(), descriptor.pointSize() * k).toQFont();
        outline = letterOutline(letter, font);
        a = outline.boundingRect();
    }
    // Subtracting the box's origin centres the visible shape, not its pen position: with x 2 and
    // width 20 in a cell 50 wide from 0, the pen lands at 13 and the letter spans 15 to 35.
    const QPointF pen(rect.x() + rect.width() / 2 - a.width() / 2 - a.x(),
                      rect.y() + rect.height() / 2 - a.height() / 2 - a.y());
    Platform::BezierPath path(outline.translated(pen));
    path.setMiterLimit(2);
    path.setLineCapStyle(Platform::BezierPath::LineCap::Round);
    path.setLineJoinStyle(Platform::BezierPath::LineJoin::Round);
    context->saveGState();
    if (const auto shadow = copy->fontShadow())
        context->setShadow(shadow);
    const float outlineWidth = copy->fontStrokeWidth();
    if (outlineWidth > 0 && copy->fontStrokeColor()) {
        path.setLineWidth(outlineWidth);
        context->setStrokeColor(*copy->fontStrokeColor());
        context->strokePath(path);
        // The outline has already cast the shadow; left on, the fill would cast another over it.
        // Without an outline the shadow stays set for the fill.
        context->setShadow(std::nullopt);
    }
    if (const auto color = copy->fontColor()) {
        QColor c = color->toQColor();
        // Replaces the colour's own alpha with the object's opacity.
        c.setAlphaF(copy->opacity());
        context->setFillColor(Platform::Color::fromQColor(c));
        context->fillPath(path);
    }
    context->restoreGState();
}
