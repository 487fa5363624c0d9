/*
 * Joins the overlapping frames of a scrolling capture into one picture. stitchImages works out
 * where each frame lies, with y counting up from the bottom, and drawImages paints the frames at
 * those placements, trimming the overlaps as it goes. An overlap comes from the hints when they
 * are trusted or the pixels bear them out, otherwise from a search for the smallest share of
 * differing pixels. Frames in a column run from top to bottom but are placed from the last one
 * upwards; columns run from left to right, each placed against the one before.
 */
#include "VistrelCapHelper/GenericScrollingStitcher.h"

#include "Platform/Core/Limits.h"

#include <QPainter>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A guessed overlap passes only below this share: over 50 rows of 1000 columns, a single differing
// pixel gives 0.00002 and refuses it.
constexpr float kExactMatch = 0.00001f;
// With trusted hints, a searched overlap that scores above this is dropped and the frames are set
// edge to edge.
constexpr float kImplausible = 0.1f;

// The comparison below steps 4 bytes per pixel, so frames of another depth must be converted
// first.
QImage thirtyTwoBits(const QImage& image) {
    return image.depth() == 32 ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Pixels that differ: some byte apart by more than 2 (values within 2 per byte count as one).
int differingPixels(const uchar* a, const uchar* b, int pixels) {
    int count = 0;
    int i = 0;
#if defined(__SSE2__)
    const __m128i two = _mm_set1_epi8(2);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= pixels; i += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 4 * i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 4 * i));
        // Saturating subtraction gives 0 in one direction and the distance in the other, so OR
        // yields the absolute difference. Bytes 10 and 13 give 3; less 2 leaves 1, so that byte is
        // not near.
        const __m128i apart = _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x));
        // 0xFF in a byte within 2; a pixel is alike when all four bytes are.
        const __m128i near = _mm_cmpeq_epi8(_mm_subs_epu8(apart, two), zero);
        const __m128i alike = _mm_cmpeq_epi32(near, _mm_set1_epi32(-1));
        // One sign bit per alike pixel: three alike out of four add 1 to the count.
        count += 4 - std::popcount(unsigned(_mm_movemask_ps(_mm_castsi128_ps(alike))));
    }
