/*
 * Draws an image document, or a part of it, into a bitmap and encodes it as file data. The drawing
 * entry points describe their job as a Pass and hand it to one render, which sizes the image,
 * paints the canvas colour, the flattened half and then the live objects, and cuts the result to a
 * path. The scale, background colour and force flag are state that later renders read, so they
 * have to be set before a render starts. Canvas geometry is in y-up points while image rows run
 * downwards, which is why the transforms here flip y.
 */
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"

#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Platform/Core/Limits.h"
#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Annotations/DocumentObjectProtocol.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/DrawingFrame.h"
#include "QuorbitEditor/Annotations/SelectionObjectProtocol.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/CanvasGeometry/SinglePrecision.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/FlatRenderer.h"
#include "QuorbitEditor/Document/NonFlatRenderer.h"

#include <QPainter>

#include <algorithm>

#include <cmath>

namespace {

// Multiplies position and size alike, so it converts between points and pixels about the origin:
// (10, 20, 100, 50) at 2 gives (20, 40, 200, 100), and 1/2 takes it back.
QRectF scaled(const QRectF& rect, double scale) {
    return {rect.x() * scale, rect.y() * scale, rect.width() * scale, rect.height() * scale};
}

// Keeps the pixels inside `path` (y-up canvas points; the image covers `area` at `scale`),
// with an antialiased edge as the platform's clipping gives.
void maskToPath(QImage& image, const QRectF& area, double scale, const Platform::BezierPath& path,
                Qt::FillRule rule) {
    QImage mask(image.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        // Later calls act on a point first: the area's origin is taken off, y is scaled and
        // flipped, then the result moves down by the image height. For an area of 100 × 50 at (10,
        // 20) and scale 2, the point (10, 20) lands on (0, 100), the lower left corner, and (110,
        // 70) on (200, 0).
        QTransform toDevice;
        toDevice.translate(0, image.height());
        toDevice.scale(scale, -scale);
        toDevice.translate(-area.x(), -area.y());
        painter.setTransform(toDevice);
        QPainterPath outline = path.path();
        outline.setFillRule(rule);
        painter.fillPath(outline, Qt::black);
    }
    // The inner block has ended the mask's painter before the mask is read. DestinationIn
    // multiplies the image by the mask's alpha: unchanged inside, faded along the edge, cleared
    // outside.
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, mask);
}

// True only for a clip equal to the area's rectangle whose scaled sides are already whole. An area
// 10.5 points wide fills 21 pixels at scale 2 and needs no mask; at scale 1 it gets 11 pixels for
// 10.5, so the last column has to be faded.
bool coversWholePixels(const Platform::BezierPath& clip, const QRectF& area, double scale,
                       const QSize& pixels) {
    return clip.path() == Platform::BezierPath::withRect(area).path() &&
           area.width() * scale == pixels.width() && area.height() * scale == pixels.height();
}

bool hasArea(const QRectF& rect) {
    return rect.width() * rect.height() > 0;
}

// A path given in output pixels, in canvas points.
Platform::BezierPath pathInPoints(const Platform::BezierPath& pathInPixels, double desiredScale) {
    // A scale of zero or below counts as 1, as in render, which also keeps 1 / scale finite. At
    // scale 2 the pixel position (200, 100) becomes the point (100, 50).
    const double scale = desiredScale > 0 ? desiredScale : 1.0;
    Platform::BezierPath path = pathInPixels;
    path.path() = QTransform::fromScale(1 / scale, 1 / scale).map(pathInPixels.path());
    return path;
}

} // namespace

std::shared_ptr<ImageDocumentRenderer>
ImageDocumentRenderer::pointsRenderForDocumentData(const std::shared_ptr<ImageDocumentData>& data) {
    // Null data gives a null renderer, so a renderer made here can use m_data unchecked. Colour
    // and scale are taken once, while the objects are read from the shared data at each render.
    if (!data)
        return nullptr;
    auto renderer = std::make_shared<ImageDocumentRenderer>();
    renderer->m_data = data;
    renderer->m_backgroundColor = data->backgroundColor();
    renderer->m_desiredScale = data->scale();
    renderer->m_renderInPoints = true;
    return renderer;
}

