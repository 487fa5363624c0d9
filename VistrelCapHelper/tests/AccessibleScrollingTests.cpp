// The accessible path of scrolling captures on fakes: an area whose bars' values move a
// document, a window server that shows the visible part, a sleeper that only counts.
#include "Platform/Accessibility/tests/FakeAccessibilityTree.h"
#include "Platform/Display/tests/FakeDisplay.h"
#include "VistrelCapHelper/GenericScrollingCapturer.h"
#include "VistrelCapHelper/ScrollingCaptureCreators.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Platform::Accessibility;
using Platform::Display::FakeWindowServer;

namespace {

QImage randomDocument(int width, int height) {
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(11);
    for (int y = 0; y < height; y += 4)
        for (int x = 0; x < width; x += 4) {
            const QRgb colour = 0xff000000u | (random.generate() & 0xffffffu);
            for (int yy = y; yy < std::min(y + 4, height); ++yy)
                for (int xx = x; xx < std::min(x + 4, width); ++xx)
                    picture.setPixel(xx, yy, colour);
        }
    return picture;
}

// An area of `viewport` pixels over a document; each bar's value is its offset in pixels,
// unless the vertical one counts `rowsPerUnit` rows a unit (whole units only when `whole`, as
// a text view's lines).
struct AccessibleDesk {
    AccessibleDesk(QSize documentSize, QSize viewportSize, bool withHorizontal,
                   std::uint32_t verticalStates, double rowsPerUnit = 1, bool whole = false)
        : document(randomDocument(documentSize.width(), documentSize.height())),
          viewport(viewportSize) {
        const Element app = tree.addApplication(QStringLiteral("Viewer"), 77);
        const Element frame = tree.add(
            app, {Role::Frame, {}, QRect(0, 0, viewport.width() + 14, viewport.height() + 14)});
        area = tree.add(
            frame, {Role::Filler, {}, QRect(0, 0, viewport.width() + 14, viewport.height() + 14)});
        vertical = tree.add(
            area, {Role::ScrollBar,
                   {},
                   QRect(viewport.width(), 0, 14, viewport.height()),
                   verticalStates,
                   ValueRange{0, double(document.height() - viewport.height()) / rowsPerUnit,
                              120 / rowsPerUnit}});
        if (withHorizontal)
            horizontal =
                tree.add(area, {Role::ScrollBar,
                                {},
                                QRect(0, viewport.height(), viewport.width(), 14),
                                Showing | Visible | Enabled | Horizontal,
                                ValueRange{0, double(document.width() - viewport.width()), 0}});
        tree.setOnValueSet([this, rowsPerUnit, whole](const Element& bar, double value) {
            if (bar != vertical) {
                x = int(value);
            } else {
                if (whole)
                    value = std::round(value);
                y = int(std::lround(value * rowsPerUnit));
            }
            show();
            return value;
        });
        record.id = 0x400001;
        record.frame = QRect(0, 0, viewport.width() + 14, viewport.height() + 14);
        show();
    }
    void show() {
        QImage window(record.frame.size(), QImage::Format_ARGB32_Premultiplied);
        window.fill(Qt::gray);
        QPainter painter(&window);
        painter.drawImage(QPoint(0, 0), document.copy(x, y, viewport.width(), viewport.height()));
        // The caret blinks with every picture the program shows.
        if (caret && (caretOn = !caretOn))
            painter.fillRect(kCaret, Qt::black);
        windows->images[record.id] = {Platform::Display::WindowImage::Status::Ok, window};
    }
    ScrollingCaptureDescription description(qint32 direction) const {
        ScrollingCaptureDescription d;
        d.window = record;
        d.targetScrollArea = std::make_shared<AccessibilityElement>(area);
        d.direction = direction;
        d.viewport = QRect(QPoint(0, 0), viewport);
        return d;
    }
    GenericScrollingCapturer::Environment environment() {
        GenericScrollingCapturer::Environment e;
        e.accessibility = &tree;
        e.windows = windows;
        e.sleep = [this](std::chrono::microseconds pause) { slept += pause; };
        return e;
    }

    QImage document;
    QSize viewport;
    FakeAccessibilityTree tree;
    Element area, vertical, horizontal;
    int x = 0, y = 120;
    bool caret = false, caretOn = false;
    static constexpr QRect kCaret{10, 40, 2, 8};
    std::chrono::microseconds slept{0};
    Platform::Display::WindowRecord record;
    std::shared_ptr<FakeWindowServer> windows = std::make_shared<FakeWindowServer>();
};

} // namespace

