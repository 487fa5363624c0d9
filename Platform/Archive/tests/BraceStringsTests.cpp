#include "Platform/Archive/BraceStrings.h"
#include "TestSupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>

using Platform::BraceStrings;

TEST(BraceStrings, WritesTheShortestDigitsThatReadBackExactly) {
    EXPECT_EQ(BraceStrings::fromPoint(QPointF(12, 40.5)), "{12, 40.5}");
    EXPECT_EQ(BraceStrings::fromSize(QSizeF(1440, 900)), "{1440, 900}");
    EXPECT_EQ(BraceStrings::fromRect(QRectF(0, -2.25, 100, 50)), "{{0, -2.25}, {100, 50}}");
    EXPECT_EQ(BraceStrings::fromPoint(QPointF(0.1, -0.0)), "{0.1, 0}");
    for (double v : {1.0 / 3.0, 0.1 + 0.2, 1e-300, 123456789.123456789, -2.5e20, 5e-324}) {
        const auto back = BraceStrings::toPoint(BraceStrings::fromPoint(QPointF(v, -v)));
        ASSERT_TRUE(back) << v;
        EXPECT_EQ(back->x(), v);
        EXPECT_EQ(back->y(), -v);
    }
}

TEST(BraceStrings, ReadsLenientlyButRefusesTextWithoutNumbers) {
    struct Case {
        const char* text;
        std::optional<QPointF> point;
    };
    const Case cases[] = {
        {"{1, 2}", QPointF(1, 2)},
        {"{1,2}", QPointF(1, 2)},
        {"  { 1.5 ,\t-2 }  ", QPointF(1.5, -2)},
        {"1 2", QPointF(1, 2)},
        {"{3}", QPointF(3, 0)},
        {"{1e3, +.5}", QPointF(1000, 0.5)},
        {"{1, 2, 3}", QPointF(1, 2)},
        {"", std::nullopt},
        {"{}", std::nullopt},
        {"abc", std::nullopt},
        {"{1e999, 2}", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto point = BraceStrings::toPoint(QString::fromLatin1(c.text));
        EXPECT_EQ(point.has_value(), c.point.has_value()) << c.text;
        if (point && c.point) {
            EXPECT_EQ(*point, *c.point) << c.text;
        }
    }
    EXPECT_EQ(BraceStrings::toRect("{{1, 2}, {3, 4}}"), QRectF(1, 2, 3, 4));
    EXPECT_EQ(BraceStrings::toRect("{{1, 2}}"), QRectF(1, 2, 0, 0));
    EXPECT_EQ(BraceStrings::toSize("{640, 480}"), QSizeF(640, 480));
}
