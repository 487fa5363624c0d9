// How a page is cut into the pieces read side by side: columns in order, headings apart,
// no cut through a line, nothing lost.
#include "Libraries/TextRecognition/PageRegions.h"
#include "TestSupport/TestSupport.h"

#include <QFontDatabase>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QFont pageFont(int pixels = 15) {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("Liberation Sans") : families.first();
    }();
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

// Lines of text in `column`, from `top`, one every `pitch` rows; the rectangles of the lines.
QVector<QRect> drawLines(QPainter& painter, const QRect& column, int top, int lines,
                         int pitch = 20) {
    QVector<QRect> drawn;
    const QFontMetrics metrics(painter.font());
    for (int i = 0; i < lines; ++i) {
        const int baseline = top + i * pitch + metrics.ascent();
        painter.drawText(column.left(), baseline,
                         QStringLiteral("line %1 of words in a column").arg(i));
        drawn.append(
            QRect(column.left(), baseline - metrics.ascent(), column.width(), metrics.height()));
    }
    return drawn;
}

QImage blankPage(int width, int height, QColor background = Qt::white) {
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(background);
    return page;
}

bool inkAt(const QImage& page, int x, int y, QRgb background) {
    return std::abs(qGray(page.pixel(x, y)) - qGray(background)) > 20;
}

// Every ink pixel lies in a piece; the row above and below each piece, over its width, has
// no ink (no cut through a line); no piece is taller than a band unless it has no blank row.
void expectWholeLinesAndNothingLost(const QImage& page, const PageRegions::Layout& layout) {
    const QRgb background = layout.background;
    for (const QRect& r : layout.regions) {
        SCOPED_TRACE(QStringLiteral("piece %1,%2 %3x%4")
                         .arg(r.x())
                         .arg(r.y())
                         .arg(r.width())
                         .arg(r.height())
                         .toStdString());
        ASSERT_TRUE(page.rect().contains(r));
        for (const int y : {r.top() - 1, r.bottom() + 1}) {
            if (y < 0 || y >= page.height())
                continue;
            for (int x = r.left(); x <= r.right(); ++x) {
                ASSERT_FALSE(inkAt(page, x, y, background)) << "row " << y << " x " << x;
            }
        }
        EXPECT_LE(r.height(), 2 * PageRegions::kBandRows);
    }
    int lost = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (inkAt(page, x, y, background)) {
                bool inside = false;
                for (const QRect& r : layout.regions)
                    inside = inside || r.contains(x, y);
                lost += inside ? 0 : 1;
            }
    EXPECT_EQ(lost, 0);
}

} // namespace

TEST(PageRegionsTest, TwoColumnsComeOutLeftColumnFirstAndAHeadingOverBothStaysApart) {
    struct Case {
        const char* name;
        bool heading;
        QColor background, ink;
    };
    const Case cases[] = {
        {"two columns", false, Qt::white, Qt::black},
        {"heading over two columns", true, Qt::white, Qt::black},
        {"light text on dark ground", true, QColor(30, 30, 40), QColor(230, 230, 230)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage page = blankPage(900, 700, c.background);
        const QRect left(20, 0, 380, 0), right(480, 0, 380, 0);
        QRect heading;
        QVector<QRect> leftLines, rightLines;
        {
            QPainter painter(&page);
            painter.setPen(c.ink);
            if (c.heading) {
                painter.setFont(pageFont(24));
                painter.drawText(
                    20, 50, QStringLiteral("A heading that runs over both of the columns below"));
                heading = QRect(20, 20, 860, 40);
            }
            painter.setFont(pageFont());
            leftLines = drawLines(painter, left, 100, 25);
            rightLines = drawLines(painter, right, 100, 22);
        }
        const PageRegions::Layout layout = PageRegions::regions(page);
        ASSERT_GE(layout.regions.size(), 4);
        expectWholeLinesAndNothingLost(page, layout);
        // Each piece lies in one column, and the left column's pieces all come first.
        int lastLeft = -1, firstRight = INT_MAX, headingAt = -1;
        for (int i = 0; i < layout.regions.size(); ++i) {
            const QRect& r = layout.regions[i];
            if (r.bottom() < 90) {
                headingAt = i;
                continue;
            }
            const bool inLeft = r.right() < 460;
            const bool inRight = r.left() >= 460;
            ASSERT_TRUE(inLeft || inRight) << "piece " << i << " spans both columns";
            if (inLeft)
                lastLeft = std::max(lastLeft, i);
            else
                firstRight = std::min(firstRight, i);
        }
        EXPECT_LT(lastLeft, firstRight);
        EXPECT_EQ(headingAt, c.heading ? 0 : -1);
    }
}

TEST(PageRegionsTest, APageWithoutBlankRowsStaysWholeUpToTheTileHeightAndIsCutPastIt) {
    for (const int height : {300, 1400, 3100}) {
        SCOPED_TRACE(height);
        QImage page = blankPage(200, height);
        {
            QPainter painter(&page);
            painter.fillRect(QRect(50, 0, 4, height), Qt::black); // ink in every row
        }
        const PageRegions::Layout layout = PageRegions::regions(page);
        if (height <= 1500) {
            ASSERT_EQ(layout.regions.size(), 1);
            EXPECT_EQ(layout.regions.first(), QRect(50, 0, 4, height));
        } else {
            ASSERT_EQ(layout.regions.size(), 3);
            int rows = 0;
            for (const QRect& r : layout.regions) {
                EXPECT_LE(r.height(), 1500);
                rows += r.height();
            }
            EXPECT_EQ(rows, height);
        }
    }
}

TEST(PageRegionsTest, ADensePageIsCutIntoBandsBetweenItsLinesAndAnEmptyPageIntoNothing) {
    QImage page = blankPage(1200, 900);
    {
        QPainter painter(&page);
        painter.setPen(Qt::black);
        painter.setFont(pageFont());
        drawLines(painter, QRect(20, 0, 1160, 0), 20, 43);
    }
    const PageRegions::Layout layout = PageRegions::regions(page);
    EXPECT_GE(layout.regions.size(), 7);
    EXPECT_GT(layout.medianLineHeight, 6);
    expectWholeLinesAndNothingLost(page, layout);
    for (int i = 1; i < layout.regions.size(); ++i)
        EXPECT_GT(layout.regions[i].top(), layout.regions[i - 1].bottom()) << "reading order";

    EXPECT_TRUE(PageRegions::regions(blankPage(300, 200)).regions.isEmpty());
    EXPECT_TRUE(PageRegions::regions(QImage()).regions.isEmpty());

    // A piece read alone keeps its pixels inside a border of the background.
    const QRect first = layout.regions.first();
    const QImage piece = PageRegions::clip(page, first, layout.background);
    EXPECT_EQ(piece.size(), first.size() + QSize(20, 20));
    EXPECT_EQ(piece.pixel(3, 3), layout.background);
    EXPECT_EQ(piece.copy(10, 10, first.width(), first.height()),
              page.copy(first).convertToFormat(QImage::Format_RGB32));
}
