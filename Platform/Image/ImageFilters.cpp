#include "Platform/Image/ImageFilters.h"

#include "Platform/Core/Limits.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QColor>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace Platform::ImageFilters {

namespace {

constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;

QImage premultiplied(const QImage& image) {
    if (image.isNull() || image.format() == kFormat)
        return image;
    return image.convertToFormat(kFormat);
}

// A view over the image's own pixels; rows may be padded, so the stride is passed on.
cv::Mat matView(QImage& image) {
    return cv::Mat(image.height(), image.width(), CV_8UC4, image.bits(),
                   static_cast<size_t>(image.bytesPerLine()));
}

cv::Mat constMatView(const QImage& image) {
    return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                   static_cast<size_t>(image.bytesPerLine()));
}

bool canvasAllowed(std::int64_t width, std::int64_t height) {
    return Limits::imageSizeAllowed(width, height);
}

// The blur is sampled out to three standard deviations; beyond that less than 0.3 % of the
// weight is left, and the kernel is normalised so nothing is lost.
int kernelRadius(double sigma) {
    return std::max(1, static_cast<int>(std::ceil(3.0 * sigma)));
}

bool sigmaAllowed(double sigma) {
    return std::isfinite(sigma) && sigma >= 0.0 && sigma <= Limits::kMaxImageSide;
}

void exactBlur(const cv::Mat& source, cv::Mat& target, double sigma) {
    const int size = 2 * kernelRadius(sigma) + 1;
    cv::GaussianBlur(source, target, cv::Size(size, size), sigma, sigma, cv::BORDER_CONSTANT);
}

// The reduction factor for a blur: the largest power of two not above sigma / 3, so that
// the reduced image samples the blurred result finely enough to stay within a few levels
// of the full-size blur; 1 (no reduction) below sigma 6.
int reductionFactor(double sigma) {
    int factor = 1;
    while (factor * 2 <= sigma / 3.0)
        factor *= 2;
    return factor;
}

// A wide blur leaves nothing finer than a few pixels, so it is computed on the image reduced
// by `factor` (cell averages) and enlarged back bilinearly. The narrower blur at the reduced
// size makes up the whole sigma together with the spread the averaging and the bilinear
// enlargement add themselves.
struct Reduction {
    int factor = 1;
    double sigma = 0; // at the reduced size
    int pad = 0;      // cells around the image on the reduced canvas, the blur's reach
};

Reduction reduction(double sigma, int factor) {
    const double added = (double(factor) * factor - 1.0) / 12.0 + double(factor) * factor / 6.0;
    const double reduced = std::sqrt(std::max(0.25, sigma * sigma - added)) / factor;
    return {factor, reduced, kernelRadius(reduced) + 1};
}

// Cell averages of `whole`, whose sides are multiples of the factor (a power of two).
cv::Mat reduce(const cv::Mat& whole, int factor) {
    cv::Mat reduced = whole;
    for (int f = factor; f > 1; f /= 2) {
        cv::Mat half;
        cv::resize(reduced, half, cv::Size(reduced.cols / 2, reduced.rows / 2), 0, 0,
                   cv::INTER_AREA);
        reduced = half;
    }
    return reduced;
}

// The cell averages of `source`, completed to whole cells with transparency or its repeated
// edges (`border`). Only the strips of part cells along the right and bottom are copied to
// be completed, never the whole image.
cv::Mat cellsOf(const cv::Mat& source, int factor, int border) {
    const int cellsX = (source.cols + factor - 1) / factor;
    const int cellsY = (source.rows + factor - 1) / factor;
    const int fullX = source.cols / factor, fullY = source.rows / factor;
    cv::Mat cells(cellsY, cellsX, source.type());
    if (fullX > 0 && fullY > 0)
        reduce(source(cv::Rect(0, 0, fullX * factor, fullY * factor)), factor)
            .copyTo(cells(cv::Rect(0, 0, fullX, fullY)));
    auto strip = [&](const cv::Rect& area, const cv::Rect& into) {
        cv::Mat completed;
        cv::copyMakeBorder(source(area), completed, 0, into.height * factor - area.height, 0,
                           into.width * factor - area.width, border | cv::BORDER_ISOLATED,
                           cv::Scalar::all(0));
        reduce(completed, factor).copyTo(cells(into));
    };
    if (fullX < cellsX) // the right strip, with the corner cell
        strip(cv::Rect(fullX * factor, 0, source.cols - fullX * factor, source.rows),
              cv::Rect(fullX, 0, 1, cellsY));
    if (fullY < cellsY && fullX > 0)
        strip(cv::Rect(0, fullY * factor, fullX * factor, source.rows - fullY * factor),
              cv::Rect(0, fullY, fullX, 1));
    return cells;
}

// Blurs the reduced canvas (the image's cells inside `pad` cells on every side) and
// enlarges the image's part of it bilinearly straight into `target` (`size` pixels), with
// cell centres where the averaging took them from; no enlarged canvas is made.
void finishReduced(cv::Mat& canvas, const Reduction& r, const cv::Size& size, cv::Mat& target) {
    exactBlur(canvas, canvas, r.sigma);
    const double step = 1.0 / r.factor;
    const double shift = (r.pad * r.factor + 0.5) * step - 0.5;
    const cv::Matx23d toCanvas(step, 0, shift, 0, step, shift);
    target.create(size, canvas.type());
    cv::warpAffine(canvas, target, toCanvas, size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_CONSTANT, cv::Scalar::all(0));
}

