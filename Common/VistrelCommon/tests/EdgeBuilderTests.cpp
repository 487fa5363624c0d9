#include "Common/VistrelCommon/Geometry/BezierPathAdditions.h"
#include "PathTestSupport.h"
#include "Platform/Core/Limits.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cmath>

using namespace BezierPathAdditions;
using namespace PathTestSupport;
using Platform::BezierPath;

namespace {

BezierPath startingAt(const QPointF& p) {
    BezierPath path;
    path.moveTo(p);
    return path;
}

// The points of an edge seen in its own frame: relative to `start`, turned so that the
// direction to `target` is +x.
std::vector<QPointF> inEdgeFrame(const BezierPath& path, const QPointF& start,
                                 const QPointF& target) {
    const double angle = std::atan2(target.y() - start.y(), target.x() - start.x());
    std::vector<QPointF> out;
    for (const QPointF& p : points(path)) {
        const QPointF d = p - start;
        out.emplace_back(d.x() * std::cos(angle) + d.y() * std::sin(angle),
                         -d.x() * std::sin(angle) + d.y() * std::cos(angle));
    }
    return out;
}

} // namespace

TEST(EdgeBuilders, WaveOverOneHundredWithSizeTen) {
    // n = 5 is odd and becomes 4; step 25. Drawn along +x and along a slanted direction.
    const std::vector<QPointF> expected{QPointF(0, 0),    QPointF(12.5, 5),  QPointF(37.5, -5),
                                        QPointF(62.5, 5), QPointF(87.5, -5), QPointF(100, 0)};
    const QPointF start(30, 40);
    for (const QPointF& target : {QPointF(130, 40), QPointF(30 + 60, 40 + 80)}) {
        BezierPath path = startingAt(start);
        waveToPoint(path, target, 10);
        const std::vector<Element> e = elements(path);
        ASSERT_EQ(e.size(), 6u) << "the start and five smooth segments";
        for (std::size_t i = 1; i < e.size(); ++i)
            EXPECT_EQ(e[i].kind, Element::Curve);
        const std::vector<QPointF> local = inEdgeFrame(path, start, target);
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(near(local[i], expected[i], 1e-4))
                << i << ": " << local[i].x() << ", " << local[i].y();
        EXPECT_TRUE(near(path.currentPoint(), target, 1e-4));
    }
    // Along +x from (30, 40) the control points of the first segment are whole numbers:
    // c1 = P0 + 0.2 (P1 - P0) = (32.5, 41) -> (33, 41), c2 = P1 - 0.2 (P2 - P0) = (35, 46).
    BezierPath flat = startingAt(start);
    waveToPoint(flat, QPointF(130, 40), 10);
    EXPECT_EQ(elements(flat)[1].c1, QPointF(33, 41));
    EXPECT_EQ(elements(flat)[1].c2, QPointF(35, 46));
}

TEST(EdgeBuilders, WaveOverNoDistanceWigglesInPlace) {
    BezierPath path = startingAt(QPointF(7, 7));
    waveToPoint(path, QPointF(7, 7), 10);
    const std::vector<QPointF> p = points(path);
    ASSERT_EQ(p.size(), 4u) << "n = 2 gives n + 2 points";
    for (const QPointF& point : p) {
        EXPECT_EQ(point.x(), 7);
        EXPECT_GE(point.y(), 2);
        EXPECT_LE(point.y(), 12);
    }
    EXPECT_EQ(p[1].y(), 12);
    EXPECT_EQ(p[2].y(), 2);
}

TEST(EdgeBuilders, SharkToothPeaksAlternateAndEndOnTheTarget) {
    BezierPath path = startingAt(QPointF(0, 0));
    sharkToothToPoint(path, QPointF(100, 0), 10);
    // hs = 5, n = 10 becomes 11, d = 100 / 22: peaks at odd multiples of d, +5 first.
    const std::vector<QPointF> p = points(path);
    ASSERT_EQ(p.size(), 1u + 11 + 10 + 1);
    const double d = static_cast<float>(100.0f / 11 * 0.5f);
    for (int k = 0; k < 11; ++k) {
        EXPECT_TRUE(near(p[1 + 2 * k], QPointF((2 * k + 1) * d, k % 2 ? -5 : 5), 1e-4)) << k;
        if (k < 10) {
            EXPECT_TRUE(near(p[2 + 2 * k], QPointF((2 * k + 2) * d, 0), 1e-4)) << k;
        }
    }
    EXPECT_EQ(p.back(), QPointF(100, 0)) << "the exact target";

    // Shorter than three half sizes: one peak in the middle, then the target.
    BezierPath shortEdge = startingAt(QPointF(0, 0));
    sharkToothToPoint(shortEdge, QPointF(0, 12), 10);
    const std::vector<QPointF> s = points(shortEdge);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_TRUE(near(s[1], QPointF(-5, 6), 1e-5)) << "upwards edge: +hs lies to its left";
    EXPECT_EQ(s[2], QPointF(0, 12));
}

