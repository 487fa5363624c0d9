// The wheel path of scrolling captures on fakes: a document that moves by a fixed number of
// rows per wheel click, a window server that shows its visible part, a manual clock.
#include "Platform/Display/tests/FakeDisplay.h"
#include "VistrelCapHelper/ScrollingCaptureCreators.h"
#include "VistrelCapHelper/WheelScrollingCapturer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

using Platform::Display::FakeInputSynthesizer;
using Platform::Display::FakeWindowServer;
using Wheel = Platform::Display::InputSynthesizer::Wheel;

namespace {

constexpr quint32 kWindow = 0x400001;
constexpr quint32 kFrame = 0x200001;
constexpr quint32 kPopUp = 0x600001;

QImage randomDocument(int width, int height, quint32 seed) {
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; y += 4)
        for (int x = 0; x < width; x += 4) {
            const QRgb colour = 0xff000000u | (random.generate() & 0xffffffu);
            for (int yy = y; yy < std::min(y + 4, height); ++yy)
                for (int xx = x; xx < std::min(x + 4, width); ++xx)
                    picture.setPixel(xx, yy, colour);
        }
    return picture;
}

// A window whose viewport shows rows [offset, offset + viewport) of the document; each wheel
// click moves `rowsPerClick` rows, the moves of a burst arrive `steps` grabs apart (smooth
// scrolling: the content glides over several repaints).
struct ScrollingDesk {
    ScrollingDesk(int documentHeight, int rowsPerClick, int viewport = 200, int width = 160)
        : document(randomDocument(width, documentHeight, 7)), perClick(rowsPerClick),
          viewportHeight(viewport) {
        record.id = kWindow;
        record.frameId = kFrame;
        record.frame = QRect(100, 50, width, viewport);
        input->topLevel = [this] {
            if (passingChecks > 0) {
                --passingChecks;
                return kPopUp;
            }
            return underPointer;
        };
        input->onWheel = [this](Wheel direction, int clicks) {
            const int moved = (direction == Wheel::Down ? 1 : -1) * clicks * perClick;
            target = std::clamp(target + moved, 0, document.height() - viewportHeight);
            if (glide == 0)
                shown = target;
        };
        windows->windows = {record};
        show();
    }

    void show() {
        if (vanished) {
            windows->images.remove(kWindow);
            return;
        }
        windows->images[kWindow] = {Platform::Display::WindowImage::Status::Ok,
                                    document.copy(0, shown, document.width(), viewportHeight)};
    }

    WheelScrollingCapturer::Environment environment() {
        WheelScrollingCapturer::Environment e;
        e.input = input;
        e.windows = std::shared_ptr<Platform::Display::WindowServer>(windows);
        e.now = [this] { return now; };
        e.sleep = [this](std::chrono::milliseconds pause) {
            now += pause.count();
            // The glide reaches its target half-way at each pause.
            if (glide > 0 && shown != target)
                shown = std::abs(target - shown) <= 1 ? target : shown + (target - shown) / 2;
        };
        return e;
    }

    ScrollingCaptureDescription description(qint32 direction = 1) const {
        ScrollingCaptureDescription d;
        d.window = record;
        d.direction = direction;
        d.viewport = QRect(0, 0, document.width(), viewportHeight);
        d.wheelPoint = record.frame.center();
        return d;
    }

    // Runs a capture, showing the window's state before every grab.
    struct Run {
        bool ok = false;
        Platform::Error error;
        QList<QImage> frames;
    };
    Run run(WheelScrollingCapturer& capturer, const std::function<void(int)>& afterFrame = {}) {
        Run result;
        result.ok = capturer.createImages(
            [&](const QImage& frame) {
                result.frames << frame;
                if (afterFrame)
                    afterFrame(int(result.frames.size()));
            },
            &result.error);
        return result;
    }