void reducedBlur(const cv::Mat& source, cv::Mat& target, double sigma, int factor) {
    const Reduction r = reduction(sigma, factor);
    cv::Mat canvas;
    cv::copyMakeBorder(cellsOf(source, factor, cv::BORDER_CONSTANT), canvas, r.pad, r.pad, r.pad,
                       r.pad, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    finishReduced(canvas, r, source.size(), target);
}

// With the edges repeated outwards, a cell beyond an edge averages the edge pixels beside
// it, not the image's edge cell: repeating those would average a thin edge line away. So
// the edge rows and columns are reduced along the edge alone and repeated outwards.
void reducedClampedBlur(const cv::Mat& source, cv::Mat& target, double sigma, int factor) {
    const Reduction r = reduction(sigma, factor);
    const cv::Mat cells = cellsOf(source, factor, cv::BORDER_REPLICATE);
    cv::Mat canvas;
    cv::copyMakeBorder(cells, canvas, r.pad, r.pad, r.pad, r.pad, cv::BORDER_CONSTANT,
                       cv::Scalar::all(0));
    const int cw = cells.cols, ch = cells.rows, p = r.pad;
    const int lastX = source.cols - 1, lastY = source.rows - 1;
    const cv::Mat left = cellsOf(source.col(0), factor, cv::BORDER_REPLICATE);
    const cv::Mat right = cellsOf(source.col(lastX), factor, cv::BORDER_REPLICATE);
    const cv::Mat top = cellsOf(source.row(0), factor, cv::BORDER_REPLICATE);
    const cv::Mat bottom = cellsOf(source.row(lastY), factor, cv::BORDER_REPLICATE);
    cv::repeat(left, 1, p, canvas(cv::Rect(0, p, p, ch)));
    cv::repeat(right, 1, p, canvas(cv::Rect(p + cw, p, p, ch)));
    cv::repeat(top, p, 1, canvas(cv::Rect(p, 0, cw, p)));
    cv::repeat(bottom, p, 1, canvas(cv::Rect(p, p + ch, cw, p)));
    auto corner = [&](int x, int y, const cv::Rect& area) {
        canvas(area).setTo(cv::Scalar(source.at<cv::Vec4b>(y, x)));
    };
    corner(0, 0, cv::Rect(0, 0, p, p));
    corner(lastX, 0, cv::Rect(p + cw, 0, p, p));
    corner(0, lastY, cv::Rect(0, p + ch, p, p));
    corner(lastX, lastY, cv::Rect(p + cw, p + ch, p, p));
    finishReduced(canvas, r, source.size(), target);
}

// Blurs `source` into `target` (of the same size and type, or the same matrix), pixels
// outside counting as zero. Narrow blurs use the Gaussian
// kernel itself; wide ones, whose kernels cost too much per pixel, the reduced blur, which
// stays within a few levels of it.
void blurMat(const cv::Mat& source, cv::Mat& target, double sigma) {
    const int factor = reductionFactor(sigma);
    if (factor == 1)
        exactBlur(source, target, sigma);
    else
        reducedBlur(source, target, sigma, factor);
}

inline int mulDiv255(int a, int b) {
    const int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// The shadow colour at every mask level, premultiplied: what the mask's level lets through
// of the colour, the same rounding for each channel.
std::array<QRgb, 256> shadowTint(QRgb color) {
    const int ca = qAlpha(color);
    const int cr = mulDiv255(qRed(color), ca);
    const int cg = mulDiv255(qGreen(color), ca);
    const int cb = mulDiv255(qBlue(color), ca);
    std::array<QRgb, 256> tint{};
    for (int m = 0; m < 256; ++m)
        tint[size_t(m)] =
            qRgba(mulDiv255(cr, m), mulDiv255(cg, m), mulDiv255(cb, m), mulDiv255(ca, m));
    return tint;
}

// The 8-bit Gaussian kernel in 256ths: the taps rounded from the ends inwards with each
// rounding error carried into the next, the centre taking what makes the sum exactly 256.
// It is the kernel OpenCV's 8-bit GaussianBlur works with, so that the shadow's own blur
// below gives exactly what `gaussianBlur` gives the object's alpha.
std::vector<std::uint32_t> fixedGaussianKernel(int radius, double sigma) {
    const int n = 2 * radius + 1;
    const double scale2 = -0.125 / (sigma * sigma);
    std::vector<double> values(static_cast<size_t>(radius));
    double sum = 0;
    for (int i = 0, x = 1 - n; i < radius; ++i, x += 2) {
        values[size_t(i)] = std::exp(double(x) * double(x) * scale2);
        sum += values[size_t(i)];
    }
    sum = sum * 2 + 1;
    const double normal = 1.0 / sum;
    std::vector<std::uint32_t> kernel(static_cast<size_t>(n));
    double error = 0;
    std::uint32_t total = 0;
    for (int i = 0; i < radius; ++i) {
        const double adjusted = values[size_t(i)] * normal * 256.0 + error;
        const double rounded = std::nearbyint(adjusted); // to even, as the library rounds
        error = adjusted - rounded;
        kernel[size_t(i)] = kernel[size_t(n - 1 - i)] = std::uint32_t(rounded);
        total += std::uint32_t(rounded);
    }
    kernel[size_t(radius)] = 256 - 2 * total;
    return kernel;
}

// Columns [first, last] of a canvas row that hold anything; empty when first > last.
struct Span {
    int first = 1, last = 0;
    bool empty() const { return first > last; }
};

// Scratch rows the narrow shadow reuses from call to call on the same thread: a drawing
// pass casts a shadow per object, and allocating for each showed in profiles.
struct ShadowScratch {
    std::vector<std::uint8_t> alpha;        // one row of alpha between zero paddings
    std::vector<std::uint16_t> rows;        // the last kernel-height horizontal passes
    std::vector<Span> spans;                // what of each of those rows holds anything
    std::vector<std::uint32_t> accumulated; // one output row before rounding
    std::vector<std::uint32_t> kernel;
    double sigma = -1;
};

// Kept only while small: one huge shadow must not hold its memory for the thread's life.
constexpr size_t kScratchKeep = size_t(1) << 20;

// The row loops, apart and with unaliased pointers so that the compiler vectorises them,
// in wider registers where the processor has them. Not under ThreadSanitizer: the clones'
// resolvers run while the library loads, before the sanitizer's runtime can take their calls.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define VISTREL_ROW_LOOP __attribute__((noinline, target_clones("avx2", "default")))
#else
#define VISTREL_ROW_LOOP Q_NEVER_INLINE
#endif

// Where the first and the last level above zero lie; most rows of a stroke's layer are
// mostly clear, so they are scanned eight at a time.
int firstNonZero(const std::uint8_t* levels, int count) {
    int x = 0;
    for (std::uint64_t eight = 0; x + 8 <= count; x += 8) {
        std::memcpy(&eight, levels + x, 8);
        if (eight != 0)
            break;
    }
    while (x < count && levels[x] == 0)
        ++x;
    return x;
}

int lastNonZero(const std::uint8_t* levels, int count) {
    int end = count; // levels[end ..] are all zero
    for (std::uint64_t eight = 0; end >= 8; end -= 8) {
        std::memcpy(&eight, levels + end - 8, 8);
        if (eight != 0)
            break;
    }
    while (end > 0 && levels[end - 1] == 0)
        --end;
    return end - 1;
}

VISTREL_ROW_LOOP void extractAlpha(const QRgb* __restrict in, std::uint8_t* __restrict out,
                                   int count) {
    for (int x = 0; x < count; ++x)
        out[x] = std::uint8_t(in[x] >> 24);
}

// to[x] = sum of kernel[k] × from[x + k] over the taps.
VISTREL_ROW_LOOP void convolveRow(const std::uint8_t* __restrict from, std::uint16_t* __restrict to,
                                  int count, const std::uint32_t* kernel, int taps) {
    const std::uint16_t first = std::uint16_t(kernel[0]);
    for (int x = 0; x < count; ++x)
        to[x] = std::uint16_t(first * from[x]);
    for (int k = 1; k < taps; ++k) {
        const std::uint16_t weight = std::uint16_t(kernel[k]);
        const std::uint8_t* __restrict tap = from + k;
        for (int x = 0; x < count; ++x)
            to[x] = std::uint16_t(to[x] + weight * tap[x]);
    }
}

// A tap is at most 256, so both factors are 16-bit: the widening multiply vectorises.
VISTREL_ROW_LOOP void accumulateRow(const std::uint16_t* __restrict values,
                                    std::uint32_t* __restrict sums, int count,
                                    std::uint16_t weight) {
    for (int x = 0; x < count; ++x)
        sums[x] += std::uint32_t(weight) * std::uint32_t(values[x]);
}

// Rounds the 16.16 sums to mask levels and tints them.
VISTREL_ROW_LOOP void tintRow(const std::uint32_t* __restrict sums, QRgb* __restrict line,
                              int count, const QRgb* __restrict tint) {
    for (int x = 0; x < count; ++x)
        line[x] = tint[(sums[x] + 0x8000u) >> 16];
}

// Runs `rows(top, bottom)` over rows [0, count) of `width` pixels: in bands on OpenCV's
// threads for a picture-sized image, on the calling thread for a small one, whose hand-off
// would cost more than the work.
template <typename Rows> void inBands(int count, int width, const Rows& rows) {
    constexpr qint64 kBandPixels = qint64(1) << 18;
    const int bands =
        int(std::clamp<qint64>(std::min<qint64>(qint64(width) * count / kBandPixels, count / 16), 1,
                               4 * cv::getNumThreads()));
    if (bands <= 1) {
        rows(0, count);
        return;
    }
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        for (int band = range.start; band < range.end; ++band)
            rows(int(qint64(count) * band / bands), int(qint64(count) * (band + 1) / bands));
    });
}