std::shared_ptr<ImageDocumentRenderer>
ImageDocumentRenderer::pixelRenderForDocumentData(const std::shared_ptr<ImageDocumentData>& data,
                                                  bool downsample) {
    if (!data)
        return nullptr;
    auto renderer = std::make_shared<ImageDocumentRenderer>();
    renderer->m_data = data;
    renderer->m_backgroundColor = data->backgroundColor();
    // Downsampling turns a canvas of 300 × 200 points into 300 × 200 pixels; without it, data at
    // scale 2 gives 600 × 400.
    renderer->m_desiredScale = downsample ? 1.0 : data->scale();
    renderer->m_renderInPoints = false;
    return renderer;
}

ImageDocumentData::ObjectList
ImageDocumentRenderer::objectsFromDocument(const ImageDocumentData& data) {
    return data.flattenedGraphics() + data.graphics();
}

QVariantMap ImageDocumentRenderer::contextInfoFor(DrawingContext& context,
                                                  const QRectF& dirtyRect) const {
    QVariantMap info = context.contextInfo(
        dirtyRect, dirtyRect.adjusted(-10000, -10000, 10000, 10000), m_forceRender);
    // These entries go in after the context has built its map, and insert replaces a value already
    // stored under the same key, so the renderer's own values win. The target rectangle is in
    // output pixels and takes in the effects' area.
    info.insert(QString::fromLatin1(Constants::kContextInfoRendering), m_forceRender);
    info.insert(QString::fromLatin1(Constants::kContextColorSpace),
                QVariant::fromValue(m_data->captureColorSpace()));
    info.insert(QString::fromLatin1(Constants::kEffectCurrentTargetRect),
                scaled(effectedCanvasRect(), m_desiredScale));
    info.insert(QString::fromLatin1(Constants::kContextInfoScaleFactor), m_desiredScale);
    info.insert(QString::fromLatin1(Constants::kContextInfoTrueScaleFactor), m_desiredScale);
    return info;
}

void ImageDocumentRenderer::drawDocumentInLayer(DrawingContext& layer, const QRectF& dirtyRect,
                                                DocRenderer& renderer) const {
    renderer.drawFromDoc(*m_data, contextInfoFor(layer, dirtyRect));
}

QRectF ImageDocumentRenderer::effectedCanvasRect() const {
    // An effects' area without extent is ignored. A canvas of (0, 0, 100, 100) with effects on
    // (-20, -20, 140, 140) gives the larger rectangle; effects that stay inside leave the canvas
    // as it is.
    const QRectF effects = m_data->perspectiveEffectedRect();
    return hasArea(effects) ? m_data->canvasRect().united(effects) : m_data->canvasRect();
}