    QImage document;
    int perClick;
    int viewportHeight;
    int target = 0;
    int shown = 0;
    int glide = 0;
    bool vanished = false;
    qint64 now = 0;
    // How many bursts had been sent when a pop-up came over the window.
    qsizetype burstsWhenCovered = -1;
    void cover() {
        underPointer = kPopUp;
        burstsWhenCovered = input->bursts.size();
    }
    quint32 underPointer = kFrame;
    // How many more checks find another window under the pointer before it is back.
    int passingChecks = 0;
    Platform::Display::WindowRecord record;
    std::shared_ptr<FakeInputSynthesizer> input = std::make_shared<FakeInputSynthesizer>();
    std::shared_ptr<FakeWindowServer> windows = std::make_shared<FakeWindowServer>();
};

// The window server shows the desk's state at every grab.
class LiveWindowServer : public FakeWindowServer {
public:
    explicit LiveWindowServer(ScrollingDesk& desk) : m_desk(desk) {}
    Platform::Display::WindowImage
    windowImage(const Platform::Display::WindowRecord& window) override {
        m_desk.show();
        ++grabs;
        return m_desk.windows->windowImage(window);
    }
    int grabs = 0;

private:
    ScrollingDesk& m_desk;
};

WheelScrollingCapturer::Environment live(ScrollingDesk& desk,
                                         std::shared_ptr<LiveWindowServer>* server = nullptr) {
    auto e = desk.environment();
    auto windows = std::make_shared<LiveWindowServer>(desk);
    e.windows = windows;
    if (server)
        *server = windows;
    return e;
}

int totalClicks(const FakeInputSynthesizer& input, Wheel direction) {
    int total = 0;
    for (const auto& [d, n] : input.bursts)
        if (d == direction)
            total += n;
    return total;
}

} // namespace

