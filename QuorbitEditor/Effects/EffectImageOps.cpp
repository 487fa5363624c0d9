/*
 * Recolours, sharpens, mirrors, fades and warps pictures on 32-bit premultiplied pixels, with
 * OpenCV doing the blurs and warps and QPainter the gradient masks. In-place work rests on two
 * kinds of view: pixelsOf lays a QImage over a rectangle of another image's memory, and matOf lays
 * a cv::Mat over a QImage's, so what is written through them lands in the picture beneath. Both
 * filter entry points share recolourInPlace for the matrix kinds and invert, and the in-place one
 * passes translucent sharpening to colourFiltered. Refused arguments give a null image or leave
 * the picture untouched.
 */
#include "QuorbitEditor/Effects/EffectImageOps.h"

#include "Platform/Core/Limits.h"

#include <QLinearGradient>
#include <QPainter>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace EffectImageOps {

namespace {

// An image already in the format comes back sharing the caller's pixels. colourFiltered therefore
// copies the answer before writing to it, while the reflection and the warps just read it.
QImage premultiplied(const QImage& image) {
    return image.format() == QImage::Format_ARGB32_Premultiplied
               ? image
               : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The image's pixels as OpenCV sees them: blue, green, red, alpha per pixel.
cv::Mat matOf(QImage& image) {
    // The stride is passed explicitly because a view made by pixelsOf keeps the row length of the
    // wider picture it lies in. bits() detaches an image whose data is shared, so the Mat would
    // then cover a new buffer, not the shared one.
    return cv::Mat(image.height(), image.width(), CV_8UC4, image.bits(),
                   size_t(image.bytesPerLine()));
}

// Keeps premultiplied colour within its alpha after an operation that may overshoot it.
void clampToAlpha(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // At alpha 255 no eight-bit channel can exceed it, so opaque pixels need no clamping.
            const int a = qAlpha(row[x]);
            if (a == 255)
                continue;
            row[x] = qRgba(std::min(qRed(row[x]), a), std::min(qGreen(row[x]), a),
                           std::min(qBlue(row[x]), a), a);
        }
    }
}

// The colour matrix of monochrome and sepia (or invert) in 14-bit fixed point, applied to
// unpremultiplied colour and premultiplied back, alpha kept. Eight-bit pixels need no more
// precision than this (a coefficient's rounding moves a channel by under 1/16 of a step), and
// integer rows split across threads run several times faster than a float cv::transform.
void recolourInPlace(QImage& part, int kind, double intensity) {
    constexpr int kShift = 14;
    int m[9] = {};
    const bool invert = kind == int(ColourFilter::Invert);
    if (!invert) {
        const auto rgb = colourMatrix(ColourFilter(kind), intensity);
        // Full sepia turns its first red coefficient, 0.393, into 6439 (0.393 × 16384 = 6438.9).
        for (int k = 0; k < 9; ++k)
            m[k] = int(std::lround(double(rgb[size_t(k)]) * (1 << kShift)));
    }
    const auto mix = [&](int r, int g, int b) -> QRgb {
        if (invert)
            return qRgb(255 - r, 255 - g, 255 - b);
        const auto channel = [](int v) {
            // Adding half a unit before the shift rounds to nearest. White under full sepia sums
            // to 22135 × 255 = 5644425 for red, which comes out as 345 and is cut to 255.
            return std::clamp((v + (1 << (kShift - 1))) >> kShift, 0, 255);
        };
        return qRgb(channel(m[0] * r + m[1] * g + m[2] * b),
                    channel(m[3] * r + m[4] * g + m[5] * b),
                    channel(m[6] * r + m[7] * g + m[8] * b));
    };
    const int width = part.width();
    // Threads take separate rows, so no pixel is written twice. scanLine detaches a shared image,
    // so `part` must be the sole holder of its data before the threads start.
    cv::parallel_for_(cv::Range(0, part.height()), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            auto* row = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const QRgb p = row[x];
                const int a = qAlpha(p);
                if (a == 255) {
                    // Flipping the colour bits equals 255 − c for each channel and leaves the
                    // alpha byte as it is. mix answers alpha 255, which is already right for an
                    // opaque pixel.
                    row[x] = invert ? p ^ 0x00ffffffu : mix(qRed(p), qGreen(p), qBlue(p));
                } else if (a != 0) {
                    // Inverting premultiplied colour directly would measure from 255 instead of
                    // from the alpha, so the colour is divided out first. Fully transparent pixels
                    // are skipped, as they hold no colour.
                    const QRgb plain = qUnpremultiply(p);
                    const QRgb out = mix(qRed(plain), qGreen(plain), qBlue(plain));
                    row[x] = qPremultiply((out & 0x00ffffffu) | (QRgb(a) << 24));
                }
            }
        }
    });
}

} // namespace

