#pragma once

#include <QList>
#include <QRect>
#include <QTransform>
#include <QVariantMap>

#include <functional>
#include <memory>

class DrawingContext;
class ShapeGraphic;

// One frame of a canvas: its objects drawn in stacking order into a DrawingContext.
//
// Threads: the thread that owns the document hands the whole frame to runOnPool and waits,
// so nothing edits the objects while they draw and no lock guards them. A frame runs on a
// thread of the global pool because Qt's raster engine splits large fills across that pool
// unless the painting thread is one of its own. Nothing a frame calls may wait on the main
// thread, and long background jobs run on queues of their own, never on the global pool, so a
// frame is never starved of its threads.
class DrawingFrame {
public:
    using Objects = QList<std::shared_ptr<ShapeGraphic>>;

    // Runs `frame` as one task on the global thread pool, on a thread reserved for it so it
    // never queues behind other work, and returns when it has run. Run in place when called
    // on a thread of the pool already. The context must be made (and made current) inside.
    static void runOnPool(const std::function<void()>& frame);

    // The device pixels to redraw so that `area` comes out as in a whole redraw: grown by what
    // the objects that read the pixels below them (blur and pixelate regions, magnifiers) read
    // when they reach into it. `toDevice` maps model points to the context's device pixels.
    static QRect areaToDraw(const Objects& objects, const QRect& area, const QTransform& toDevice,
                            double scaleFactor);

    // Draws, back to front, every object whose dirty rectangle reaches into the context's
    // redraw area (all of them when it covers the image). The caller has set the redraw area,
    // grown by areaToDraw, and drawn what lies below the objects there.
    static void drawObjects(DrawingContext& context, const Objects& objects,
                            const QVariantMap& contextInfo);
};