// The narrow blur, tinted: separable in OpenCV's fixed point
// (8-bit × 8.8 taps horizontally, 8.8 × 8.8 taps vertically, rounded once at the end), so it
// equals what `gaussianBlur` does, done on raw rows, over only the parts of each row that
// the object reaches, and with the few rows the vertical pass needs kept in a ring.
// Canvas rows [top, bottom) of the narrow shadow; each band of rows works out the
// horizontal passes it reads itself, so bands may run side by side.
// `hidden`, when given, holds for each canvas row the columns the caller will never read
// (first above last for none): they are neither worked out nor written. `opaque`, when
// given, holds for each row of the object columns that are all opaque.
void castNarrowShadowRows(const QImage& source, double sigma, int margin,
                          const std::array<QRgb, 256>& tint, uchar* out, qsizetype outStride,
                          int top, int bottom, const Span* hidden, const Span* opaque) {
    // Looked up once: in a shared library each use of a thread-local costs a call.
    thread_local ShadowScratch threadScratch;
    ShadowScratch& scratch = threadScratch;
    const int w = source.width(), h = source.height();
    const int r = margin, taps = 2 * r + 1;
    const int canvasWidth = w + 2 * r;

    if (scratch.sigma != sigma) {
        scratch.kernel = fixedGaussianKernel(r, sigma);
        scratch.sigma = sigma;
    }
    const std::uint32_t* kernel = scratch.kernel.data();
    // The alpha row sits at 2r into its zeroed buffer, so the horizontal pass reads canvas
    // column x from alpha[x .. x + 2r]; each row is cleared again once it is used.
    scratch.alpha.assign(size_t(w + 4 * r), 0);
    // A ring of a power of two rows, so that finding a row's slot is a mask, not a division.
    int ring = 1;
    while (ring < taps)
        ring *= 2;
    const int slotMask = ring - 1;
    scratch.rows.resize(size_t(ring) * size_t(canvasWidth));
    scratch.spans.assign(size_t(ring), Span());
    scratch.accumulated.resize(size_t(canvasWidth));
    std::uint8_t* alpha = scratch.alpha.data();
    std::uint16_t* rows = scratch.rows.data();
    Span* spans = scratch.spans.data();
    std::uint32_t* accumulated = scratch.accumulated.data();

    // The horizontal pass of the object's row y into its ring slot.
    auto horizontal = [&](int y) {
        std::uint8_t* a = alpha + 2 * r;
        const auto* pixels = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        const Span run = opaque ? opaque[y] : Span();
        int first = 0, last = 0;
        if (run.empty()) {
            extractAlpha(pixels, a, w);
            first = firstNonZero(a, w);
            last = first < w ? lastNonZero(a, w) : 0;
        } else {
            // The opaque stretch's levels are known, and the row's ends lie beyond it.
            extractAlpha(pixels, a, run.first);
            std::memset(a + run.first, 0xff, size_t(run.last - run.first + 1));
            extractAlpha(pixels + run.last + 1, a + run.last + 1, w - run.last - 1);
            first = firstNonZero(a, run.first);
            last = run.last + 1 + lastNonZero(a + run.last + 1, w - run.last - 1);
        }
        Span& span = spans[y & slotMask];
        if (first >= w) {
            span = Span();
            return;
        }
        // Canvas columns first .. last + 2r are reached; the rest of the row stays zero.
        span = {first, last + 2 * r};
        std::uint16_t* row = rows + size_t(y & slotMask) * size_t(canvasWidth);
        // Canvas rows y .. y + 2r read this pass; the columns all of them leave unread are
        // left out (their slot keeps an older row's values, which nothing reads).
        Span unread;
        if (hidden) {
            unread = hidden[y];
            for (int c = y + 1; c <= y + 2 * r && !unread.empty(); ++c)
                unread = {std::max(unread.first, hidden[c].first),
                          std::min(unread.last, hidden[c].last)};
        }
        const auto convolve = [&](int from, int to) {
            if (from <= to)
                convolveRow(alpha + from, row + from, to - from + 1, kernel, taps);
        };
        if (unread.empty() || unread.last < span.first || unread.first > span.last) {
            convolve(span.first, span.last);
        } else {
            convolve(span.first, unread.first - 1);
            convolve(unread.last + 1, span.last);
        }
        std::fill(a + first, a + last + 1, std::uint8_t(0));
    };

    // The rows before the band that its first output rows gather.
    for (int y = std::max(0, top - 2 * r); y < std::min(top, h); ++y)
        horizontal(y);
    for (int y = top; y < bottom; ++y) {
        // Canvas row y gathers the object's rows y - 2r .. y, kernel tap y' - (y - 2r).
        if (y < h)
            horizontal(y);
        const int from = std::max(0, y - 2 * r), to = std::min(h - 1, y);
        Span reach;
        for (int row = from; row <= to; ++row) {
            const Span& span = spans[row & slotMask];
            if (span.empty())
                continue;
            reach.first = reach.empty() ? span.first : std::min(reach.first, span.first);
            reach.last = reach.empty() ? span.last : std::max(reach.last, span.last);
        }
        auto* line = reinterpret_cast<QRgb*>(out + y * outStride);
        if (reach.empty()) {
            std::fill(line, line + canvasWidth, QRgb(0));
            continue;
        }
        // The reached columns the caller reads: all of them, or those left and right of the
        // hidden ones.
        Span parts[2] = {reach, Span()};
        if (hidden) {
            const Span unseen = hidden[y];
            if (!unseen.empty() && unseen.last >= reach.first && unseen.first <= reach.last) {
                parts[0] = {reach.first, unseen.first - 1};
                parts[1] = {unseen.last + 1, reach.last};
            }
        }
        for (const Span& part : parts) {
            if (part.empty())
                continue;
            std::fill(accumulated + part.first, accumulated + part.last + 1, 0u);
            for (int row = from; row <= to; ++row) {
                const Span& span = spans[row & slotMask];
                const int left = std::max(span.first, part.first);
                const int right = std::min(span.last, part.last);
                if (span.empty() || left > right)
                    continue;
                const auto weight = std::uint16_t(kernel[row - (y - 2 * r)]);
                const std::uint16_t* values = rows + size_t(row & slotMask) * size_t(canvasWidth);
                accumulateRow(values + left, accumulated + left, right - left + 1, weight);
            }
            tintRow(accumulated + part.first, line + part.first, part.last - part.first + 1,
                    tint.data());
        }
        std::fill(line, line + reach.first, QRgb(0));
        std::fill(line + reach.last + 1, line + canvasWidth, QRgb(0));
    }

    if (scratch.rows.capacity() > kScratchKeep)
        scratch = ShadowScratch();
}

