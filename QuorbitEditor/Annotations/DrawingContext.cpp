#include "QuorbitEditor/Annotations/DrawingContext.h"

#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Platform/Image/ImageFilters.h"

#include <QColorSpace>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QRegion>

#include <algorithm>
#include <cstring>

#include <cmath>

struct DrawingContext::Layer {
    QImage image; // empty for the context's own image
    std::unique_ptr<QPainter> painter;
    double alpha = 1.0;
    std::optional<Platform::Shadow> shadow;
    CompositeOperation composite = CompositeOperation::SourceOver;
    // How many graphics states were saved when the layer began.
    size_t stateDepth = 0;
    // The device pixels of the context's image that the layer's own image holds: the clip in
    // force when it began, within the image (and within the bounds its caller gave). Drawing
    // outside them could not be put down anyway.
    QRect deviceRect;
    // The device pixels drawing touched: only they are shadowed and put down.
    QRectF touched;
    // Device pixels per point where the layer began: a shadow follows the current transform
    // (the canvas's zoom), not only the context's scale factor.
    double deviceScale = 1.0;
};

namespace {
thread_local DrawingContext* g_current = nullptr;

// The rectangle a path outlines when it is one closed, axis-aligned rectangle; none for any
// other shape.
std::optional<QRectF> axisAlignedRect(const QPainterPath& path) {
    if (path.elementCount() != 5 || !path.elementAt(0).isMoveTo() ||
        QPointF(path.elementAt(4)) != QPointF(path.elementAt(0)))
        return std::nullopt;
    const QRectF box = path.boundingRect();
    for (int i = 1; i < 5; ++i) {
        const QPainterPath::Element from = path.elementAt(i - 1), to = path.elementAt(i);
        const bool corner = (to.x == box.left() || to.x == box.right()) &&
                            (to.y == box.top() || to.y == box.bottom());
        // Each side runs along one axis: four corners in a crossed order are no rectangle.
        const bool alongAnAxis = (to.x == from.x) != (to.y == from.y);
        if (!to.isLineTo() || !corner || !alongAnAxis)
            return std::nullopt;
    }
    return box;
}
} // namespace

DrawingContext::DrawingContext(QImage& image, double scaleFactor)
    : m_image(image), m_scaleFactor(scaleFactor > 0 ? scaleFactor : 1.0) {
    if (m_image.format() != QImage::Format_ARGB32_Premultiplied)
        m_image.convertTo(QImage::Format_ARGB32_Premultiplied);
    m_states.emplace_back();
    auto base = std::make_unique<Layer>();
    base->painter = std::make_unique<QPainter>(&m_image);
    base->painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The one flip between the model's y-up points and the image's y-down pixels.
    base->painter->setWorldTransform(
        QTransform(m_scaleFactor, 0, 0, -m_scaleFactor, 0, m_image.height()));
    base->deviceRect = m_image.rect();
    m_layers.push_back(std::move(base));
    m_redrawArea = m_image.rect();
    m_canvasBounds = m_image.rect();
}

void DrawingContext::setRedrawArea(const QRect& deviceRect) {
    m_redrawArea = deviceRect;
    // Drawing reaches past the area (a layer is put down whole, a stroke runs on): only the
    // area's pixels may change.
    if (m_layers.size() == 1 && !deviceRect.contains(m_image.rect())) {
        QPainter& base = *m_layers.front()->painter;
        const QTransform toDevice = base.worldTransform();
        base.setWorldTransform(QTransform());
        base.setClipRect(deviceRect);
        base.setWorldTransform(toDevice);
    }
}

void DrawingContext::setCanvasBounds(const QRect& deviceRect) {
    m_canvasBounds = deviceRect;
}

DrawingContext::~DrawingContext() {
    while (m_layers.size() > 1)
        popLayer();
    m_layers.front()->painter->end();
    if (g_current == this)
        g_current = nullptr;
}

DrawingContext::Scope::Scope(DrawingContext& context) : m_previous(g_current) {
    g_current = &context;
}

DrawingContext::Scope::~Scope() {
    g_current = m_previous;
}

DrawingContext* DrawingContext::current() {
    return g_current;
}

