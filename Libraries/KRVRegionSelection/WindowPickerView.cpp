/*
 * Shows one screen of the window picker as a tree of layers and animates it open and shut.
 * addWindowInfo() fills the tree; animateOut() then dims the desktop and glides the thumbnails to
 * the places spreadLayout() finds by pushing boxes apart step by step, shrinking and centring
 * them. Hover tracking starts when the dimming ends, and setCursorLocation() then moves the tint
 * and name bubble from layer to layer. animateIn() runs the way back and tells the parent selector
 * once the desktop is bright again. The order of m_windowInfos ties layers, boxes and targets
 * together by index.
 */
#include "Libraries/KRVRegionSelection/WindowPickerView.h"

#include "Libraries/KRVRegionSelection/WindowPicker.h"

#include <QFontMetricsF>

#include <cmath>
#include <limits>

namespace {

// The first three names identify runs in the animator, the other three the sublayers of a hovered
// thumbnail; getLayerAtPoint() finds the bubble again by the names selectLayer() gave it.
const QString kFadeOut = QStringLiteral("FadeOutAnimation");
const QString kFadeIn = QStringLiteral("FadeInAnimation");
const QString kMove = QStringLiteral("moveAnimation");
const QString kTint = QStringLiteral("hoverTint");
const QString kBubble = QStringLiteral("hoverBubble");
const QString kLabel = QStringLiteral("hoverLabel");

// Overlap needs a common area of positive size: boxes that only touch do not overlap.
bool overlaps(const QRectF& a, const QRectF& b) {
    // QRectF::top() is the smaller y, which in y-up points is the lower edge, hence the swapped
    // names.
    const float left = std::max(float(a.left()), float(b.left()));
    const float right = std::min(float(a.right()), float(b.right()));
    const float bottom = std::max(float(a.top()), float(b.top()));
    const float top = std::min(float(a.bottom()), float(b.bottom()));
    return right > left && top > bottom;
}

float areaOfLargestBox(const QList<QRectF>& boxes) {
    float largest = 0;
    for (const QRectF& box : boxes)
        largest = std::max(largest, float(box.width() * box.height()));
    return largest;
}

float angleBetweenBox(const QRectF& from, const QRectF& to) {
    const QPointF a = from.center(), b = to.center();
    // Two boxes with the same centre give atan2(0, 0), which is 0, so the first is pushed left;
    // the second then finds it on its left and is pushed right, and the pair comes apart.
    return std::atan2(float(b.y()) - float(a.y()), float(b.x()) - float(a.x()));
}

// One step: every box is pushed away from each box it overlaps, a box as large as the
// largest one by ten points, smaller ones proportionally less, but never less than the
// minimum push in all.
void explodeBoxesSingleStep(QList<QRectF>& boxes, float normalizer) {
    for (int i = 0; i < boxes.size(); ++i) {
        float dx = 0, dy = 0;
        for (int j = 0; j < boxes.size(); ++j) {
            if (i == j || !overlaps(boxes.at(i), boxes.at(j)))
                continue;
            const float angle = angleBetweenBox(boxes.at(i), boxes.at(j));
            // The push on box i grows with the area of the other box. With the largest at 20000
            // square points and a neighbour of 10000, the neighbour moves 10 points a step and the
            // large one 5. Boxes that overlap have positive sides, so the normalizer is not zero
            // here.
            const float magnitude =
                float(boxes.at(j).width() * boxes.at(j).height()) / normalizer * 10.0f;
            dx += magnitude * std::cos(angle);
            dy += magnitude * std::sin(angle);
        }
        const float length = std::hypot(dx, dy);
        // A push of (0.3, 0.4) is 0.5 long and becomes (0.6, 0.8). Pushes that cancel out exactly
        // leave no direction to lengthen and a zero to divide by, so they are left alone.
        if (length > 0 && length < WindowPickerView::kMinimumPush) {
            dx *= WindowPickerView::kMinimumPush / length;
            dy *= WindowPickerView::kMinimumPush / length;
        }
        // The box moves at once, so the boxes after it in the same step react to its new place.
        boxes[i].translate(-dx, -dy);
    }
}

} // namespace