TEST(EdgeBuilders, TornEdgeFromASeedStaysWithinItsBand) {
    const QPointF start(10, 20), target(110, 20);
    BezierPath a = startingAt(start), b = startingAt(start), c = startingAt(start);
    tornEdgeToPoint(a, target, 10, 1234);
    tornEdgeToPoint(b, target, 10, 1234);
    tornEdgeToPoint(c, target, 10, 99);
    EXPECT_EQ(a, b) << "the same seed draws the same edge";
    EXPECT_NE(a, c);

    // S = 10: step 1.5, band +-5, magnitudes from 1 to below 3.
    const std::vector<QPointF> p = points(a);
    ASSERT_EQ(p.size(), 1u + 67) << "ceil(100 / 1.5) points after the start";
    int level = 0;
    for (std::size_t i = 1; i < p.size(); ++i) {
        EXPECT_NEAR(p[i].x() - p[i - 1].x(), 1.5, 1e-9);
        EXPECT_GE(p[i].y(), 15);
        EXPECT_LE(p[i].y(), 25);
        const double rise = std::abs(p[i].y() - p[i - 1].y());
        EXPECT_TRUE(rise == 0 || (rise >= 0.5 && rise < 3)) << rise;
        level += rise == 0;
    }
    EXPECT_GT(level, 10) << "about half the steps stay level";
    EXPECT_LE(p.back().x() - target.x(), 1.5) << "ends at most one step past the target";

    // Drawn unseeded, two edges differ.
    BezierPath d = startingAt(start), e = startingAt(start);
    tornEdgeToPoint(d, target, 10);
    tornEdgeToPoint(e, target, 10);
    EXPECT_NE(d, e);
}

TEST(EdgeBuilders, LargeTornEdgesUseTheirOwnThresholds) {
    BezierPath path = startingAt(QPointF(0, 0));
    tornEdgeToPoint(path, QPointF(0, -300), 100, 7);
    // S = 100: step 3, band +-50 across the edge, which runs downwards here.
    const std::vector<QPointF> p = points(path);
    EXPECT_EQ(p.size(), 1u + 100);
    for (const QPointF& point : p) {
        EXPECT_LE(std::abs(point.x()), 50 + 1e-4);
        EXPECT_LE(point.y(), 1e-4);
    }
}

TEST(EdgeBuilders, DegenerateSizesAndDistancesAreDefined) {
    for (int size : {1, 0, -5}) {
        BezierPath wave = startingAt(QPointF(0, 0));
        waveToPoint(wave, QPointF(50, 0), size);
        BezierPath shark = startingAt(QPointF(0, 0));
        sharkToothToPoint(shark, QPointF(50, 0), size);
        BezierPath torn = startingAt(QPointF(0, 0));
        tornEdgeToPoint(torn, QPointF(50, 0), size, 3);
        for (const BezierPath* p : {&wave, &shark, &torn}) {
            EXPECT_TRUE(allFinite(*p)) << size;
            EXPECT_GT(p->path().elementCount(), 2) << size;
        }
        // A size taken as 1 gives teeth of half a size of 1, never of 0.
        EXPECT_NEAR(shark.bounds().height(), 2, 1e-6) << size;
    }
    // Targets at infinity draw nothing rather than an endless edge.
    for (const QPointF& far : {QPointF(INFINITY, 0), QPointF(NAN, 4), QPointF(1e300, 1e300)}) {
        BezierPath wave = startingAt(QPointF(3, 4)), shark = wave, torn = wave;
        waveToPoint(wave, far, 10);
        sharkToothToPoint(shark, far, 10);
        tornEdgeToPoint(torn, far, 10, 5);
        for (const BezierPath* p : {&wave, &shark, &torn})
            EXPECT_EQ(p->path().elementCount(), 1) << far.x();
    }
    BezierPath none = startingAt(QPointF(3, 4));
    tornEdgeToPoint(none, QPointF(3, 4), 10, 1);
    EXPECT_EQ(none.path().elementCount(), 1) << "no distance draws nothing";
    BezierPath shark = startingAt(QPointF(3, 4));
    sharkToothToPoint(shark, QPointF(3, 4), 10);
    EXPECT_TRUE(allFinite(shark));
}