// The bursts adapt to the measured click: one click first, then as many as move about 60 %
// of the viewport; the frames cover the whole document; as many clicks back put it where it was.
TEST(WheelScrolling, OneClickMeasuresThenBurstsOfSixtyPercentCoverTheDocumentAndScrollBack) {
    struct Case {
        const char* name;
        int documentHeight;
        int perClick;
        int glide;
        int expectedBurst;
    };
    const Case cases[] = {
        {"20 rows a click", 1000, 20, 0, 6},
        {"7 rows a click", 700, 7, 0, 17},
        {"a click larger than the share", 900, 150, 0, 1},
        {"smooth scrolling settles before each frame", 1000, 20, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollingDesk desk(c.documentHeight, c.perClick);
        desk.glide = c.glide;
        WheelScrollingCapturer capturer(desk.description(), live(desk));
        const auto run = desk.run(capturer);
        ASSERT_TRUE(run.ok) << run.error.message.toStdString();
        ASSERT_GE(desk.input->bursts.size(), 3);
        EXPECT_EQ(desk.input->bursts.at(0), std::make_pair(Wheel::Down, 1));
        EXPECT_EQ(desk.input->bursts.at(1), std::make_pair(Wheel::Down, c.expectedBurst));
        // Every frame is a settled view of the document, and the last one shows its end.
        for (const QImage& frame : run.frames) {
            bool found = false;
            for (int y = 0; y + desk.viewportHeight <= c.documentHeight && !found; ++y)
                found =
                    frame == desk.document.copy(0, y, desk.document.width(), desk.viewportHeight);
            EXPECT_TRUE(found);
        }
        EXPECT_EQ(run.frames.last(),
                  desk.document.copy(0, c.documentHeight - desk.viewportHeight,
                                     desk.document.width(), desk.viewportHeight));
        EXPECT_EQ(desk.input->bursts.last().first, Wheel::Up);
        EXPECT_EQ(totalClicks(*desk.input, Wheel::Up), totalClicks(*desk.input, Wheel::Down));
        EXPECT_EQ(desk.target, 0);
        // Every warp goes to the wheel point.
        for (const QPoint& warp : desk.input->warps)
            EXPECT_EQ(warp, desk.record.frame.center());
    }
}

// What ends a capture early: it never sends a click into another window, and keeps what it
// has when something comes between; without a second frame it fails with code 1.
TEST(WheelScrolling, APopUpAVanishedWindowOrAStillWindowEndItWithTheFramesTakenOrCodeOne) {
    struct Case {
        const char* name;
        int documentHeight;
        std::function<void(ScrollingDesk&, int frames)> afterFrame;
        bool expectOk;
        int expectFrames;
        bool expectClicksBack;
    };
    const Case cases[] = {
        {"a pop-up over the window before the first click", 1000,
         [](ScrollingDesk& d, int) { d.cover(); }, false, 1, false},
        {"a pop-up after the third frame", 3000,
         [](ScrollingDesk& d, int n) {
             if (n == 3)
                 d.cover();
         },
         true, 3, false},
        {"the window closes after the second frame", 3000,
         [](ScrollingDesk& d, int n) {
             if (n == 2)
                 d.vanished = true;
         },
         true, 2, true},
        {"a window that does not scroll", 200, {}, false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollingDesk desk(c.documentHeight, 20);
        WheelScrollingCapturer capturer(desk.description(), live(desk));
        const auto run = desk.run(capturer, [&](int n) {
            if (c.afterFrame)
                c.afterFrame(desk, n);
        });
        EXPECT_EQ(run.ok, c.expectOk);
        EXPECT_EQ(run.frames.size(), c.expectFrames);
        if (!c.expectOk) {
            EXPECT_EQ(run.error.domain, QStringLiteral("com.korvane.vistrel.scrollingcapture"));
            EXPECT_EQ(run.error.code, 1);
            EXPECT_EQ(run.error.recoverySuggestion,
                      QStringLiteral("Unable to capture full scrollable area."));
        }
        // No click went anywhere while another window lay under the pointer.
        if (desk.burstsWhenCovered >= 0) {
            EXPECT_EQ(desk.input->bursts.size(), desk.burstsWhenCovered);
        }
        EXPECT_EQ(totalClicks(*desk.input, Wheel::Up) > 0, c.expectClicksBack);
    }
}

// A person's hand moving the pointer off the window just after it was put back, at the start
// or between frames, costs neither the capture nor a frame.
TEST(WheelScrolling, APointerMovedOffTheWindowForAMomentTakesTheWholeDocument) {
    ScrollingDesk still(3000, 20);
    WheelScrollingCapturer undisturbed(still.description(), live(still));
    const auto whole = still.run(undisturbed);
    ASSERT_TRUE(whole.ok);
    for (const int afterFrame : {0, 2}) {
        SCOPED_TRACE(afterFrame);
        ScrollingDesk desk(3000, 20);
        if (afterFrame == 0)
            desk.passingChecks = 2;
        WheelScrollingCapturer capturer(desk.description(), live(desk));
        const auto run = desk.run(capturer, [&](int n) {
            if (n == afterFrame)
                desk.passingChecks = 2;
        });
        EXPECT_TRUE(run.ok) << run.error.message.toStdString();
        EXPECT_EQ(run.frames, whole.frames);
        EXPECT_EQ(desk.input->bursts, still.input->bursts);
    }
}

TEST(WheelScrolling, TheStartChecksTheWindowUnderThePointerAndADirectionTheWheelCannotTake) {
    ScrollingDesk desk(1000, 20);
    desk.underPointer = kPopUp;
    WheelScrollingCapturer capturer(desk.description(), live(desk));
    const auto run = desk.run(capturer);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.error.code, 1);
    EXPECT_TRUE(run.frames.isEmpty());
    EXPECT_TRUE(desk.input->bursts.isEmpty());

    ScrollingDesk both(1000, 20);
    WheelScrollingCapturer diagonal(both.description(4), live(both));
    const auto refused = both.run(diagonal);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error.code, 1);
    EXPECT_TRUE(both.input->bursts.isEmpty());
}