WindowPickerView::WindowPickerView(const QRectF& frame, Platform::Clock& clock, qreal backingScale)
    : m_frame(frame), m_clock(clock), m_backingScale(backingScale), m_animator(clock) {
    m_root.frame = QRectF(QPointF(0, 0), frame.size());
    m_root.backgroundColor = Qt::black;
}

WindowPickerView::~WindowPickerView() {
    // Members are destroyed in reverse order, the layers of m_root before m_animator, so the runs
    // holding pointers to those layers are stopped first.
    m_animator.stopAll();
}

void WindowPickerView::changed() {
    if (m_changed)
        m_changed(QRegion(QRect(QPoint(0, 0), m_frame.size().toSize())));
}

void WindowPickerView::addWindowInfo(const WindowInfoRef& info) {
    if (!info)
        return;
    // The desktop stays out of m_windowInfos, which keeps it out of the spread, the glide and the
    // hit test. desktopLayer() looks under ID 0, so only a desktop entry with that ID is dimmed.
    if (info->isDesktop())
        m_desktopWindowInfo = info;
    else
        m_windowInfos << info;
    auto layer = std::make_unique<Layer>(info->name());
    layer->contents = info->image();
    layer->frame = convertScreenRectToView(info->frame());
    // The root layer owns the new layer; the hash only borrows the pointer.
    Layer* added = m_root.addSublayer(std::move(layer));
    m_windowIDsToLayers.insert(info->windowID(), added);
    changed();
}

// The first match in the order of addWindowInfo() wins. A bubble's frame is relative to the tint
// and the tint's to the layer, so both origins are added: over a 40 wide thumbnail at x = 100, a
// bubble 90 wide starts at 75 and still counts as a hit.
Layer* WindowPickerView::getLayerAtPoint(const QPointF& p) const {
    for (const WindowInfoRef& info : m_windowInfos) {
        Layer* layer = m_windowIDsToLayers.value(info->windowID());
        if (!layer)
            continue;
        if (layer->frame.contains(p))
            return layer;
        // The name's bubble may reach beyond a small thumbnail.
        if (Layer* tint = layer->find(kTint))
            if (Layer* bubble = tint->find(kBubble))
                if (bubble->frame.translated(layer->frame.topLeft() + tint->frame.topLeft())
                        .contains(p))
                    return layer;
    }
    return nullptr;
}

qint64 WindowPickerView::idOfWindowAtPoint(const QPointF& p) const {
    Layer* layer = getLayerAtPoint(p);
    if (!layer)
        return -1;
    QList<qint32> keys;
    for (auto it = m_windowIDsToLayers.cbegin(); it != m_windowIDsToLayers.cend(); ++it)
        if (it.value() == layer)
            keys << it.key();
    return keys.size() == 1 ? keys.first() : -1;
}

void WindowPickerView::setCursorLocation(const QPointF& p) {
    // Tracking is off until the fade-out has ended. The fade takes 260 ms and the glide 250, so
    // the tint, sized once from the layer's frame, is meant for a thumbnail that has come to rest.
    if (!m_trackCursor)
        return;
    Layer* layer = getLayerAtPoint(p);
    if (layer == m_hoverLayer)
        return;
    if (m_hoverLayer)
        deselectLayer(m_hoverLayer);
    m_hoverLayer = layer;
    if (layer)
        selectLayer(layer);
}

