#include "Platform/Archive/BraceStrings.h"
#include "TestSupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <cstring>
#include <random>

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

// Stored archives were written with Qt's shortest 'g' text; the written form must not change by
// a byte, whichever way it is made.
TEST(BraceStrings, NumbersAreTheTextEarlierArchivesHold) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1, "1"},
        {-3.5, "-3.5"},
        {0.1, "0.1"},
        {double(0.1f), "0.10000000149011612"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.001, "0.001"},
        {0.0001, "1e-04"},
        {0.00012, "0.00012"},
        {10000, "10000"},
        {100000, "1e+05"},
        {1234567, "1234567"},
        {123456789012345678.0, "123456789012345680"},
        {1.1059707088333701e+18, "1105970708833370100"},
        {2.5e20, "2.5e+20"},
        {1e100, "1e+100"},
        {-1e-300, "-1e-300"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-0.0, "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BraceStrings::number(c.value), QString::fromLatin1(c.text)) << c.text;
        QByteArray bytes("x");
        BraceStrings::appendNumber(bytes, c.value);
        EXPECT_EQ(bytes, QByteArray("x") + c.text) << c.text;
    }

    auto qtText = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
    std::mt19937_64 random(20261229);
    int checked = 0;
    auto check = [&](double v) {
        if (v == 0.0 || !std::isfinite(v))
            return;
        ++checked;
        ASSERT_EQ(BraceStrings::number(v), qtText(v)) << v;
    };
    for (int exponent = -325; exponent <= 309; ++exponent)
        for (int mantissa : {1, 7, 25, 100, 123, 999, 1001})
            check(mantissa * std::pow(10.0, exponent));
    for (int i = 0; i < 100000; ++i) {
        const quint64 bits = random();
        double any = 0;
        std::memcpy(&any, &bits, sizeof any);
        check(any);
        float single = 0;
        const quint32 low = static_cast<quint32>(bits);
        std::memcpy(&single, &low, sizeof single);
        check(double(single));
        check(i / 255.0);
        check(double(float(i * 0.37)));
    }
    EXPECT_GT(checked, 400000);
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
