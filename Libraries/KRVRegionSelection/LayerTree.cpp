/*
 * Draws a tree of layers with QPainter and steps values over time for animations. Painting enters
 * at paint, which turns the y axis upward once; paintTree then carries position, opacity and clip
 * down the tree, a layer drawing itself before its sublayers. Images and text are flipped back
 * locally, because Qt draws them y down. A parent owns its sublayers, and each of them points back
 * to it. The animator knows nothing of layers: one shared timer hands interpolated values to
 * setters, then runs the change callbacks.
 */
#include "Libraries/KRVRegionSelection/LayerTree.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

Layer::Layer(QString layerName) : name(std::move(layerName)) {}

QString Layer::plainText() const {
    if (runs.isEmpty())
        return text;
    QString all;
    for (const TextRun& run : runs)
        all += run.text;
    return all;
}

// A request that fits in both directions is taken as it is; one too large in either gets the whole
// fixed size at the requested origin. With a fixed size of 100 x 20, a request of 150 x 10 becomes
// 100 x 20. An empty fixed size sets no limit.
void FixedSizeLayer::setFrame(const QRectF& requested) {
    if (fixedSize.isEmpty() ||
        (requested.width() <= fixedSize.width() && requested.height() <= fixedSize.height()))
        frame = requested;
    else
        frame = QRectF(requested.topLeft(), fixedSize);
}
Layer::~Layer() = default;

// Takes ownership of a layer that must not be null; the returned pointer holds until the layer is
// removed or its parent dies.
Layer* Layer::addSublayer(std::unique_ptr<Layer> layer) {
    layer->m_parent = this;
    m_sublayers.push_back(std::move(layer));
    return m_sublayers.back().get();
}

// Destroys the layer with its whole subtree, so pointers into it dangle afterwards. A layer that
// is not a direct child is left alone.
void Layer::removeSublayer(Layer* layer) {
    std::erase_if(m_sublayers,
                  [layer](const std::unique_ptr<Layer>& l) { return l.get() == layer; });
}

void Layer::removeAllSublayers() {
    m_sublayers.clear();
}

// Depth first, in the order of adding and not of z; with duplicate names the first one met wins.
Layer* Layer::find(const QString& layerName) {
    if (name == layerName)
        return this;
    for (const auto& sub : m_sublayers)
        if (Layer* found = sub->find(layerName))
            return found;
    return nullptr;
}

bool Layer::isVisible() const {
    for (const Layer* l = this; l; l = l->m_parent)
        if (l->hidden || l->opacity <= 0)
            return false;
    return true;
}

void Layer::paint(QPainter& painter, qreal height) const {
    painter.save();
    // One flip for the whole tree: layers think y up.
    painter.translate(0, height);
    painter.scale(1, -1);
    paintTree(painter);
    painter.restore();
}

void Layer::paintTree(QPainter& painter) const {
    if (hidden || opacity <= 0)
        return;
    painter.save();
    painter.translate(frame.topLeft());
    // Opacity multiplies down the tree: 0.5 inside 0.5 paints at 0.25.
    painter.setOpacity(painter.opacity() * opacity);
    if (masksToBounds)
        painter.setClipRect(QRectF(QPointF(0, 0), frame.size()), Qt::IntersectClip);
    paintSelf(painter);
    std::vector<const Layer*> order;
    order.reserve(m_sublayers.size());
    for (const auto& sub : m_sublayers)
        order.push_back(sub.get());
    // Stable, so that layers of equal z keep the order they were added in, later ones on top.
    std::stable_sort(order.begin(), order.end(),
                     [](const Layer* a, const Layer* b) { return a->z < b->z; });
    for (const Layer* sub : order)
        sub->paintTree(painter);
    painter.restore();
}

