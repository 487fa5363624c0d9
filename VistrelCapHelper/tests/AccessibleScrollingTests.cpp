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

// An area of `viewport` pixels over a document; each bar's value is its offset in pixels.
struct AccessibleDesk {
    AccessibleDesk(QSize documentSize, QSize viewportSize, bool withHorizontal,
                   std::uint32_t verticalStates)
        : document(randomDocument(documentSize.width(), documentSize.height())),
          viewport(viewportSize) {
        const Element app = tree.addApplication(QStringLiteral("Viewer"), 77);
        const Element frame = tree.add(
            app, {Role::Frame, {}, QRect(0, 0, viewport.width() + 14, viewport.height() + 14)});
        area = tree.add(
            frame, {Role::Filler, {}, QRect(0, 0, viewport.width() + 14, viewport.height() + 14)});
        vertical =
            tree.add(area, {Role::ScrollBar,
                            {},
                            QRect(viewport.width(), 0, 14, viewport.height()),
                            verticalStates,
                            ValueRange{0, double(document.height() - viewport.height()), 120}});
        if (withHorizontal)
            horizontal =
                tree.add(area, {Role::ScrollBar,
                                {},
                                QRect(0, viewport.height(), viewport.width(), 14),
                                Showing | Visible | Enabled | Horizontal,
                                ValueRange{0, double(document.width() - viewport.width()), 0}});
        tree.setOnValueSet([this](const Element& bar, double value) {
            (bar == vertical ? y : x) = int(value);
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
        QPainter(&window).drawImage(QPoint(0, 0),
                                    document.copy(x, y, viewport.width(), viewport.height()));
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
    // The program goes no further than row 180.
    desk.tree.setOnValueSet([&](const Element&, double value) {
        desk.y = std::min(int(value), 180);
        desk.show();
        return double(desk.y);
    });
    GenericScrollingCapturer capturer(desk.description(1), desk.environment());
    int frames = 0;
    Platform::Error error;
    ASSERT_TRUE(capturer.createImages([&](int, const QImage&) { ++frames; }, &error));
    // Frames at 0, 90, 180; the next two readings of 180 still give frames, the third ends it.
    EXPECT_EQ(frames, 5);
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
