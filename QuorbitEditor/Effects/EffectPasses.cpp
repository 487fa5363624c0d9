#include "QuorbitEditor/Effects/EffectPasses.h"

#include "Common/Effects/CaptureInfoEffect.h"
#include "Common/Effects/EffectKinds.h"
#include "Common/Effects/Effects.h"
#include "Platform/Core/Limits.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Effects/EffectImageOps.h"
#include "QuorbitEditor/Effects/EffectRenderer.h"
#include "QuorbitEditor/Effects/PerspectiveCorners.h"
#include "QuorbitEditor/Effects/PerspectiveReflectionProxy.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cstring>

namespace {

// The border replaces what lies under it, alpha included: a translucent border is not
// blended with the image.
void drawBorder(const BaseEffect& effect, const QVariantMap& contextInfo) {
    DrawingContext* context = DrawingContext::fromContextInfo(contextInfo);
    if (!context)
        return;
    const auto& border = static_cast<const BorderEffect&>(effect);
    if (border.borderWidth() <= 0)
        return;
    // Another effect's outline (a torn edge): the border follows it, w / 2 outside it.
    const QVariant coalesce =
        contextInfo.value(QString::fromLatin1(EffectPasses::kCoalescePathKey));
    if (coalesce.metaType() == QMetaType::fromType<Platform::BezierPath>()) {
        const double w = border.borderWidth();
        Platform::BezierPath outline =
            EffectPasses::grownAboutCentre(coalesce.value<Platform::BezierPath>(), w);
        outline.setLineWidth(w);
        context->saveGState();
        context->setCompositeOperation(DrawingContext::CompositeOperation::Copy);
        context->setStrokeColor(border.effectColor());
        context->strokePath(outline);
        context->restoreGState();
        return;
    }
    // The stroke of the outline rectangle with mitred corners is the band between the
    // rectangle grown and shrunk by half the width: four rectangles, filled as such (a stroked
    // outline is filled as a path spanning the whole picture).
    const QRectF outline = border.outlineRect();
    const double half = border.borderWidth() / 2.0;
    const QRectF outer = outline.adjusted(-half, -half, half, half);
    const QRectF inner = outline.adjusted(half, half, -half, -half);
    context->saveGState();
    context->setCompositeOperation(DrawingContext::CompositeOperation::Copy);
    context->setFillColor(border.effectColor());
    if (inner.width() <= 0 || inner.height() <= 0) {
        context->fillRect(outer);
    } else {
        context->fillRect(QRectF(outer.topLeft(), QPointF(outer.right(), inner.top())));
        context->fillRect(QRectF(QPointF(outer.left(), inner.bottom()), outer.bottomRight()));
        context->fillRect(QRectF(QPointF(outer.left(), inner.top()), inner.bottomLeft()));
        context->fillRect(QRectF(inner.topRight(), QPointF(outer.right(), inner.bottom())));
    }
    context->restoreGState();
}

// What lies between the target rectangle and the outline becomes transparent, and so does the
// thin band outside the rectangle inside the outline grown under a border: an even-odd fill
// of the two is that set whichever way either runs.
void drawEdge(const BaseEffect& effect, const QVariantMap& contextInfo) {
    DrawingContext* context = DrawingContext::fromContextInfo(contextInfo);
    if (!context)
        return;
    auto& edge = const_cast<EdgeEffect&>(static_cast<const EdgeEffect&>(effect));
    const QVariant coalesce =
        contextInfo.value(QString::fromLatin1(EffectPasses::kCoalescePathKey));
    std::optional<QRectF> bounds;
    if (coalesce.metaType() == QMetaType::fromType<Platform::BezierPath>())
        bounds = coalesce.value<Platform::BezierPath>().bounds();
    const QRectF rect = edge.targetRect();
    if (rect.isEmpty() && !bounds)
        return;
    Platform::BezierPath outline = edge.edgeEffectPath(bounds);
    const double x =
        contextInfo.value(QString::fromLatin1(EffectPasses::kExpansionWidthKey)).toDouble();
    if (x > 0 && std::isfinite(x))
        outline = EffectPasses::grownAboutCentre(outline, 2 * x);
    Platform::BezierPath erase = Platform::BezierPath::withRect(edge.targetRect());
    erase.appendPath(outline);
    erase.setWindingRule(Platform::BezierPath::WindingRule::EvenOdd);
    context->saveGState();
    // Copying transparency clears as the clearing operation does, on the painter's fast path.
    context->setCompositeOperation(DrawingContext::CompositeOperation::Copy);
    context->setFillColor(Platform::Color::white(0, 0));
    context->fillPath(erase);
    context->restoreGState();
}

// The device pixels of the picture that `rect` (model points) covers.
QRect deviceArea(DrawingContext& context, const QRectF& rect) {
    return context.worldTransform().mapRect(rect).toAlignedRect().intersected(
        context.image().rect());
}

// Puts `pixels` back where they were read, replacing what is there, alpha included.
void putBack(
    DrawingContext& context, const QImage& pixels, const QRect& device,
    DrawingContext::CompositeOperation operation = DrawingContext::CompositeOperation::Copy) {
    // In device pixels, y down: the image is drawn by a pure translation, pixel for pixel (a
    // scaled transform would resample it through the painter's slow path).
    context.saveGState();
    context.concat(context.worldTransform().inverted());
    context.concat(QTransform(1, 0, 0, -1, 0, 0));
    context.setCompositeOperation(operation);
    context.drawImage(pixels, QRectF(device.left(), -device.top() - device.height(), device.width(),
                                     device.height()));
    context.restoreGState();
}

void drawFilter(const BaseEffect& effect, const QVariantMap& contextInfo) {
    DrawingContext* context = DrawingContext::fromContextInfo(contextInfo);
    if (!context)
        return;
    const auto& filter = static_cast<const FilterEffect&>(effect);
    if (filter.filterEffectType() > FilterEffect::Sharpen)
        return;
    const QRect device = deviceArea(*context, filter.targetRect());
    if (device.isEmpty())
        return;
    context->reworkInnermost(device, [&](QImage& pixels, const QRect& area) {
        EffectImageOps::colourFilterInPlace(pixels, area, int(filter.filterEffectType()),
                                            filter.filterIntensity() / 100.0);
    });
}

// The device picture is y down: the model's top side is the picture's top rows.
void drawFade(const BaseEffect& effect, const QVariantMap& contextInfo) {
    DrawingContext* context = DrawingContext::fromContextInfo(contextInfo);
    if (!context)
        return;
    const auto& fade = static_cast<const FadeEffect&>(effect);
    const double s = DrawingContext::scaleFactorFromContextInfo(contextInfo);
    const double band = fade.fadeEffectSize() * s;
    const double amount = fade.fadeEffectIntensity() / 100.0;
    if (fade.fadeEffectSides() == 0 || !(band > 0) || !(amount > 0))
        return;
    const QRect device = deviceArea(*context, fade.targetRect());
    if (device.isEmpty())
        return;
    // The bands run from the edges of the whole target, even when only part of it is drawn.
    const QRect whole = context->worldTransform().mapRect(fade.targetRect()).toAlignedRect();
    if (whole == device) {
        context->reworkInnermost(device, [&](QImage& pixels, const QRect& area) {
            QImage part = EffectImageOps::pixelsOf(pixels, area);
            EffectImageOps::fadeSides(part, fade.fadeEffectSides(), band, amount);
        });
        return;
    }
    const QImage pixels = context->readBackInnermost(device);
    QImage full(whole.size(), QImage::Format_ARGB32_Premultiplied);
    full.fill(Qt::transparent);
    QPainter(&full).drawImage(device.topLeft() - whole.topLeft(), pixels);
    EffectImageOps::fadeSides(full, fade.fadeEffectSides(), band, amount);
    putBack(*context, full.copy(QRect(device.topLeft() - whole.topLeft(), device.size())), device);
}

QRectF currentPadding(const QVariantMap& contextInfo) {
    const QVariant padding =
        contextInfo.value(QString::fromLatin1(EffectPasses::kCurrentPaddingKey));
    return padding.metaType() == QMetaType::fromType<QRectF>() ? padding.toRectF() : QRectF();
}

// Below the padded image, in device pixels: its bottom rows mirrored and fading out.
void drawReflection(const BaseEffect& effect, const QVariantMap& contextInfo) {
    DrawingContext* context = DrawingContext::fromContextInfo(contextInfo);
    if (!context)
        return;
    const auto& reflection = static_cast<const ReflectionEffect&>(effect);
    const QRectF target = *reflection.targetRectAccountingForPadding(currentPadding(contextInfo));
    if (!BaseEffect::isAcceptableRect(target) || target.isEmpty())
        return;
    const QRect device = context->worldTransform().mapRect(target).toAlignedRect();
    const int rows = reflection.reflectionHeight(device.height());
    if (rows < 1 || device.isEmpty())
        return;
    // Only the rows mirrored are read.
    const int taken = std::min(rows, device.height());
    const QRect bottom(device.left(), device.top() + device.height() - taken, device.width(),
                       taken);
    const QImage band = EffectImageOps::reflection(context->readBackInnermost(bottom), rows,
                                                   reflection.transparencyAmount() / 100.0);
    if (!band.isNull())
        putBack(*context, band,
                QRect(device.left(), device.top() + device.height(), device.width(), rows),
                DrawingContext::CompositeOperation::SourceOver);
}

// Projected corners (y up, relative to a reference of `height` pixels whose top left is `at`)
// as device points, y down, in the order the warp takes: top left, top right, bottom right,
// bottom left of the picture drawn.
std::array<QPointF, 4> toDevice(const std::array<QPointF, 4>& yUp, const QPointF& at, double height,
                                double lift) {
    const auto flip = [&](const QPointF& p) {
        return QPointF(at.x() + p.x(), at.y() + height - (p.y() + lift));
    };
    // In: bottom left, bottom right, top right, top left.
    return {flip(yUp[3]), flip(yUp[2]), flip(yUp[1]), flip(yUp[0])};
}

void drawPerspective(const BaseEffect& effect, const QVariantMap& contextInfo) {
    DrawingContext* context = DrawingContext::fromContextInfo(contextInfo);
    if (!context)
        return;
    const auto& perspective = static_cast<const PerspectiveEffect&>(effect);
    if (perspective.xRotation() == 0 && perspective.yRotation() == 0)
        return;
    const QRectF target = *perspective.targetRectAccountingForPadding(currentPadding(contextInfo));
    if (!BaseEffect::isAcceptableRect(target) || target.isEmpty())
        return;
    const QRect device = context->worldTransform().mapRect(target).toAlignedRect();
    if (device.isEmpty() || !Platform::Limits::imageSizeAllowed(device.width(), device.height()))
        return;
    const QVariant reflected =
        contextInfo.value(QString::fromLatin1(EffectPasses::kReflectionRectKey));
    const QRect band = reflected.metaType() == QMetaType::fromType<QRectF>()
                           ? reflected.toRectF().toAlignedRect()
                           : QRect();
    // The picture is read into memory kept from pass to pass on this thread: a fresh
    // picture-sized image costs more in first-touch page faults than the warp itself.
    static thread_local QImage scratch;
    if (scratch.size() != device.size())
        scratch = QImage(device.size(), QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull())
        return;
    bool whole = false;
    // Where the layer's pixels lie in device pixels (the layer may be the shadow's, offset).
    QPoint layerOrigin;
    context->reworkInnermost(device, [&](QImage& pixels, const QRect& area) {
        whole = area.size() == device.size();
        if (!whole)
            return;
        layerOrigin = device.topLeft() - area.topLeft();
        for (int row = 0; row < area.height(); ++row)
            std::memcpy(scratch.scanLine(row),
                        pixels.constScanLine(area.top() + row) + qsizetype(area.left()) * 4,
                        size_t(area.width()) * 4);
    });
    const QImage picture = whole ? scratch : context->readBackInnermost(device);
    const QImage reflection = band.isEmpty() ? QImage() : context->readBackInnermost(band);
    // The flat picture and the reflection under it give way to their tilted forms.
    const QRect cleared = band.isEmpty() ? device : device.united(band);
    const QSizeF reference(device.size());
    const auto x = perspective.xRotation(), y = perspective.yRotation(),
               amount = perspective.perspectiveAmount();
    const QPointF at = device.topLeft();
    const auto corners = toDevice(PerspectiveCorners::perspectiveOnRect(
                                      QRectF(QPointF(), reference), reference, x, y, amount),
                                  at, reference.height(), 0);
    QRectF reach;
    for (const QPointF& p : corners)
        reach |= QRectF(p, QSizeF(0.0001, 0.0001));
    const QRect box = reach.toAlignedRect();
    // Corners in the pixels of a piece at `area` of the innermost layer.
    const auto cornersIn = [&](const QRect& area) {
        std::array<QPointF, 4> local = corners;
        for (QPointF& p : local)
            p -= QPointF(area.topLeft() + layerOrigin);
        return local;
    };
    if (whole) {
        // What is cleared takes the warp straight in the layer (transparent outside the tilted
        // picture): no picture-sized image in between, and nothing drawn twice.
        // Only the tilted picture's bounds are warped (two pixels more, where interpolation
        // still reaches); the rest of what is cleared is only cleared.
        const QRect reached = box.adjusted(-2, -2, 2, 2);
        context->reworkInnermost(cleared, [&](QImage& pixels, const QRect& area) {
            QImage part = EffectImageOps::pixelsOf(pixels, area);
            if (part.isNull())
                return;
            const QPoint offset = area.topLeft() + layerOrigin;
            const QRect inner = reached.translated(-offset).intersected(part.rect());
            for (int row = 0; row < part.height(); ++row) {
                auto* line = reinterpret_cast<QRgb*>(part.scanLine(row));
                if (row < inner.top() || row > inner.bottom()) {
                    std::memset(line, 0, size_t(part.width()) * 4);
                    continue;
                }
                std::memset(line, 0, size_t(inner.left()) * 4);
                std::memset(line + inner.right() + 1, 0,
                            size_t(part.width() - inner.right() - 1) * 4);
            }
            if (inner.isEmpty())
                return;
            QImage within = EffectImageOps::pixelsOf(part, inner);
            std::array<QPointF, 4> local = cornersIn(area);
            for (QPointF& p : local)
                p -= QPointF(inner.topLeft());
            EffectImageOps::warpInto(picture, local, within);
        });
        // Where the tilted picture overhangs what is cleared, it is laid over what lies there.
        const QRect strips[] = {
            QRect(QPoint(box.left(), box.top()), QPoint(box.right(), cleared.top() - 1)),
            QRect(QPoint(box.left(), cleared.bottom() + 1), QPoint(box.right(), box.bottom())),
            QRect(QPoint(box.left(), cleared.top()), QPoint(cleared.left() - 1, cleared.bottom())),
            QRect(QPoint(cleared.right() + 1, cleared.top()),
                  QPoint(box.right(), cleared.bottom())),
        };
        for (const QRect& strip : strips) {
            const QRect within = strip.intersected(box);
            if (within.isEmpty())
                continue;
            context->reworkInnermost(within, [&](QImage& pixels, const QRect& area) {
                QImage over(area.size(), QImage::Format_ARGB32_Premultiplied);
                if (over.isNull())
                    return;
                EffectImageOps::warpInto(picture, cornersIn(area), over);
                QImage part = EffectImageOps::pixelsOf(pixels, area);
                QPainter painter(&part);
                painter.drawImage(0, 0, over);
            });
        }
    } else {
        // Only part of the picture lies in the layer: cleared and drawn over through the context.
        QImage clear(cleared.size(), QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        putBack(*context, clear, cleared);
        QPoint origin;
        const QImage tilted = EffectImageOps::warpToCorners(picture, corners, &origin);
        if (!tilted.isNull())
            putBack(*context, tilted, QRect(origin, tilted.size()),
                    DrawingContext::CompositeOperation::SourceOver);
    }
    QPoint origin;
    if (reflection.isNull())
        return;
    // The reflection tilts the same way, one pixel up against the picture's foot.
    const auto mirrored = PerspectiveCorners::reflectedPerspectiveOnRect(
        QRectF(QPointF(), QSizeF(band.size())), reference, x, y, amount);
    const QImage tiltedReflection = EffectImageOps::warpToCorners(
        reflection, toDevice(mirrored, at, reference.height(), 1), &origin);
    if (!tiltedReflection.isNull())
        putBack(*context, tiltedReflection, QRect(origin, tiltedReflection.size()),
                DrawingContext::CompositeOperation::SourceOver);
}

// The band replaces what lies under it, then each text in its place, cut as its kind says.
void drawCaptureInfo(const BaseEffect& effect, const QVariantMap& contextInfo) {
    DrawingContext* context = DrawingContext::fromContextInfo(contextInfo);
    if (!context)
        return;
    const auto& info = static_cast<const CaptureInfoEffect&>(effect);
    const QRectF band = info.bandRect();
    if (!BaseEffect::isAcceptableRect(band) || band.isEmpty())
        return;
    context->saveGState();
    context->setCompositeOperation(DrawingContext::CompositeOperation::Copy);
    context->setFillColor(info.effectColor());
    context->fillRect(band);
    context->setCompositeOperation(DrawingContext::CompositeOperation::SourceOver);
    context->setFillColor(info.effectFontColor());
    // Laid out once for the settings and kept: measuring is most of what the band costs.
    const QFont font = info.layoutFont();
    const QList<CaptureInfoEffect::Text> texts = info.layoutTexts();
    const double descent = CaptureInfoEffect::metrics(font).descent();
    for (const CaptureInfoEffect::Text& text : texts) {
        // y up: a line's baseline lies its descent above the bottom of its box.
        if (text.fit != CaptureInfoEffect::Text::Fit::Wrap) {
            if (!text.shown.isEmpty())
                context->drawText(text.shown, font,
                                  QPointF(text.rect.x(), text.rect.y() + descent));
            continue;
        }
        QTextLayout layout(text.text, font, CaptureInfoEffect::measuringDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        double y = 0;
        QList<std::pair<QString, double>> lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1.0, text.rect.width()));
            line.setPosition(QPointF(0, y));
            lines.append(
                {text.text.mid(line.textStart(), line.textLength()).trimmed(), y + line.ascent()});
            y += line.height();
        }
        layout.endLayout();
        const double top = text.rect.y() + text.rect.height();
        for (const auto& [piece, baseline] : lines)
            if (!piece.isEmpty())
                context->drawText(piece, font, QPointF(text.rect.x(), top - baseline));
    }
    context->restoreGState();
}

} // namespace