// Stop keeps the frames taken; cancel keeps nothing and reports no error.
TEST(WheelScrolling, StopAfterThreeFramesKeepsThemAndCancelKeepsNothing) {
    ScrollingDesk desk(5000, 20);
    WheelScrollingCapturer capturer(desk.description(), live(desk));
    const auto stopped = desk.run(capturer, [&](int n) {
        if (n == 3)
            capturer.stop();
    });
    EXPECT_TRUE(stopped.ok);
    EXPECT_EQ(stopped.frames.size(), 3);
    EXPECT_EQ(desk.target, 0);

    ScrollingDesk again(5000, 20);
    WheelScrollingCapturer cancelled(again.description(), live(again));
    const auto run = again.run(cancelled, [&](int n) {
        if (n == 2)
            cancelled.cancel();
    });
    EXPECT_FALSE(run.ok);
    EXPECT_TRUE(run.error.isNull());
    EXPECT_EQ(again.target, 0);
}

// A feed that never ends stops where the picture would outgrow what an image may be.
TEST(WheelScrolling, AnEndlessFeedStopsAtTheLargestAllowedPicture) {
    ScrollingDesk desk(1000, 20);
    WheelScrollingCapturer::Environment e = desk.environment();
    // Every grab shows fresh content that moved 120 rows: the measure says so.
    int grabs = 0;
    class Fresh : public FakeWindowServer {
    public:
        explicit Fresh(int* count, QImage seed) : m_count(count), m_seed(std::move(seed)) {}
        Platform::Display::WindowImage
        windowImage(const Platform::Display::WindowRecord&) override {
            QImage image = m_seed.copy();
            const int count = ++*m_count;
            image.setPixel(0, 0, qRgb(count & 0xff, (count >> 8) & 0xff, 1));
            return {Platform::Display::WindowImage::Status::Ok, image};
        }

    private:
        int* m_count;
        QImage m_seed;
    };
    auto fresh =
        std::make_shared<Fresh>(&grabs, desk.document.copy(0, 0, desk.document.width(), 200));
    e.windows = fresh;
    e.measure = [](const QImage&, const QImage&, bool) { return 120; };
    int delivered = 0;
    WheelScrollingCapturer capturer(desk.description(), e);
    Platform::Error error;
    EXPECT_TRUE(capturer.createImages([&](const QImage&) { ++delivered; }, &error));
    // 200 rows, then 120 per frame, up to 65535 rows.
    EXPECT_EQ(delivered, 1 + (65535 - 200) / 120);
}

// The creator joins the wheel's frames into the document itself.
TEST(WheelScrollingCreator, TheStitchedPictureIsTheDocument) {
    ScrollingDesk desk(1400, 20, 300, 240);
    WheelScrollingCaptureCreator creator(desk.description(), live(desk));
    Platform::Error error;
    const Platform::Bitmap image = creator.doScrollingCaptureWithError(&error);
    ASSERT_FALSE(image.isNull()) << error.message.toStdString();
    EXPECT_GE(creator.framesTaken(), 4);
    EXPECT_EQ(image.image().convertToFormat(QImage::Format_RGB32),
              desk.document.convertToFormat(QImage::Format_RGB32));
}

