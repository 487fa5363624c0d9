/*
 * Checks line styles, stroke pens and small path helpers in two ways: by reading values back from
 * a path or its pen, and by painting onto a small transparent image and measuring the pixels. The
 * dash tests paint a horizontal line through stroke and hand one pixel row to runs, which turns it
 * into signed lengths to compare with the pattern. The miter test measures the stroked outline, so
 * no pixels are involved. The later tests check the half-point shift, plain scaling, the size
 * query and curve building.
 */
#include "Common/VistrelCommon/Geometry/AffineTransformAdditions.h"
#include "Common/VistrelCommon/Geometry/BezierPathAdditions.h"
#include "PathTestSupport.h"

#include <QImage>
#include <QPainter>
#include <QPainterPathStroker>

#include <gtest/gtest.h>

#include <cmath>

using namespace BezierPathAdditions;
using Platform::BezierPath;

namespace {

// Lengths of the alternating painted and unpainted runs along one row.
std::vector<int> runs(const QImage& image, int row) {
    std::vector<int> out;
    // The first pixel decides which kind of run comes first, so the image must be at least one
    // pixel wide and contain the row.
    bool painted = qAlpha(image.pixel(0, row)) > 127;
    int length = 0;
    for (int x = 0; x < image.width(); ++x) {
        const bool p = qAlpha(image.pixel(x, row)) > 127;
        // A run is closed only when the paint state changes. Painted runs are positive and clear
        // ones negative: six painted pixels and then two clear ones give 6, -2.
        if (p != painted) {
            out.push_back(painted ? length : -length);
            painted = p;
            length = 0;
        }
        ++length;
    }
    // The last run meets no change of state, so it is added here; a blank row of 64 pixels gives
    // the single entry -64.
    out.push_back(painted ? length : -length);
    return out;
}

QImage stroke(const BezierPath& path, int width = 64, int height = 10) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and runs reads alpha, so the image must be cleared
    // first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.strokePath(path.path(), path.strokePen(Qt::black));
    return image;
}

} // namespace

TEST(LineStyles, PatternsAreMultiplesOfTheLineWidth) {
    struct Case {
        int style;
        QVector<qreal> dash;
    } cases[] = {{0, {}}, {1, {6, 2}}, {2, {2, 2}}, {3, {6, 2, 2, 2}}, {4, {6, 2, 2, 2, 2, 2}}};
    for (const Case& c : cases) {
        BezierPath path;
        path.setLineWidth(2);
        // A dash and phase left over from before show that each style replaces both, even style 0,
        // whose own dash is empty.
        path.setLineDash({9, 9}, 4);
        setLineStyle(path, c.style);
        EXPECT_EQ(path.lineDash(), c.dash) << c.style;
        EXPECT_EQ(path.lineDashPhase(), 0) << c.style;
        EXPECT_EQ(path.lineWidth(), 2) << c.style;
    }
    BezierPath none;
    none.setLineWidth(3);
    setLineStyle(none, -1);
    EXPECT_EQ(none.lineDash(), (QVector<qreal>{0, 1}));
    EXPECT_EQ(none.lineWidth(), 0);

    BezierPath untouched;
    untouched.setLineWidth(3);
    untouched.setLineDash({5, 1}, 2);
    // Style 7 is not a known style, so the whole path, with its width, dash and phase, must still
    // equal this copy.
    const BezierPath before = untouched;
    setLineStyle(untouched, 7);
    EXPECT_EQ(untouched, before);
}

TEST(LineStyles, PensCountDashesInLineWidths) {
    BezierPath path;
    path.moveTo(QPointF(0, 5));
    path.lineTo(QPointF(64, 5));
    path.setLineWidth(2);
    setDashed(path);
    // QPen counts dashes in pen widths, so 6 and 2 points at width 2 become 3 and 1.
    const QPen pen = path.strokePen(Qt::black);
    EXPECT_EQ(pen.dashPattern(), (QVector<qreal>{3, 1}));
    // On the image: 6 painted, 2 clear, as the pattern in points says.
    const std::vector<int> row = runs(stroke(path), 5);
    // Without this check a row of one run would skip the loop below and pass. The loop leaves out
    // the last run, which the image edge ends.
    ASSERT_GE(row.size(), 6u);
    for (std::size_t i = 0; i + 1 < row.size(); ++i)
        EXPECT_EQ(row[i], i % 2 ? -2 : 6) << "run " << i;

    // An odd pattern repeats to an even one, as the model's dashes do.
    path.setLineDash({4, 2, 2}, 0);
    // QPen needs an even number of entries, so 4, 2, 2 at width 2 becomes 2, 1, 1 and is then
    // written twice.
    EXPECT_EQ(path.strokePen(Qt::black).dashPattern(), (QVector<qreal>{2, 1, 1, 2, 1, 1}));
}

