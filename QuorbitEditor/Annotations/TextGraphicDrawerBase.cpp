#include "QuorbitEditor/Annotations/TextGraphicDrawerBase.h"

#include "Common/VistrelCommon/Foundation/Constants.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/LaidOutTextCache.h"
#include "QuorbitEditor/Annotations/TextGraphicBase.h"

#include <QAbstractTextDocumentLayout>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <QHash>
#include <QPainterPathStroker>

#include <algorithm>
#include <bit>
#include <cmath>
#include <mutex>

QString TextGraphicDrawerBase::drawerClassName() const {
    return QStringLiteral("TextGraphicDrawerBase");
}

QPainterPath TextGraphicDrawerBase::glyphOutlines(QTextDocument& document) {
    QPainterPath outlines;
    document.documentLayout()->documentSize(); // lays the blocks out
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QPointF origin = document.documentLayout()->blockBoundingRect(block).topLeft();
        QTextLayout* layout = block.layout();
        for (int l = 0; l < layout->lineCount(); ++l) {
            for (const QGlyphRun& run : layout->lineAt(l).glyphRuns()) {
                const QRawFont font = run.rawFont();
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
                    outlines.addPath(
                        font.pathForGlyph(glyphs[i]).translated(origin + positions[i]));
            }
        }
    }
    return outlines;
}

void TextGraphicDrawerBase::drawGraphic(TextGraphicBase&) {}

QRectF TextGraphicDrawerBase::boundsOfGraphic(const TextGraphicBase& graphic) const {
    return graphic.bodyBox();
}

void TextGraphicDrawerBase::scaleGraphic(TextGraphicBase& graphic, double sx, double sy) {
    graphic.scaleByXbyY(float(sx), float(sy));
}

void TextGraphicDrawerBase::drawWithContextInfo(const QVariantMap& contextInfo) {
    DrawingContext* context = DrawingContext::current();
    const auto text = std::dynamic_pointer_cast<TextGraphicBase>(graphic());
    if (!context || !text || text->points().size() < 2)
        return;
    context->saveGState();
    context->concat(QTransform::fromTranslate(0.5, 0.5));

    context->saveGState();
    // The dirty rectangle holds the turned body and its shadow: clipped before the turn, the
    // body's layer holds that rectangle rather than the whole canvas.
    context->clipToRect(text->dirtyRect());
    context->concat(text->rotationTransformAroundCenterPoint());
    context->setShadow(text->shadow());
    // Source-over is associative: an opaque layer without a shadow puts down exactly what
    // drawing straight onto the picture would, without a layer's full-size image.
    const bool plain =
        text->opacity() == 1 && !context->shadow() &&
        context->compositeOperation() == DrawingContext::CompositeOperation::SourceOver;
    if (!plain)
        context->beginTransparencyLayer(text->opacity());
    drawGraphic(*text);
    if (!plain)
        context->endTransparencyLayer();
    context->restoreGState();
    context->concat(text->rotationTransformAroundCenterPoint());

    // Unrotated text being edited is drawn here too, under the editor's caret; turned text is
    // edited upright over its own background, so it is drawn only for output.
    if (!text->isBeingEdited() || text->rotation() == 0 ||
        contextInfo.contains(QLatin1String(Constants::kContextInfoRendering)))
        drawText(*text);

    if (text->isBeingMovedOrResized() && text->isInvisible()) {
        context->setShadow(std::nullopt);
        context->setStrokeColor(Platform::Color::white(0.5, 0.75));
        Platform::BezierPath frame = Platform::BezierPath::withRect(text->boundingBox());
        frame.setLineWidth(1);
        context->strokePath(frame);
    }
    context->restoreGState();
}

namespace {

template <typename T>
std::optional<T> attribute(const QVariantMap& attributes, const QString& key) {
    const QVariant value = attributes.value(key);
    if (value.metaType() == QMetaType::fromType<T>())
        return value.value<T>();
    return std::nullopt;
}

// A kept outline's font (family, style, size, weight), glyph and line width. Sizes and widths
// compare by their bits: every pass looks up each glyph, so the key is not formatted as text.
struct GlyphKey {
    QString family;
    QString style;
    quint64 pixelSize = 0;
    int weight = 0;
    quint32 glyph = 0;
    quint64 width = 0;
    bool operator==(const GlyphKey&) const = default;
};

size_t qHash(const GlyphKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.family, key.style, key.pixelSize, key.weight, key.glyph, key.width);
}

struct StrokeCache {
    std::mutex mutex;
    QHash<GlyphKey, QPainterPath> outlines;
};

StrokeCache& strokeCache() {
    static StrokeCache cache;
    return cache;
}