namespace EffectPasses {

Platform::BezierPath grownAboutCentre(const Platform::BezierPath& path, double amount) {
    const QRectF b = path.bounds();
    if (!(b.width() > 0) || !(b.height() > 0) || !std::isfinite(amount))
        return path;
    const float fx = float((b.width() + amount) / b.width());
    const float fy = float((b.height() + amount) / b.height());
    const QPointF c = b.center();
    QTransform t;
    t.translate(c.x(), c.y());
    t.scale(fx, fy);
    t.translate(-c.x(), -c.y());
    return path.transformed(t);
}

namespace {

struct KindPass {
    BaseEffect::EffectType type;
    void (*draw)(const BaseEffect& effect, const QVariantMap& contextInfo);
};

constexpr KindPass kPasses[] = {
    {BaseEffect::Edge, drawEdge},
    {BaseEffect::Border, drawBorder},
    {BaseEffect::CaptureInfo, drawCaptureInfo},
    // The shadow draws nothing itself: the document casts its shadow from the flat picture.
    {BaseEffect::Shadow, nullptr},
    {BaseEffect::Perspective, drawPerspective},
    {BaseEffect::Reflection, drawReflection},
    {BaseEffect::Filter, drawFilter},
    {BaseEffect::Fade, drawFade},
};
static_assert(EffectKinds::coversEveryKind(kPasses),
              "every effect kind has its pass, or none on purpose");

} // namespace

void registerAll() {
    Effects::registerAll();
    EffectRenderer::registerArchiveClass();
    for (const KindPass& pass : kPasses)
        if (pass.draw)
            EffectRenderer::registerPass(
                QString::fromLatin1(EffectKinds::forType(pass.type)->archivedClassName), pass.draw);
    PerspectiveReflectionProxy::registerArchiveClass();
}

} // namespace EffectPasses