// The narrow blur of the object's alpha, tinted, straight into `result` (the object's size
// grown by `margin`, the kernel's radius, on every side). A canvas-sized shadow is cast in
// bands on OpenCV's threads; every band computes the same sums, so the pixels do not depend
// on how many there are.
void castNarrowShadow(const QImage& source, double sigma, int margin,
                      const std::array<QRgb, 256>& tint, QImage& result, const Span* hidden,
                      const Span* opaque) {
    const int w = source.width(), h = source.height();
    auto* out = result.bits();
    const qsizetype outStride = result.bytesPerLine();

    if (sigma == 0.0) { // no blur: the alpha as it stands
        for (int y = 0; y < h; ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            auto* line = reinterpret_cast<QRgb*>(out + y * outStride);
            for (int x = 0; x < w; ++x)
                line[x] = tint[qAlpha(in[x])];
        }
        return;
    }
    const int rows = result.height();
    // A band redoes the 2 × margin rows before it; bands are kept many times taller, and a
    // small shadow (one object's) stays on the calling thread.
    constexpr qint64 kBandPixels = qint64(1) << 18;
    const int minBand = std::max(64, 8 * margin);
    const qint64 pixels = qint64(result.width()) * rows;
    const int bands = int(std::clamp<qint64>(std::min<qint64>(pixels / kBandPixels, rows / minBand),
                                             1, 4 * cv::getNumThreads()));
    if (bands <= 1) {
        castNarrowShadowRows(source, sigma, margin, tint, out, outStride, 0, rows, hidden, opaque);
        return;
    }
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        for (int band = range.start; band < range.end; ++band)
            castNarrowShadowRows(source, sigma, margin, tint, out, outStride,
                                 int(qint64(rows) * band / bands),
                                 int(qint64(rows) * (band + 1) / bands), hidden, opaque);
    });
}

// A wide blur: the alpha on the grown canvas through the reduced blur, then tinted.
void castWideShadow(const QImage& source, double sigma, int margin,
                    const std::array<QRgb, 256>& tint, QImage& result) {
    cv::Mat mask(result.height(), result.width(), CV_8UC1, cv::Scalar(0));
    const int w = source.width();
    inBands(source.height(), w, [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            extractAlpha(reinterpret_cast<const QRgb*>(source.constScanLine(y)),
                         mask.ptr<uchar>(y + margin) + margin, w);
    });
    blurMat(mask, mask, sigma);
    auto* out = result.bits();
    const qsizetype outStride = result.bytesPerLine();
    inBands(result.height(), result.width(), [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y) {
            const auto* in = mask.ptr<uchar>(y);
            auto* line = reinterpret_cast<QRgb*>(out + y * outStride);
            for (int x = 0, cw = result.width(); x < cw; ++x)
                line[x] = tint[in[x]];
        }
    });
}

} // namespace

int blurMargin(double sigma) {
    if (!sigmaAllowed(sigma) || sigma == 0.0)
        return 0;
    return kernelRadius(sigma);
}

QImage gaussianBlur(const QImage& image, double sigma) {
    if (image.isNull() || !sigmaAllowed(sigma))
        return QImage();
    const QImage source = premultiplied(image);
    if (sigma == 0.0)
        return source.copy();
    QImage result(source.size(), kFormat);
    if (result.isNull())
        return QImage();
    cv::Mat target = matView(result);
    blurMat(constMatView(source), target, sigma);
    return result;
}

QImage gaussianBlurClamped(const QImage& image, double sigma) {
    if (image.isNull() || !sigmaAllowed(sigma))
        return QImage();
    const QImage source = premultiplied(image);
    if (sigma == 0.0)
        return source.copy();
    QImage result(source.size(), kFormat);
    if (result.isNull())
        return QImage();
    cv::Mat target = matView(result);
    const int factor = reductionFactor(sigma);
    if (factor == 1) {
        const int size = 2 * kernelRadius(sigma) + 1;
        cv::GaussianBlur(constMatView(source), target, cv::Size(size, size), sigma, sigma,
                         cv::BORDER_REPLICATE);
    } else {
        reducedClampedBlur(constMatView(source), target, sigma, factor);
    }
    return result;
}

