/*
 * Keeps four outline layers and puts pointers to them in the view layer's sublayers while they
 * show; drawInContext strokes that list in order, computing animated values from the clock. A flag
 * for each outline stops the show methods from appending a layer twice, and hide() removes the
 * layers and resets the flags. A list of pulse paths is walked by a timer: when one pulse ends,
 * animationDidStop starts the next.
 */
#include "QuorbitEditor/Annotations/AntsDrawer.h"

#include "QuorbitEditor/Annotations/AnnotationTheme.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"

#include <cmath>

using namespace std::chrono_literals;

namespace {

const QString kLinePhaseKey = QStringLiteral("linePhase");
const QString kLineWidthKey = QStringLiteral("lineWidth");
const QString kPulseName = QStringLiteral("SmartMovePulse");

// Resolves the colour before reading its components, and keeps its colour space; only the alpha is
// replaced.
Platform::Color withAlpha(const Platform::Color& color, double alpha) {
    const Platform::Color c = color.resolved();
    return Platform::Color::rgb(c.red(), c.green(), c.blue(), alpha, c.space());
}

} // namespace

double AntsAnimation::valueAt(std::chrono::milliseconds now, double modelValue) const {
    // Also keeps the division by duration below from dividing by zero.
    if (duration <= 0ms)
        return modelValue;
    const auto elapsed = now - start;
    if (elapsed < 0ms)
        return from;
    if (!repeats && elapsed >= totalDuration())
        return modelValue;
    const double cycle = double(totalDuration().count());
    // t counts in single durations, so it runs to 2 when autoreversing. With 500 ms each way, 750
    // ms gives 1.5, which folds back to 0.5, halfway home.
    double t = std::fmod(double(elapsed.count()), cycle) / double(duration.count());
    if (t > 1)
        t = 2 - t; // the way back of an autoreversing animation
    return from + (to - from) * t;
}

AntsDrawer::AntsDrawer(Platform::Clock& clock)
    : m_clock(clock), m_viewLayer(std::make_shared<AntsViewLayer>()) {
    m_blackLine.name = QStringLiteral("blackLine");
    m_blackLine.strokeColor = Platform::Color::rgb(0, 0, 0);
    m_blackLine.lineWidth = 0.8;
    m_whiteDashes.name = QStringLiteral("whiteDashes");
    m_whiteDashes.strokeColor = Platform::Color::rgb(1, 1, 1);
    m_whiteDashes.lineWidth = 0.8;
    m_bluePulsingOutline.name = QStringLiteral("bluePulsingOutline");
    // Alpha 0 is the model value: the outline is invisible once its one-shot pulse has ended.
    m_bluePulsingOutline.strokeColor = withAlpha(AnnotationTheme::vistrelBlueColor(), 0);
    m_bluePulsingOutline.lineWidth = 1;
    m_staticAnts.name = QStringLiteral("staticAnts");
}

AntsDrawer::~AntsDrawer() = default;

void AntsDrawer::setViewLayer(std::shared_ptr<AntsViewLayer> layer) {
    // Null is replaced by an empty layer, because the other methods use m_viewLayer without
    // checking it.
    m_viewLayer = layer ? std::move(layer) : std::make_shared<AntsViewLayer>();
}

void AntsDrawer::showAntsForPath(const Platform::BezierPath& path, bool march) {
    if (march)
        showMarchingAntsForPath(path);
    else
        showStaticAntsForPath(path);
}

void AntsDrawer::showMarchingAntsForPath(const Platform::BezierPath& path) {
    // The paths are replaced even while the ants march, so a changing selection is followed
    // without restarting the dash animation.
    m_blackLine.path = path;
    m_whiteDashes.path = path;
    if (m_marchingAntsShowing)
        return;
    // Dividing by the zoom keeps the line equally thin on screen: at zoom 2 the width is 0.4. It
    // is read only when marching starts, so a later zoom takes effect after hide() and a new show.
    const double w = 0.8 / m_zoomLevel;
    m_blackLine.lineWidth = w;
    m_whiteDashes.lineWidth = w;
    m_whiteDashes.lineDashPattern = {7 * w, 7 * w};
    // Black goes in first so that the white dashes are painted over it.
    m_viewLayer->sublayers.append(&m_blackLine);
    m_viewLayer->sublayers.append(&m_whiteDashes);
    AntsAnimation phase;
    phase.keyPath = QStringLiteral("lineDashPhase");
    // The phase travels 14 * w, exactly one dash plus one gap, so the jump back at each repeat is
    // not visible.
    phase.from = 7 * w;
    phase.to = 21 * w;
    phase.duration = 500ms;
    phase.repeats = true;
    phase.start = m_clock.monotonicNow();
    m_whiteDashes.animations.insert(kLinePhaseKey, phase);
    m_marchingAntsShowing = true;
}

void AntsDrawer::showStaticAntsForPath(const Platform::BezierPath& path) {
    m_staticAntsPath = path;
    if (m_staticAntsShowing)
        return;
    m_staticAnts.frame = m_viewLayer->frame;
    m_staticAnts.needsDisplay = true;
    m_viewLayer->sublayers.append(&m_staticAnts);
    m_staticAntsShowing = true;
}

void AntsDrawer::showBluePulsingOutlineForArrayOfPaths(const QList<Platform::BezierPath>& paths) {
    // An empty list starts no pulse; one already running then ends without a successor.
    m_animationArray = paths;
    m_animationIndex = 0;
    if (!paths.isEmpty())
        showBluePulsingOutlineForPath(paths.first());
}