Platform::Bitmap ImageDocumentRenderer::render(const Pass& pass) const {
    const double scale = m_desiredScale > 0 ? m_desiredScale : 1.0;
    const QRectF& area = pass.area;
    // Rounded up so that a partly covered last pixel is kept: 100.2 points at scale 2 are 200.4,
    // hence 201 pixels. The counts stay in 64 bits until the limits have been checked, and only
    // then are narrowed to int.
    const qint64 width = qint64(std::ceil(area.width() * scale));
    const qint64 height = qint64(std::ceil(area.height() * scale));
    if (width <= 0 || height <= 0 || !Platform::Limits::imageSizeAllowed(width, height))
        return {};
    // Blur and magnifier regions at the area's edge read what lies beyond it: that much more
    // is drawn, on margins cut off afterwards, so the part comes out as in the whole picture.
    DrawingFrame::Objects objects;
    // Only shapes take part in working out the margins, and live ones only if this pass draws
    // them. Other objects are skipped here but still reach the renderers, which read the document
    // data and not this list.
    const auto collect = [&objects](const ImageDocumentData::ObjectList& list) {
        for (const auto& object : list)
            if (auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object))
                objects.append(std::move(shape));
    };
    collect(m_data->flattenedGraphics());
    if (pass.withLiveObjects)
        collect(m_data->graphics());
    const QRect frame(0, 0, int(width), int(height));
    // The same flip as in maskToPath, written as a matrix: x becomes (x - area.x) * scale and y
    // becomes height - (y - area.y) * scale.
    const QTransform toDevice(scale, 0, 0, -scale, -area.x() * scale,
                              double(height) + area.y() * scale);
    // Only within the picture: beyond it there is nothing to read, and a whole render stays
    // as it was.
    const QRect grown = DrawingFrame::areaToDraw(objects, frame, toDevice, scale) &
                        (toDevice.mapRect(effectedCanvasRect()).toAlignedRect() | frame);
    // QRect's right and bottom are the last pixels inside, on both rectangles, so the differences
    // are pixel counts. A frame 200 wide ends at 199; drawing up to 215 needs a right margin of
    // 16. A side where the grown area stays within the frame gets 0.
    int left = std::max(0, frame.left() - grown.left());
    int top = std::max(0, frame.top() - grown.top());
    int right = std::max(0, grown.right() - frame.right());
    int bottom = std::max(0, grown.bottom() - frame.bottom());
    // Margins that would push the image over the limits are dropped together. The render still
    // goes ahead, but effects at the edge then have only the area itself to read.
    if (!Platform::Limits::imageSizeAllowed(width + left + right, height + top + bottom))
        left = top = right = bottom = 0;
    QImage drawn(int(width) + left + right, int(height) + top + bottom,
                 QImage::Format_ARGB32_Premultiplied);
    if (drawn.isNull())
        return {};
    drawn.fill(Qt::transparent);
    // One task on the global pool: the raster engine hands its large fills to that pool
    // unless it paints on one of its threads.
    DrawingFrame::runOnPool([&] {
        DrawingContext context(drawn, scale);
        DrawingContext::Scope current(context);
        // Puts the lower left corner of the enlarged image at the origin. Canvas y runs upwards,
        // so the bottom margin counts here and not the top one: area origin (10, 20), scale 2,
        // left 16 and bottom 8 give a translation of (-2, -16).
        context.translate(-(area.x() - left / scale), -(area.y() - bottom / scale));
        context.saveGState();
        context.setFillColor(pass.color);
        context.fillRect(pass.colorOverEffects ? effectedCanvasRect() : m_data->canvasRect());
        context.restoreGState();
        // The flat half may draw its effects beyond the canvas; the live objects stay on it.
        FlatRenderer flat;
        drawDocumentInLayer(context, scaled(effectedCanvasRect(), scale), flat);
        if (pass.withLiveObjects) {
            NonFlatRenderer live;
            drawDocumentInLayer(context, scaled(m_data->canvasRect(), scale), live);
        }
    });
    // No margin is negative, so the combined bits are zero exactly when all four are, and the
    // image can then be moved instead of copied.
    QImage image = (left | top | right | bottom) ? drawn.copy(left, top, int(width), int(height))
                                                 : std::move(drawn);
    // A clip that is the whole area in whole pixels keeps every pixel: not masked.
    if (pass.clip && !coversWholePixels(*pass.clip, area, scale, image.size()))
        maskToPath(image, area, scale, *pass.clip, pass.clipRule);
    // Rendered in the document's colour space: exported files carry its profile.
    image.setColorSpace(m_data->captureColorSpace());
    return Platform::Bitmap(image, m_renderInPoints ? pass.pointSize : QSizeF());
}

Platform::Bitmap ImageDocumentRenderer::render(const QRectF& area, bool withLiveObjects,
                                               const QSizeF& pointSize) const {
    Pass pass;
    pass.area = area;
    pass.withLiveObjects = withLiveObjects;
    pass.pointSize = pointSize;
    pass.color = m_backgroundColor;
    return render(pass);
}

Platform::Bitmap
ImageDocumentRenderer::renderBitmapForSelection(const Platform::BezierPath& path,
                                                const std::optional<QSizeF>& size) const {
    Pass pass;
    pass.area = path.bounds();
    pass.pointSize = size.value_or(pass.area.size());
    pass.color = m_backgroundColor;
    // The pass borrows the path by address, so the path must live until render returns.
    pass.clip = &path;
    return render(pass);
}

Platform::Bitmap
ImageDocumentRenderer::renderFlatBitmapForSelection(const Platform::BezierPath& path) const {
    Pass pass;
    pass.area = path.bounds();
    if (!hasArea(pass.area))
        return {};
    pass.withLiveObjects = false;
    pass.pointSize = pass.area.size();
    pass.color = m_backgroundColor;
    pass.colorOverEffects = true;
    pass.clip = &path;
    // Even-odd cuts a hole where one outline lies inside another, whichever way the two run; the
    // winding rule would fill it when both run the same way.
    pass.clipRule = Qt::OddEvenFill;
    return render(pass);
}