QImage pixelsOf(QImage& image, const QRect& area) {
    const QRect r = area.intersected(image.rect());
    // Other formats are refused, not converted: a conversion would make a new buffer, and drawing
    // on it would not reach `image`.
    if (r.isEmpty() || image.format() != QImage::Format_ARGB32_Premultiplied)
        return {};
    // With a stride of 400 bytes, top 2 and left 3 start at byte 812. The product is taken in
    // qsizetype so that a large picture does not overflow int.
    uchar* start =
        image.bits() + qsizetype(r.top()) * image.bytesPerLine() + qsizetype(r.left()) * 4;
    return QImage(start, r.width(), r.height(), image.bytesPerLine(),
                  QImage::Format_ARGB32_Premultiplied);
}

void colourFilterInPlace(QImage& image, const QRect& area, int kind, double intensity) {
    QImage part = pixelsOf(image, area);
    if (part.isNull() || kind < 0 || kind > 3 || !std::isfinite(intensity))
        return;
    // The range up to 10 matters to sharpening alone: colourMatrix cuts the intensity to 1 and
    // invert ignores it.
    const double i = std::clamp(intensity, 0.0, 10.0);
    if (kind != int(ColourFilter::Sharpen)) {
        recolourInPlace(part, kind, i);
        return;
    }
    std::atomic<bool> opaque = true;
    cv::parallel_for_(cv::Range(0, part.height()), [&](const cv::Range& rows) {
        // Any thread that meets a translucent row makes the others stop early. Relaxed order is
        // enough, since the flag guards no other data and the parallel loop finishes before it is
        // read below.
        for (int y = rows.start; y < rows.end && opaque.load(std::memory_order_relaxed); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(part.constScanLine(y));
            // ANDing the pixels keeps an alpha of 255 only if each pixel has it: one alpha of 254
            // leaves 254.
            QRgb all = 0xff000000u;
            for (int x = 0; x < part.width(); ++x)
                all &= row[x];
            if (qAlpha(all) != 255)
                opaque.store(false, std::memory_order_relaxed);
        }
    });
    if (!opaque) {
        // Translucent areas need their alpha saved and their colour clamped, which colourFiltered
        // does on a copy. The rows go back one by one because the view and the copy may have
        // different strides.
        const QImage filtered = colourFiltered(part.copy(), kind, intensity);
        for (int y = 0; y < part.height(); ++y)
            std::memcpy(part.scanLine(y), filtered.constScanLine(y), size_t(part.width()) * 4);
        return;
    }
    // Opaque: alpha stays 255 (2 × 255 − 255), colour within it. The blur lands in memory
    // kept from pass to pass on this thread: a fresh picture-sized plane costs more in
    // first-touch page faults than the blur itself.
    cv::Mat roi = matOf(part);
    static thread_local cv::Mat blurred;
    // The zero size lets OpenCV derive the kernel from sigma. The Mat knows nothing of the picture
    // around the area, so pixels at the area's edge are repeated outwards.
    cv::GaussianBlur(roi, blurred, cv::Size(0, 0), 2.5, 2.5, cv::BORDER_REPLICATE);
    // A channel of 100 whose blur is 90 becomes 105 at intensity 0.5; results saturate to 0–255.
    cv::addWeighted(roi, 1 + i, blurred, -i, 0, roi);
}