QVariantMap DrawingContext::contextInfo(const QRectF& dirtyRectInPixels,
                                        const QRectF& boundsInPixels, bool rendering) {
    QVariantMap info{
        {QString::fromLatin1(Constants::kContextInfoMainLayer), QVariant::fromValue(this)},
        {QString::fromLatin1(Constants::kContextColorSpace),
         QVariant::fromValue(QColorSpace(QColorSpace::SRgb))},
        {QString::fromLatin1(Constants::kContextInfoDirtyRect), dirtyRectInPixels},
        {QString::fromLatin1(Constants::kContextInfoBounds), boundsInPixels},
        {QString::fromLatin1(Constants::kContextInfoScaleFactor), m_scaleFactor},
    };
    if (rendering)
        info.insert(QString::fromLatin1(Constants::kContextInfoRendering), true);
    return info;
}

DrawingContext* DrawingContext::fromContextInfo(const QVariantMap& contextInfo) {
    const QVariant v = contextInfo.value(QString::fromLatin1(Constants::kContextInfoMainLayer));
    return v.metaType() == QMetaType::fromType<DrawingContext*>() ? v.value<DrawingContext*>()
                                                                  : nullptr;
}

double DrawingContext::scaleFactorFromContextInfo(const QVariantMap& contextInfo) {
    bool ok = false;
    const double s =
        contextInfo.value(QString::fromLatin1(Constants::kContextInfoScaleFactor)).toDouble(&ok);
    return ok && std::isfinite(s) && s > 0 ? s : 1.0;
}

QRectF DrawingContext::rectFromContextInfo(const QVariantMap& contextInfo, const char* key) {
    const QVariant v = contextInfo.value(QString::fromLatin1(key));
    return v.metaType() == QMetaType::fromType<QRectF>() ? v.toRectF() : QRectF();
}

QPainter& DrawingContext::painter() {
    // Drawing straight on the image cannot be kept as a picture.
    if (m_recording && m_layers.size() == 1)
        m_recordingIncomplete = true;
    return top();
}

QPainter& DrawingContext::top() {
    return *m_layers.back()->painter;
}

void DrawingContext::saveGState() {
    top().save();
    m_states.push_back(state());
}

void DrawingContext::restoreGState() {
    if (m_states.size() <= 1)
        return;
    top().restore();
    m_states.pop_back();
}

void DrawingContext::translate(double dx, double dy) {
    top().translate(dx, dy);
}

void DrawingContext::scale(double sx, double sy) {
    top().scale(sx, sy);
}

void DrawingContext::concat(const QTransform& transform) {
    top().setWorldTransform(transform, true);
}

void DrawingContext::clipToPath(const Platform::BezierPath& path) {
    top().setClipPath(path.path(), Qt::IntersectClip);
    state().clips.push_back(
        {top().worldTransform().map(path.path()), top().worldTransform(), path.path(), {}});
}

void DrawingContext::clipToRect(const QRectF& rect) {
    top().setClipRect(rect, Qt::IntersectClip);
    QPainterPath box;
    box.addRect(rect);
    state().clips.push_back({top().worldTransform().map(box), top().worldTransform(), {}, rect});
}

void DrawingContext::Clip::applyTo(QPainter& painter) const {
    const QTransform kept = painter.worldTransform();
    painter.setWorldTransform(transform);
    if (rect)
        painter.setClipRect(*rect, Qt::IntersectClip);
    else
        painter.setClipPath(path, Qt::IntersectClip);
    painter.setWorldTransform(kept);
}

void DrawingContext::setAntialiasing(bool on) {
    top().setRenderHint(QPainter::Antialiasing, on);
}

void DrawingContext::setCompositeOperation(CompositeOperation operation) {
    state().composite = operation;
}