#endif
    // The last one to three pixels, or all of them without SSE2, by the same rule.
    for (; i < pixels; ++i) {
        const uchar* p = a + 4 * i;
        const uchar* q = b + 4 * i;
        for (int k = 0; k < 4; ++k) {
            if (std::abs(int(p[k]) - int(q[k])) > 2) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// Whether two columns' hints put their frames at the same heights (no hints: nothing says not).
bool hintsAgree(const GenericScrollingStitcher::Placements& hints, std::size_t a, std::size_t b) {
    if (hints.size() <= std::max(a, b))
        return true;
    if (hints[a].size() != hints[b].size())
        return false;
    for (std::size_t k = 0; k < hints[a].size(); ++k)
        if (hints[a][k].destinationRect.y() != hints[b][k].destinationRect.y())
            return false;
    return true;
}

QSizeF sizeOf(const QImage& image) {
    return QSizeF(image.width(), image.height());
}

} // namespace

// Compares the bottom n rows of `above` with the top n rows of `below`. Frames too short for n
// score 1, the worst. After an early stop the result is only a lower bound, at or above `stopAt`,
// so callers may use it only if it is smaller than the bar they passed.
float GenericScrollingStitcher::verticalDifference(const QImage& above, const QImage& below, int n,
                                                   float p, float stopAt) {
    const int width = above.width();
    if (above.height() < n || n <= 0 || below.height() < n || width <= 0)
        return 1.0f;
    // The width less the centre's share first: 1000 columns at 0.8 leave 100 out, not 99.
    const int margin = int((float(width) - p * float(width)) * 0.5f);
    const int compared = std::min(width, below.width()) - margin;
    const float positions = float(n) * float(width);
    int count = 0;
    for (int i = 0; i < n && compared > 0; ++i) {
        count += differingPixels(above.constScanLine(above.height() - n + i) + 4 * margin,
                                 below.constScanLine(i) + 4 * margin, compared);
        // The share only grows with the count: once it cannot come under the bar, stop.
        if (float(count) / positions >= stopAt)
            break;
    }
    return float(count) / positions;
}

// The sideways counterpart: for frames of equal width, the first n columns of `right` against the
// last n of `left`. The same early stop applies, so a result at or above `stopAt` is not the full
// score.
float GenericScrollingStitcher::horizontalDifference(const QImage& right, const QImage& left, int n,
                                                     float p, float stopAt) {
    const int width = right.width();
    const int height = right.height();
    if (width < n || n <= 0 || left.width() < width || height <= 0)
        return 1.0f;
    const int margin = int((float(height) - p * float(height)) * 0.5f);
    const int lastRow = std::min(height - 2 * margin, left.height());
    if (lastRow <= margin)
        return 0.0f;
    const float positions = float(n) * float(height);
    int count = 0;
    for (int row = margin; row < lastRow; ++row) {
        count +=
            differingPixels(right.constScanLine(row), left.constScanLine(row) + 4 * (width - n), n);
        if (float(count) / positions >= stopAt)
            break;
    }
    return float(count) / positions;
}

// Places a frame against the one at the same row in the column before, so `column` must be at
// least 1. It takes its height from that neighbour, and the x from the overlap: a neighbour ending
// at 800 and a hint at 480 give 320, which puts the frame at 480.
Placement GenericScrollingStitcher::getFinalHorizontalPlacement(const Frames& frames,
                                                                const Placements& placementsSoFar,
                                                                const Placements& hints, int column,
                                                                int row) const {
    const QImage a = thirtyTwoBits(frames[column][row]);
    const QImage b = thirtyTwoBits(frames[column - 1][row]);
    const Placement& q = placementsSoFar[column - 1][row];
    Placement placement;
    placement.sourceRect = QRectF(QPointF(0, 0), sizeOf(a));
    const float p = float(m_centerProportion);
    int overlap = 0;
    bool accepted = false;
    if (!hints.empty() && int(hints.size()) > column && int(hints[column].size()) > row &&
        !hints[column][row].destinationRect.isEmpty()) {
        overlap = int(q.destinationRect.right() - hints[column][row].destinationRect.x());
        if (overlap > 0 && overlap < a.width())
            accepted =
                m_trustsHints || horizontalDifference(a, b, overlap, p, kExactMatch) < kExactMatch;
    }
    if (!accepted) {
        float best = 1.0f;
        // Widest overlap first, and only a strictly lower score replaces the best, so among equal
        // scores the widest stands.
        for (int n = std::min(a.width(), b.width()); n >= 1 && best > 0.0f; --n) {
            const float score = horizontalDifference(a, b, n, p, best);
            if (score < best) {
                best = score;
                overlap = n;
            }
        }
    }
    placement.destinationRect =
        QRectF(q.destinationRect.right() - overlap, q.destinationRect.y(), a.width(), a.height());
    return placement;
}

std::optional<GenericScrollingStitcher::Placements>
GenericScrollingStitcher::stitchImages(const Frames& given, const Placements& hints) {
    if (given.empty() || given.front().empty())
        return std::nullopt;
    Frames frames;
    frames.reserve(given.size());
    for (const auto& column : given) {
        auto& converted = frames.emplace_back();
        for (const QImage& frame : column)
            converted.push_back(thirtyTwoBits(frame));
    }
    const float p = float(m_centerProportion);
    bool useHints = !hints.empty();
    // Heights of the frames above a column's last one, in the order the loop below visits them,
    // from the bottom upwards; `reuseIndex` reads them back in that order.
    std::vector<float> yPositions;
    Placements result;
    for (int c = 0; c < int(frames.size()) && !scrollingCaptureCancelled; ++c) {
        const auto& column = frames[c];
        std::vector<Placement> placements;
        if (column.empty()) {
            result.push_back(placements);
            continue;
        }
        const QImage& last = column.back();
        Placement first;
        if (c == 0) {
            first.sourceRect = first.destinationRect = QRectF(QPointF(0, 0), sizeOf(last));
        } else {
            // The column's x is found from its top frame, but the placement serves its last frame,
            // which lies at the bottom; hence the height is reset to 0.
            first =
                getFinalHorizontalPlacement(frames, result, useHints ? hints : Placements{}, c, 0);
            first.destinationRect.moveTop(0);
        }
        const double columnX = std::trunc(first.destinationRect.x());
        placements.push_back(first);
        // A column as long as the first lies where it does, unless the bars say otherwise: a
        // column taken upwards stops at other values than one taken downwards.
        const bool reuse =
            c >= 1 && int(column.size()) - 1 == int(yPositions.size()) && hintsAgree(hints, 0, c);
        // Kept across the frames of a column: without a hint, the overlap found for the pair below
        // is the first guess for the next pair, which spares the search when the steps were even.
        int overlap = -1;
        std::size_t reuseIndex = 0;
        for (int k = int(column.size()) - 2; k >= 0 && !scrollingCaptureCancelled; --k) {
            const QImage& frame = column[k];
            const Placement& below = placements.front();
            const double belowTop = below.destinationRect.y() + below.destinationRect.height();
            Placement placement;
            placement.sourceRect = QRectF(QPointF(0, 0), sizeOf(frame));
            double y = 0;
            if (reuse) {
                y = yPositions[reuseIndex++];
            } else {
                bool hinted = false;
                if (useHints && int(hints.size()) > c && int(hints[c].size()) > k) {
                    hinted = true;
                    const QRectF& hint = hints[c][k].destinationRect;
                    // The hint is read on the placements' own scale, with the column's last frame
                    // at 0: a frame below reaching up to 600 and a hint at 360 give an overlap of
                    // 240. An empty hint gives -1, which no test accepts.
                    overlap = hint.isEmpty() ? -1 : int(belowTop - hint.y());
                }
                bool accepted = m_trustsHints && hinted && overlap >= 0 && overlap < frame.height();
                if (!accepted && overlap > 0 && overlap < frame.height())
                    accepted = verticalDifference(frame, column[k + 1], overlap, p, kExactMatch) <
                               kExactMatch;
                if (!accepted) {
                    // One failed guess: the bars' hints are not to be believed for this capture.
                    useHints = false;
                    float best = 1.0f;
                    int bestOverlap = overlap;
                    // Nothing beats a score of 0: a smaller overlap must score strictly lower.
                    for (int n = std::min(frame.height(), column[k + 1].height());
                         n >= 1 && best > 0.0f; --n) {
                        const float score = verticalDifference(frame, column[k + 1], n, p, best);
                        if (score < best) {
                            best = score;
                            bestOverlap = n;
                        }
                    }
                    overlap = best > kImplausible && m_trustsHints ? 0 : bestOverlap;
                }
                // With frames 600 high and overlaps of 240, the heights from the bottom are 0, 360
                // and 720.
                y = float(belowTop - overlap);
                yPositions.push_back(float(y));
            }
            placement.destinationRect = QRectF(columnX, y, frame.width(), frame.height());
            // Inserted in front, so placements end up in the order of the frames and the front one
            // is the frame just below the next.
            placements.insert(placements.begin(), placement);
        }
        result.push_back(std::move(placements));
    }
    // A cancelled run may have left a column half placed, so nothing of it is handed on.
    if (scrollingCaptureCancelled)
        return std::nullopt;
    return result;
}

// Takes the upper half of the overlap off the lower frame. With the frame at 0, 600 high, and the
// one above at 360, the cut is 120: 480 rows remain, read from source row 120. The bottom edge
// stays put, so the next frame down can still measure against it.
void GenericScrollingStitcher::modifyPlacementToRemoveVerticalOverlap(Placement& placement,
                                                                      const Placement& above) {
    const QRectF& dst = placement.destinationRect;
    const double cut = std::floor(float(dst.y() + dst.height() - above.destinationRect.y()) * 0.5f);
    placement.destinationRect.setHeight(dst.height() - cut);
    placement.sourceRect.setY(placement.sourceRect.y() +
                              cut); // keeps the bottom: height shrinks too
}

// The same for the left half of a sideways overlap: a left frame ending at 800 and this one
// starting at 480 give a cut of 160, so it starts at 640. The right edge stays put for the next
// column.
void GenericScrollingStitcher::modifyPlacementToRemoveHorizontalOverlap(Placement& placement,
                                                                        const Placement& left) {
    const double cut =
        std::floor(float(left.destinationRect.right() - placement.destinationRect.x()) * 0.5f);
    placement.destinationRect.setX(placement.destinationRect.x() + cut);
    placement.sourceRect.setX(placement.sourceRect.x() + cut);
}

QImage GenericScrollingStitcher::drawImages(const Frames& frames, const Placements& given) const {
    if (given.empty() || given.front().empty() || given.back().empty() ||
        frames.size() != given.size())
        return {};
    // The last column's last frame sets the width and the first column's first frame the height;
    // what lies beyond them is not drawn.
    const double width = given.back().back().destinationRect.right();
    const double height =
        given.front().front().destinationRect.y() + given.front().front().destinationRect.height();
    if (!Platform::Limits::imageSizeAllowed(std::int64_t(width), std::int64_t(height)))
        return {};
    QImage canvas(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    // A new QImage holds uninitialised memory, which would show wherever no frame is painted.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // Later frames replace what lies beneath, alpha included, instead of blending with it. The
    // untrimmed half of each overlap relies on this, as it is painted over the frame before.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    Placements placements = given;
    for (std::size_t c = 0; c < placements.size(); ++c) {
        for (std::size_t r = 0; r < placements[c].size() && r < frames[c].size(); ++r) {
            Placement& placement = placements[c][r];
            if (r > 0)
                modifyPlacementToRemoveVerticalOverlap(placement, placements[c][r - 1]);
            if (c > 0 && r < placements[c - 1].size())
                modifyPlacementToRemoveHorizontalOverlap(placement, placements[c - 1][r]);
            const QRect source = placement.sourceRect.toRect();
            if (source.isEmpty())
                continue;
            // Destinations count up from the bottom; the canvas counts rows down.
            const QPointF at(placement.destinationRect.x(), height - placement.destinationRect.y() -
                                                                placement.destinationRect.height());
            painter.drawImage(at, frames[c][r], source);
        }
    }
    painter.end();
    return canvas;
}