std::array<float, 9> colourMatrix(ColourFilter kind, double intensity) {
    const float i = float(std::clamp(intensity, 0.0, 1.0));
    // Rec. 601 luminance; monochrome in mid grey keeps each pixel's own brightness.
    const float luminance[9] = {0.299f, 0.587f, 0.114f, 0.299f, 0.587f,
                                0.114f, 0.299f, 0.587f, 0.114f};
    const float sepia[9] = {0.393f, 0.769f, 0.189f, 0.349f, 0.686f, 0.168f, 0.272f, 0.534f, 0.131f};
    const float* target = kind == ColourFilter::Sepia ? sepia : luminance;
    std::array<float, 9> m{};
    // Indices 0, 4 and 8 are the diagonal, so intensity 0 gives the identity. Monochrome at 0.5
    // starts with 0.6495, 0.2935, 0.057, which still sums to 1 and keeps greys unchanged.
    for (int k = 0; k < 9; ++k)
        m[k] = (1 - i) * (k % 4 == 0 ? 1.0f : 0.0f) + i * target[k];
    return m;
}

QImage colourFiltered(const QImage& source, int kind, double intensity) {
    if (source.isNull() || kind < 0 || kind > 3 || !std::isfinite(intensity))
        return {};
    const double i = std::clamp(intensity, 0.0, 10.0);
    if (kind == int(ColourFilter::Sharpen)) {
        QImage out = premultiplied(source).copy();
        cv::Mat in = matOf(out);
        cv::Mat blurred;
        cv::GaussianBlur(in, blurred, cv::Size(0, 0), 2.5, 2.5, cv::BORDER_REPLICATE);
        cv::Mat alpha;
        // The alpha is taken out before the sum overwrites it.
        cv::extractChannel(in, alpha, 3);
        // in + i (in − blur), saturated, alpha kept.
        cv::addWeighted(in, 1 + i, blurred, -i, 0, in);
        cv::insertChannel(alpha, in, 3);
        // With alpha 100, a colour of 90 over a blur of 60 sharpens to 120 at intensity 1, and is
        // cut back to 100.
        clampToAlpha(out);
        return out;
    }
    QImage out = premultiplied(source).copy();
    recolourInPlace(out, kind, i);
    return out;
}

QImage reflection(const QImage& source, int rows, double strength) {
    if (source.isNull() || rows < 1 || !std::isfinite(strength))
        return {};
    const QImage image = premultiplied(source);
    // When more rows are asked for than the image has, those below the mirrored part stay
    // transparent, while the fade still spans all of `rows`.
    const int taken = std::min(rows, image.height());
    QImage out(image.width(), rows, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(
        0, 0, image.copy(0, image.height() - taken, image.width(), taken).mirrored(false, true));
    QLinearGradient mask(QPointF(0, 0), QPointF(0, rows));
    mask.setColorAt(0, QColor::fromRgbF(1, 1, 1, float(std::clamp(strength, 0.0, 1.0))));
    mask.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    // Destination-in multiplies what is drawn by the mask's alpha; the mask's white plays no part.
    // At strength 0.5, about a quarter of the opacity is left halfway down.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.fillRect(out.rect(), mask);
    return out;
}

QImage warpToCorners(const QImage& source, const std::array<QPointF, 4>& corners, QPoint* origin) {
    if (source.isNull())
        return {};
    QRectF bounds;
    for (const QPointF& p : corners) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()) ||
            std::abs(p.x()) > Platform::Limits::kMaxImageSide ||
            std::abs(p.y()) > Platform::Limits::kMaxImageSide)
            return {};
        // QRectF's union ignores a rectangle of zero width and height, so each corner gets a tiny
        // size to be counted.
        bounds |= QRectF(p, QSizeF(0.0001, 0.0001));
    }
    // That tiny size also rounds up: corners from 0 to 100 give a box 101 pixels wide.
    const QRect box = bounds.toAlignedRect();
    if (box.isEmpty() || !Platform::Limits::imageSizeAllowed(box.width(), box.height()))
        return {};
    QImage image = premultiplied(source);
    const double w = image.width(), h = image.height();
    const cv::Point2f from[4] = {{0, 0}, {float(w), 0}, {float(w), float(h)}, {0, float(h)}};
    cv::Point2f to[4];
    // The corners are moved into the box's own pixels: x = −3.5 in a box starting at −4 becomes
    // 0.5.
    for (int i = 0; i < 4; ++i)
        to[i] = cv::Point2f(float(corners[size_t(i)].x() - box.left()),
                            float(corners[size_t(i)].y() - box.top()));
    const cv::Mat homography = cv::getPerspectiveTransform(from, to);
    QImage out(box.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // Premultiplied, so interpolating across an edge fades the colour with the alpha.
    const cv::Mat in(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                     size_t(image.bytesPerLine()));
    // The Mat already has the size and type the warp asks for, so the result is written into `out`
    // without a new allocation.
    cv::Mat dst = matOf(out);
    cv::warpPerspective(in, dst, homography, dst.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                        cv::Scalar(0, 0, 0, 0));
    if (origin)
        *origin = box.topLeft();
    return out;
}