// Length and size come from files: an edge of more segments than the bound is refused whole,
// at once, instead of taking seconds and gigabytes or overflowing its segment count.
TEST(EdgeBuilders, HugeEdgesAreRefusedAndLongOnesDrawn) {
    using Builder = bool (*)(BezierPath&, const QPointF&, int);
    const struct {
        const char* name;
        Builder build;
    } builders[] = {
        {"wave", &waveToPoint},
        {"shark", &sharkToothToPoint},
        {"torn",
         [](BezierPath& p, const QPointF& t, int s) { return tornEdgeToPoint(p, t, s, 9); }},
    };
    QElapsedTimer timer;
    timer.start();
    for (const auto& b : builders) {
        for (const double length : {1e8, 1e9, 1e12, 3e38}) {
            BezierPath path = startingAt(QPointF(0, 0));
            EXPECT_FALSE(b.build(path, QPointF(length, 0), 10)) << b.name << " " << length;
            EXPECT_EQ(path.path().elementCount(), 1) << b.name << " " << length;
        }
        // The longest side an image may have is far within the bound.
        BezierPath path = startingAt(QPointF(0, 0));
        EXPECT_TRUE(b.build(path, QPointF(Platform::Limits::kMaxImageSide, 0), 1)) << b.name;
        EXPECT_GT(path.path().elementCount(), 20000) << b.name;
        EXPECT_TRUE(allFinite(path)) << b.name;
    }
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(EdgeBuilders, RotationIsCounterClockwiseAboutThePoint) {
    BezierPath path = startingAt(QPointF(2, 1));
    path.lineTo(QPointF(3, 1));
    rotatePathByDx(path, 0, 1, QPointF(1, 1));
    EXPECT_TRUE(near(points(path)[0], QPointF(1, 2), 1e-7));
    EXPECT_TRUE(near(points(path)[1], QPointF(1, 3), 1e-7));
}
// A seeded edge is the same in every build: a cut-out keeps its seed, so its edge must not
// change under it. The points pin the step, the flip thresholds (25 below size 62, half the
// size less 5 from there), the amplitude and the calm divisor.
TEST(EdgeBuilders, SeededTornEdgesArePinned) {
    const struct {
        int size;
        double length;
        std::size_t count;
        std::vector<std::pair<std::size_t, double>> heights; // point index, y
    } cases[] = {
        {10,
         60,
         41,
         {{1, -2.55926514},
          {2, -4.00993216},
          {8, -0.171863675},
          {10, 2.13128126},
          {16, 0.563128352},
          {19, 0.744579434},
          {22, 1.00300872},
          {27, -0.130483329},
          {31, 3.69979125},
          {36, 4.9329614},
          {39, 1.00795263},
          {40, 0.186907828}}},
        {100,
         300,
         101,
         {{1, 9.5759573},
          {10, 40.6278901},
          {19, 16.4878974},
          {22, -4.81512022},
          {28, -25.6175876},
          {37, 6.03487277},
          {45, -2.50939488},
          {58, -35.1019044},
          {66, -8.92497969},
          {79, 23.1777391},
          {90, 45.8916795},
          {100, 6.51104355}}},
    };
    for (const auto& c : cases) {
        BezierPath path = startingAt(QPointF(0, 0));
        tornEdgeToPoint(path, QPointF(c.length, 0), c.size, 2019);
        const std::vector<QPointF> p = points(path);
        ASSERT_EQ(p.size(), c.count) << c.size;
        for (const auto& [index, y] : c.heights) {
            EXPECT_NEAR(p[index].x(), index * (c.size / 100 * 1.5 + 1.5), 1e-9) << c.size;
            EXPECT_NEAR(p[index].y(), y, 1e-6) << c.size << " point " << index;
        }
    }

    // Over 1500 steps every decision shows: the height summed over the points and the way
    // travelled up and down, on both sides of the size where the flip threshold changes, and
    // at a size of 20, where each of the calm divisors 5, 6 and 7 calms other steps.
    const struct {
        int size;
        double sum, travel;
    } sums[] = {{10, 507.984367, 1284.35584},
                {20, -675.783571, 1874.87957},
                {61, 9207.50013, 3439.72417},
                {62, 4733.25348, 3439.72417},
                {100, 7706.42834, 4966.4237}};
    for (const auto& c : sums) {
        const double step = c.size / 100 * 1.5 + 1.5;
        BezierPath path = startingAt(QPointF(0, 0));
        tornEdgeToPoint(path, QPointF(1500 * step, 0), c.size, 2019);
        const std::vector<QPointF> p = points(path);
        ASSERT_EQ(p.size(), 1501u) << c.size;
        double sum = 0, travel = 0;
        for (std::size_t i = 1; i < p.size(); ++i) {
            sum += p[i].y();
            travel += std::abs(p[i].y() - p[i - 1].y());
        }
        EXPECT_NEAR(sum, c.sum, 1e-4) << c.size;
        EXPECT_NEAR(travel, c.travel, 1e-4) << c.size;
    }
}