QImage affineClamp(const QImage& image, int margin) {
    if (image.isNull() || margin < 0)
        return QImage();
    const std::int64_t width = std::int64_t(image.width()) + 2LL * margin;
    const std::int64_t height = std::int64_t(image.height()) + 2LL * margin;
    if (!canvasAllowed(width, height))
        return QImage();
    const QImage source = premultiplied(image);
    QImage result(int(width), int(height), kFormat);
    if (result.isNull())
        return QImage();
    cv::Mat target = matView(result);
    cv::copyMakeBorder(constMatView(source), target, margin, margin, margin, margin,
                       cv::BORDER_REPLICATE);
    return result;
}

QImage pixellate(const QImage& image, double scale, const QPointF& center) {
    if (image.isNull() || !std::isfinite(scale) || !std::isfinite(center.x()) ||
        !std::isfinite(center.y()))
        return QImage();
    const QImage source = premultiplied(image);
    if (scale < 1.0)
        return source.copy();
    QImage result(source.size(), kFormat);
    if (result.isNull())
        return QImage();

    // Where each cell starts along one side, ending with the side's length. A pixel belongs
    // to the cell its centre falls in; cell edges lie at center + k × scale.
    auto cellStarts = [scale](int count, double origin) {
        std::vector<int> starts{0};
        double previous = std::floor((0.5 - origin) / scale);
        for (int i = 1; i < count; ++i) {
            const double cell = std::floor((i + 0.5 - origin) / scale);
            if (cell != previous)
                starts.push_back(i);
            previous = cell;
        }
        starts.push_back(count);
        return starts;
    };
    const std::vector<int> columns = cellStarts(result.width(), center.x());
    const std::vector<int> rows = cellStarts(result.height(), center.y());
    const size_t columnCount = columns.size() - 1;

    std::vector<std::uint64_t> sums(columnCount * 4);
    std::vector<QRgb> averages(columnCount);
    for (size_t row = 0; row + 1 < rows.size(); ++row) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = rows[row]; y < rows[row + 1]; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            for (size_t column = 0; column < columnCount; ++column) {
                std::uint32_t r = 0, g = 0, b = 0, a = 0; // a row of one cell fits easily
                for (int x = columns[column]; x < columns[column + 1]; ++x) {
                    const QRgb p = line[x];
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                    a += qAlpha(p);
                }
                std::uint64_t* sum = &sums[column * 4];
                sum[0] += r;
                sum[1] += g;
                sum[2] += b;
                sum[3] += a;
            }
        }
        const std::uint64_t height = std::uint64_t(rows[row + 1] - rows[row]);
        for (size_t column = 0; column < columnCount; ++column) {
            const std::uint64_t n = height * std::uint64_t(columns[column + 1] - columns[column]);
            const std::uint64_t* sum = &sums[column * 4];
            auto average = [n](std::uint64_t total) { return int((total + n / 2) / n); };
            averages[column] =
                qRgba(average(sum[0]), average(sum[1]), average(sum[2]), average(sum[3]));
        }
        for (int y = rows[row]; y < rows[row + 1]; ++y) {
            auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
            for (size_t column = 0; column < columnCount; ++column)
                std::fill(line + columns[column], line + columns[column + 1], averages[column]);
        }
    }
    return result;
}

void compositeSourceAtop(QImage& destination, const QImage& source, const QPoint& origin) {
    if (destination.isNull() || source.isNull())
        return;
    if (destination.format() != kFormat)
        destination.convertTo(kFormat);
    const QImage src = premultiplied(source);
    // Clipped in 64 bits: an origin far outside must not wrap around into the image.
    const std::int64_t left = std::max<std::int64_t>(0, origin.x());
    const std::int64_t top = std::max<std::int64_t>(0, origin.y());
    const std::int64_t right =
        std::min<std::int64_t>(destination.width(), std::int64_t(origin.x()) + src.width());
    const std::int64_t bottom =
        std::min<std::int64_t>(destination.height(), std::int64_t(origin.y()) + src.height());
    if (left >= right || top >= bottom)
        return;
    for (int y = int(top); y < int(bottom); ++y) {
        auto* d = reinterpret_cast<QRgb*>(destination.scanLine(y));
        const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y - origin.y()));
        for (int x = int(left); x < int(right); ++x) {
            const QRgb dp = d[x];
            const int da = qAlpha(dp);
            const QRgb sp = s[x - origin.x()];
            const int sa = qAlpha(sp);
            if (da == 0 || sa == 0)
                continue;
            if (da == 255 && sa == 255) {
                d[x] = sp;
                continue;
            }
            const int inverse = 255 - sa;
            auto channel = [&](int sc, int dc) {
                return std::min(da, mulDiv255(sc, da) + mulDiv255(dc, inverse));
            };
            d[x] = qRgba(channel(qRed(sp), qRed(dp)), channel(qGreen(sp), qGreen(dp)),
                         channel(qBlue(sp), qBlue(dp)), da);
        }
    }
}

