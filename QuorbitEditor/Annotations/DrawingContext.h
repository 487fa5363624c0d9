#pragma once

#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Shadow.h"

#include <QFont>
#include <QImage>
#include <QMetaType>
#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <QRectF>
#include <QTransform>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The graphics context every drawer draws into: a QPainter on a QImage in device pixels,
// seen in the model's y-up points. The flip happens here and only here; images and text
// are drawn upright. A shadow (its offset and blur following the current transform)
// applies to what follows it as a whole: each drawing
// operation, or a transparency layer together, casts it through ImageFilters::shadowPass.
// Drawers reach the context that is current on their thread (Scope). A context belongs to the
// thread that made it; frames are drawn on a thread of the global pool (DrawingFrame) while
// the thread that owns the objects waits, so drawers read their objects without locks.
class DrawingContext {
public:
    enum class CompositeOperation {
        SourceOver,
        Clear,
        Copy,
        SourceIn,
        SourceOut,
        SourceAtop,
        DestinationOver,
        DestinationIn,
        DestinationOut,
        DestinationAtop,
        Xor,
        Multiply,
        Screen,
        Darken,
        Lighten,
    };

    // `image` (converted to premultiplied ARGB when it is not) is drawn on at
    // `scaleFactor` device pixels per point; the model origin is its bottom-left corner.
    explicit DrawingContext(QImage& image, double scaleFactor = 1.0);
    ~DrawingContext();
    DrawingContext(const DrawingContext&) = delete;
    DrawingContext& operator=(const DrawingContext&) = delete;

    // Makes the context current for the drawers while it lives.
    class Scope {
    public:
        explicit Scope(DrawingContext& context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        DrawingContext* m_previous;
    };
    static DrawingContext* current();

    // The context-info dictionary of a drawing pass into this context: the layer, its
    // scale factor and colour space, the area being redrawn and the bounds, both in device
    // pixels, and "rendering" while exporting or flattening.
    QVariantMap contextInfo(const QRectF& dirtyRectInPixels, const QRectF& boundsInPixels,
                            bool rendering = false);
    // The context a dictionary names under kContextInfoMainLayer; none when missing.
    static DrawingContext* fromContextInfo(const QVariantMap& contextInfo);
    // kContextInfoScaleFactor, 1 when missing or not a positive number.
    static double scaleFactorFromContextInfo(const QVariantMap& contextInfo);
    // kContextInfoBounds (or another rectangle key); the zero rectangle when missing.
    static QRectF rectFromContextInfo(const QVariantMap& contextInfo, const char* key);

    // The device pixels (of the image) whose result must equal a whole redraw; pixels outside
    // keep what they held or get parts of the drawing. Objects that do not reach into it are
    // skipped (DrawingFrame). The image's rectangle unless set; set it before drawing begins.
    void setRedrawArea(const QRect& deviceRect);
    QRect redrawArea() const { return m_redrawArea; }
    // The device pixels of the whole canvas, in the image's coordinates: layers hold what their
    // drawing reaches within them (grown by their shadow's reach), whatever part of the canvas
    // the image shows, so a frame of part of a canvas draws each layer as the whole frame does
    // and clips only where it is put down. The image's rectangle unless set.
    void setCanvasBounds(const QRect& deviceRect);
    QRect canvasBounds() const { return m_canvasBounds; }
    // The innermost painter's world transform: model points to device pixels.
    QTransform worldTransform() const;

    QImage& image() { return m_image; }
    double scaleFactor() const { return m_scaleFactor; }
    // The painter of the innermost layer, in model coordinates.
    QPainter& painter();

    // Graphics state: the painter's transform, clip and hints with the colours, the
    // shadow and the composite operation.
    void saveGState();
    void restoreGState();
    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void concat(const QTransform& transform);
    void clipToPath(const Platform::BezierPath& path);
    void clipToRect(const QRectF& rect);
    void setAntialiasing(bool on);

    void setFillColor(const Platform::Color& color) { state().fill = color; }
    Platform::Color fillColor() const { return state().fill; }
    void setStrokeColor(const Platform::Color& color) { state().stroke = color; }
    Platform::Color strokeColor() const { return state().stroke; }
    // None to stop casting one. Offset and blur are in points and follow the scale factor.
    void setShadow(const std::optional<Platform::Shadow>& shadow) { state().shadow = shadow; }
    std::optional<Platform::Shadow> shadow() const { return state().shadow; }
    void setCompositeOperation(CompositeOperation operation);
    CompositeOperation compositeOperation() const { return state().composite; }
    // Opacity of the operations that follow, 0 to 1.
    void setAlpha(double alpha) { state().alpha = alpha; }

    // Drawing, in model points with the current state.
    void fillPath(const Platform::BezierPath& path);
    void strokePath(const Platform::BezierPath& path);
    void fillRect(const QRectF& rect);
    // Upright in the model rectangle.
    void drawImage(const QImage& image, const QRectF& rect, double opacity = 1.0);
    // Upright, the baseline starting at `point`.
    void drawText(const QString& text, const QFont& font, const QPointF& point);
    // The pattern that stands for transparent pixels: light and dark grey squares of side
    // `squareWidth` points, lined up on the model origin. Nothing for a width that is not a
    // positive number.
    void fillRectWithCheckerboard(const QRectF& rect, double squareWidth);

