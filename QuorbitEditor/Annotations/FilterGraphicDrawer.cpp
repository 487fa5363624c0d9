#include "QuorbitEditor/Annotations/FilterGraphicDrawer.h"

#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Libraries/KorvaneKit/KRKImage.h"
#include "Platform/Image/ImageFilters.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/FilterGraphic.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

QRect outward(const QRectF& r) {
    return r.toAlignedRect();
}

// The part of the image inside `rect` (which lies within it), sharing the pixels when it is
// the whole image.
QImage crop(const QImage& image, const QRect& rect) {
    if (rect == image.rect())
        return image;
    return image.copy(rect);
}

// Where the cells start along one side of `count` pixels when their edges lie at
// origin + k × cell, ending with the side's length.
std::vector<int> cellStarts(int count, int origin, int cell) {
    std::vector<int> starts{0};
    int first = origin % cell;
    if (first < 0)
        first += cell;
    for (int edge = first == 0 ? cell : first; edge < count; edge += cell)
        starts.push_back(edge);
    starts.push_back(count);
    // A sliver cut off by the picture's edge would show its pixels nearly as they are (a
    // 1 × 1 cell in a corner shows one exactly): it joins its neighbour.
    const int least = FilterGraphic::kMinimumPixelCell;
    if (starts.size() > 2 && starts[1] - starts[0] < least)
        starts.erase(starts.begin() + 1);
    if (starts.size() > 2 && starts[starts.size() - 1] - starts[starts.size() - 2] < least)
        starts.erase(starts.end() - 2);
    return starts;
}

// Adds a row's bytes to the column sums. Vectorised even where the build's optimisation
// level would leave it scalar: the row is most of the pixelation's time.
__attribute__((optimize("tree-vectorize"))) void addRow(std::uint32_t* __restrict sum,
                                                        const uchar* __restrict line, int n) {
    for (int i = 0; i < n; ++i)
        sum[i] += line[i];
}

// Each cell replaced by the rounded mean of its premultiplied pixels. One pass over the
// rows of a band of cells sums every column (contiguous bytes, which the compiler
// vectorises); the cells then add up their columns. The drag redraw needs this to be a
// few milliseconds for a full-screen region.
QImage pixelateCells(const QImage& image, int cell, const QPoint& origin) {
    const QImage source = image.format() == QImage::Format_ARGB32_Premultiplied
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = source.width(), h = source.height();
    // The last result's pixels are written again once its user has let go of it: a fresh
    // full-screen image costs more in page faults than the whole pixelation.
    thread_local QImage scratch;
    if (scratch.size() != source.size() || !scratch.isDetached())
        scratch = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull())
        return QImage();
    QImage& result = scratch;
    uchar* const bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    const std::vector<int> columns = cellStarts(w, origin.x(), cell);
    const std::vector<int> rows = cellStarts(h, origin.y(), cell);
    std::vector<std::uint32_t> sums(size_t(w) * 4);
    for (size_t band = 0; band + 1 < rows.size(); ++band) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int y = rows[band]; y < rows[band + 1]; ++y)
            addRow(sums.data(), source.constScanLine(y), w * 4);
        const std::uint32_t height = std::uint32_t(rows[band + 1] - rows[band]);
        auto* first = reinterpret_cast<std::uint32_t*>(bits + rows[band] * stride);
        for (size_t column = 0; column + 1 < columns.size(); ++column) {
            std::uint64_t total[4] = {0, 0, 0, 0};
            for (int x = columns[column]; x < columns[column + 1]; ++x)
                for (int c = 0; c < 4; ++c)
                    total[c] += sums[size_t(x) * 4 + size_t(c)];
            const std::uint64_t n =
                std::uint64_t(height) * std::uint64_t(columns[column + 1] - columns[column]);
            uchar value[4];
            for (int c = 0; c < 4; ++c)
                value[c] = uchar((total[c] + n / 2) / n);
            std::uint32_t pixel;
            std::memcpy(&pixel, value, 4);
            std::fill(first + columns[column], first + columns[column + 1], pixel);
        }
        // The band's first row holds its cells; the other rows repeat it.
        for (int y = rows[band] + 1; y < rows[band + 1]; ++y)
            std::memcpy(bits + y * stride, first, size_t(w) * 4);
    }
    return result;
}

void drawCreationOutline(DrawingContext& context, const Platform::BezierPath& outline) {
    Platform::BezierPath path = outline;
    path.setLineWidth(0.5);
    context.setStrokeColor(Platform::Color::white(1));
    context.strokePath(path);
    path.setLineDash({5, 5}, 1);
    context.setStrokeColor(Platform::Color::white(0));
    context.strokePath(path);
}

} // namespace

QString FilterGraphicDrawer::drawerClassName() const {
    return QStringLiteral("FilterGraphicDrawer");
}