QPainter::CompositionMode DrawingContext::compositionModeFor(CompositeOperation operation) {
    switch (operation) {
    case CompositeOperation::SourceOver:
        return QPainter::CompositionMode_SourceOver;
    case CompositeOperation::Clear:
        return QPainter::CompositionMode_Clear;
    case CompositeOperation::Copy:
        return QPainter::CompositionMode_Source;
    case CompositeOperation::SourceIn:
        return QPainter::CompositionMode_SourceIn;
    case CompositeOperation::SourceOut:
        return QPainter::CompositionMode_SourceOut;
    case CompositeOperation::SourceAtop:
        return QPainter::CompositionMode_SourceAtop;
    case CompositeOperation::DestinationOver:
        return QPainter::CompositionMode_DestinationOver;
    case CompositeOperation::DestinationIn:
        return QPainter::CompositionMode_DestinationIn;
    case CompositeOperation::DestinationOut:
        return QPainter::CompositionMode_DestinationOut;
    case CompositeOperation::DestinationAtop:
        return QPainter::CompositionMode_DestinationAtop;
    case CompositeOperation::Xor:
        return QPainter::CompositionMode_Xor;
    case CompositeOperation::Multiply:
        return QPainter::CompositionMode_Multiply;
    case CompositeOperation::Screen:
        return QPainter::CompositionMode_Screen;
    case CompositeOperation::Darken:
        return QPainter::CompositionMode_Darken;
    case CompositeOperation::Lighten:
        return QPainter::CompositionMode_Lighten;
    }
    return QPainter::CompositionMode_SourceOver;
}

template <typename F> void DrawingContext::paint(const QRectF& bounds, F&& draw) {
    const bool shadowed = state().shadow.has_value();
    // Two pixels more for anti-aliasing.
    const QRectF device = top().worldTransform().mapRect(bounds).adjusted(-2, -2, 2, 2);
    if (shadowed)
        pushLayer(1.0, device);
    else if (m_recording && m_layers.size() == 1)
        m_recordingIncomplete = true;
    QPainter& p = top();
    if (m_layers.size() > 1) {
        Layer& layer = *m_layers.back();
        layer.touched = layer.touched.isNull() ? device : layer.touched.united(device);
    }
    p.save();
    p.setCompositionMode(compositionModeFor(state().composite));
    p.setOpacity(p.opacity() * state().alpha);
    draw(p);
    p.restore();
    if (shadowed)
        popLayer();
}

void DrawingContext::fillPath(const Platform::BezierPath& path) {
    const QColor color = state().fill.resolved().toQColor();
    paint(path.controlPointBounds(), [&](QPainter& p) { p.fillPath(path.path(), color); });
}

void DrawingContext::strokePath(const Platform::BezierPath& path) {
    const QPen pen = path.strokePen(state().stroke.resolved().toQColor());
    if (pen.style() == Qt::NoPen)
        return;
    // How far the outline can reach beyond the path: a miter up to its limit, a square cap
    // to the corner of its square, anything else half the width.
    const bool miter = path.lineJoinStyle() == Platform::BezierPath::LineJoin::Miter;
    const bool square = path.lineCapStyle() == Platform::BezierPath::LineCap::Square;
    const double reach =
        std::max(miter ? std::max(1.0, path.miterLimit()) : 1.0, square ? std::sqrt(2.0) : 1.0);
    const double half = std::max(pen.widthF(), 1.0) * reach / 2;
    paint(path.controlPointBounds().adjusted(-half, -half, half, half),
          [&](QPainter& p) { p.strokePath(path.path(), pen); });
}

void DrawingContext::fillRect(const QRectF& rect) {
    const QTransform& world = top().worldTransform();
    const QRectF device = world.mapRect(rect);
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-9; };
    // On whole device pixels the painter's rectangle fill covers exactly what the path would,
    // without rasterising a path (a band or a background is filled at every repaint).
    if (world.type() <= QTransform::TxScale && whole(device.left()) && whole(device.top()) &&
        whole(device.right()) && whole(device.bottom())) {
        const QColor color = state().fill.resolved().toQColor();
        paint(rect, [&](QPainter& p) { p.fillRect(rect, color); });
        return;
    }
    fillPath(Platform::BezierPath::withRect(rect));
}

void DrawingContext::drawImage(const QImage& image, const QRectF& rect, double opacity) {
    if (image.isNull() || rect.isEmpty())
        return;
    paint(rect, [&](QPainter& p) {
        p.setOpacity(p.opacity() * opacity);
        // The image's top row goes to the rectangle's top, the larger y.
        p.translate(rect.left(), rect.top() + rect.height());
        p.scale(1, -1);
        p.drawImage(QRectF(0, 0, rect.width(), rect.height()), image);
    });
}