GlyphKey glyphKey(const QRawFont& font, quint32 glyph, double width) {
    return {font.familyName(),
            font.styleName(),
            std::bit_cast<quint64>(font.pixelSize()),
            int(font.weight()),
            glyph,
            std::bit_cast<quint64>(width)};
}

// The text with the runs whose shadow is not `shadow` drawn in a clear colour: laid out the
// same, it shows only the runs of one shadow.
Platform::AttributedString onlyRunsWithShadow(const Platform::AttributedString& text,
                                              const std::optional<Platform::Shadow>& shadow) {
    Platform::AttributedString result;
    qsizetype start = 0;
    for (const Platform::AttributedString::Run& run : text.runs()) {
        QVariantMap attributes = run.attributes;
        if (attribute<Platform::Shadow>(attributes, TextGraphicBase::kShadowAttribute) != shadow)
            attributes.insert(TextGraphicBase::kForegroundColorAttribute,
                              QVariant::fromValue(Platform::Color::clear()));
        result.append(text.string().mid(start, run.length), attributes);
        start += run.length;
    }
    return result;
}

} // namespace

QList<TextGraphicDrawerBase::StrokeBatch>
TextGraphicDrawerBase::strokeBatches(QTextDocument& document,
                                     const Platform::AttributedString& text, double opacity) {
    QList<StrokeBatch> batches;
    if (opacity == 0)
        return batches;
    document.documentLayout()->documentSize(); // lays the blocks out
    qsizetype start = 0;
    for (const Platform::AttributedString::Run& run : text.runs()) {
        const qsizetype runStart = start, runEnd = start + run.length;
        start = runEnd;
        const double width = std::abs(
            double(float(run.attributes.value(TextGraphicBase::kStrokeWidthAttribute).toDouble())));
        if (width == 0)
            continue;
        const auto color =
            attribute<Platform::Color>(run.attributes, TextGraphicBase::kStrokeColorAttribute);
        const auto shadow =
            attribute<Platform::Shadow>(run.attributes, TextGraphicBase::kShadowAttribute);
        Platform::Color stroke = color.value_or(Platform::Color::clear());
        double lineWidth = width;
        if (stroke.resolved().alpha() == 0) {
            if (!shadow)
                continue; // nothing would show
            QColor half = stroke.resolved().toQColor();
            half.setAlphaF(float(0.5 * opacity));
            stroke = Platform::Color::fromQColor(half);
            lineWidth = 1;
        }
        for (QTextBlock block = document.findBlock(int(runStart));
             block.isValid() && block.position() < runEnd; block = block.next()) {
            const QPointF origin = document.documentLayout()->blockBoundingRect(block).topLeft();
            QTextLayout* layout = block.layout();
            for (int l = 0; l < layout->lineCount(); ++l) {
                const QTextLine line = layout->lineAt(l);
                const qsizetype from =
                    std::max<qsizetype>(runStart, block.position() + line.textStart());
                const qsizetype to = std::min<qsizetype>(
                    runEnd, block.position() + line.textStart() + line.textLength());
                if (from >= to)
                    continue;
                StrokeBatch batch;
                batch.color = stroke;
                batch.lineWidth = 2 * lineWidth;
                batch.shadow = shadow;
                for (const QGlyphRun& glyphs :
                     line.glyphRuns(int(from - block.position()), int(to - from))) {
                    const QList<quint32> indexes = glyphs.glyphIndexes();
                    const QList<QPointF> positions = glyphs.positions();
                    for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i)
                        if (indexes[i] != 0)
                            batch.glyphs.append(
                                {glyphs.rawFont(), indexes[i], origin + positions[i]});
                }
                if (!batch.glyphs.isEmpty())
                    batches.append(batch);
            }
        }
    }
    return batches;
}

QPainterPath TextGraphicDrawerBase::strokedOutline(const StrokeBatch& batch) {
    QPainterPath area;
    area.setFillRule(Qt::WindingFill);
    StrokeCache& cache = strokeCache();
    std::lock_guard lock(cache.mutex);
    // Bounded: fonts and widths a session uses are few, but nothing outside limits them.
    if (cache.outlines.size() > 8192)
        cache.outlines.clear();
    for (const PlacedGlyph& glyph : batch.glyphs) {
        const GlyphKey key = glyphKey(glyph.font, glyph.index, batch.lineWidth);
        auto found = cache.outlines.constFind(key);
        if (found == cache.outlines.constEnd()) {
            QPainterPathStroker stroker;
            stroker.setWidth(batch.lineWidth);
            stroker.setCapStyle(Qt::RoundCap);
            stroker.setJoinStyle(Qt::RoundJoin);
            stroker.setMiterLimit(2);
            // Simplified once: the stroker's overlapping pieces make every later fill slow.
            found = cache.outlines.insert(
                key, stroker.createStroke(glyph.font.pathForGlyph(glyph.index)).simplified());
        }
        area.addPath(found->translated(glyph.position));
    }
    return area;
}