    // Everything drawn until the matching end is composed first, then put down as one with
    // the alpha, the shadow and the composite operation in force at the begin.
    void beginTransparencyLayer(double alpha = 1.0);
    // The same for drawing that stays within `bounds` (model points, current transform):
    // the layer holds only that area, and what falls outside it is dropped; the layer's
    // shadow still falls where it falls. Without bounds a layer holds the clip in force.
    void beginTransparencyLayer(double alpha, const QRectF& bounds);
    void endTransparencyLayer();
    int transparencyLayerDepth() const { return int(m_layers.size()) - 1; }

    // The pixels composed so far on the context's image (the layer below what is being
    // drawn), in device pixels, y-down; the part outside the image is transparent.
    QImage readBack(const QRect& deviceRect) const;
    // The same of the innermost layer: what the drawing so far put in it (the context's image
    // outside any layer). Effects that rework the finished picture read it so, since the
    // flat pass may run inside the layer that casts the document's shadow.
    QImage readBackInnermost(const QRect& deviceRect) const;
    // Reworks the innermost layer's pixels of `deviceRect` in place: `work` gets the layer's
    // image and where `deviceRect` lies in it (within the image). For whole-picture passes
    // that would otherwise read a picture-sized copy back and draw it down again.
    void reworkInnermost(const QRect& deviceRect,
                         const std::function<void(QImage& pixels, const QRect& area)>& work);
    // Device pixels (y-down) of a model rectangle under the current transform.
    QRectF deviceRectForRect(const QRectF& rect) const;

    static QPainter::CompositionMode compositionModeFor(CompositeOperation operation);

    // A clip set through the context: in device pixels, and as it was set.
    struct Clip {
        QPainterPath device;
        QTransform transform;
        QPainterPath path;
        std::optional<QRectF> rect;
        void applyTo(QPainter& painter) const;
    };

    // What one object put down on the image, kept to be put down again the same way: each
    // layer and its shadow as an image in device pixels with its composition, opacity and
    // the clips in force. Pixels come out exactly as drawn; blend modes apply when composing,
    // so a picture stays valid over whatever lies below it.
    struct Picture {
        struct Piece {
            QImage image;
            QPoint at;
            QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
            double opacity = 1.0;
            std::vector<Clip> clips;
            // Under a mode a clear pixel changes nothing in: for each row of the image, the
            // first and the last column that are not clear (first above last for a clear
            // row), so that putting it down walks only those.
            std::vector<std::pair<int, int>> rowSpans;
        };
        std::vector<Piece> pieces;
        qint64 bytes = 0;
    };
    // From beginPicture to endPicture, what layers put down on the image is kept instead of
    // drawn. endPicture answers none when something was drawn straight on the image (an
    // operation without a layer, or a drawer painting on `painter()`): such an object is
    // drawn live. Only outside any layer.
    void beginPicture();
    std::optional<Picture> endPicture();
    // Puts a picture down on the image, within the redraw area.
    void drawPicture(const Picture& picture);
    // Puts pictures down one after another, as drawPicture would each in turn. Pieces that go
    // down plainly on the image (source-over at full opacity, within at most one rectangle of
    // clip) are composed together without the painter, on several threads when large.
    void drawPictures(const std::vector<const Picture*>& pictures);
    // A context that only records pictures for `frame`: the same scale, transform and canvas
    // bounds, over a pixel of its own, so nothing it draws reaches the frame's image.
    static std::unique_ptr<DrawingContext> recorderFor(const DrawingContext& frame);

private:
    // A recorder's context over its own pixel.
    explicit DrawingContext(double scaleFactor);
    // A fresh context fills and strokes in opaque black, as the platform's contexts do.
    struct State {
        Platform::Color fill = Platform::Color::white(0, 1);
        Platform::Color stroke = Platform::Color::white(0, 1);
        std::optional<Platform::Shadow> shadow;
        CompositeOperation composite = CompositeOperation::SourceOver;
        double alpha = 1.0;
        // The clips set through the context: a layer holds what they let through and
        // applies them again inside.
        std::vector<Clip> clips;
    };
    struct Layer;
    State& state() { return m_states.back(); }
    const State& state() const { return m_states.back(); }
    // Runs `draw`, which paints within `bounds` (model points), on the innermost painter,
    // through an implicit layer when a shadow is set.
    template <typename F> void paint(const QRectF& bounds, F&& draw);
    // `deviceBounds`: device pixels beyond which the layer's drawing is dropped.
    void pushLayer(double alpha, const std::optional<QRectF>& deviceBounds);
    void popLayer();
    // A cleared image of `size` for a layer at `depth` (0 for the outermost), over the
    // buffer kept for that depth; valid until the next layer at that depth begins.
    QImage layerImage(size_t depth, const QSize& size);
    // The innermost painter, for the context's own use (painter() marks a recording live).
    QPainter& top();
    // Keeps the `source` part of `image`, which goes down at `at`.
    // The clip rectangle drawing on the image comes through when pieces may be composed on
    // its pixels directly (see drawPictures); none when the painter would change them.
    std::optional<QRect> directCompositionClip();
    void recordPiece(const QImage& image, const QRect& source, const QPoint& at,
                     QPainter::CompositionMode mode, double opacity);

    // The pixel of a recorder.
    QImage m_ownImage;
    QImage& m_image;
    double m_scaleFactor;
    std::vector<State> m_states;
    std::vector<std::unique_ptr<Layer>> m_layers;
    // Pixel memory for the layers, one by nesting depth, kept from layer to layer and grown
    // as needed: a layer per object must not cost an allocation and fresh pages each.
    std::vector<QImage> m_layerBuffers;
    QRect m_redrawArea;
    QRect m_canvasBounds;
    std::unique_ptr<Picture> m_recording;
    bool m_recordingIncomplete = false;
};

Q_DECLARE_METATYPE(DrawingContext*)