void DrawingContext::drawText(const QString& text, const QFont& font, const QPointF& point) {
    const QColor color = state().fill.resolved().toQColor();
    // The text's bounds matter only to a shadow's or a layer's extent; measuring shapes the
    // text once more.
    QRectF bounds;
    if (state().shadow.has_value() || m_layers.size() > 1) {
        const QRectF box = QFontMetricsF(font).boundingRect(text);
        // The box is y-down from the baseline; the model is y-up.
        bounds =
            QRectF(point.x() + box.left(), point.y() - box.bottom(), box.width(), box.height());
    }
    paint(bounds, [&](QPainter& p) {
        p.translate(point);
        p.scale(1, -1);
        p.setFont(font);
        p.setPen(color);
        p.drawText(QPointF(0, 0), text);
    });
}

void DrawingContext::fillRectWithCheckerboard(const QRectF& rect, double squareWidth) {
    if (rect.isEmpty() || !(squareWidth > 0) || !std::isfinite(squareWidth))
        return;
    QImage tile(2, 2, QImage::Format_ARGB32_Premultiplied);
    const QRgb light = qRgb(235, 235, 235), dark = qRgb(190, 190, 190);
    tile.setPixel(0, 0, light);
    tile.setPixel(1, 1, light);
    tile.setPixel(1, 0, dark);
    tile.setPixel(0, 1, dark);
    QBrush brush(tile);
    brush.setTransform(QTransform::fromScale(squareWidth, squareWidth));
    paint(rect, [&](QPainter& p) {
        // Sharp squares: the two-pixel tile is stretched, never interpolated.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.fillRect(rect, brush);
    });
}

void DrawingContext::beginTransparencyLayer(double alpha) {
    pushLayer(alpha, std::nullopt);
}

void DrawingContext::beginTransparencyLayer(double alpha, const QRectF& bounds) {
    pushLayer(alpha, top().worldTransform().mapRect(bounds).adjusted(-2, -2, 2, 2));
}

void DrawingContext::endTransparencyLayer() {
    if (m_layers.size() > 1)
        popLayer();
}

QImage DrawingContext::layerImage(size_t depth, const QSize& size) {
    constexpr QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    // A layer as large as a picture is rare: its memory is not kept.
    constexpr qint64 kKeptPixels = qint64(1) << 20;
    if (qint64(size.width()) * size.height() > kKeptPixels)
        return Platform::ImageFilters::transparentImage(size);
    if (m_layerBuffers.size() <= depth)
        m_layerBuffers.resize(depth + 1);
    QImage& buffer = m_layerBuffers[depth];
    if (buffer.width() < size.width() || buffer.height() < size.height())
        buffer = QImage(std::max(buffer.width(), size.width()),
                        std::max(buffer.height(), size.height()), format);
    if (buffer.isNull()) {
        QImage image(size, format);
        image.fill(Qt::transparent);
        return image;
    }
    // The layer sees exactly its own size over the buffer's rows; only that part is cleared.
    const qsizetype stride = buffer.bytesPerLine();
    uchar* bits = buffer.bits();
    for (int y = 0; y < size.height(); ++y)
        std::memset(bits + y * stride, 0, size_t(size.width()) * 4);
    return QImage(bits, size.width(), size.height(), stride, format);
}

