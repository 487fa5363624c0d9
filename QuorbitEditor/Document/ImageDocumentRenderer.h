#pragma once

#include "Platform/Core/Object.h"
#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Image/BitmapFileType.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"

#include <QByteArray>
#include <QRectF>
#include <QVariantMap>

#include <memory>
#include <optional>

class DocRenderer;
class DrawingContext;
class SelectionObjectProtocol;

// Turns a document's data into pixels for one job: made by a factory, used and dropped.
// The flattened half (background, flattened objects, effects; with the document's shadow
// around it as one shape) is drawn first, the live objects above it.
class ImageDocumentRenderer : public Platform::Object {
public:
    QString className() const override { return QStringLiteral("ImageDocumentRenderer"); }

    // Renders at the data's scale; bitmaps get the point size of the canvas.
    static std::shared_ptr<ImageDocumentRenderer>
    pointsRenderForDocumentData(const std::shared_ptr<ImageDocumentData>& data);
    // One point per pixel; at one pixel per canvas point when downsampling.
    static std::shared_ptr<ImageDocumentRenderer>
    pixelRenderForDocumentData(const std::shared_ptr<ImageDocumentData>& data, bool downsample);
    // The flattened objects followed by the live ones.
    static ImageDocumentData::ObjectList objectsFromDocument(const ImageDocumentData& data);

    bool renderInPoints() const { return m_renderInPoints; }
    void setRenderInPoints(bool value) { m_renderInPoints = value; }
    bool forceRender() const { return m_forceRender; }
    void setForceRender(bool value) { m_forceRender = value; }
    double desiredScale() const { return m_desiredScale; }
    void setDesiredScale(double scale) { m_desiredScale = scale; }
    Platform::Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const Platform::Color& color) { m_backgroundColor = color; }
    std::shared_ptr<ImageDocumentData> sourceDocData() const { return m_data; }
    // The area of the printer-friendly layer in output pixels (y-up); an empty rectangle
    // means the whole canvas.
    QRectF customPrintingRect() const { return m_customPrintingRect; }
    void setCustomPrintingRect(const QRectF& rect) { m_customPrintingRect = rect; }

    // The whole canvas with every object; a null bitmap for an empty canvas or one over the
    // image limits.
    Platform::Bitmap renderWholeDocument() const;
    // Only the flattened half.
    Platform::Bitmap renderFlatDocument() const;
    // The canvas inside `area` (points), with or without the live objects; a null bitmap
    // for an area without pixels.
    Platform::Bitmap renderArea(const QRectF& area, bool withLiveObjects) const;
    // The document with its live objects inside a path (canvas points, non-zero winding),
    // antialiased at its edge and transparent outside; the bitmap covers the path's bounds and,
    // in a points renderer, gets `size` as its point size (the bounds' size when not given).
    Platform::Bitmap renderBitmapForSelection(const Platform::BezierPath& path,
                                              const std::optional<QSizeF>& size = {}) const;
    // The flattened half inside a path (even-odd), its canvas colour over the effects' area
    // too; a null bitmap for a path without area.
    Platform::Bitmap renderFlatBitmapForSelection(const Platform::BezierPath& path) const;
    // The pixels a selection object stands for: what a detected object cut from its parent,
    // or else the flattened half inside the object's own outline (a detected object without
    // a parent) or inside `path`.
    Platform::Bitmap
    renderFlatBitmapForSelectionGraphic(SelectionObjectProtocol& selection,
                                        const std::optional<Platform::BezierPath>& path) const;
    // The flattened canvas as an image of the canvas size; none for an empty canvas.
    std::optional<Platform::Image> imageOfFlatDocument() const;
    // The same with an explicit canvas colour and, for the areas, a path in output pixels
    // (y-up): the whole canvas with its live objects (colour under the canvas only), the
    // document inside the path (non-zero), the flattened half inside it (even-odd; colour
    // over the effects' area too; null without area). One point per pixel.
    Platform::Bitmap createLayerOfDocument(const Platform::Color& color) const;
    Platform::Bitmap createImageOfDocumentInPath(const Platform::BezierPath& pathInPixels,
                                                 const Platform::Color& color) const;
    Platform::Bitmap createImageOfFlatDocumentInPath(const Platform::BezierPath& pathInPixels,
                                                     const Platform::Color& color) const;
    // What printing and PDF export draw: the flattened picture of customPrintingRect (or the
    // whole scaled canvas) on `color`, the live objects above it in line with it; one point
    // per pixel.
    Platform::Bitmap createPrinterFriendlyLayer(const Platform::Color& color) const;

    // A preview fitting the box: the top of a tall canvas, the left of a wide one, never
    // enlarged. Objects being edited are left out.
    Platform::Bitmap thumbnailWithSize(const QSizeF& box);
    // PNG data of the whole canvas at the fastest compression (a project's preview); empty
    // when nothing could be rendered.
    QByteArray renderPNGData() const;
    // The whole canvas encoded as the type (identifiers without their own coder give TIFF),
    // at 72 × desiredScale dots per inch; empty when it cannot be rendered or encoded.
    QByteArray renderDataForType(const QString& typeIdentifier, const QVariantMap& properties = {});
    // For types without transparency a clear canvas becomes white: true when it did.
    bool adjustBackgroundColorForType(const QString& typeIdentifier);
    static Platform::BitmapFileType fileTypeForType(const QString& typeIdentifier);

    // Draws one half of the document into `layer` (which its caller has prepared) with the
    // context info of a pass over `dirtyRect` (output pixels).
    void drawDocumentInLayer(DrawingContext& layer, const QRectF& dirtyRect,
                             DocRenderer& renderer) const;

    // The context info every object of a pass draws with (dirty rectangle in output pixels).
    QVariantMap contextInfoFor(DrawingContext& context, const QRectF& dirtyRect) const;

private:
    // One render: `area` in canvas points, the canvas colour under the canvas (or under the
    // canvas and the effects' area), optionally only inside a path.
    struct Pass {
        QRectF area;
        bool withLiveObjects = true;
        QSizeF pointSize;
        Platform::Color color;
        bool colorOverEffects = false;
        const Platform::BezierPath* clip = nullptr;
        Qt::FillRule clipRule = Qt::WindingFill;
    };
    Platform::Bitmap render(const Pass& pass) const;
    Platform::Bitmap render(const QRectF& area, bool withLiveObjects,
                            const QSizeF& pointSize) const;
    // The canvas and the effects' area, in canvas points.
    QRectF effectedCanvasRect() const;

    std::shared_ptr<ImageDocumentData> m_data;
    bool m_renderInPoints = false;
    bool m_forceRender = true;
    double m_desiredScale = 1.0;
    Platform::Color m_backgroundColor = Platform::Color::clear();
    QRectF m_customPrintingRect;
};