void WindowPickerView::selectLayer(Layer* layer) {
    if (!layer)
        return;
    QFont font;
    font.setPixelSize(16);
    const QFontMetricsF metrics(font);
    const QSizeF labelSize(metrics.horizontalAdvance(layer->name), metrics.height());
    const QSizeF bubbleSize(labelSize.width() + 15, labelSize.height() + 10);
    const QRectF bounds(QPointF(0, 0), layer->frame.size());

    Layer* tint = layer->add(kTint);
    tint->frame = bounds;
    tint->backgroundColor = QColor::fromRgbF(0.41f, 0.69f, 0.9f, 0.3f);
    Layer* bubble = tint->add(kBubble);
    // A label of 85 by 20 gets a bubble of 100 by 30, which sits at (50, 45) in a 200 by 120
    // thumbnail and holds the label at (7.5, 5).
    bubble->frame = QRectF(QPointF(bounds.center().x() - bubbleSize.width() / 2,
                                   bounds.center().y() - bubbleSize.height() / 2),
                           bubbleSize);
    bubble->path.addRoundedRect(QRectF(QPointF(0, 0), bubbleSize), 10, 10);
    bubble->fillColor = QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.75f);
    Layer* label = bubble->add(kLabel);
    label->frame = QRectF(QPointF((bubbleSize.width() - labelSize.width()) / 2,
                                  (bubbleSize.height() - labelSize.height()) / 2),
                          labelSize);
    label->text = layer->name;
    label->font = font;
    label->textColor = Qt::white;
    changed();
}

void WindowPickerView::deselectLayer(Layer* layer) {
    if (!layer)
        return;
    layer->removeAllSublayers();
    changed();
}

QRectF WindowPickerView::boundingBoxOfRects(const QList<QRectF>& boxes) {
    // The start values give way to the first box; an empty list would leave them in place, hence
    // the null rectangle below.
    float minX = 2147483648.0f, minY = 2147483648.0f;
    float maxX = -2147483648.0f, maxY = -2147483648.0f;
    for (const QRectF& box : boxes) {
        minX = std::min(minX, float(box.left()));
        minY = std::min(minY, float(box.top()));
        maxX = std::max(maxX, float(box.right()));
        maxY = std::max(maxY, float(box.bottom()));
    }
    if (boxes.isEmpty())
        return {};
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

bool WindowPickerView::anyBoxesOverlap(const QList<QRectF>& boxes) {
    for (int i = 0; i < boxes.size(); ++i)
        for (int j = i + 1; j < boxes.size(); ++j)
            if (overlaps(boxes.at(i), boxes.at(j)))
                return true;
    return false;
}

QList<QRectF> WindowPickerView::spreadLayout(const QList<QRectF>& input, const QSizeF& viewSize,
                                             int* steps) {
    QList<QRectF> boxes = input;
    int taken = 0;
    if (!boxes.isEmpty()) {
        const float normalizer = areaOfLargestBox(boxes);
        // Ends at the first step without overlaps or at the limit, in which case some boxes may
        // still overlap.
        while (taken < kMaxSpreadSteps && anyBoxesOverlap(boxes)) {
            explodeBoxesSingleStep(boxes, normalizer);
            ++taken;
        }
        const QRectF bounds = boundingBoxOfRects(boxes);
        // Starting from 1, the scale can shrink but never enlarge: bounds of 1600 by 500 in a view
        // of 800 by 600 give min(1, 0.5, 1.2) = 0.5. One factor for both axes keeps the
        // proportions.
        qreal scale = 1;
        if (bounds.width() > 0)
            scale = std::min(scale, viewSize.width() / bounds.width());
        if (bounds.height() > 0)
            scale = std::min(scale, viewSize.height() / bounds.height());
        for (QRectF& box : boxes)
            box =
                QRectF(box.x() * scale, box.y() * scale, box.width() * scale, box.height() * scale);
        // Scaling about the origin also moves the boxes, so the bounds are measured again. If
        // those above began at (0, 0), they are now 800 by 250 with centre (400, 125), and the
        // offset is (0, 175).
        const QRectF scaled = boundingBoxOfRects(boxes);
        const QPointF offset(viewSize.width() / 2 - scaled.center().x(),
                             viewSize.height() / 2 - scaled.center().y());
        for (QRectF& box : boxes)
            box.translate(offset);
    }
    if (steps)
        *steps = taken;
    return boxes;
}

QList<QRectF> WindowPickerView::calculateNewRects2() const {
    QList<QRectF> boxes;
    // The input is the windows' real frames, not the layers' current ones, so a running glide does
    // not affect the result.
    for (const WindowInfoRef& info : m_windowInfos)
        boxes << info->frame();
    return spreadLayout(boxes, m_frame.size());
}

void WindowPickerView::moveLayersTo(const QList<QRectF>& targets) {
    QList<Layer*> layers;
    QList<QRectF> starts;
    for (const WindowInfoRef& info : m_windowInfos) {
        Layer* layer = m_windowIDsToLayers.value(info->windowID());
        // A missing layer still takes its slot, or the later layers would be paired with the wrong
        // targets.
        layers << layer;
        starts << (layer ? layer->frame : QRectF());
    }
    m_animator.animate(
        kMove, 0, 1, kMoveDuration,
        [layers, starts, targets](qreal t) {
            for (int i = 0; i < layers.size() && i < targets.size(); ++i) {
                if (!layers.at(i))
                    continue;
                const QRectF& a = starts.at(i);
                const QRectF& b = targets.at(i);
                layers.at(i)->frame =
                    QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t,
                           a.width() + (b.width() - a.width()) * t,
                           a.height() + (b.height() - a.height()) * t);
            }
        },
        false, [this] { changed(); });
}