void DrawingContext::pushLayer(double alpha, const std::optional<QRectF>& deviceBounds) {
    QPainter& parent = top();
    auto layer = std::make_unique<Layer>();
    layer->deviceScale = std::sqrt(std::abs(parent.worldTransform().determinant()));
    if (!(layer->deviceScale > 0) || !std::isfinite(layer->deviceScale))
        layer->deviceScale = m_scaleFactor;
    // The layer holds only the pixels its drawing can reach and that can show: the clip, within
    // what the layer below holds (the canvas for the outermost) grown by the reach of the
    // layer's shadow, so that what lies beyond still casts its shadow in. Never the redraw
    // area: the raster engine's output near a device edge depends on where that edge lies, so
    // a layer cut by the redraw area would differ from the whole frame's.
    QRect area = m_layers.size() > 1 ? m_layers.back()->deviceRect : m_canvasBounds;
    if (state().shadow) {
        const int reach =
            Platform::ImageFilters::shadowPassReach(*state().shadow, layer->deviceScale);
        area.adjust(-reach, -reach, reach, reach);
    }
    // The drawers' own clips, never the redraw area's, which applies only where layers are
    // put down on the image.
    const std::vector<Clip>& clips = state().clips;
    for (const Clip& clip : clips)
        area &= clip.device.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    if (deviceBounds)
        area &= deviceBounds->toAlignedRect();
    layer->deviceRect = area;
    // A layer that can put nothing down still takes the drawing, on a pixel of its own.
    const QSize size = area.isEmpty() ? QSize(1, 1) : area.size();
    layer->image = layerImage(m_layers.size() - 1, size);
    layer->alpha = alpha * state().alpha;
    layer->shadow = state().shadow;
    layer->composite = state().composite;
    layer->painter = std::make_unique<QPainter>(&layer->image);
    layer->painter->setRenderHints(parent.renderHints());
    // The offset lives in the view transform, so the world transform stays the one of the
    // context's image: device rectangles, clips and drawers' own transforms mean the same in
    // every layer.
    if (!area.isEmpty()) {
        layer->painter->setWindow(QRect(QPoint(0, 0), size));
        layer->painter->setViewport(QRect(-area.topLeft(), size));
    }
    // In device pixels, before the world transform is set.
    for (const Clip& clip : clips) {
        // A rectangle clips as a rectangle: as a path the raster engine would scan it into
        // spans for every layer and intersect every fill with them, for the same pixels.
        if (const std::optional<QRectF> box = axisAlignedRect(clip.device))
            layer->painter->setClipRect(*box, Qt::IntersectClip);
        else
            layer->painter->setClipPath(clip.device, Qt::IntersectClip);
    }
    layer->painter->setWorldTransform(parent.worldTransform());
    layer->stateDepth = m_states.size();
    m_layers.push_back(std::move(layer));
    // Inside the layer drawing starts plain; what was set applies to the layer as a whole.
    State inner = state();
    inner.shadow.reset();
    inner.composite = CompositeOperation::SourceOver;
    inner.alpha = 1.0;
    m_states.push_back(inner);
    m_layers.back()->painter->save();
}