namespace {

// Runs a creator to its end on the main queue; what it reported.
struct Outcome {
    bool completed = false, failed = false, cancelled = false, processing = false;
    QImage image;
    Platform::Error error;
};

Outcome runToTheEnd(const std::shared_ptr<WheelScrollingCaptureCreator>& creator) {
    Outcome outcome;
    bool ended = false;
    creator->processingStartedBlock = [&] { outcome.processing = true; };
    creator->captureCancelledBlock = [&] {
        outcome.cancelled = true;
        ended = true;
    };
    creator->startWithCompletionBlock(
        [&](const Platform::Bitmap& image, const Platform::Error&) {
            outcome.completed = true;
            outcome.image = image.image().convertToFormat(QImage::Format_RGB32);
            ended = true;
        },
        [&](const Platform::Error& error) {
            outcome.failed = true;
            outcome.error = error;
            ended = true;
        });
    QElapsedTimer timer;
    timer.start();
    while (!ended && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    return outcome;
}

} // namespace

// What reaches the caller on the main queue: the stitched frames when stopped, nothing but
// the cancel block when cancelled, the capturer's error without a stitch.
TEST(WheelScrollingCreator, StopDeliversTheFramesSoFarCancelOnlyItsBlockAndAnErrorSkipsTheStitch) {
    {
        ScrollingDesk desk(3000, 20, 300, 240);
        std::shared_ptr<WheelScrollingCaptureCreator> creator;
        auto e = live(desk);
        // Stop comes while the third frame is measured, as from the Stop button.
        int measured = 0;
        e.measure = [&](const QImage& a, const QImage& b, bool vertical) {
            if (++measured == 2)
                creator->stopCapture();
            return WheelScrollingCapturer::phaseCorrelationShift(a, b, vertical);
        };
        creator = std::make_shared<WheelScrollingCaptureCreator>(desk.description(), e);
        const Outcome outcome = runToTheEnd(creator);
        ASSERT_TRUE(outcome.completed) << outcome.error.message.toStdString();
        EXPECT_TRUE(outcome.processing);
        EXPECT_EQ(creator->framesTaken(), 3);
        // The first frame, then two bursts of 9 clicks of 20 rows.
        EXPECT_EQ(outcome.image, desk.document.copy(0, 0, 240, outcome.image.height())
                                     .convertToFormat(QImage::Format_RGB32));
        EXPECT_EQ(outcome.image.height(), 300 + 20 + 9 * 20);
    }
    {
        ScrollingDesk desk(3000, 20, 300, 240);
        std::shared_ptr<WheelScrollingCaptureCreator> creator;
        auto e = live(desk);
        e.measure = [&](const QImage& a, const QImage& b, bool vertical) {
            creator->cancelCapture();
            return WheelScrollingCapturer::phaseCorrelationShift(a, b, vertical);
        };
        creator = std::make_shared<WheelScrollingCaptureCreator>(desk.description(), e);
        const Outcome outcome = runToTheEnd(creator);
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_FALSE(outcome.completed || outcome.failed || outcome.processing);
    }
    {
        ScrollingDesk desk(3000, 20, 300, 240);
        desk.underPointer = kPopUp;
        auto creator =
            std::make_shared<WheelScrollingCaptureCreator>(desk.description(), live(desk));
        const Outcome outcome = runToTheEnd(creator);
        ASSERT_TRUE(outcome.failed);
        EXPECT_FALSE(outcome.processing);
        EXPECT_EQ(outcome.error.code, 1);
        EXPECT_EQ(outcome.error.message, QStringLiteral("Scrolling Capture Failed"));
    }
}

namespace {

// A document wider and taller than its viewport: vertical clicks move `perClick.y()` rows,
// sideways clicks `perClick.x()` columns, each clamped to the document's edges; every grab
// shows the part at the current offset.
struct GridDesk {
    GridDesk(QSize documentSize, QSize viewportSize, QPoint clickSize)
        : document(randomDocument(documentSize.width(), documentSize.height(), 11)),
          viewport(viewportSize), perClick(clickSize) {
        record.id = kWindow;
        record.frameId = kFrame;
        record.frame = QRect(QPoint(100, 50), viewport);
        input->topLevel = [] { return kFrame; };
        input->onWheel = [this](Wheel direction, int clicks) {
            const int sense = direction == Wheel::Down || direction == Wheel::Right ? 1 : -1;
            if (direction == Wheel::Down || direction == Wheel::Up)
                offset.ry() = std::clamp(offset.y() + sense * clicks * perClick.y(), 0,
                                         document.height() - viewport.height());
            else
                offset.rx() = std::clamp(offset.x() + sense * clicks * perClick.x(), 0,
                                         document.width() - viewport.width());
        };
        windows->windows = {record};
    }

    class Server : public FakeWindowServer {
    public:
        explicit Server(GridDesk& desk) : m_desk(desk) {}
        Platform::Display::WindowImage
        windowImage(const Platform::Display::WindowRecord&) override {
            if (m_desk.shown.isEmpty() || m_desk.shown.last() != m_desk.offset)
                m_desk.shown << m_desk.offset;
            return {Platform::Display::WindowImage::Status::Ok,
                    m_desk.document.copy(QRect(m_desk.offset, m_desk.viewport))};
        }