// Which areas the bars can scroll, and in which directions.
TEST(AccessibleScrolling, TheBarsDecideWhetherAndWhichWayAnAreaScrolls) {
    struct Case {
        const char* name;
        bool withHorizontal;
        std::uint32_t verticalStates;
        bool readOnly;
        qint32 direction;
        bool expected;
    };
    const Case cases[] = {
        {"vertical with a vertical bar", false, Showing | Visible | Enabled | Vertical, false, 1,
         true},
        {"a disabled bar whose range is not empty stays", false, Showing | Visible | Vertical,
         false, 1, true},
        {"both ways with one bar", false, Showing | Visible | Enabled | Vertical, false, 3, false},
        {"sideways without a horizontal bar", false, Showing | Visible | Enabled | Vertical, false,
         2, false},
        {"both ways with two bars", true, Showing | Visible | Enabled | Vertical, false, 3, true},
        {"values that cannot be set", false, Showing | Visible | Enabled | Vertical, true, 1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccessibleDesk desk(QSize(300, 1000), QSize(200, 150), c.withHorizontal, c.verticalStates);
        desk.tree.setValuesReadOnly(c.readOnly);
        GenericScrollingCapturer capturer(desk.description(c.direction), desk.environment());
        EXPECT_EQ(capturer.canScroll(), c.expected);
        if (!c.expected) {
            Platform::Error error;
            int frames = 0;
            EXPECT_FALSE(capturer.createImages([&](int, const QImage&) { ++frames; }, &error));
            EXPECT_EQ(error.code, 1);
            EXPECT_EQ(frames, 0);
        }
    }
}

// One column downwards from the top in steps of 60 % of the viewport, each step paused
// 250 ms and each frame 150 ms; the end of the bar takes one more frame; the position is put
// back; the second column runs upwards.
TEST(AccessibleScrolling, ColumnsRunFromTheTopDownThenUpAndThePositionIsPutBack) {
    AccessibleDesk desk(QSize(300, 1000), QSize(200, 150), true,
                        Showing | Visible | Enabled | Vertical);
    GenericScrollingCapturer capturer(desk.description(3), desk.environment());
    QList<std::pair<int, int>> taken; // column, the document row the frame starts at
    Platform::Error error;
    ASSERT_TRUE(capturer.createImages(
        [&](int column, const QImage&) { taken << std::make_pair(column, desk.y); }, &error));
    ASSERT_FALSE(taken.isEmpty());
    // Steps of 0.6 × 150 / 850 of the range: 90 rows, rounded through the normalised value.
    QList<int> firstColumn, secondColumn;
    for (const auto& [column, row] : taken)
        (column == 0 ? firstColumn : secondColumn) << row;
    ASSERT_GE(firstColumn.size(), 3);
    EXPECT_EQ(firstColumn.first(), 0);
    EXPECT_NEAR(firstColumn.at(1), 90, 1);
    EXPECT_EQ(firstColumn.last(), 850);
    EXPECT_TRUE(std::is_sorted(firstColumn.begin(), firstColumn.end()));
    ASSERT_GE(secondColumn.size(), 3);
    EXPECT_EQ(secondColumn.first(), 850);
    EXPECT_EQ(secondColumn.last(), 0);
    EXPECT_TRUE(std::is_sorted(secondColumn.rbegin(), secondColumn.rend()));
    EXPECT_EQ(desk.y, 120);
    EXPECT_EQ(desk.x, 0);
    EXPECT_GE(desk.slept, std::chrono::microseconds(150000) * taken.size());
}

// A bar whose value stops changing ends its column at the third equal reading.
TEST(AccessibleScrolling, AValueThatStopsChangingEndsTheColumnAtTheThirdRepeat) {
    AccessibleDesk desk(QSize(300, 1000), QSize(200, 150), false,
                        Showing | Visible | Enabled | Vertical);
    // The program goes no further than row 180; the steps after it ask for row 270.
    int pastTheEnd = 0;
    desk.tree.setOnValueSet([&](const Element&, double value) {
        pastTheEnd += value > 200;
        desk.y = std::min(int(value), 180);
        desk.show();
        return double(desk.y);
    });
    GenericScrollingCapturer capturer(desk.description(1), desk.environment());
    int frames = 0;
    Platform::Error error;
    ASSERT_TRUE(capturer.createImages([&](int, const QImage&) { ++frames; }, &error));
    // Frames at 0, 90, 180; the readings of 180 after it show nothing new and are not kept,
    // and the third of them ends the column.
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(pastTheEnd, 3);
}

// Where the bar's value puts a frame in the whole picture (the viewport plus the bar's range):
// y counts up from the bottom, so the top of the document lies highest.
TEST(AccessibleScrolling, TheBarsValuePlacesAFrameInTheWholePicture) {
    const struct {
        const char* name;
        double value;
        double y;
    } cases[] = {{"at the top", 0, 2400}, {"half way", 1200, 1200}, {"at the end", 2400, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccessibleDesk desk(QSize(800, 3000), QSize(800, 600), false,
                            Showing | Visible | Enabled | Vertical);
        GenericScrollingCapturer capturer(desk.description(1), desk.environment());
        ASSERT_TRUE(desk.tree.setCurrentValue(desk.vertical, c.value));
        EXPECT_EQ(capturer.hintSize(), QSize(800, 3000));
        const Placement hint =
            capturer.getPlacementHintForImage(QSize(800, 600), capturer.hintSize());
        EXPECT_EQ(hint.sourceRect, QRectF(0, 0, 800, 600));
        EXPECT_EQ(hint.destinationRect, QRectF(0, c.y, 800, 600));
    }
}

// The creator joins the frames of the bars' steps into the document.
TEST(AccessibleScrollingCreator, TheStitchedPictureIsTheDocumentAndTheFactoryPrefersSettableBars) {
    AccessibleDesk desk(QSize(200, 1200), QSize(200, 300), false,
                        Showing | Visible | Enabled | Vertical);
    const auto creator =
        ScrollingCaptureFactory::creatorForDescription(desk.description(1), desk.environment(), {});
    auto* generic = dynamic_cast<GenericScrollingCaptureCreator*>(creator.get());
    ASSERT_TRUE(generic);
    EXPECT_FALSE(dynamic_cast<WheelScrollingCaptureCreator*>(creator.get()));
    Platform::Error error;
    const Platform::Bitmap image = generic->doScrollingCaptureWithError(&error);
    ASSERT_FALSE(image.isNull()) << error.message.toStdString();
    EXPECT_EQ(image.image().convertToFormat(QImage::Format_RGB32),
              desk.document.convertToFormat(QImage::Format_RGB32));

    // Bars that take no value, or a window without an accessible area, go to the wheel.
    desk.tree.setValuesReadOnly(true);
    EXPECT_TRUE(dynamic_cast<WheelScrollingCaptureCreator*>(
        ScrollingCaptureFactory::creatorForDescription(desk.description(1), desk.environment(), {})
            .get()));
    ScrollingCaptureDescription window = desk.description(1);
    window.targetScrollArea =
        std::make_shared<WindowScrollTarget>(1, QRectF(0, 0, 10, 10), QPointF(5, 5));
    desk.tree.setValuesReadOnly(false);
    EXPECT_TRUE(dynamic_cast<WheelScrollingCaptureCreator*>(
        ScrollingCaptureFactory::creatorForDescription(window, desk.environment(), {}).get()));
}

// Whatever a bar's value counts, the picture is the document, each row once: steps are sized
// by how far the content moved, and one that went past the viewport is taken back.
TEST(AccessibleScrollingCreator, WhateverTheBarCountsThePictureIsTheDocumentEachRowOnce) {
    const struct {
        const char* name;
        double rowsPerUnit;
        bool whole;
        bool caret;
    } cases[] = {
        {"pixels", 1, false, false},
        {"lines of 17 rows, as a plain-text view", 17, true, false},
        {"a range of 0 to 1", 850, false, false},
        {"lines, with a blinking caret", 17, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccessibleDesk desk(QSize(200, 1000), QSize(200, 150), false,
                            Showing | Visible | Enabled | Vertical, c.rowsPerUnit, c.whole);
        desk.caret = c.caret;
        GenericScrollingCaptureCreator creator(desk.description(1), desk.environment());
        Platform::Error error;
        const QImage image = creator.doScrollingCaptureWithError(&error).image().convertToFormat(
            QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull()) << error.message.toStdString();
        ASSERT_EQ(image.size(), desk.document.size());
        QImage expected = desk.document.convertToFormat(QImage::Format_RGB32);
        QImage got = image;
        if (c.caret) {
            // Wherever the caret came in, its columns are left out of the comparison.
            QPainter(&expected).fillRect(0, 0, 16, expected.height(), Qt::white);
            QPainter(&got).fillRect(0, 0, 16, got.height(), Qt::white);
        }
        EXPECT_EQ(got, expected);
    }
}

// A program too busy to answer the bus in time gives readings of its bar that say nothing:
// none, libatspi's 0 for a property that timed out, an empty range, or the bar's end. They
// neither end the column nor put a frame in the wrong place: the picture is still the
// document, each row once.
TEST(AccessibleScrollingCreator, ReadingsThatTimedOutNeitherEndTheColumnNorMisplaceAFrame) {
    const struct {
        const char* name;
        double rowsPerUnit;
        bool whole;
        // Of every `period` readings, the first `bad` say nothing.
        int period, bad;
        std::optional<ValueRange> (*answer)(ValueRange);
    } cases[] = {
        {"every other reading unanswered, pixels", 1, false, 2, 1,
         [](ValueRange) -> std::optional<ValueRange> { return std::nullopt; }},
        {"every other reading 0, lines of 17 rows", 17, true, 2, 1,
         [](ValueRange range) -> std::optional<ValueRange> {
             range.current = 0;
             return range;
         }},
        {"every third reading an empty range, pixels", 1, false, 3, 1,
         [](ValueRange) -> std::optional<ValueRange> { return ValueRange{}; }},
        {"five unanswered readings in every eight, lines of 17 rows", 17, true, 8, 5,
         [](ValueRange) -> std::optional<ValueRange> { return std::nullopt; }},
        {"five readings of 0 in every eight, pixels", 1, false, 8, 5,
         [](ValueRange range) -> std::optional<ValueRange> {
             range.current = 0;
             return range;
         }},
        // Under load libatspi may hand a late answer of another property for the one asked:
        // the bar read at its end while the picture moved one step.
        {"every third reading at the end, pixels", 1, false, 3, 1,
         [](ValueRange range) -> std::optional<ValueRange> {
             range.current = range.maximum;
             return range;
         }},
        {"every other reading at the end, lines of 17 rows", 17, true, 2, 1,
         [](ValueRange range) -> std::optional<ValueRange> {
             range.current = range.maximum;
             return range;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccessibleDesk desk(QSize(200, 1000), QSize(200, 150), false,
                            Showing | Visible | Enabled | Vertical, c.rowsPerUnit, c.whole);
        // Set-up reads the bar before anything waits, and is answered; the scrolling after
        // it is what a loaded desktop slows down.
        int readings = 0;
        desk.tree.setOnValueRead(
            [&](const Element& bar, std::optional<ValueRange> value) -> std::optional<ValueRange> {
                if (bar != desk.vertical || !value || desk.slept.count() == 0)
                    return value;
                return readings++ % c.period < c.bad ? c.answer(*value) : value;
            });
        GenericScrollingCaptureCreator creator(desk.description(1), desk.environment());
        Platform::Error error;
        const QImage image = creator.doScrollingCaptureWithError(&error).image().convertToFormat(
            QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull()) << error.message.toStdString();
        EXPECT_GT(readings, 0);
        ASSERT_EQ(image.size(), desk.document.size());
        EXPECT_EQ(image, desk.document.convertToFormat(QImage::Format_RGB32));
    }
}

// Two frames' shift: the rows the content moved, either way; none when they share nothing,
// and a caret's few pixels do not stop a match.
TEST(AccessibleScrolling, TheContentsShiftIsMeasuredOnThePixels) {
    const QImage document = randomDocument(200, 1000);
    const auto at = [&](int top) { return document.copy(0, top, 200, 150); };
    QImage caret = at(60);
    QPainter(&caret).fillRect(10, 40, 2, 8, Qt::black);
    const struct {
        const char* name;
        QImage earlier, later;
        bool downwards;
        std::optional<int> shift;
    } cases[] = {
        {"down by 90", at(0), at(90), true, 90},
        {"up by 90", at(90), at(0), false, -90},
        {"not moved", at(30), at(30), true, 0},
        {"a caret in the later one", at(0), caret, true, 60},
        {"past the viewport", at(0), at(400), true, std::nullopt},
        {"sharing less than an eighth", at(0), at(140), true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GenericScrollingCapturer::contentShift(c.earlier, c.later, c.downwards), c.shift);
    }
}

// Both ways: the second column is taken upwards, and the creator still gives the document.
TEST(AccessibleScrollingCreator, BothWaysTheColumnsMeetInTheDocument) {
    AccessibleDesk desk(QSize(300, 1000), QSize(200, 150), true,
                        Showing | Visible | Enabled | Vertical);
    GenericScrollingCaptureCreator creator(desk.description(3), desk.environment());
    Platform::Error error;
    const Platform::Bitmap image = creator.doScrollingCaptureWithError(&error);
    ASSERT_FALSE(image.isNull()) << error.message.toStdString();
    EXPECT_GE(creator.framesTaken(), 6);
    EXPECT_EQ(image.image().convertToFormat(QImage::Format_RGB32),
              desk.document.convertToFormat(QImage::Format_RGB32));
}

// Cancelled while the frames are being joined: no picture and no error for the person.
TEST(AccessibleScrollingCreator, CancelWhileStitchingGivesNothingAndNoError) {
    AccessibleDesk desk(QSize(200, 600), QSize(200, 150), false,
                        Showing | Visible | Enabled | Vertical);
    GenericScrollingCaptureCreator creator(desk.description(1), desk.environment());
    GenericScrollingStitcher::Frames frames{{}};
    for (const int top : {0, 100, 200, 300, 450})
        frames[0].push_back(desk.document.copy(0, top, 200, 150));
    Platform::Error error;
    EXPECT_FALSE(creator.stitchImages(frames, {}, &error).isNull());
    creator.cancelCapture();
    EXPECT_TRUE(creator.stitcher()->scrollingCaptureCancelled);
    EXPECT_TRUE(creator.stitchImages(frames, {}, &error).isNull());
    EXPECT_TRUE(error.message.isEmpty());
    EXPECT_EQ(error.code, 0);
}

// Browsers go to the wheel by their window class, in any case, whatever their tree offers;
// other owners keep the settable bars.
TEST(AccessibleScrollingCreator, TheFactoryTellsBrowsersByTheirWindowClass) {
    AccessibleDesk desk(QSize(200, 1200), QSize(200, 300), false,
                        Showing | Visible | Enabled | Vertical);
    const struct {
        const char* owner;
        bool wheel;
    } cases[] = {{"Google-chrome", true},    {"GOOGLE-CHROME", true},
                 {"chromium-browser", true}, {"Chromium", true},
                 {"firefox", true},          {"Firefox-esr", true},
                 {"Navigator", true},        {"Viewer", false},
                 {"firefox-helper", false},  {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner);
        ScrollingCaptureDescription description = desk.description(1);
        description.window.ownerName = QString::fromLatin1(c.owner);
        const auto creator =
            ScrollingCaptureFactory::creatorForDescription(description, desk.environment(), {});
        EXPECT_EQ(dynamic_cast<WheelScrollingCaptureCreator*>(creator.get()) != nullptr, c.wheel);
    }
}

// A picture of an area showing a web document carries its address; other areas none.
TEST(AccessibleScrollingCreator, APictureOfAWebDocumentCarriesItsAddress) {
    for (const bool web : {true, false}) {
        SCOPED_TRACE(web ? "a web document" : "no web document");
        AccessibleDesk desk(QSize(200, 600), QSize(200, 300), false,
                            Showing | Visible | Enabled | Vertical);
        desk.tree.add(desk.area, {web ? Role::DocumentWeb : Role::Filler,
                                  {},
                                  QRect(0, 0, 200, 300),
                                  Showing | Visible | Enabled,
                                  std::nullopt,
                                  QStringLiteral("https://page.invalid/page")});
        auto creator = std::make_shared<GenericScrollingCaptureCreator>(desk.description(1),
                                                                        desk.environment());
        creator->webAddressLookup = [&] {
            return ScrollingCaptureFactory::webAddressOfArea(desk.tree, desk.area);
        };
        bool ended = false;
        QString seen = QStringLiteral("none");
        creator->startWithCompletionBlock(
            [&](const Platform::Bitmap&, const Platform::Error&) {
                seen = creator->webURL();
                ended = true;
            },
            [&](const Platform::Error&) { ended = true; });
        QElapsedTimer timer;
        timer.start();
        while (!ended && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(seen, web ? QStringLiteral("https://page.invalid/page") : QString());
    }
}
