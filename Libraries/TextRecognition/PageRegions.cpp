#include "Libraries/TextRecognition/PageRegions.h"

#include "Libraries/TextRecognition/TileRows.h"

#include <QPainter>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace PageRegions {

namespace {

// Which pixels are ink. Otsu splits the page's greys in two; the larger class is the
// background. Antialiased edges lie between the classes, so a pixel counts as ink once it is
// half as far from the background as Otsu's threshold: a row called blank has no faint edge.
struct Ink {
    int width = 0, height = 0;
    std::vector<std::uint8_t> mask;
    QRgb background = qRgb(255, 255, 255);

    bool at(int x, int y) const { return mask[static_cast<size_t>(y) * width + x] != 0; }
};

Ink inkOf(const QImage& source) {
    Ink ink;
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    ink.width = image.width();
    ink.height = image.height();
    cv::Mat bgrx(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                 static_cast<size_t>(image.bytesPerLine()));
    cv::Mat grey, classes;
    cv::cvtColor(bgrx, grey, cv::COLOR_BGRA2GRAY);
    const double threshold =
        cv::threshold(grey, classes, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    const int lighter = cv::countNonZero(classes);
    const bool lightBackground = lighter * 2 >= grey.rows * grey.cols;
    cv::Mat backgroundClass = classes;
    if (!lightBackground)
        cv::bitwise_not(classes, backgroundClass);
    const cv::Scalar backgroundGrey = cv::mean(grey, backgroundClass);
    const cv::Scalar backgroundColour = cv::mean(bgrx, backgroundClass);
    ink.background = qRgb(static_cast<int>(backgroundColour[2] + 0.5),
                          static_cast<int>(backgroundColour[1] + 0.5),
                          static_cast<int>(backgroundColour[0] + 0.5));
    const double reach = std::max(1.0, std::abs(threshold - backgroundGrey[0]) / 2.0);
    ink.mask.assign(static_cast<size_t>(ink.width) * ink.height, 0);
    for (int y = 0; y < ink.height; ++y) {
        const uchar* row = grey.ptr<uchar>(y);
        std::uint8_t* out = ink.mask.data() + static_cast<size_t>(y) * ink.width;
        for (int x = 0; x < ink.width; ++x)
            out[x] = std::abs(row[x] - backgroundGrey[0]) > reach ? 1 : 0;
    }
    return ink;
}

std::vector<int> rowCounts(const Ink& ink, const QRect& r) {
    std::vector<int> counts(static_cast<size_t>(r.height()), 0);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const std::uint8_t* row = ink.mask.data() + static_cast<size_t>(y) * ink.width;
        int n = 0;
        for (int x = r.left(); x <= r.right(); ++x)
            n += row[x];
        counts[static_cast<size_t>(y - r.top())] = n;
    }
    return counts;
}

// Ink per column of `columns` (x from `columns.left()`) over the rows of `rows`.
void addColumnCounts(const Ink& ink, const QRect& rows, int left, std::vector<int>& counts) {
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        const std::uint8_t* row = ink.mask.data() + static_cast<size_t>(y) * ink.width;
        for (size_t i = 0; i < counts.size(); ++i)
            counts[i] += row[left + static_cast<int>(i)];
    }
}

// The region shrunk to its ink; empty without ink.
QRect trimmed(const Ink& ink, const QRect& r) {
    const std::vector<int> rows = rowCounts(ink, r);
    int top = 0, bottom = static_cast<int>(rows.size()) - 1;
    while (top <= bottom && rows[static_cast<size_t>(top)] == 0)
        ++top;
    while (bottom >= top && rows[static_cast<size_t>(bottom)] == 0)
        --bottom;
    if (top > bottom)
        return {};
    const QRect band(r.left(), r.top() + top, r.width(), bottom - top + 1);
    std::vector<int> columns(static_cast<size_t>(r.width()), 0);
    addColumnCounts(ink, band, r.left(), columns);
    int left = 0, right = static_cast<int>(columns.size()) - 1;
    while (columns[static_cast<size_t>(left)] == 0)
        ++left;
    while (columns[static_cast<size_t>(right)] == 0)
        --right;
    return QRect(r.left() + left, band.top(), right - left + 1, band.height());
}