namespace {

// QPainter's source-over of premultiplied pixels: source plus the destination scaled by what
// the source leaves through, each channel rounded as the raster engine rounds. Without its
// branches for opaque and clear sources, which give the same: a factor of 0 scales to 0 and
// one of 255 leaves the channel as it was.
inline QRgb sourceOver(QRgb s, QRgb d) {
    const std::uint32_t a = 255u - (s >> 24);
    std::uint32_t t = (d & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    std::uint32_t u = ((d >> 8) & 0xff00ffu) * a;
    u = (u + ((u >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return s + (u | t);
}

VISTREL_ROW_LOOP void overRow(const QRgb* __restrict source, QRgb* __restrict line, int count) {
    for (int x = 0; x < count; ++x)
        line[x] = sourceOver(source[x], line[x]);
}

// The layer over the shadow over the line where both lie, in one walk.
VISTREL_ROW_LOOP void overTwiceRow(const QRgb* __restrict shadow, const QRgb* __restrict layer,
                                   QRgb* __restrict line, int count) {
    for (int x = 0; x < count; ++x)
        line[x] = sourceOver(layer[x], sourceOver(shadow[x], line[x]));
}

} // namespace

void compositeOverInOrder(QImage& destination, const std::vector<OverPiece>& pieces,
                          const QRect& clip) {
    if (destination.isNull() || destination.format() != kFormat)
        return;
    const QRect bounds = clip & destination.rect();
    if (bounds.isEmpty())
        return;
    // Each piece's part that can change something, in destination pixels.
    struct Part {
        const OverPiece* piece;
        QRect area;
    };
    std::vector<Part> parts;
    parts.reserve(pieces.size());
    qint64 pixels = 0;
    for (const OverPiece& piece : pieces) {
        if (!piece.image || piece.image->isNull() || piece.image->format() != kFormat ||
            piece.at.x() > bounds.right() || piece.at.y() > bounds.bottom())
            continue;
        const QRect area = QRect(piece.at, piece.image->size()) & bounds;
        if (area.isEmpty())
            continue;
        parts.push_back({&piece, area});
        pixels += qint64(area.width()) * area.height();
    }
    if (parts.empty())
        return;
    // Pointer arithmetic on the rows the destination's painter draws into, without a detach.
    uchar* bits = const_cast<uchar*>(destination.constBits());
    const qsizetype stride = destination.bytesPerLine();
    auto rowsOf = [&](int top, int bottom) {
        for (const Part& part : parts) {
            const int from = std::max(top, part.area.top());
            const int to = std::min(bottom, part.area.bottom() + 1);
            if (from >= to)
                continue;
            const OverPiece& piece = *part.piece;
            const bool spans =
                piece.rowSpans && qsizetype(piece.rowSpans->size()) == piece.image->height();
            for (int y = from; y < to; ++y) {
                const int row = y - piece.at.y();
                int left = part.area.left(), right = part.area.right();
                if (spans) {
                    const auto [first, last] = (*piece.rowSpans)[size_t(row)];
                    left = std::max(left, piece.at.x() + first);
                    right = std::min(right, piece.at.x() + last);
                    if (left > right)
                        continue;
                }
                const auto* source =
                    reinterpret_cast<const QRgb*>(piece.image->constScanLine(row)) - piece.at.x();
                auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
                overRow(source + left, line + left, right - left + 1);
            }
        }
    };
    constexpr qint64 kBandPixels = qint64(1) << 17;
    const int bands = int(std::clamp<qint64>(
        std::min<qint64>(pixels / kBandPixels, bounds.height() / 16), 1, 4 * cv::getNumThreads()));
    if (bands <= 1) {
        rowsOf(bounds.top(), bounds.bottom() + 1);
        return;
    }
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        for (int band = range.start; band < range.end; ++band)
            rowsOf(bounds.top() + int(qint64(bounds.height()) * band / bands),
                   bounds.top() + int(qint64(bounds.height()) * (band + 1) / bands));
    });
}

QImage transparentImage(const QSize& size) {
    if (size.isEmpty())
        return QImage();
    QImage image(size, kFormat);
    if (image.isNull())
        return QImage();
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int rows = size.height();
    constexpr qint64 kBandPixels = qint64(1) << 18;
    const int bands = int(
        std::clamp<qint64>(std::min<qint64>(qint64(size.width()) * rows / kBandPixels, rows / 16),
                           1, 4 * cv::getNumThreads()));
    auto clear = [&](int top, int bottom) {
        std::memset(bits + top * stride, 0, size_t(bottom - top) * size_t(stride));
    };
    if (bands <= 1) {
        clear(0, rows);
        return image;
    }
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        for (int band = range.start; band < range.end; ++band)
            clear(int(qint64(rows) * band / bands), int(qint64(rows) * (band + 1) / bands));
    });
    return image;
}

namespace {

// compositeOverShadow; `hidden`, when not empty, holds for each of the shadow's rows the
// columns the layer's opaque pixels cover, where the shadow was not worked out: there the
// layer's pixels go down as they are, which is what source-over of an opaque pixel gives.
// The destination's rows go in bands of at least `minBand` rows, and `beforeRows(top,
// bottom)` runs on each band's thread just before its rows [top, bottom) are put down: the
// shadow's own rows can be worked out there, while they are still in that core's cache, in
// the same hand-off to OpenCV's threads (whose workers spin on after each one).
template <typename BeforeRows>
void composeOverShadow(QImage& destination, const QImage& shadow, const QPoint& shadowOrigin,
                       const QImage& layer, const QRect& source, const QPoint& layerOrigin,
                       const std::vector<Span>& hidden, int minBand, const BeforeRows& beforeRows) {
    if (destination.isNull() || destination.format() != kFormat)
        return;
    const QRect bounds = destination.rect();
    // Both pieces in destination pixels, cut to the destination; `from` is where each part
    // starts in its own image.
    const QRect shadowArea = shadow.isNull() || shadow.format() != kFormat
                                 ? QRect()
                                 : QRect(shadowOrigin, shadow.size()) & bounds;
    const QRect layerSource =
        layer.isNull() || layer.format() != kFormat ? QRect() : source & layer.rect();
    const QRect layerArea =
        QRect(layerOrigin + (layerSource.topLeft() - source.topLeft()), layerSource.size()) &
        bounds;
    const QRect area = shadowArea | layerArea;
    if (area.isEmpty())
        return;
    uchar* bits = destination.bits();
    const qsizetype stride = destination.bytesPerLine();
    const QPoint layerShift = source.topLeft() - layerOrigin; // destination → layer pixels
    auto rowsOf = [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y) {
            auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
            const bool inShadow = y >= shadowArea.top() && y <= shadowArea.bottom();
            const bool inLayer = y >= layerArea.top() && y <= layerArea.bottom();
            // Destination column x reads shadow column x + sx and layer column x + lx.
            const QRgb* s =
                inShadow
                    ? reinterpret_cast<const QRgb*>(shadow.constScanLine(y - shadowOrigin.y())) -
                          shadowOrigin.x()
                    : nullptr;
            const QRgb* l =
                inLayer ? reinterpret_cast<const QRgb*>(layer.constScanLine(y + layerShift.y())) +
                              layerShift.x()
                        : nullptr;
            if (!inLayer) {
                if (inShadow)
                    overRow(s + shadowArea.left(), line + shadowArea.left(), shadowArea.width());
                continue;
            }
            if (!inShadow) {
                overRow(l + layerArea.left(), line + layerArea.left(), layerArea.width());
                continue;
            }
            // The shadow alone left of where both lie, both, then what is left of each.
            const int bothLeft = std::max(shadowArea.left(), layerArea.left());
            const int bothRight = std::min(shadowArea.right(), layerArea.right());
            if (bothLeft > bothRight) {
                overRow(s + shadowArea.left(), line + shadowArea.left(), shadowArea.width());
                overRow(l + layerArea.left(), line + layerArea.left(), layerArea.width());
                continue;
            }
            if (shadowArea.left() < bothLeft)
                overRow(s + shadowArea.left(), line + shadowArea.left(),
                        bothLeft - shadowArea.left());
            if (layerArea.left() < bothLeft)
                overRow(l + layerArea.left(), line + layerArea.left(), bothLeft - layerArea.left());
            // The covered columns in destination pixels, within where both lie.
            Span covered;
            if (!hidden.empty()) {
                const Span h = hidden[size_t(y - shadowOrigin.y())];
                if (!h.empty())
                    covered = {std::max(bothLeft, h.first + shadowOrigin.x()),
                               std::min(bothRight, h.last + shadowOrigin.x())};
            }
            if (covered.empty()) {
                overTwiceRow(s + bothLeft, l + bothLeft, line + bothLeft, bothRight - bothLeft + 1);
            } else {
                overTwiceRow(s + bothLeft, l + bothLeft, line + bothLeft, covered.first - bothLeft);
                std::memcpy(line + covered.first, l + covered.first,
                            size_t(covered.last - covered.first + 1) * sizeof(QRgb));
                overTwiceRow(s + covered.last + 1, l + covered.last + 1, line + covered.last + 1,
                             bothRight - covered.last);
            }
            if (shadowArea.right() > bothRight)
                overRow(s + bothRight + 1, line + bothRight + 1, shadowArea.right() - bothRight);
            if (layerArea.right() > bothRight)
                overRow(l + bothRight + 1, line + bothRight + 1, layerArea.right() - bothRight);
        }
    };
    const auto band = [&](int top, int bottom) {
        beforeRows(top, bottom);
        rowsOf(top, bottom);
    };
    constexpr qint64 kBandPixels = qint64(1) << 18;
    const int bands =
        int(std::clamp<qint64>(std::min<qint64>(qint64(area.width()) * area.height() / kBandPixels,
                                                area.height() / minBand),
                               1, 4 * cv::getNumThreads()));
    if (bands <= 1) {
        band(area.top(), area.bottom() + 1);
        return;
    }
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        for (int b = range.start; b < range.end; ++b)
            band(area.top() + int(qint64(area.height()) * b / bands),
                 area.top() + int(qint64(area.height()) * (b + 1) / bands));
    });
}

} // namespace