void Layer::paintSelf(QPainter& painter) const {
    const QRectF bounds(QPointF(0, 0), frame.size());
    if (backgroundColor.alpha() > 0)
        painter.fillRect(bounds, backgroundColor);
    if (!contents.isNull() && !bounds.isEmpty()) {
        // For an image 200 rows high, a contentsRect with y 0 and height 0.25 starts at row (1 - 0
        // - 0.25) * 200 = 150, the bottom quarter.
        const qreal w = contents.width(), h = contents.height();
        // contentsRect is y up from the image's bottom; the image's rows run y down.
        const QRectF source(contentsRect.x() * w,
                            (1 - contentsRect.y() - contentsRect.height()) * h,
                            contentsRect.width() * w, contentsRect.height() * h);
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothContents);
        painter.translate(0, bounds.height());
        painter.scale(1, -1);
        painter.drawImage(bounds, contents, source);
        painter.restore();
    }
    if (!path.isEmpty()) {
        if (fillColor.alpha() > 0)
            painter.fillPath(path, fillColor);
        if (strokeColor.alpha() > 0 && lineWidth > 0) {
            QPen pen(strokeColor, lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
            if (!dashPattern.isEmpty()) {
                // Qt counts dashes and the offset in line widths; the layer keeps points.
                QVector<qreal> inWidths;
                for (qreal d : dashPattern)
                    inWidths << d / lineWidth;
                // Square caps would lengthen each dash by half a line width at both ends and eat
                // into the gaps.
                pen.setCapStyle(Qt::FlatCap);
                pen.setDashPattern(inWidths);
                pen.setDashOffset(dashPhase / lineWidth);
            }
            painter.strokePath(path, pen);
        }
    }
    if (!runs.isEmpty()) {
        painter.save();
        painter.translate(0, bounds.height());
        painter.scale(1, -1);
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        // The runs are centred as one line. In a height of 20 with ascent 12 and descent 4 the
        // baseline is 14, so the text spans 2 to 18.
        qreal x = (bounds.width() - metrics.horizontalAdvance(plainText())) / 2;
        const qreal baseline = (bounds.height() + metrics.ascent() - metrics.descent()) / 2;
        for (const TextRun& run : runs) {
            painter.setPen(run.color);
            painter.drawText(QPointF(x, baseline), run.text);
            x += metrics.horizontalAdvance(run.text);
        }
        painter.restore();
    } else if (!text.isEmpty()) {
        painter.save();
        painter.translate(0, bounds.height());
        painter.scale(1, -1);
        painter.setFont(font);
        painter.setPen(textColor);
        painter.drawText(bounds, Qt::AlignCenter, text);
        painter.restore();
    }
}

struct LayerAnimator::Animation {
    QString key;
    qreal from = 0, to = 0;
    std::chrono::milliseconds start{0}, duration{0};
    std::function<void(qreal)> setter;
    std::function<void()> onChange;
    bool repeats = false;
};

LayerAnimator::LayerAnimator(Platform::Clock& clock) : m_clock(clock) {}
LayerAnimator::~LayerAnimator() = default;

void LayerAnimator::animate(const QString& key, qreal from, qreal to,
                            std::chrono::milliseconds duration, std::function<void(qreal)> setter,
                            bool repeats, std::function<void()> onChange) {
    stop(key);
    auto a = std::make_shared<Animation>();
    a->key = key;
    a->from = from;
    a->to = to;
    a->start = m_clock.monotonicNow();
    // At least 1 ms, since tick divides by the duration.
    a->duration = std::max(duration, std::chrono::milliseconds(1));
    a->setter = std::move(setter);
    a->onChange = std::move(onChange);
    a->repeats = repeats;
    a->setter(from);
    m_animations.push_back(std::move(a));
    if (!m_timer.isActive())
        m_timer = m_clock.schedule(
            std::chrono::milliseconds(16), [this] { tick(); }, true);
}

// The animated value stays where the last step left it; neither setter nor onChange is called.
void LayerAnimator::stop(const QString& key) {
    std::erase_if(m_animations, [&](const auto& a) { return a->key == key; });
    if (m_animations.empty())
        m_timer.cancel();
}

void LayerAnimator::stopAll() {
    m_animations.clear();
    m_timer.cancel();
}

bool LayerAnimator::isRunning(const QString& key) const {
    return std::any_of(m_animations.begin(), m_animations.end(),
                       [&](const auto& a) { return a->key == key; });
}

void LayerAnimator::tick() {
    const auto now = m_clock.monotonicNow();
    auto running = m_animations; // a setter may start or stop animations
    std::vector<std::function<void()>> changes;
    for (const auto& a : running) {
        // A repeating animation keeps the fraction: 250 ms into a duration of 100 ms gives 2.5, so
        // 0.5. Others are held at 1, so that the last step lands on the end value.
        qreal t = qreal((now - a->start).count()) / qreal(a->duration.count());
        bool done = false;
        if (a->repeats)
            t = t - std::floor(t);
        else if (t >= 1) {
            t = 1;
            done = true;
        }
        a->setter(a->from + (a->to - a->from) * t);
        if (a->onChange)
            changes.push_back(a->onChange);
        // Compares pointers, not keys: an animation the setter has just started under the same key
        // survives.
        if (done)
            std::erase(m_animations, a);
    }
    // Run after all setters, so that a callback sees every value of this step and finished
    // animations already gone. It may start new ones, hence the timer check comes last.
    for (auto& change : changes)
        change();
    if (m_animations.empty())
        m_timer.cancel();
}