struct Gutter {
    int left = 0, right = 0; // blank columns [left, right)
    int width() const { return right - left; }
};

// The widest run of blank columns inside `counts` (never at its ends) at least `minimum`
// wide; `offset` is the x of counts[0].
bool widestGutter(const std::vector<int>& counts, int from, int to, int offset, int minimum,
                  Gutter* found) {
    while (from < to && counts[static_cast<size_t>(from)] == 0)
        ++from;
    while (to > from && counts[static_cast<size_t>(to - 1)] == 0)
        --to;
    Gutter best;
    for (int x = from; x < to;) {
        if (counts[static_cast<size_t>(x)] != 0) {
            ++x;
            continue;
        }
        int end = x;
        while (end < to && counts[static_cast<size_t>(end)] == 0)
            ++end;
        if (end - x > best.width())
            best = {x + offset, end + offset};
        x = end;
    }
    if (best.width() < minimum || best.width() == 0)
        return false;
    *found = best;
    return true;
}

bool gutterOf(const Ink& ink, const QRect& r, int minimum, Gutter* found) {
    std::vector<int> columns(static_cast<size_t>(r.width()), 0);
    addColumnCounts(ink, r, r.left(), columns);
    return widestGutter(columns, 0, r.width(), r.left(), minimum, found);
}

int lineCount(const std::vector<int>& rows) {
    int lines = 0;
    bool inLine = false;
    for (int count : rows) {
        if (count != 0 && !inLine)
            ++lines;
        inLine = count != 0;
    }
    return lines;
}