void compositeOverShadow(QImage& destination, const QImage& shadow, const QPoint& shadowOrigin,
                         const QImage& layer, const QRect& source, const QPoint& layerOrigin) {
    composeOverShadow(destination, shadow, shadowOrigin, layer, source, layerOrigin, {}, 16,
                      [](int, int) {});
}

namespace {

// A shadow checked and ready to cast: the image it goes into (the object grown by the blur's
// margin on every side, not yet written), where that lies against the object, and the blur.
struct ShadowCast {
    QImage result;
    QPoint at;
    int margin = 0;
    double sigma = 0;
    std::array<QRgb, 256> tint{};
    // Only the narrow blur leaves out what is hidden: the wide one blurs the whole mask at once.
    bool narrow() const { return reductionFactor(sigma) == 1 && sigma > 0.0; }
};

// Nothing when the shadow cannot be cast.
std::optional<ShadowCast> prepareShadow(const QImage& object, const Shadow& shadow, double scale) {
    const QPointF offset = shadow.offset();
    double blurRadius = shadow.blurRadius();
    if (object.isNull() || !std::isfinite(scale) || scale <= 0.0 || !std::isfinite(offset.x()) ||
        !std::isfinite(offset.y()) || !std::isfinite(blurRadius))
        return std::nullopt;
    blurRadius = std::max(0.0, blurRadius);
    ShadowCast cast;
    cast.sigma = blurRadius * scale / 2.0;
    const double dx = offset.x() * scale;
    const double dy = -offset.y() * scale; // y-up offset on a y-down canvas
    if (!sigmaAllowed(cast.sigma) || std::abs(dx) > Limits::kMaxImageSide ||
        std::abs(dy) > Limits::kMaxImageSide)
        return std::nullopt;

    cast.margin = blurMargin(cast.sigma);
    const std::int64_t width = std::int64_t(object.width()) + 2LL * cast.margin;
    const std::int64_t height = std::int64_t(object.height()) + 2LL * cast.margin;
    if (!canvasAllowed(width, height))
        return std::nullopt;
    cast.result = QImage(int(width), int(height), kFormat);
    if (cast.result.isNull())
        return std::nullopt;
    cast.tint = shadowTint(shadow.effectiveColor().toQColor().rgba());
    cast.at = QPoint(int(std::lround(dx)) - cast.margin, int(std::lround(dy)) - cast.margin);
    return cast;
}

// For the cast's rows [from, to), the columns that lie under the object's opaque stretch
// there (`opaque` holds the object's rows, and must be filled for those rows lie under).
void hiddenColumns(const ShadowCast& cast, const Span* opaque, int objectHeight, int from, int to,
                   Span* hidden) {
    const int width = cast.result.width();
    // Canvas pixel (x, y) lies under the object's pixel at + (x, y).
    for (int y = from; y < to; ++y) {
        const int row = y + cast.at.y();
        const Span run = row < 0 || row >= objectHeight ? Span() : opaque[row];
        hidden[y] = run.empty() ? Span()
                                : Span{std::max(0, run.first - cast.at.x()),
                                       std::min(width - 1, run.last - cast.at.x())};
    }
}

// Casts the shadow into the prepared image, every row of it.
void castWhole(const QImage& source, ShadowCast& cast, const Span* hidden, const Span* opaque) {
    if (reductionFactor(cast.sigma) == 1)
        castNarrowShadow(source, cast.sigma, cast.margin, cast.tint, cast.result, hidden, opaque);
    else
        castWideShadow(source, cast.sigma, cast.margin, cast.tint, cast.result);
}

// The shadow pass; with `opaque` (for each row of the object, columns that are all opaque),
// the canvas pixels those hide once the object lies over its shadow are left unset, and
// `hidden` receives for each canvas row the columns so left.
QImage castShadow(const QImage& object, const Shadow& shadow, double scale, QPoint* origin,
                  const std::vector<Span>* opaque, std::vector<Span>* hidden) {
    if (origin)
        *origin = QPoint();
    std::optional<ShadowCast> cast = prepareShadow(object, shadow, scale);
    if (!cast)
        return QImage();
    const QImage source = premultiplied(object);
    if (hidden)
        hidden->clear();
    if (cast->narrow() && opaque && hidden && qsizetype(opaque->size()) == object.height()) {
        hidden->resize(size_t(cast->result.height()));
        hiddenColumns(*cast, opaque->data(), object.height(), 0, cast->result.height(),
                      hidden->data());
    }
    castWhole(source, *cast, hidden && !hidden->empty() ? hidden->data() : nullptr,
              hidden && !hidden->empty() ? opaque->data() : nullptr);
    if (origin)
        *origin = cast->at;
    return cast->result;
}

// The longest stretch of fully opaque pixels in a row, looked for from every eighth pixel:
// one shorter than that may be missed, which only leaves its shadow worked out.
inline bool eightOpaque(const QRgb* eight) {
    QRgb all = eight[0];
    for (int i = 1; i < 8; ++i)
        all &= eight[i];
    return all >= 0xff000000u;
}

Span longOpaqueRun(const QRgb* line, int count) {
    constexpr QRgb kOpaque = 0xff000000u;
    Span best;
    for (int x = 0; x < count; x += 8) {
        if (line[x] < kOpaque)
            continue;
        int first = x, last = x;
        while (first > 0 && line[first - 1] >= kOpaque)
            --first;
        // An opaque picture's rows are one long stretch: eight at a time.
        while (last + 8 < count && eightOpaque(line + last + 1))
            last += 8;
        while (last + 1 < count && line[last + 1] >= kOpaque)
            ++last;
        if (best.empty() || last - first > best.last - best.first)
            best = {first, last};
        x = last / 8 * 8; // the loop goes on at the next eighth pixel past the stretch
    }
    return best;
}

} // namespace