Platform::Bitmap ImageDocumentRenderer::renderFlatBitmapForSelectionGraphic(
    SelectionObjectProtocol& selection, const std::optional<Platform::BezierPath>& path) const {
    std::optional<Platform::BezierPath> outline = path;
    // A smart move with a parent returns the parent's cut, or a null bitmap when that fails, and
    // ignores `path`. Without a parent the selection's path is moved first and read afterwards;
    // reading it earlier would give the outline at its old place.
    if (selection.isSmartMove()) {
        if (selection.hasParentGraphic())
            return selection.createNewImageFromParent().value_or(Platform::Bitmap());
        selection.transformPathToRelativeLocationOfEUIObject();
        outline = selection.selectionPath();
    }
    return outline ? renderFlatBitmapForSelection(*outline) : Platform::Bitmap();
}

Platform::Bitmap ImageDocumentRenderer::createLayerOfDocument(const Platform::Color& color) const {
    Pass pass;
    pass.area = m_data->canvasRect();
    pass.color = color;
    const Platform::Bitmap layer = render(pass);
    // Built again from the pixels alone, so no point size comes along, not even in a points
    // renderer.
    return layer.isNull() ? layer : Platform::Bitmap(layer.image());
}

Platform::Bitmap
ImageDocumentRenderer::createImageOfDocumentInPath(const Platform::BezierPath& pathInPixels,
                                                   const Platform::Color& color) const {
    const Platform::BezierPath path = pathInPoints(pathInPixels, m_desiredScale);
    Pass pass;
    pass.area = path.bounds();
    pass.color = color;
    pass.clip = &path;
    const Platform::Bitmap image = render(pass);
    return image.isNull() ? image : Platform::Bitmap(image.image());
}

Platform::Bitmap
ImageDocumentRenderer::createImageOfFlatDocumentInPath(const Platform::BezierPath& pathInPixels,
                                                       const Platform::Color& color) const {
    const Platform::BezierPath path = pathInPoints(pathInPixels, m_desiredScale);
    Pass pass;
    pass.area = path.bounds();
    if (!hasArea(pass.area))
        return {};
    pass.withLiveObjects = false;
    pass.color = color;
    pass.colorOverEffects = true;
    pass.clip = &path;
    pass.clipRule = Qt::OddEvenFill;
    const Platform::Bitmap image = render(pass);
    return image.isNull() ? image : Platform::Bitmap(image.image());
}

std::optional<Platform::Image> ImageDocumentRenderer::imageOfFlatDocument() const {
    const Platform::Bitmap bitmap =
        renderFlatBitmapForSelection(Platform::BezierPath::withRect(m_data->canvasRect()));
    if (bitmap.isNull())
        return std::nullopt;
    // The canvas size is set here, so the image measures the same in points whichever factory made
    // the renderer.
    return Platform::Image(Platform::Bitmap(bitmap.image(), m_data->canvasSize()));
}

Platform::Bitmap
ImageDocumentRenderer::createPrinterFriendlyLayer(const Platform::Color& color) const {
    const double scale = m_desiredScale > 0 ? m_desiredScale : 1.0;
    QRectF pixels = m_customPrintingRect;
    if (pixels.width() == 0 || pixels.height() == 0)
        pixels = scaled(m_data->canvasRect(), scale);
    Pass pass;
    // A pass takes points, so the pixel rectangle is scaled back: at scale 2, (100, 0, 600, 400)
    // becomes (50, 0, 300, 200).
    pass.area = scaled(pixels, 1.0 / scale);
    pass.color = color;
    pass.colorOverEffects = true;
    const Platform::Bitmap layer = render(pass);
    return layer.isNull() ? layer : Platform::Bitmap(layer.image());
}

Platform::Bitmap ImageDocumentRenderer::renderArea(const QRectF& area, bool withLiveObjects) const {
    return render(area, withLiveObjects, area.size());
}

Platform::Bitmap ImageDocumentRenderer::renderWholeDocument() const {
    return renderArea(m_data->canvasRect(), true);
}

Platform::Bitmap ImageDocumentRenderer::renderFlatDocument() const {
    return renderArea(m_data->canvasRect(), false);
}