int medianLineHeight(const std::vector<int>& rows) {
    std::vector<int> heights;
    int run = 0;
    for (int count : rows) {
        if (count != 0) {
            ++run;
        } else if (run > 0) {
            heights.push_back(run);
            run = 0;
        }
    }
    if (run > 0)
        heights.push_back(run);
    if (heights.empty())
        return 0;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

// Bands of at most kBandRows rows, cut at blank rows; a stretch without a blank row runs
// on to the next one, up to TileRows::kMaxTileHeight rows, and past that is cut at its
// emptiest row. Each band is trimmed to its ink.
QVector<QRect> bandsOf(const Ink& ink, const QRect& r) {
    const std::vector<int> rows = rowCounts(ink, r);
    const int height = r.height();
    QVector<QRect> bands;
    int start = 0;
    while (start < height) {
        while (start < height && rows[static_cast<size_t>(start)] == 0)
            ++start;
        if (start >= height)
            break;
        int end = height; // exclusive
        if (height - start > kBandRows) {
            int cut = -1;
            for (int y = start + kBandRows; y > start; --y)
                if (rows[static_cast<size_t>(y)] == 0) {
                    cut = y;
                    break;
                }
            if (cut < 0) {
                const int limit = std::min(height, start + TileRows::kMaxTileHeight);
                for (int y = start + kBandRows + 1; y < limit; ++y)
                    if (rows[static_cast<size_t>(y)] == 0) {
                        cut = y;
                        break;
                    }
                if (cut < 0 && limit < height) {
                    int fewest = -1;
                    for (int y = limit; y >= limit - TileRows::kSearchRows; --y)
                        if (fewest < 0 || rows[static_cast<size_t>(y)] < fewest) {
                            fewest = rows[static_cast<size_t>(y)];
                            cut = y;
                        }
                }
            }
            if (cut > start)
                end = cut;
        }
        const QRect band = trimmed(ink, QRect(r.left(), r.top() + start, r.width(), end - start));
        if (!band.isEmpty())
            bands.append(band);
        start = end;
    }
    return bands;
}

void split(const Ink& ink, const QRect& region, int minimumGutter, QVector<QRect>& leaves) {
    const QRect r = trimmed(ink, region);
    if (r.isEmpty())
        return;
    Gutter gutter;
    if (gutterOf(ink, r, minimumGutter, &gutter)) {
        split(ink, QRect(QPoint(r.left(), r.top()), QPoint(gutter.left - 1, r.bottom())),
              minimumGutter, leaves);
        split(ink, QRect(QPoint(gutter.right, r.top()), r.bottomRight()), minimumGutter, leaves);
        return;
    }
    // The region's lines (rows of ink between blank rows). Runs of lines whose columns line
    // up are a region again, cut at their gutter; the stretches between them are cut into
    // bands. So a heading over two columns stays apart, and the columns under it are read
    // one after the other.
    const std::vector<int> rows = rowCounts(ink, r);
    QVector<QRect> lines;
    for (int y = 0; y < r.height();) {
        if (rows[static_cast<size_t>(y)] == 0) {
            ++y;
            continue;
        }
        int end = y;
        while (end < r.height() && rows[static_cast<size_t>(end)] != 0)
            ++end;
        lines.append(QRect(r.left(), r.top() + y, r.width(), end - y));
        y = end;
    }
    std::vector<std::vector<int>> columns(static_cast<size_t>(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        columns[static_cast<size_t>(i)].assign(static_cast<size_t>(r.width()), 0);
        addColumnCounts(ink, lines[i], r.left(), columns[static_cast<size_t>(i)]);
    }
    const auto cutIntoBands = [&](const QRect& stretch) {
        if (stretch.isEmpty())
            return;
        if (stretch.height() <= kBandRows)
            leaves.append(trimmed(ink, stretch));
        else
            leaves += bandsOf(ink, stretch);
    };
    QRect plain; // lines since the last run of aligned columns
    qsizetype first = 0;
    while (first < lines.size()) {
        std::vector<int> sum = columns[static_cast<size_t>(first)];
        QRect group = lines[first];
        qsizetype last = first;
        Gutter ignored;
        while (last + 1 < lines.size()) {
            std::vector<int> wider = sum;
            const std::vector<int>& next = columns[static_cast<size_t>(last + 1)];
            for (size_t x = 0; x < wider.size(); ++x)
                wider[x] += next[x];
            if (!widestGutter(wider, 0, r.width(), r.left(), minimumGutter, &ignored))
                break;
            sum = std::move(wider);
            group = group.united(lines[last + 1]);
            ++last;
        }
        if (last > first && group != r) {
            cutIntoBands(plain);
            plain = QRect();
            split(ink, group, minimumGutter, leaves);
        } else {
            plain = plain.isEmpty() ? lines[first] : plain.united(lines[first]);
        }
        first = last > first && group != r ? last + 1 : first + 1;
    }
    cutIntoBands(plain);
}

// A piece of fewer than two lines joins the piece before it, else the one after, when that
// lies in the same column, the two stay within two bands' height and cover no other piece.
void joinShortPieces(const Ink& ink, QVector<QRect>& leaves) {
    bool joined = true;
    while (joined) {
        joined = false;
        for (qsizetype i = 0; i < leaves.size() && !joined; ++i) {
            if (leaves.size() < 2 || lineCount(rowCounts(ink, leaves[i])) >= 2)
                continue;
            for (const qsizetype other : {i - 1, i + 1}) {
                if (other < 0 || other >= leaves.size())
                    continue;
                const QRect& a = leaves[i];
                const QRect& b = leaves[other];
                if (a.right() < b.left() || b.right() < a.left())
                    continue;
                const QRect united = a.united(b);
                if (united.height() > 2 * kBandRows)
                    continue;
                bool covers = false;
                for (qsizetype k = 0; k < leaves.size() && !covers; ++k)
                    covers = k != i && k != other && united.intersects(leaves[k]);
                if (covers)
                    continue;
                leaves[std::min(i, other)] = united;
                leaves.remove(std::max(i, other));
                joined = true;
                break;
            }
        }
    }
}

} // namespace

Layout regions(const QImage& image) {
    Layout layout;
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return layout;
    const Ink ink = inkOf(image);
    layout.background = ink.background;
    const QRect page = trimmed(ink, image.rect());
    if (page.isEmpty())
        return layout;
    layout.medianLineHeight = medianLineHeight(rowCounts(ink, page));
    split(ink, page, std::max(2 * layout.medianLineHeight, 2), layout.regions);
    joinShortPieces(ink, layout.regions);
    return layout;
}

QImage clip(const QImage& image, const QRect& region, QRgb background) {
    QImage piece(region.width() + 2 * kBorder, region.height() + 2 * kBorder, QImage::Format_RGB32);
    piece.fill(background);
    QPainter painter(&piece);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(kBorder, kBorder), image, region);
    return piece;
}

} // namespace PageRegions
