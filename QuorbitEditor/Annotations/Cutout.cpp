#include "QuorbitEditor/Annotations/Cutout.h"

#include "Common/VistrelCommon/Geometry/BezierPathAdditions.h"
#include "Platform/Core/Limits.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// A band edge rounded to a whole pixel and clamped to [0, limit].
qint64 clampedEdge(double value, qint64 limit) {
    if (std::isnan(value))
        return 0;
    return std::clamp<qint64>(qint64(std::llround(std::clamp(value, -1e15, 1e15))), 0, limit);
}

// A torn edge from `seed` when `seeded`, else from a fresh random one.
void patternedEdgeTo(Platform::BezierPath& path, quint64 style, const QPointF& to, int size,
                     bool seeded, std::uint32_t seed) {
    switch (style) {
    case CutoutStyle::Wave:
        BezierPathAdditions::waveToPoint(path, to, size);
        break;
    case CutoutStyle::Shark:
        BezierPathAdditions::sharkToothToPoint(path, to, size);
        break;
    default:
        if (seeded)
            BezierPathAdditions::tornEdgeToPoint(path, to, size, seed);
        else
            BezierPathAdditions::tornEdgeToPoint(path, to, size);
        break;
    }
}

} // namespace

Cutout::Cutout(const QImage& image, const QRectF& cutoutRectInPixels, const CutoutStyle& style)
    : m_image(image), m_rect(cutoutRectInPixels) {
    setStyle(style);
}

void Cutout::setStyle(const CutoutStyle& style) {
    m_style.setDirection(style.direction());
    m_style.setEffectStyle(style.effectStyle());
    m_style.setCutoutGap(style.cutoutGap());
    m_style.setSize(style.size());
}

QImage Cutout::doCutout() const {
    if (m_image.isNull())
        return QImage();
    const qint64 W = m_image.width(), H = m_image.height();
    const qint64 gap = m_style.cutoutGap();
    const bool horizontal = m_style.direction() == CutoutStyle::Horizontal;
    const QRectF band = m_rect.normalized();

    // Pieces in the bitmap's own pixels, rows from the top.
    QRect a, b;
    qint64 resultW = W, resultH = H;
    if (horizontal) {
        const qint64 y0 = clampedEdge(band.y(), H), y1 = clampedEdge(band.y() + band.height(), H);
        a = QRect(0, 0, int(W), int(H - y1));       // the rows above the band
        b = QRect(0, int(H - y0), int(W), int(y0)); // the rows below it
        if (a.height() + b.height() == 0) {
            a = QRect(0, 0, int(W), 1);
            b = QRect(0, int(H - 1), int(W), 1);
        }
        resultH = a.height() + b.height() + gap;
    } else {
        const qint64 x0 = clampedEdge(band.x(), W), x1 = clampedEdge(band.x() + band.width(), W);
        a = QRect(0, 0, int(x0), int(H));
        b = QRect(int(x1), 0, int(W - x1), int(H));
        if (a.width() + b.width() == 0) {
            a = QRect(0, 0, 1, int(H));
            b = QRect(int(W - 1), 0, 1, int(H));
        }
        resultW = a.width() + b.width() + gap;
    }
    if (resultW <= 0 || resultH <= 0 || !Platform::Limits::imageSizeAllowed(resultW, resultH))
        return QImage();

    QImage result(int(resultW), int(resultH), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    result.setDotsPerMeterX(m_image.dotsPerMeterX());
    result.setDotsPerMeterY(m_image.dotsPerMeterY());
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Placed as the model places them, from the bottom left; drawn here from the top.
    QRectF edgeRect;
    if (horizontal) {
        painter.drawImage(QPoint(0, int(resultH - b.height())), m_image, b);
        painter.drawImage(QPoint(0, int(resultH - b.height() - gap - a.height())), m_image, a);
        edgeRect = QRectF(0, double(b.height() - gap / 2), double(resultW), double(2 * gap));
    } else {
        painter.drawImage(QPoint(0, 0), m_image, a);
        painter.drawImage(QPoint(int(a.width() + gap), 0), m_image, b);
        edgeRect = QRectF(double(a.width() - gap / 2), 0, double(2 * gap), double(resultH));
    }
    Platform::BezierPath edge = edgeEffectPathForEffectStyle(
        m_style.effectStyle(), edgeRect, m_style.direction(), m_style.size(), m_tornEdgeSeed);
    edge.transform(QTransform(1, 0, 0, -1, 0, double(resultH)));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillPath(edge.path(), Qt::transparent);
    painter.end();
    return result;
}

Platform::BezierPath Cutout::edgeEffectPathForEffectStyle(quint64 effectStyle, const QRectF& rect,
                                                          quint64 direction, double size,
                                                          std::optional<std::uint32_t> seed) {
    const double x = rect.x(), y = rect.y();
    const double X = rect.x() + rect.width(), Y = rect.y() + rect.height();
    const int n = std::isfinite(size) ? int(std::clamp(size, -1e6, 1e6)) : 0;
    const bool patterned = effectStyle == CutoutStyle::Wave || effectStyle == CutoutStyle::Shark ||
                           effectStyle == CutoutStyle::TornPaper;
    // The second long side tears differently from the first.
    const bool seeded = seed.has_value();
    const std::uint32_t firstSeed = seed.value_or(0), secondSeed = firstSeed + 1;
    Platform::BezierPath path;
    path.moveTo(QPointF(x, y));
    if (direction != CutoutStyle::Horizontal) {
        if (!patterned) {
            path.lineTo(QPointF(x, y));
            path.closePath();
            return path;
        }
        patternedEdgeTo(path, effectStyle, QPointF(x, Y), n, seeded, firstSeed);
        path.lineTo(QPointF(X, Y));
        patternedEdgeTo(path, effectStyle, QPointF(X, y), n, seeded, secondSeed);
        path.lineTo(QPointF(x, y));
    } else {
        path.lineTo(QPointF(x, Y));
        if (!patterned) {
            path.closePath();
            return path;
        }
        patternedEdgeTo(path, effectStyle, QPointF(X, Y), n, seeded, firstSeed);
        path.lineTo(QPointF(X, y));
        patternedEdgeTo(path, effectStyle, QPointF(x, y), n, seeded, secondSeed);
    }
    path.closePath();
    return path;
}
