#pragma once

#include "Platform/Core/Clock.h"
#include "QuorbitEditor/Annotations/AntsLayer.h"
#include "QuorbitEditor/Annotations/AntsViewLayer.h"

#include <memory>

class DrawingContext;

// The outline of a pixel selection as marching ants (white dashes running over a black
// line) or static ants, and a blue outline pulsing round Smart Move's detected objects one
// after another. The layers keep their animations; drawInContext paints them at the
// clock's time, so marching needs no redraw of the canvas below. Main thread only.
class AntsDrawer {
public:
    explicit AntsDrawer(Platform::Clock& clock = Platform::Clock::system());
    ~AntsDrawer();
    AntsDrawer(const AntsDrawer&) = delete;
    AntsDrawer& operator=(const AntsDrawer&) = delete;

    void showAntsForPath(const Platform::BezierPath& path, bool march);
    void showMarchingAntsForPath(const Platform::BezierPath& path);
    void showStaticAntsForPath(const Platform::BezierPath& path);
    void showBluePulsingOutlineForArrayOfPaths(const QList<Platform::BezierPath>& paths);
    void showBluePulsingOutlineForPath(const Platform::BezierPath& path);
    void hide();
    // Marching or static ants; the pulse does not count.
    bool isShowing() const { return m_marchingAntsShowing || m_staticAntsShowing; }

    bool marchingAntsShowing() const { return m_marchingAntsShowing; }
    bool staticAntsShowing() const { return m_staticAntsShowing; }
    bool pulsingOutlineShowing() const { return m_pulsingOutlineShowing; }
    double zoomLevel() const { return m_zoomLevel; }
    void setZoomLevel(double zoom) { m_zoomLevel = zoom > 0 ? zoom : 1; }
    // The owner's layer; a fresh empty one at creation.
    std::shared_ptr<AntsViewLayer> viewLayer() const { return m_viewLayer; }
    void setViewLayer(std::shared_ptr<AntsViewLayer> layer);
    const AntsLayer& blackLine() const { return m_blackLine; }
    const AntsLayer& whiteDashes() const { return m_whiteDashes; }
    const AntsLayer& bluePulsingOutline() const { return m_bluePulsingOutline; }
    const AntsLayer& staticAnts() const { return m_staticAnts; }
    Platform::BezierPath staticAntsPath() const { return m_staticAntsPath; }
    QList<Platform::BezierPath> animationArray() const { return m_animationArray; }
    quint64 animationIndex() const { return m_animationIndex; }

    // The view layer's sublayers as they look now, into the context (the view's drawing).
    void drawInContext(DrawingContext& context) const;
    // The static ants along the stored path.
    void drawStaticAnts(DrawingContext& context) const;
    // The pulse moves on to the next path.
    void animationDidStop(const AntsAnimation& animation, bool finished);

private:
    void removeFromViewLayer(AntsLayer& layer);
    void drawShapeLayer(DrawingContext& context, const AntsLayer& layer) const;

    Platform::Clock& m_clock;
    bool m_marchingAntsShowing = false;
    bool m_staticAntsShowing = false;
    bool m_pulsingOutlineShowing = false;
    double m_zoomLevel = 1;
    std::shared_ptr<AntsViewLayer> m_viewLayer;
    AntsLayer m_blackLine;
    AntsLayer m_whiteDashes;
    AntsLayer m_bluePulsingOutline;
    AntsLayer m_staticAnts;
    Platform::BezierPath m_staticAntsPath;
    QList<Platform::BezierPath> m_animationArray;
    quint64 m_animationIndex = 0;
    Platform::Timer m_pulseTimer;
};
