/*
 * Pins down the arithmetic of MediaTime, a whole value over a timescale with flags beside it, and
 * of the ranges built on it. Conversion, comparison, sums and seconds are checked with exact
 * fractions, then at the edges: infinities, indefinite and invalid times, overflow and NaN.
 */
#include "Platform/Media/MediaTime.h"

#include <gtest/gtest.h>

#include <cmath>

using Platform::Media::MediaTime;
using Platform::Media::MediaTimeRange;
using R = MediaTime::Rounding;

namespace {

MediaTime t(std::int64_t value, std::int32_t scale) {
    return MediaTime::make(value, scale);
}

TEST(MediaTime, ConvertScaleRoundsAsAsked) {
    struct Case {
        MediaTime from;
        std::int32_t scale;
        R rounding;
        std::int64_t value;
    };
    // Each row holds the time, the new scale, the rounding and the value expected. In the first,
    // 70500 / 30000 is 2.35 s, and 2.35 × 600 = 1410 exactly; 5/10 is a tie and goes to 1, -5/10
    // to -1.
    const Case cases[] = {
        {t(70500, 30000), 600, R::RoundHalfAwayFromZero, 1410},
        {t(2350, 1000), 30000, R::RoundHalfAwayFromZero, 70500},
        {t(5, 10), 1, R::RoundHalfAwayFromZero, 1},
        {t(-5, 10), 1, R::RoundHalfAwayFromZero, -1},
        {t(4, 10), 1, R::RoundHalfAwayFromZero, 0},
        {t(19, 10), 1, R::RoundTowardZero, 1},
        {t(-19, 10), 1, R::RoundTowardZero, -1},
        {t(11, 10), 1, R::RoundAwayFromZero, 2},
        {t(-11, 10), 1, R::RoundAwayFromZero, -2},
        {t(-11, 10), 1, R::RoundTowardPositiveInfinity, -1},
        {t(11, 10), 1, R::RoundTowardPositiveInfinity, 2},
        {t(11, 10), 1, R::RoundTowardNegativeInfinity, 1},
        {t(-11, 10), 1, R::RoundTowardNegativeInfinity, -2},
        {t(19, 10), 1, R::QuickTime, 1}, // to a coarser scale: toward zero
        {t(1, 3), 10, R::QuickTime, 4},  // to a finer one: away from zero
        {t(1001, 30000), 30000, R::RoundTowardZero, 1001},
    };
    for (const Case& c : cases) {
        const MediaTime converted = c.from.convertScale(c.scale, c.rounding);
        EXPECT_EQ(converted.value, c.value)
            << c.from.value << "/" << c.from.timescale << " -> " << c.scale;
        EXPECT_EQ(converted.timescale, c.scale);
        EXPECT_TRUE(converted.isNumeric());
    }
    // The flag tells a lossy conversion from an exact one: 11/10 loses a tenth on its way to 1,
    // while 10/10 loses nothing.
    EXPECT_TRUE(t(11, 10).convertScale(1).flags & MediaTime::HasBeenRounded);
    EXPECT_FALSE(t(10, 10).convertScale(1).flags & MediaTime::HasBeenRounded);
    // No fraction can have a timescale of 0, so the result is invalid.
    EXPECT_FALSE(t(1, 10).convertScale(0).isValid());
    EXPECT_TRUE(MediaTime::positiveInfinity().convertScale(600).isPositiveInfinity());
    // A value that no longer fits becomes an infinity, not a wrapped number.
    EXPECT_TRUE(t(INT64_MAX / 2, 1).convertScale(1000).isPositiveInfinity());
}

TEST(MediaTime, ComparesAndAddsAcrossTimescales) {
    EXPECT_EQ(MediaTime::compare(t(1, 2), t(15, 30)), 0);
    EXPECT_LT(t(1, 3), t(34, 100));
    // These lines fix one order for all kinds of time: invalid, negative infinity, numbers,
    // positive infinity, indefinite.
    EXPECT_LT(MediaTime::negativeInfinity(), t(-1000000, 1));
    EXPECT_LT(t(1000000, 1), MediaTime::positiveInfinity());
    EXPECT_LT(MediaTime::positiveInfinity(), MediaTime::indefinite());
    EXPECT_LT(MediaTime::invalid(), MediaTime::negativeInfinity());
    EXPECT_EQ(MediaTime::minimum(MediaTime::positiveInfinity(), t(3, 1)), t(3, 1));
    EXPECT_FALSE(MediaTime::minimum(MediaTime::invalid(), t(3, 1)).isValid());

    const MediaTime sum = t(1, 30) + t(1, 44100); // the least common multiple fits
    // 44100 is 30 × 1470, so 1/30 becomes 1470/44100 without rounding.
    EXPECT_EQ(sum.timescale, 44100);
    EXPECT_EQ(sum.value, 1470 + 1);
    EXPECT_FALSE(sum.flags & MediaTime::HasBeenRounded);
    EXPECT_EQ((t(70500, 30000) - t(1, 1)), t(40500, 30000));
    EXPECT_TRUE((MediaTime::positiveInfinity() + t(1, 1)).isPositiveInfinity());
    // Infinity less infinity has no answer, so it turns invalid.
    EXPECT_FALSE((MediaTime::positiveInfinity() - MediaTime::positiveInfinity()).isValid());
    EXPECT_TRUE((MediaTime::indefinite() + t(1, 1)).isIndefinite());
    EXPECT_FALSE((MediaTime::invalid() + t(1, 1)).isValid());

    EXPECT_DOUBLE_EQ(t(70500, 30000).seconds(), 2.35);
    EXPECT_TRUE(std::isnan(MediaTime::invalid().seconds()));
    EXPECT_TRUE(std::isinf(MediaTime::positiveInfinity().seconds()));
    EXPECT_EQ(MediaTime::fromSeconds(2.35, 30000), t(70500, 30000));
    EXPECT_FALSE(MediaTime::fromSeconds(std::nan(""), 600).isValid());
}

TEST(MediaTimeRange, EndsContainsAndIntersects) {
    const MediaTimeRange range{t(1, 1), t(2, 1)};
    EXPECT_EQ(range.end(), t(3, 1));
    EXPECT_TRUE(range.containsTime(t(1, 1)));
    EXPECT_FALSE(range.containsTime(t(3, 1)));
    // The range runs from 1 s up to but not including 3 s and the other from 2 s to 7 s, so they
    // share 2 s to 3 s.
    const MediaTimeRange overlap = range.intersection({t(2, 1), t(5, 1)});
    EXPECT_EQ(overlap.start, t(2, 1));
    EXPECT_EQ(overlap.duration, t(1, 1));
    EXPECT_TRUE(range.intersection({t(4, 1), t(1, 1)}).isEmpty());
    EXPECT_FALSE((MediaTimeRange{t(1, 1), t(-1, 1)}).isValid());
}

} // namespace