    private:
        GridDesk& m_desk;
    };

    WheelScrollingCapturer::Environment environment() {
        WheelScrollingCapturer::Environment e;
        e.input = input;
        e.windows = std::make_shared<Server>(*this);
        e.now = [this] { return now; };
        e.sleep = [this](std::chrono::milliseconds pause) { now += pause.count(); };
        return e;
    }

    ScrollingCaptureDescription description() const {
        ScrollingCaptureDescription d;
        d.window = record;
        d.direction = 3;
        d.viewport = QRect(QPoint(0, 0), viewport);
        d.wheelPoint = record.frame.center();
        return d;
    }

    QImage document;
    QSize viewport;
    QPoint perClick;
    QPoint offset;
    // The offsets the grabs showed, each once in a row.
    QList<QPoint> shown;
    qint64 now = 0;
    Platform::Display::WindowRecord record;
    std::shared_ptr<FakeInputSynthesizer> input = std::make_shared<FakeInputSynthesizer>();
    std::shared_ptr<FakeWindowServer> windows = std::make_shared<FakeWindowServer>();
};

} // namespace

// Both ways: columns down, right, up, right, ... so that each frame overlaps the one before;
// the framework joins them in that order into the whole document, and the clicks back put the
// document where it was.
TEST(WheelScrollingCreator, BothWaysTheColumnsGoDownAndUpInTurnAndJoinIntoTheDocument) {
    struct Case {
        const char* name;
        QSize document;
        QSize viewport;
        QPoint perClick;
        int columns;
    };
    const Case cases[] = {
        {"four columns", QSize(700, 900), QSize(300, 240), QPoint(20, 20), 4},
        {"two columns, uneven clicks", QSize(500, 700), QSize(320, 260), QPoint(14, 26), 2},
        {"as tall as the viewport: sideways steps alone", QSize(800, 240), QSize(300, 240),
         QPoint(20, 20), 2},
        {"as wide as the viewport: one column", QSize(300, 800), QSize(300, 240), QPoint(20, 20),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridDesk desk(c.document, c.viewport, c.perClick);
        WheelScrollingCaptureCreator creator(desk.description(), desk.environment());
        Platform::Error error;
        const Platform::Bitmap image = creator.doScrollingCaptureWithError(&error);
        ASSERT_FALSE(image.isNull()) << error.message.toStdString();
        EXPECT_EQ(image.image().convertToFormat(QImage::Format_RGB32),
                  desk.document.convertToFormat(QImage::Format_RGB32));
        // The grabs go down the first column, up the second, and so on; the steps right (one
        // or two in a row) come only at a column's end, and the last column reaches the
        // right edge.
        const int bottom = c.document.height() - c.viewport.height();
        int columns = 1;
        bool across = false;
        for (qsizetype i = 1; i < desk.shown.size(); ++i) {
            const QPoint from = desk.shown.at(i - 1), to = desk.shown.at(i);
            if (to.x() != from.x()) {
                EXPECT_GT(to.x(), from.x());
                EXPECT_EQ(to.y(), from.y());
                if (!across) {
                    EXPECT_EQ(from.y(), columns % 2 == 1 ? bottom : 0) << "column " << columns;
                    ++columns;
                }
                across = true;
            } else {
                EXPECT_EQ(to.y() > from.y(), columns % 2 == 1) << "column " << columns;
                across = false;
            }
        }
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(desk.shown.last().x(), c.document.width() - c.viewport.width());
        EXPECT_EQ(desk.offset, QPoint(0, 0));
        EXPECT_EQ(totalClicks(*desk.input, Wheel::Up), totalClicks(*desk.input, Wheel::Down));
        EXPECT_EQ(totalClicks(*desk.input, Wheel::Left), totalClicks(*desk.input, Wheel::Right));
    }
}