void AntsDrawer::showBluePulsingOutlineForPath(const Platform::BezierPath& path) {
    if (m_pulsingOutlineShowing)
        return;
    m_bluePulsingOutline.path = path;
    // The alpha animation is stored under the "linePhase" key, so this test tells whether a pulse
    // is already set up.
    if (!m_bluePulsingOutline.animations.contains(kLinePhaseKey)) {
        m_bluePulsingOutline.lineWidth = 1 / m_zoomLevel;
        const auto now = m_clock.monotonicNow();
        AntsAnimation colour;
        colour.keyPath = QStringLiteral("strokeAlpha");
        colour.from = 0;
        colour.to = 1;
        colour.duration = 500ms;
        colour.autoreverses = true;
        colour.name = kPulseName;
        colour.start = now;
        AntsAnimation width;
        width.keyPath = QStringLiteral("lineWidth");
        width.from = m_bluePulsingOutline.lineWidth;
        width.to = m_bluePulsingOutline.lineWidth + 2;
        width.duration = 500ms;
        width.autoreverses = true;
        width.start = now;
        m_bluePulsingOutline.animations.insert(kLinePhaseKey, colour);
        m_bluePulsingOutline.animations.insert(kLineWidthKey, width);
        // Both animations last 500 ms out and 500 ms back, so one timer at 1000 ms ends them
        // together. The animations are removed before animationDidStop, which may add new ones for
        // the next path.
        m_pulseTimer = m_clock.schedule(colour.totalDuration(), [this, colour] {
            m_bluePulsingOutline.animations.remove(kLinePhaseKey);
            m_bluePulsingOutline.animations.remove(kLineWidthKey);
            animationDidStop(colour, true);
        });
    }
    m_viewLayer->sublayers.append(&m_bluePulsingOutline);
    m_pulsingOutlineShowing = true;
}

void AntsDrawer::animationDidStop(const AntsAnimation& animation, bool) {
    if (animation.name != kPulseName || m_animationArray.isEmpty())
        return;
    // With three paths the index goes to 1 and 2, each starting a pulse, then to 3, where the
    // sequence stops.
    ++m_animationIndex;
    if (m_animationIndex < quint64(m_animationArray.size())) {
        // Must come first: showBluePulsingOutlineForPath returns at once while the showing flag is
        // set.
        hide();
        showBluePulsingOutlineForPath(m_animationArray.at(qsizetype(m_animationIndex)));
    }
}

void AntsDrawer::removeFromViewLayer(AntsLayer& layer) {
    m_viewLayer->sublayers.removeAll(&layer);
}

void AntsDrawer::hide() {
    if (m_staticAntsShowing) {
        removeFromViewLayer(m_staticAnts);
        m_staticAntsShowing = false;
    }
    if (m_marchingAntsShowing) {
        removeFromViewLayer(m_blackLine);
        removeFromViewLayer(m_whiteDashes);
        m_whiteDashes.animations.clear();
        m_marchingAntsShowing = false;
    }
    if (m_pulsingOutlineShowing) {
        removeFromViewLayer(m_bluePulsingOutline);
        m_bluePulsingOutline.animations.clear();
        // Without this, the pending timer could still advance to the next path after hiding.
        m_pulseTimer.cancel();
        m_pulsingOutlineShowing = false;
    }
}

void AntsDrawer::drawShapeLayer(DrawingContext& context, const AntsLayer& layer) const {
    const auto now = m_clock.monotonicNow();
    // Works on a copy, so the animated width and dash are never written back to the layer.
    Platform::BezierPath path = layer.path;
    double width = layer.lineWidth;
    double phase = layer.lineDashPhase;
    Platform::Color colour = layer.strokeColor;
    // The hash has no fixed order, which does no harm here because a layer's animations each drive
    // a different property.
    for (const AntsAnimation& a : layer.animations) {
        if (a.keyPath == QStringLiteral("lineDashPhase"))
            phase = a.valueAt(now, phase);
        else if (a.keyPath == QStringLiteral("lineWidth"))
            width = a.valueAt(now, width);
        else if (a.keyPath == QStringLiteral("strokeAlpha"))
            colour = withAlpha(colour, a.valueAt(now, colour.resolved().alpha()));
    }
    path.setLineWidth(width);
    path.setLineDash(layer.lineDashPattern, phase);
    context.setStrokeColor(colour);
    context.strokePath(path);
}

void AntsDrawer::drawStaticAnts(DrawingContext& context) const {
    if (m_staticAntsPath.isEmpty())
        return;
    context.saveGState();
    context.setAntialiasing(false);
    // Computed at each draw, so static ants follow a zoom change at once, unlike marching ones.
    const double w = 0.8 / m_zoomLevel;
    Platform::BezierPath path = m_staticAntsPath;
    path.setLineWidth(w);
    context.setStrokeColor(Platform::Color::rgb(0, 0, 0));
    context.strokePath(path);
    // Dashes the same path in white over the solid black stroke, so black shows through the gaps.
    path.setLineDash({7 * w, 7 * w}, 7 * w);
    context.setStrokeColor(Platform::Color::rgb(1, 1, 1));
    context.strokePath(path);
    context.restoreGState();
}

void AntsDrawer::drawInContext(DrawingContext& context) const {
    context.saveGState();
    for (const AntsLayer* layer : m_viewLayer->sublayers) {
        // Recognised by address: this layer's own path is never set, and its outline lives in
        // m_staticAntsPath.
        if (layer == &m_staticAnts)
            drawStaticAnts(context);
        else
            drawShapeLayer(context, *layer);
    }
    context.restoreGState();
}
