#pragma once

#include "Platform/Core/Object.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Image/BitmapFileType.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"

#include <QByteArray>
#include <QRectF>
#include <QVariantMap>

#include <memory>

class DrawingContext;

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

    // The whole canvas with every object; a null bitmap for an empty canvas or one over the
    // image limits.
    Platform::Bitmap renderWholeDocument() const;
    // Only the flattened half.
    Platform::Bitmap renderFlatDocument() const;
    // The canvas inside `area` (points), with or without the live objects; a null bitmap
    // for an area without pixels.
    Platform::Bitmap renderArea(const QRectF& area, bool withLiveObjects) const;
    // A preview fitting the box: the top of a tall canvas, the left of a wide one, never
    // enlarged. Objects being edited are left out.
    Platform::Bitmap thumbnailWithSize(const QSizeF& box);
    // PNG data of the whole canvas; empty when nothing could be rendered.
    QByteArray renderPNGData() const;
    // The whole canvas encoded as the type (identifiers without their own coder give TIFF),
    // at 72 × desiredScale dots per inch; empty when it cannot be rendered or encoded.
    QByteArray renderDataForType(const QString& typeIdentifier, const QVariantMap& properties = {});
    // For types without transparency a clear canvas becomes white: true when it did.
    bool adjustBackgroundColorForType(const QString& typeIdentifier);
    static Platform::BitmapFileType fileTypeForType(const QString& typeIdentifier);

    // The context info every object of a pass draws with (dirty rectangle in output pixels).
    QVariantMap contextInfoFor(DrawingContext& context, const QRectF& dirtyRect) const;

private:
    Platform::Bitmap render(const QRectF& area, bool withLiveObjects,
                            const QSizeF& pointSize) const;
    void drawFlat(DrawingContext& context, const QVariantMap& info) const;
    void drawLive(DrawingContext& context, const QVariantMap& info) const;

    std::shared_ptr<ImageDocumentData> m_data;
    bool m_renderInPoints = false;
    bool m_forceRender = true;
    double m_desiredScale = 1.0;
    Platform::Color m_backgroundColor = Platform::Color::clear();
};