QImage FilterGraphicDrawer::filteredRegion(const QImage& layer, const QRect& region,
                                           const QRect& limit, bool pixelate, int radius) {
    const QRect bounds = limit.intersected(layer.rect());
    const QRect target = region.intersected(bounds);
    if (target.isEmpty())
        return QImage();
    if (pixelate) {
        const int cell = std::max(radius, FilterGraphic::kMinimumPixelCell);
        // Whole cells from the region's corner, so a cell at the region's far edge averages
        // the pixels beyond it rather than a sliver of the region.
        const int w = (region.width() + cell - 1) / cell * cell;
        const int h = (region.height() + cell - 1) / cell * cell;
        const QRect read = QRect(region.topLeft(), QSize(w, h)).intersected(bounds);
        const QImage source = crop(layer, read);
        const QPoint anchor(region.left() - read.left(), region.top() - read.top());
        const QImage cells = pixelateCells(source, cell, anchor);
        if (cells.isNull())
            return QImage();
        const QRect part = target.translated(-read.topLeft());
        return part == cells.rect() ? cells : cells.copy(part);
    }
    const double sigma = std::max(radius, FilterGraphic::kMinimumGaussianRadius);
    const int margin = Platform::ImageFilters::blurMargin(sigma);
    const QRect read = target.adjusted(-margin, -margin, margin, margin).intersected(bounds);
    const QImage blurred = Platform::ImageFilters::gaussianBlurClamped(crop(layer, read), sigma);
    if (blurred.isNull())
        return QImage();
    return blurred.copy(target.translated(-read.topLeft()));
}

void FilterGraphicDrawer::drawWithContextInfo(const QVariantMap& contextInfo) {
    DrawingContext* context = DrawingContext::current();
    const auto filter = std::dynamic_pointer_cast<FilterGraphic>(graphic());
    if (!context || !filter || filter->points().size() < 2)
        return;
    DrawingContext* layer = DrawingContext::fromContextInfo(contextInfo);
    // A missing scale factor means one pixel a point: a strength of 0 would show the pixels.
    const double scale = DrawingContext::scaleFactorFromContextInfo(contextInfo);
    const QRectF box = filter->boundingBox();
    Platform::BezierPath outline = filter->bodyPathInRect(box);
    if (filter->blurStyle() != FilterGraphic::Polygon)
        outline.transform(filter->rotationTransformAroundPoint(box.center()));

    context->saveGState();
    context->setShadow(std::nullopt);
    context->setAlpha(1);
    const QTransform toDevice = context->painter().worldTransform();
    const QTransform toModel = toDevice.inverted();
    const QRect region = outward(toDevice.map(outline.path()).boundingRect());
    QImage filtered;
    QRect drawn = region;
    QRect limit;
    if (layer) {
        const QImage& pixels = layer->image();
        // The dirty and target rectangles narrow what is redrawn; without them the whole
        // layer counts, never nothing.
        QRectF dirty =
            DrawingContext::rectFromContextInfo(contextInfo, Constants::kContextInfoDirtyRect);
        QRectF target =
            DrawingContext::rectFromContextInfo(contextInfo, Constants::kEffectCurrentTargetRect);
        if (dirty.isEmpty())
            dirty = pixels.rect();
        if (target.isEmpty())
            target = pixels.rect();
        limit = outward(target).intersected(pixels.rect());
        drawn = region.intersected(limit).intersected(outward(dirty));
        filtered = filteredRegion(pixels, region, limit, filter->drawsPixelate(),
                                  filter->effectiveBlurRadiusInPixels(scale));
    }
    if (!drawn.isEmpty()) {
        context->clipToPath(outline);
        context->clipToRect(toModel.mapRect(QRectF(drawn)));
        context->setCompositeOperation(DrawingContext::CompositeOperation::Copy);
        if (!filtered.isNull()) {
            const QRect at(region.intersected(limit).topLeft(), filtered.size());
            context->drawImage(filtered, toModel.mapRect(QRectF(at)));
        } else {
            // Nothing to filter from: the region hides with an opaque fill instead.
            context->setFillColor(Platform::Color::fromQColor(opaqueFallbackColor()));
            context->fillPath(outline);
        }
        context->setCompositeOperation(DrawingContext::CompositeOperation::SourceOver);
    }
    context->restoreGState();
    if (filter->isBeingCreated()) {
        context->saveGState();
        drawCreationOutline(*context, outline);
        context->restoreGState();
    }
}

void FilterGraphicDrawer::drawForGalleryInRect(const QRectF& rect) {
    DrawingContext* context = DrawingContext::current();
    const auto filter = std::dynamic_pointer_cast<FilterGraphic>(graphic());
    if (!context || !filter)
        return;
    filter->setPointsToDefaultFreeformShape();
    const QImage background = KRKImage::themedImageWithName(QStringLiteral("magnify-background"));
    if (background.isNull())
        return;
    const QImage pixels = background.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int r = filter->galleryBlurRadius();
    const QImage output = filter->drawsPixelate()
                              ? Platform::ImageFilters::pixellate(pixels, r, QPointF(150, 150))
                              : Platform::ImageFilters::gaussianBlurClamped(pixels, r);
    if (output.isNull())
        return;
    // The part of R's size centred in the output.
    const QRectF source((output.width() - rect.width()) * 0.5,
                        (output.height() - rect.height()) * 0.5, rect.width(), rect.height());
    context->saveGState();
    context->clipToPath(filter->bodyPathInRect(rect));
    context->drawImage(crop(output, source.toAlignedRect().intersected(output.rect())), rect);
    context->restoreGState();
}