void WindowPickerView::fadeOutDesktop() {
    Layer* desktop = desktopLayer();
    const qreal from = desktop ? desktop->opacity : 1;
    // A screen without a desktop entry still runs the fade's time, so its picker completes.
    m_animator.animate(
        kFadeOut, from, kDimmedOpacity, kFadeDuration,
        [desktop](qreal v) {
            if (desktop)
                desktop->opacity = v;
        },
        false,
        [this] {
            changed();
            if (!m_animator.isRunning(kFadeOut))
                animationDidStop(kFadeOut);
        });
}

void WindowPickerView::fadeInDesktop() {
    Layer* desktop = desktopLayer();
    // Closing halfway through the dimming starts from the opacity reached, say 0.6, so the desktop
    // does not jump.
    const qreal from = desktop ? desktop->opacity : kDimmedOpacity;
    m_animator.animate(
        kFadeIn, from, 1.0, kFadeDuration,
        [desktop](qreal v) {
            if (desktop)
                desktop->opacity = v;
        },
        false,
        [this] {
            changed();
            if (!m_animator.isRunning(kFadeIn))
                animationDidStop(kFadeIn);
        });
}

void WindowPickerView::animationDidStop(const QString& name) {
    if (name == kFadeOut) {
        m_trackCursor = true;
    } else if (name == kFadeIn) {
        if (m_parentSelector)
            m_parentSelector->animationComplete();
    }
}

void WindowPickerView::animateOut() {
    if (m_hoverLayer)
        deselectLayer(m_hoverLayer);
    const QList<QRectF> targets = calculateNewRects2();
    fadeOutDesktop();
    moveLayersTo(targets);
}

void WindowPickerView::animateIn() {
    // A fade-out still running would start the hover tracking after the picker closed.
    m_animator.stop(kFadeOut);
    m_trackCursor = false;
    fadeInDesktop();
    QList<QRectF> home;
    for (const WindowInfoRef& info : m_windowInfos)
        home << convertScreenRectToView(info->frame());
    // The glide starts from the frames the layers have now, so a picker closed in mid-glide turns
    // back from there.
    moveLayersTo(home);
    if (m_hoverLayer)
        deselectLayer(m_hoverLayer);
}

bool WindowPickerView::isAnimating() const {
    return m_animator.isRunning(kFadeOut) || m_animator.isRunning(kFadeIn) ||
           m_animator.isRunning(kMove);
}
