// The audio meter: its range, its red strip at every maximum and its whole bars.
#include "Libraries/KorvaneKit/KRKImage.h"
#include "Platform/Core/Clock.h"
#include "VistrelCapHelper/CaptureUI/VistrelLevelIndicator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Time comes from a ManualClock here, so the strip's opacity depends only on how far the test
// advances it. The first part sets one level per meter and checks the clamped value and the flash
// at the moment of setting; the second follows a single meter through a fade, a restart and a full
// fade-out.
TEST(LevelMeter, ALevelStaysInRangeAndOnlyTheMaximumFlashesTheStripWhichFadesAndRestarts) {
    struct Case {
        double level;
        double shown;
        bool flashes;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Levels are clamped into -60..0, so 12 shows as 0 and -1000000 as -60. NaN fits neither bound
    // by comparison and must still end at the bottom, without a flash. The flash depends on
    // reaching the maximum, so 0 itself counts and -0.01 does not.
    const Case cases[] = {
        {12, 0, true},                                 // above the maximum
        {0, 0, true},                                  // at it
        {-0.01, -0.01, false},                         // just below
        {-30, -30, false},     {-1000000, -60, false}, // what a monitor without channels reports
        {nan, -60, false},
    };
    for (const Case& c : cases) {
        // A clock and a meter for each case, so that a flash from one level cannot still be
        // showing when the next is checked.
        Platform::ManualClock clock;
        VistrelLevelIndicator meter(nullptr, clock);
        meter.setRange(-60, 0);
        meter.resize(200, 26);
        meter.setDoubleValue(c.level);
        EXPECT_EQ(meter.doubleValue(), c.shown) << c.level;
        EXPECT_EQ(meter.redWarningOpacity(), c.flashes ? 1.0 : 0.0) << c.level;
    }
    // The strip is 9 x 26 at the right end; it fades over half a second, and a second maximum
    // 0.2 s later makes it opaque again.
    Platform::ManualClock clock;
    VistrelLevelIndicator meter(nullptr, clock);
    meter.setRange(-60, 0);
    meter.resize(200, 26);
    EXPECT_EQ(meter.redWarningFrame(), QRect(191, 0, 9, 26));
    meter.setDoubleValue(0);
    clock.advance(200ms);
    // 0.2 s of the 0.5 s fade are gone: 1 - 0.2 / 0.5 = 0.6.
    EXPECT_NEAR(meter.redWarningOpacity(), 0.6, 1e-9);
    meter.setDoubleValue(3);
    EXPECT_EQ(meter.redWarningOpacity(), 1.0);
    clock.advance(250ms);
    // Counted from the second maximum: 1 - 0.25 / 0.5 = 0.5. Had the first fade simply run on,
    // 0.45 s would have passed and 0.1 be left.
    EXPECT_NEAR(meter.redWarningOpacity(), 0.5, 1e-9);
    clock.advance(250ms);
    EXPECT_EQ(meter.redWarningOpacity(), 0.0);
}

// The level and the flash arrive separately: the value can be read as soon as the setting thread
// has been joined, while the flash waits for the main thread to process events.
TEST(LevelMeter, ALevelSetOnAnotherThreadIsKeptAtOnceAndFlashesOnTheMainThread) {
    Platform::ManualClock clock;
    VistrelLevelIndicator meter(nullptr, clock);
    meter.setRange(-60, 0);
    std::thread([&] { meter.setDoubleValue(5); }).join();
    EXPECT_EQ(meter.doubleValue(), 0);
    QElapsedTimer waited;
    waited.start();
    // The manual clock is never advanced, so once the flash has started it stays at exactly 1.0.
    // The loop has its own limit of 5 s of real time, so a flash that never comes fails the test
    // instead of hanging it.
    while (meter.redWarningOpacity() == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(meter.redWarningOpacity(), 1.0);
    EXPECT_EQ(meter.cell().doubleValue, 0);
}

TEST(LevelMeter, TheBarsCoverTheFilledWidthAndADegenerateMeterDrawsNone) {
    VistrelLevelMeterCell cell;
    ASSERT_FALSE(cell.barImage.isNull());
    const int bar = cell.barImage.width();
    cell.minValue = -60;
    cell.maxValue = 0;
    // Twenty bars wide over a range of 60, so one bar stands for 3 units. A bar that is only begun
    // counts as whole: -59.99 fills 0.01 / 3 of the first bar and gives 1, while -30 fills exactly
    // 10.
    const QRectF rect(0, 0, 20 * bar, 26);
    struct Case {
        double value;
        int bars;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : {Case{-60, 0}, Case{-59.99, 1}, Case{-30, 10}, Case{0, 20},
                          Case{std::nan(""), 0}, Case{inf, 0}, Case{-inf, 0}})
        EXPECT_EQ(cell.wholeFramesInRect(rect, c.value), c.bars) << c.value;
    // Only the maximum differs from the working cell, so the empty range alone must give 0;
    // dividing by it would have no usable result.
    VistrelLevelMeterCell flat = cell;
    flat.maxValue = flat.minValue;
    EXPECT_EQ(flat.wholeFramesInRect(rect, -30), 0);
    VistrelLevelMeterCell noImage = cell;
    noImage.barImage = QImage();
    EXPECT_EQ(noImage.wholeFramesInRect(rect, 0), 0);
    // A width no integer holds draws nothing rather than overflowing.
    EXPECT_EQ(cell.wholeFramesInRect(QRectF(0, 0, 1e300, 26), 0), 0);

    // Drawn: whole bars from the left edge, nothing past the last one.
    cell.doubleValue = -45; // a quarter: 5 bars
    QImage picture(20 * bar, 26, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        cell.drawWithFrame(painter, rect);
    }
    // Column 1 of the first and of the fifth bar must match the bar image, and column 1 of where a
    // sixth would start must have stayed transparent.
    EXPECT_EQ(picture.pixelColor(1, 13), cell.barImage.pixelColor(1, 13));
    EXPECT_EQ(picture.pixelColor(4 * bar + 1, 13), cell.barImage.pixelColor(1, 13));
    EXPECT_EQ(qAlpha(picture.pixel(5 * bar + 1, 13)), 0);
}

TEST(LevelMeter, ADisabledAudioInputPopUpShowsTheGreyedArrow) {
    EXPECT_EQ(AudioInputPopupButtonCell::imageName(true), "Audio_Input_Arrow");
    EXPECT_EQ(AudioInputPopupButtonCell::imageName(false), "Audio_Input_Arrow_Disabled");
    const auto draw = [](bool enabled) {
        QImage picture(20, 20, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        AudioInputPopupButtonCell::drawWithFrame(painter, QRectF(0, 0, 20, 20), enabled);
        return picture;
    };
    const QImage plain = draw(true);
    const QImage greyed = draw(false);
    // The arrow sits at (1, 5); its middle is drawn, in another colour when disabled.
    EXPECT_GT(qAlpha(plain.pixel(6, 9)), 0);
    EXPECT_GT(qAlpha(greyed.pixel(6, 9)), 0);
    EXPECT_NE(plain.pixel(6, 9), greyed.pixel(6, 9));
    EXPECT_EQ(qAlpha(plain.pixel(15, 15)), 0);

    // The recording panels' pop-up draws that cell, arrow alone: no title, no frame.
    AudioInputPopUpButton popUp;
    popUp.addItem(QStringLiteral("A microphone with a long name"));
    popUp.resize(150, 26);
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        popUp.setEnabled(enabled);
        QImage shown(popUp.size(), QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground keeps the widget's background out of the
        // picture, so a pixel that is not transparent was painted by the pop-up itself.
        popUp.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
        const QImage arrow = enabled ? plain : greyed;
        EXPECT_EQ(shown.pixel(6, 9), arrow.pixel(6, 9));
        int drawnBeyondTheArrow = 0;
        // Counts the pixels with any opacity from x = 30 to the right edge, well clear of the
        // arrow, where the long item name would show if a title were drawn.
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 30; x < shown.width(); ++x)
                drawnBeyondTheArrow += qAlpha(shown.pixel(x, y)) > 0;
        EXPECT_EQ(drawnBeyondTheArrow, 0) << "a title or a bezel was drawn";
    }
}

} // namespace