QList<QPainterPath> TextGraphicDrawerBase::strokedOutlineParts(const StrokeBatch& batch,
                                                               const QTransform& toDevice) {
    QList<QPainterPath> parts;
    // The device pixels each part may touch, one more all round for anti-aliasing.
    QList<QRect> reaches;
    const auto startPart = [&](const QPainterPath& outline, const QRect& reach) {
        QPainterPath part;
        part.setFillRule(Qt::WindingFill);
        part.addPath(outline);
        parts.append(part);
        reaches.append(reach);
    };
    for (const PlacedGlyph& glyph : batch.glyphs) {
        StrokeBatch one;
        one.glyphs = {glyph};
        one.lineWidth = batch.lineWidth;
        const QPainterPath outline = strokedOutline(one);
        const QRect reach =
            toDevice.mapRect(outline.controlPointRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
        if (parts.isEmpty()) {
            startPart(outline, reach);
            continue;
        }
        if (reaches.last().intersects(reach)) {
            parts.last().addPath(outline);
            reaches.last() |= reach;
            continue;
        }
        // A glyph reaching back into an earlier part (a mark, a kerned pair out of order):
        // where parts would meet, only the whole area in one fill gives the same pixels.
        if (std::any_of(reaches.cbegin(), reaches.cend() - 1,
                        [&](const QRect& r) { return r.intersects(reach); }))
            return {strokedOutline(batch)};
        startPart(outline, reach);
    }
    return parts;
}

void TextGraphicDrawerBase::drawText(const TextGraphicBase& text) {
    DrawingContext* context = DrawingContext::current();
    if (!context)
        return;
    const Platform::AttributedString& string = text.currentText();
    const QRectF bounds = text.textBounds();
    const std::shared_ptr<QTextDocument> document = text.laidOutTextStorage();
    const double height =
        string.string().isEmpty() ? text.heightOfText() : text.heightOfText(document);
    const QRectF r = TextGraphicBase::placeTextWithinRect(bounds, height, text.verticalAlignment());
    const QList<StrokeBatch> batches = strokeBatches(*document, string, text.opacity());

    // Each shadow is cast by its runs as one image, so overlapping glyphs and their outline
    // do not darken each other's shadow.
    QList<std::optional<Platform::Shadow>> shadows;
    for (const Platform::AttributedString::Run& run : string.runs()) {
        const auto shadow =
            attribute<Platform::Shadow>(run.attributes, TextGraphicBase::kShadowAttribute);
        if (!shadows.contains(shadow))
            shadows.append(shadow);
    }
    if (shadows.isEmpty())
        shadows.append(std::nullopt);

    const QSizeF laidOut = document->documentLayout()->documentSize();
    int shadowIndex = 0;
    for (const std::optional<Platform::Shadow>& shadow : shadows) {
        context->saveGState();
        // Always through a layer holding only the text's area: so the text, like every other
        // drawing, reaches the picture as a layer put down, which a picture cache can keep.
        double margin = 2;
        for (const StrokeBatch& batch : batches)
            margin = std::max(margin, batch.lineWidth + 2);
        const double h = std::max(r.height(), laidOut.height());
        const QRectF area =
            QRectF(r.left(), r.bottom() - h, std::max(r.width(), laidOut.width()), h)
                .adjusted(-margin, -margin, margin, margin);
        context->setShadow(shadow);
        context->beginTransparencyLayer(1.0, area);
        // The layer puts down only what the context's own drawing touched; the text is
        // drawn on its painter, so an invisible rectangle claims the text's area first.
        context->setShadow(std::nullopt);
        context->setFillColor(Platform::Color::clear());
        context->fillRect(area);
        QPainter& painter = context->painter();
        painter.save();
        // Text lays out top to bottom: from the top-left corner of the text rectangle, y down.
        painter.translate(r.left(), r.bottom());
        painter.scale(1, -1);
        for (const StrokeBatch& batch : batches)
            if (batch.shadow == shadow)
                for (const QPainterPath& part :
                     strokedOutlineParts(batch, painter.combinedTransform()))
                    painter.fillPath(part, batch.color.resolved().toQColor());
        // The text's colours carry the object's opacity already.
        if (shadows.size() == 1)
            document->drawContents(&painter);
        else
            LaidOutTextCache::document(text.layoutOwner(),
                                       TextGraphicBase::kFirstLaidOutShadowSlot + shadowIndex,
                                       onlyRunsWithShadow(string, shadow), bounds.width())
                ->drawContents(&painter);
        ++shadowIndex;
        painter.restore();
        context->endTransparencyLayer();
        context->restoreGState();
    }
}