Platform::Bitmap ImageDocumentRenderer::thumbnailWithSize(const QSizeF& box) {
    const double w = box.width(), h = box.height();
    const double W = m_data->canvasSize().width(), H = m_data->canvasSize().height();
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0)
        return {};
    // Off for this one render, and on again before the null check below, so the early return
    // cannot leave it off.
    m_forceRender = false;
    const double rx = SinglePrecision::toFloat(W / w);
    const double ry = SinglePrecision::toFloat(H / h);
    QRectF source;
    // The canvas is taller in shape than the box: full width, and as much height from the top as
    // the box shows. A canvas of 1000 × 4000 in a 200 × 200 box gives rx 5 and ry 20, so the
    // source is 1000 × 1000 moved to y 3000, the top in y-up points. A canvas narrower than the
    // box is not enlarged: 100 × 900 shows its top 200 points.
    if (ry > rx) {
        source.setWidth(W);
        source.setHeight(w > W ? (H > h ? h : H) : rx * h);
        source.moveTo(0, H - source.height());
    } else {
        // The same for a wide canvas, where the source stays at x 0 and so shows the left end.
        // Equal ratios come here too and take in the whole canvas: 1000 × 1000 in a 200 × 200 box
        // gives a width of 5 * 200.
        source.setHeight(H);
        source.setWidth(h > H ? (W > w ? w : W) : ry * w);
    }
    // Fitted into the box without enlarging, rounded outwards to whole points.
    const double fit = std::min({1.0, w / source.width(), h / source.height()});
    const QSizeF fitted(std::ceil(source.width() * fit), std::ceil(source.height() * fit));
    const Platform::Bitmap bitmap = render(source, true, fitted);
    m_forceRender = true;
    if (bitmap.isNull())
        return {};
    // The source is drawn at the document's full resolution; the thumbnail keeps only the
    // pixels its own size shows, at the document's pixels per point.
    const double pixelsPerPoint = std::max(1.0, m_data->scale());
    // A 200 × 200 thumbnail of data at scale 2 keeps 400 × 400 pixels. An image already within
    // that size is left alone.
    const QSize wanted(int(std::ceil(fitted.width() * pixelsPerPoint)),
                       int(std::ceil(fitted.height() * pixelsPerPoint)));
    QImage image = bitmap.image();
    if (image.width() > wanted.width() || image.height() > wanted.height())
        image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return Platform::Bitmap(image, fitted);
}

QByteArray ImageDocumentRenderer::renderPNGData() const {
    const Platform::Bitmap bitmap = renderWholeDocument();
    if (bitmap.isNull())
        return {};
    // A preview is written on every save and read seldom: the fastest level of compression.
    const QVariantMap fastest{{QString::fromLatin1(Platform::kImagePNGCompressionLevel), 1}};
    return Platform::ImageCodecs::write(bitmap, Platform::BitmapFileType::PNG, fastest);
}

Platform::BitmapFileType ImageDocumentRenderer::fileTypeForType(const QString& typeIdentifier) {
    return DocumentFileTypes::fileTypeFromUTType(typeIdentifier);
}

bool ImageDocumentRenderer::adjustBackgroundColorForType(const QString& typeIdentifier) {
    const auto type = fileTypeForType(typeIdentifier);
    if (type != Platform::BitmapFileType::JPEG && type != Platform::BitmapFileType::BMP)
        return false;
    // Only a fully clear canvas colour is replaced; any other colour, partly transparent ones
    // included, is kept and gives false. The white stays in the renderer for later renders.
    if (!(m_backgroundColor == Platform::Color::clear()))
        return false;
    m_backgroundColor = Platform::Color::white(1.0);
    return true;
}

QByteArray ImageDocumentRenderer::renderDataForType(const QString& typeIdentifier,
                                                    const QVariantMap& properties) {
    QVariantMap options = properties;
    // Has to come before the render, which reads the background colour. The insert also replaces a
    // fallback colour the caller passed in.
    if (adjustBackgroundColorForType(typeIdentifier))
        options.insert(QString::fromLatin1(Platform::kImageFallbackBackgroundColor),
                       QVariant::fromValue(m_backgroundColor));
    if (typeIdentifier == QLatin1String("com.compuserve.gif"))
        options.insert(QString::fromLatin1(Platform::kImageDitherTransparency), true);
    const Platform::Bitmap rendered = renderWholeDocument();
    if (rendered.isNull())
        return {};
    const double scale = m_desiredScale > 0 ? m_desiredScale : 1.0;
    const QSizeF pixels(rendered.image().size());
    // The point size comes from the pixels actually rendered, so rounding up does not shift the
    // resolution: 2000 pixels at scale 2 are 1000 points, which is 144 dots per inch.
    const Platform::Bitmap bitmap(rendered.image(), pixels / scale);
    return Platform::ImageCodecs::write(bitmap, fileTypeForType(typeIdentifier), options);
}