QImage shadowPass(const QImage& object, const Shadow& shadow, double scale, QPoint* origin) {
    return castShadow(object, shadow, scale, origin, nullptr, nullptr);
}

namespace {
double shadowSigma(const Shadow& shadow, double scale) {
    const double sigma = std::max(0.0, shadow.blurRadius()) * scale / 2.0;
    return std::isfinite(sigma) && std::isfinite(scale) && scale > 0 ? sigma : 0.0;
}
} // namespace

int shadowPassReach(const Shadow& shadow, double scale) {
    const double sigma = shadowSigma(shadow, scale);
    if (!sigmaAllowed(sigma))
        return 0;
    const int factor = reductionFactor(sigma);
    const double offset =
        std::abs(shadow.offset().x() * scale) + std::abs(shadow.offset().y() * scale);
    if (!std::isfinite(offset) || offset > Limits::kMaxImageSide)
        return 0;
    // Cells next to the reach feed the reduced blur and its enlargement back.
    const int cells = factor > 1 ? 3 * factor : 0;
    return int(std::ceil(offset)) + blurMargin(sigma) + cells + 2;
}

QImage shadowPass(const QImage& image, const QRect& area, const Shadow& shadow, double scale,
                  QPoint* origin) {
    if (origin)
        *origin = QPoint();
    if (image.isNull() || area.isEmpty())
        return QImage();
    // A part reaching outside the image, or in another format, is copied as before.
    if (!image.rect().contains(area) || image.format() != kFormat)
        return shadowPass(premultiplied(image).copy(area), shadow, scale, origin);
    // A read-only view of the part's rows in the image's own memory.
    const qsizetype stride = image.bytesPerLine();
    const uchar* first = image.constBits() + area.y() * stride + qsizetype(area.x()) * 4;
    const QImage part(first, area.width(), area.height(), stride, kFormat);
    return shadowPass(part, shadow, scale, origin);
}

bool compositeOverOwnShadow(QImage& destination, const QImage& layer, const QRect& source,
                            const QPoint& layerOrigin, const Shadow& shadow, double scale) {
    if (destination.isNull() || destination.format() != kFormat || layer.isNull() ||
        layer.format() != kFormat || source.isEmpty() || !layer.rect().contains(source))
        return false;
    const qsizetype stride = layer.bytesPerLine();
    const uchar* first = layer.constBits() + source.y() * stride + qsizetype(source.x()) * 4;
    const QImage part(first, source.width(), source.height(), stride, kFormat);
    // Only the narrow blur leaves out what is hidden; the others cast the whole shadow.
    std::optional<ShadowCast> cast = prepareShadow(part, shadow, scale);
    if (!cast)
        return false;
    if (!cast->narrow()) {
        castWhole(part, *cast, nullptr, nullptr);
        composeOverShadow(destination, cast->result, layerOrigin + cast->at, part, part.rect(),
                          layerOrigin, {}, 16, [](int, int) {});
        return true;
    }
    // Each band of the destination finds the opaque stretches, casts the shadow's rows it puts
    // down and puts them down, all in one hand-off and while the layer's rows are in that
    // core's cache; rows the destination cuts off are not cast at all. A band fills its own
    // rows of `hidden`, which the composite reads.
    const QPoint shadowOrigin = layerOrigin + cast->at;
    uchar* out = cast->result.bits();
    const qsizetype outStride = cast->result.bytesPerLine();
    const int objectRows = part.height(), shadowRows = cast->result.height();
    const int reach = 2 * cast->margin; // the rows of the kernel after a row
    std::vector<Span> hidden(static_cast<size_t>(shadowRows));
    const auto castRows = [&](int top, int bottom) {
        const int from = std::max(0, top - shadowOrigin.y());
        const int to = std::min(shadowRows, bottom - shadowOrigin.y());
        if (from >= to)
            return;
        // Shadow rows [from, to) gather the object's rows from - reach .. to - 1, and the pass
        // of each leaves out the columns hidden in all the reach rows after it.
        const int hiddenFrom = std::max(0, from - reach);
        const int hiddenTo = std::min(shadowRows, to + reach);
        const int scanFrom =
            std::clamp(std::min(from - reach, hiddenFrom + cast->at.y()), 0, objectRows);
        const int scanTo = std::clamp(std::max(to, hiddenTo + cast->at.y()), scanFrom, objectRows);
        std::vector<Span> opaque(static_cast<size_t>(objectRows));
        for (int y = scanFrom; y < scanTo; ++y)
            opaque[size_t(y)] =
                longOpaqueRun(reinterpret_cast<const QRgb*>(part.constScanLine(y)), part.width());
        std::vector<Span> bandHidden(static_cast<size_t>(shadowRows));
        hiddenColumns(*cast, opaque.data(), objectRows, hiddenFrom, hiddenTo, bandHidden.data());
        std::copy(bandHidden.begin() + from, bandHidden.begin() + to, hidden.begin() + from);
        castNarrowShadowRows(part, cast->sigma, cast->margin, cast->tint, out, outStride, from, to,
                             bandHidden.data(), opaque.data());
    };
    composeOverShadow(destination, cast->result, shadowOrigin, part, part.rect(), layerOrigin,
                      hidden, std::max(64, 8 * cast->margin), castRows);
    return true;
}

} // namespace Platform::ImageFilters
