// The recording's own windows kept out of its frames, over a fake window list and pictures.
#include "Libraries/KRVCapture/LeftOutWindows.h"
#include "Platform/Display/tests/FakeDisplay.h"

#include <QPainter>

#include <gtest/gtest.h>

using KRVCapture::LeftOutWindows;
using Platform::Display::FakeWindowServer;
using Platform::Display::WindowImage;
using Platform::Display::WindowRecord;

namespace {

constexpr qint64 kControls = 500;

WindowRecord window(quint32 id, QRect frame, qint64 pid) {
    WindowRecord record;
    record.id = id;
    record.frame = frame;
    record.pid = pid;
    return record;
}

QImage filled(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

} // namespace

// Which windows a left-out one covers, behind and in front, each from back to front; only the
// windows of the left-out program over the recorded rectangle count.
TEST(LeftOutWindows, EachLeftOutWindowOverTheRectangleListsWhatIsBehindAndInFrontOfIt) {
    const QRect grab(0, 0, 1000, 800);
    // Front to back, as the window list runs.
    const QList<WindowRecord> list{
        window(1, QRect(900, 700, 200, 200), 7),        // in front, reaches into the control
        window(2, QRect(930, 740, 60, 40), kControls),  // the control in the corner
        window(3, QRect(0, 0, 1000, 800), 8),           // a window filling the screen
        window(4, QRect(1200, 0, 100, 100), kControls), // off the rectangle
        window(5, QRect(0, 0, 100, 100), 9),            // away from the control
        window(6, QRect(800, 600, 300, 300), 10),       // further back, also under it
    };
    const auto covered = LeftOutWindows::coveredBy(list, kControls, grab);
    ASSERT_EQ(covered.size(), 1u);
    EXPECT_EQ(covered[0].area, QRect(930, 740, 60, 40));
    std::vector<quint32> behind, inFront;
    for (const auto& w : covered[0].behind)
        behind.push_back(w.id);
    for (const auto& w : covered[0].inFront)
        inFront.push_back(w.id);
    EXPECT_EQ(behind, (std::vector<quint32>{6, 3}));
    EXPECT_EQ(inFront, (std::vector<quint32>{1}));
    EXPECT_TRUE(LeftOutWindows::coveredBy(list, 0, grab).empty());
    EXPECT_TRUE(LeftOutWindows::coveredBy(list, 77, grab).empty());
}

// A frame that shows the control gets, in its place, the window behind it where there is one,
// the desktop as it was elsewhere, and the window in front of it on top; without Composite the
// desktop alone.
TEST(LeftOutWindows, TheControlsPlaceShowsWhatItCovers) {
    const QRect grab(100, 100, 400, 300);
    const QRect control(400, 300, 80, 60);      // root pixels, in the rectangle's corner
    const QRect behindRect(100, 100, 340, 300); // covers the control's left half
    const QRect frontRect(460, 350, 100, 100);  // over the control's lower right
    for (const bool composite : {true, false}) {
        SCOPED_TRACE(composite ? "with Composite" : "without Composite");
        auto listing = std::make_shared<FakeWindowServer>();
        listing->windows = {window(1, frontRect, 7), window(2, control, kControls),
                            window(3, behindRect, 8)};
        auto pictures = std::make_shared<FakeWindowServer>();
        pictures->coveredImages = composite;
        pictures->images[1] = {WindowImage::Status::Ok, filled(frontRect.size(), Qt::green)};
        pictures->images[3] = {WindowImage::Status::Ok, filled(behindRect.size(), Qt::blue)};
        const QImage desktop = filled(grab.size(), QColor(58, 110, 165));
        LeftOutWindows leftOut(listing, pictures, kControls, grab, desktop);
        leftOut.start();
        QImage frame = filled(grab.size(), Qt::white);
        QPainter(&frame).fillRect(control.translated(-grab.topLeft()), Qt::red);
        leftOut.apply(frame);
        const auto at = [&](int x, int y) { return QColor(frame.pixel(x - 100, y - 100)); };
        EXPECT_EQ(at(410, 310), composite ? QColor(Qt::blue) : QColor(58, 110, 165));
        EXPECT_EQ(at(470, 310), QColor(58, 110, 165));
        EXPECT_EQ(at(475, 355), composite ? QColor(Qt::green) : QColor(58, 110, 165));
        // Outside the control the frame is as grabbed.
        EXPECT_EQ(at(390, 310), QColor(Qt::white));
        int red = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                red += QColor(frame.pixel(x, y)) == QColor(Qt::red);
        EXPECT_EQ(red, 0);
    }
}