TEST(LineStyles, NoneDrawsNothingWhileWidthZeroIsTheThinnestLine) {
    BezierPath path;
    path.moveTo(QPointF(0, 5));
    path.lineTo(QPointF(64, 5));
    setNone(path);
    EXPECT_EQ(path.strokePen(Qt::black).style(), Qt::NoPen);
    EXPECT_EQ(runs(stroke(path), 5), std::vector<int>{-64});

    // The path still has the zero width that the none style gave it, so the missing line came from
    // the dash and not from the width.
    setSolid(path);
    const QPen hairline = path.strokePen(Qt::black);
    EXPECT_TRUE(hairline.isCosmetic());
    EXPECT_EQ(runs(stroke(path), 5), std::vector<int>{64});

    // Round caps turn dashes of no length into dots.
    path.setLineWidth(4);
    path.setLineCapStyle(BezierPath::LineCap::Round);
    // This dash also begins with a zero length, as the none style's does, yet it must keep a real
    // pen.
    path.setLineDash({0, 8}, 0);
    EXPECT_NE(path.strokePen(Qt::black).style(), Qt::NoPen);
}

TEST(LineStyles, MiterLimitKeepsTheModelsMeaning) {
    // A 20 degree corner: its miter is 1 / sin(10 deg) = 5.76 line widths long, inside a
    // limit of 10 (mitred, tip about 2.9 widths past the corner), beyond a limit of 5
    // (bevelled).
    BezierPath corner;
    corner.moveTo(QPointF(0, 0));
    corner.lineTo(QPointF(100, 0));
    corner.lineTo(QPointF(0, 100 * std::tan(20 * M_PI / 180)));
    corner.setLineWidth(10);
    // Qt measures the limit from the join point, where this miter is only 2.88 widths long. A
    // limit of 5 handed over unchanged would still mitre, which the second case would catch.
    for (const auto& [limit, mitred] : {std::pair{10.0, true}, std::pair{5.0, false}}) {
        corner.setMiterLimit(limit);
        const QPainterPathStroker stroker(corner.strokePen(Qt::black));
        // The right edge of the outline is the tip: about 128.4 when mitred, and under 106 when
        // bevelled.
        const double reach = stroker.createStroke(corner.path()).boundingRect().right();
        if (mitred)
            EXPECT_NEAR(reach, 100 + 5 / std::sin(10 * M_PI / 180) * std::cos(10 * M_PI / 180), 1);
        else
            EXPECT_LT(reach, 106) << limit;
    }
}

TEST(LineStyles, FillStrokeUsesThePaintersColoursAndThePathsLine) {
    BezierPath square = BezierPath::withRect(QRectF(8, 8, 16, 16));
    square.setLineWidth(4);
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        painter.setBrush(Qt::red);
        painter.setPen(QPen(Qt::blue, 1));
        fillStroke(square, painter);
    }
    EXPECT_EQ(image.pixel(16, 16), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(7, 16), qRgb(0, 0, 255)) << "the path's 4-point line, not the pen's 1";
    EXPECT_EQ(qAlpha(image.pixel(4, 16)), 0);
}

TEST(Transforms, StrokeWidthShiftsOddWidthsByHalfAPoint) {
    // Widths that are not whole, and NaN, shift as odd ones do; of these widths only 0, 2 and 4
    // stay in place.
    for (const auto& [width, shifted] :
         {std::pair{1.0, true}, std::pair{3.0, true}, std::pair{1.5, true}, std::pair{2.0, false},
          std::pair{4.0, false}, std::pair{0.0, false}, std::pair{double(NAN), true}}) {
        const QTransform t = AffineTransformAdditions::transformWithStrokeWidth(width);
        EXPECT_EQ(t.map(QPointF(0, 0)), shifted ? QPointF(0.5, 0.5) : QPointF(0, 0)) << width;
        EXPECT_TRUE(t.isAffine() && t.m11() == 1 && t.m22() == 1);
    }
    EXPECT_EQ(AffineTransformAdditions::transformWithScale(2.5).map(QPointF(2, -4)),
              QPointF(5, -10));
}

TEST(PathQueries, NonZeroSizeAndRemixedCurves) {
    EXPECT_FALSE(hasNonZeroSize(BezierPath()));
    EXPECT_TRUE(hasNonZeroSize(BezierPath::withRect(QRectF(0, 0, 1, 1))));
    BezierPath flat;
    // Ten wide but with no height: one zero dimension is enough to fail.
    flat.moveTo(QPointF(0, 0));
    flat.lineTo(QPointF(10, 0));
    EXPECT_FALSE(hasNonZeroSize(flat));

    BezierPath curve;
    curve.moveTo(QPointF(0, 0));
    remixCurveToPoint(curve, QPointF(1, 2), QPointF(3, 4), QPointF(5, 6));
    const auto e = PathTestSupport::elements(curve);
    // One move and one curve; the size is asserted before e[1] is read.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[1].c1, QPointF(1, 2));
    EXPECT_EQ(e[1].c2, QPointF(3, 4));
    EXPECT_EQ(e[1].end, QPointF(5, 6));
}