void warpInto(const QImage& source, const std::array<QPointF, 4>& corners, QImage& target) {
    // The size of `target` decides what is computed, and the corners may lie outside it.
    // drawPerspective relies on this to warp separate pieces of one tilted picture.
    if (source.isNull() || target.isNull() ||
        target.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    for (const QPointF& p : corners)
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return;
    const QImage image = premultiplied(source);
    const float w = float(image.width()), h = float(image.height());
    const cv::Point2f from[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    cv::Point2f to[4];
    for (int i = 0; i < 4; ++i)
        to[i] = cv::Point2f(float(corners[size_t(i)].x()), float(corners[size_t(i)].y()));
    const cv::Mat homography = cv::getPerspectiveTransform(from, to);
    const cv::Mat in(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                     size_t(image.bytesPerLine()));
    cv::Mat dst = matOf(target);
    cv::warpPerspective(in, dst, homography, dst.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                        cv::Scalar(0, 0, 0, 0));
}

void fadeSides(QImage& image, quint32 sides, double band, double amount) {
    // The negated comparison also turns away a NaN band.
    if (image.isNull() || !(band > 0) || !std::isfinite(band) || !std::isfinite(amount) ||
        amount <= 0)
        return;
    // Conversion replaces the caller's image with a new buffer. A view from pixelsOf is
    // premultiplied already, so it stays tied to its picture.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double w = image.width(), h = image.height();
    const QColor outer = QColor::fromRgbF(1, 1, 1, float(std::clamp(amount, 0.0, 1.0)));
    const QColor inner = QColor::fromRgbF(1, 1, 1, 0);
    const struct {
        quint32 bit;
        QRectF rect;
        QPointF from, to;
    } bands[] = {
        {1, QRectF(0, 0, band, h), QPointF(0, 0), QPointF(band, 0)},
        {2, QRectF(w - band, 0, band, h), QPointF(w, 0), QPointF(w - band, 0)},
        {4, QRectF(0, 0, w, band), QPointF(0, 0), QPointF(0, band)},
        {8, QRectF(0, h - band, w, band), QPointF(0, h), QPointF(0, h - band)},
    };
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    // A band wider than the image is clipped by the painter but keeps its slope: over 100 pixels,
    // a band of 200 is only half faded out at the far side.
    for (const auto& b : bands) {
        if (!(sides & b.bit))
            continue;
        QLinearGradient gradient(b.from, b.to);
        gradient.setColorAt(0, outer);
        gradient.setColorAt(1, inner);
        // Twice: the mask lands on itself once more, a + a(1 − a).
        painter.fillRect(b.rect, gradient);
        painter.fillRect(b.rect, gradient);
    }
}

} // namespace EffectImageOps