void DrawingContext::popLayer() {
    std::unique_ptr<Layer> layer = std::move(m_layers.back());
    m_layers.pop_back();
    // The save made when it began, and any its drawing left open.
    while (layer->painter->isActive() && m_states.size() > layer->stateDepth) {
        layer->painter->restore();
        m_states.pop_back();
    }
    layer->painter->end();
    // The states the layer pushed, including any its drawing left unbalanced.
    m_states.resize(std::min(m_states.size(), layer->stateDepth));
    QPainter& p = top();
    p.save();
    // Device pixels of the context's image; an outer layer keeps its own offset in its view
    // transform, which resetTransform would drop.
    p.setWorldTransform(QTransform());
    p.setCompositionMode(compositionModeFor(layer->composite));
    p.setOpacity(p.opacity() * layer->alpha);
    const QRect area = layer->touched.toAlignedRect() & layer->deviceRect;
    if (area.isEmpty()) {
        p.restore();
        return;
    }
    const QRect source = area.translated(-layer->deviceRect.topLeft());
    // Recorded, the pieces are kept to be put down the same way by drawPicture.
    const bool record = m_recording && m_layers.size() == 1;
    if (layer->shadow) {
        // Straight onto the context's image, the shadow and the layer in one walk: what the
        // painter would put down in two, which for a whole picture cost as much as the blur.
        // The shadow under the layer's opaque pixels is never seen, so it is not worked out.
        const bool plainOver = layer->composite == CompositeOperation::SourceOver &&
                               p.compositionMode() == QPainter::CompositionMode_SourceOver &&
                               p.opacity() == 1.0 && !p.hasClipping();
        if (!record && plainOver && m_layers.size() == 1) {
            // The very rows the painter draws into, whatever else shares the image.
            QImage target(const_cast<uchar*>(m_image.constBits()), m_image.width(),
                          m_image.height(), m_image.bytesPerLine(), m_image.format());
            if (Platform::ImageFilters::compositeOverOwnShadow(target, layer->image, source,
                                                               area.topLeft(), *layer->shadow,
                                                               layer->deviceScale)) {
                p.restore();
                return;
            }
        }
        QPoint origin;
        const QImage cast = Platform::ImageFilters::shadowPass(layer->image, source, *layer->shadow,
                                                               layer->deviceScale, &origin);
        if (record)
            recordPiece(cast, cast.rect(), area.topLeft() + origin, p.compositionMode(),
                        p.opacity());
        else
            p.drawImage(area.topLeft() + origin, cast);
        // The shadow and the layer go down as one: the object over its shadow.
        if (layer->composite != CompositeOperation::SourceOver)
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (record)
        recordPiece(layer->image, source, area.topLeft(), p.compositionMode(), p.opacity());
    else
        p.drawImage(area.topLeft(), layer->image, source);
    p.restore();
    // What an inner layer put down, its shadow included, was drawn in the outer one.
    if (m_layers.size() > 1) {
        Layer& outer = *m_layers.back();
        double reach = 0;
        if (layer->shadow)
            reach = (std::abs(layer->shadow->offset().x()) + std::abs(layer->shadow->offset().y()) +
                     3 * layer->shadow->blurRadius()) *
                        layer->deviceScale +
                    2;
        const QRectF spread = QRectF(area).adjusted(-reach, -reach, reach, reach);
        outer.touched = outer.touched.isNull() ? spread : outer.touched.united(spread);
    }
}

namespace {

// Whether a source pixel of all zeros leaves the destination as it was under the mode, at any
// opacity: then such pixels may be left out of a piece.
bool zeroSourceKeepsDestination(QPainter::CompositionMode mode) {
    switch (mode) {
    case QPainter::CompositionMode_SourceOver:
    case QPainter::CompositionMode_DestinationOver:
    case QPainter::CompositionMode_SourceAtop:
    case QPainter::CompositionMode_DestinationOut:
    case QPainter::CompositionMode_Xor:
    case QPainter::CompositionMode_Plus:
    case QPainter::CompositionMode_Multiply:
    case QPainter::CompositionMode_Screen:
    case QPainter::CompositionMode_Darken:
    case QPainter::CompositionMode_Lighten:
        return true;
    default:
        return false;
    }
}

// The smallest part of `source` (premultiplied ARGB) outside which every pixel is zero; empty
// when all are. `spans` receives, for each row of `source`, the first and the last column
// holding a pixel other than zero (first above last for a clear row).
QRect paintedBounds(const QImage& image, const QRect& source,
                    std::vector<std::pair<int, int>>& spans) {
    int top = source.bottom() + 1, bottom = source.top() - 1;
    int left = source.right() + 1, right = source.left() - 1;
    spans.assign(size_t(source.height()), {0, -1});
    for (int y = source.top(); y <= source.bottom(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        int first = source.left();
        while (first <= source.right() && line[first] == 0)
            ++first;
        if (first > source.right())
            continue;
        int last = source.right();
        while (line[last] == 0)
            --last;
        spans[size_t(y - source.top())] = {first, last};
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top > bottom)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

void DrawingContext::recordPiece(const QImage& image, const QRect& source, const QPoint& at,
                                 QPainter::CompositionMode mode, double opacity) {
    if (image.isNull() || source.isEmpty())
        return;
    const QImage* from = &image;
    QRect part = source;
    std::vector<Clip> clips = state().clips;
    // A rectangle clip under a transform that does not turn keeps or drops whole pixels (the
    // raster engine softens only the edges of clip paths), so the piece is cut by it once
    // here, by the painter itself, instead of on every put down: it then goes down unclipped,
    // and what the clip drops is no longer kept.
    QImage cut;
    const bool hardClips = std::all_of(clips.cbegin(), clips.cend(), [](const Clip& clip) {
        return clip.rect && clip.transform.type() <= QTransform::TxScale;
    });
    if (!clips.empty() && hardClips && image.format() == QImage::Format_ARGB32_Premultiplied) {
        cut = QImage(source.size(), QImage::Format_ARGB32_Premultiplied);
        cut.fill(Qt::transparent);
        QPainter q(&cut);
        q.setRenderHints(m_layers.front()->painter->renderHints());
        // Device pixels of the context's image, the piece's top-left at the cut's origin.
        q.setWindow(QRect(QPoint(0, 0), source.size()));
        q.setViewport(QRect(-at, source.size()));
        for (const Clip& clip : clips)
            clip.applyTo(q);
        q.setCompositionMode(QPainter::CompositionMode_Source);
        q.drawImage(at, image, source);
        q.end();
        from = &cut;
        part = cut.rect();
        clips.clear();
    }
    QRect kept = part;
    std::vector<std::pair<int, int>> rowSpans;
    // Only the painted pixels are kept where the others would change nothing: a blend over
    // empty pixels is time spent for nothing on every frame. A stroke's rows are mostly
    // clear even within its bounds, so each row's painted stretch is kept too.
    if (zeroSourceKeepsDestination(mode) && image.format() == QImage::Format_ARGB32_Premultiplied) {
        std::vector<std::pair<int, int>> spans;
        kept = paintedBounds(*from, part, spans);
        if (kept.isEmpty())
            return;
        rowSpans.reserve(size_t(kept.height()));
        for (int y = kept.top(); y <= kept.bottom(); ++y) {
            const auto [first, last] = spans[size_t(y - part.top())];
            rowSpans.push_back(first > last ? std::pair(0, -1)
                                            : std::pair(first - kept.left(), last - kept.left()));
        }
    }
    // A layer's image may be a view of a buffer the next layer at its depth clears and draws
    // in again: a piece of it is always a copy, or the picture would change with that layer.
    const bool overLayerBuffer =
        std::any_of(m_layerBuffers.cbegin(), m_layerBuffers.cend(), [&](const QImage& buffer) {
            const uchar* start = buffer.constBits();
            return start && from->constBits() >= start &&
                   from->constBits() < start + buffer.sizeInBytes();
        });
    const QImage piece = kept == from->rect() && !overLayerBuffer ? *from : from->copy(kept);
    m_recording->bytes +=
        piece.sizeInBytes() + qint64(rowSpans.size() * sizeof(std::pair<int, int>));
    m_recording->pieces.push_back({piece, at + (kept.topLeft() - part.topLeft()), mode, opacity,
                                   std::move(clips), std::move(rowSpans)});
}

void DrawingContext::beginPicture() {
    if (m_layers.size() != 1 || m_recording)
        return;
    m_recording = std::make_unique<Picture>();
    m_recordingIncomplete = false;
}

std::optional<DrawingContext::Picture> DrawingContext::endPicture() {
    if (!m_recording)
        return std::nullopt;
    while (m_layers.size() > 1)
        popLayer();
    std::unique_ptr<Picture> picture = std::move(m_recording);
    if (m_recordingIncomplete)
        return std::nullopt;
    return std::move(*picture);
}

namespace {
void drawPiece(QPainter& p, const DrawingContext::Picture::Piece& piece) {
    p.save();
    // The clips in force when the piece was made, set as they were then.
    for (const DrawingContext::Clip& clip : piece.clips)
        clip.applyTo(p);
    p.setWorldTransform(QTransform());
    p.setCompositionMode(piece.mode);
    p.setOpacity(p.opacity() * piece.opacity);
    p.drawImage(piece.at, piece.image);
    p.restore();
}
} // namespace

void DrawingContext::drawPicture(const Picture& picture) {
    drawPictures({&picture});
}

std::optional<QRect> DrawingContext::directCompositionClip() {
    if (m_layers.size() != 1 || m_image.format() != QImage::Format_ARGB32_Premultiplied)
        return std::nullopt;
    QPainter& p = *m_layers.front()->painter;
    if (!p.isActive() || p.compositionMode() != QPainter::CompositionMode_SourceOver ||
        p.opacity() != 1.0 || p.paintEngine()->type() != QPaintEngine::Raster)
        return std::nullopt;
    if (!p.hasClipping())
        return m_image.rect();
    p.save();
    p.setWorldTransform(QTransform());
    const QRegion clip = p.clipRegion();
    p.restore();
    if (clip.rectCount() > 1)
        return std::nullopt;
    return clip.boundingRect();
}

void DrawingContext::drawPictures(const std::vector<const Picture*>& pictures) {
    const std::optional<QRect> clip = directCompositionClip();
    // A piece QPainter would put down with its integer-aligned blit at full opacity: the
    // composition reproduces it pixel for pixel.
    std::vector<Platform::ImageFilters::OverPiece> run;
    const auto flush = [&] {
        if (!run.empty())
            Platform::ImageFilters::compositeOverInOrder(m_image, run, *clip);
        run.clear();
    };
    for (const Picture* picture : pictures)
        for (const Picture::Piece& piece : picture->pieces) {
            if (clip && piece.mode == QPainter::CompositionMode_SourceOver &&
                piece.opacity == 1.0 && piece.clips.empty() &&
                piece.image.format() == QImage::Format_ARGB32_Premultiplied) {
                run.push_back({&piece.image, piece.at, &piece.rowSpans});
                continue;
            }
            flush();
            drawPiece(top(), piece);
        }
    flush();
}

std::unique_ptr<DrawingContext> DrawingContext::recorderFor(const DrawingContext& frame) {
    auto recorder = std::unique_ptr<DrawingContext>(new DrawingContext(frame.m_scaleFactor));
    QPainter& base = *recorder->m_layers.front()->painter;
    base.setWorldTransform(frame.worldTransform());
    recorder->m_canvasBounds = frame.m_canvasBounds;
    recorder->m_redrawArea = frame.m_redrawArea;
    return recorder;
}

DrawingContext::DrawingContext(double scaleFactor)
    : m_ownImage(1, 1, QImage::Format_ARGB32_Premultiplied), m_image(m_ownImage),
      m_scaleFactor(scaleFactor) {
    m_ownImage.fill(Qt::transparent);
    m_states.emplace_back();
    auto base = std::make_unique<Layer>();
    base->painter = std::make_unique<QPainter>(&m_image);
    base->painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    base->deviceRect = m_image.rect();
    m_layers.push_back(std::move(base));
}

QImage DrawingContext::readBack(const QRect& deviceRect) const {
    QImage out(deviceRect.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (deviceRect.isEmpty())
        return out;
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), m_image, deviceRect);
    return out;
}

QImage DrawingContext::readBackInnermost(const QRect& deviceRect) const {
    if (m_layers.size() <= 1)
        return readBack(deviceRect);
    const Layer& layer = *m_layers.back();
    QImage out(deviceRect.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (deviceRect.isEmpty() || layer.deviceRect.isEmpty())
        return out;
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect source = deviceRect.intersected(layer.deviceRect);
    p.drawImage(source.topLeft() - deviceRect.topLeft(), layer.image,
                source.translated(-layer.deviceRect.topLeft()));
    return out;
}

void DrawingContext::reworkInnermost(
    const QRect& deviceRect, const std::function<void(QImage& pixels, const QRect& area)>& work) {
    // Changed pixels straight on the image cannot be kept as a picture.
    if (m_recording && m_layers.size() == 1)
        m_recordingIncomplete = true;
    Layer& layer = *m_layers.back();
    QImage& pixels = m_layers.size() <= 1 ? m_image : layer.image;
    const QPoint offset = m_layers.size() <= 1 ? QPoint() : layer.deviceRect.topLeft();
    const QRect area = deviceRect.translated(-offset).intersected(pixels.rect());
    if (area.isEmpty())
        return;
    work(pixels, area);
    if (m_layers.size() > 1) {
        const QRectF device(area.translated(offset));
        layer.touched = layer.touched.isNull() ? device : layer.touched.united(device);
    }
}

QRectF DrawingContext::deviceRectForRect(const QRectF& rect) const {
    return m_layers.back()->painter->worldTransform().mapRect(rect);
}

QTransform DrawingContext::worldTransform() const {
    return m_layers.back()->painter->worldTransform();
}
