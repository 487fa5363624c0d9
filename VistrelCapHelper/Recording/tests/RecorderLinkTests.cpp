// The helper's link to the built recorder on a desktop of two monitors of unequal height: the
// rectangle the helper hands over is the one the recorder grabs, wherever it lies.
#include "Platform/Desktop/Screens.h"
#include "Platform/Ipc/ServerNames.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"
#include "VistrelCapHelper/Recording/DBusRecorderLink.h"
#include "VistrelCapHelper/Recording/tests/MovieFrames.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

bool near(QRgb a, const QColor& b, int tolerance = 40) {
    return std::abs(qRed(a) - b.red()) <= tolerance &&
           std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

TEST(RecorderLink, ARectangleOffASecondScreensOriginIsRecordedWhereTheHelperChoseIt) {
    // Windows on the first monitor, away from its origin, and on the second, whose top is the
    // first's but whose height is not: a flip against the wrong height, a lost screen origin
    // or swapped coordinates each move the recorded area.
    const struct {
        const char* name;
        QString geometry;
        QRect monitor; // in root pixels, as the test desktop lays them out
    } rows[] = {
        {"first monitor", QStringLiteral("400x300+150+420"), QRect(0, 0, 1920, 1080)},
        {"second monitor", QStringLiteral("400x300+2100+180"), QRect(1920, 0, 1280, 1024)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestSupport::PatternWindowProcess pattern{{QStringLiteral("--geometry"), row.geometry}};
        ASSERT_TRUE(pattern.waitUntilShown(20s)) << pattern.output().constData();
        const TestSupport::WindowGeometry window = TestSupport::windowGeometry(pattern.window());
        ASSERT_EQ(QSize(window.width, window.height), QSize(400, 300));
        ASSERT_TRUE(row.monitor.contains(QRect(window.x, window.y, window.width, window.height)))
            << window.x << "," << window.y;
        ASSERT_TRUE(TestSupport::movePointerTo({5, 5}));

        DBusRecorderLink link(QCoreApplication::applicationDirPath() +
                              QStringLiteral("/../libexec/VistrelRecorder2019"));
        bool announced = false;
        ASSERT_TRUE(link.launch({QStringLiteral("-recorderServerConnectionName"),
                                 QString::fromLatin1(Platform::ServerNames::kRecorder)},
                                {.announced = [&] { announced = true; }}));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return announced; }, 20s));
        ASSERT_EQ(link.connect(QString::fromLatin1(Platform::ServerNames::kRecorder)),
                  RecorderLink::ConnectResult::Connected);
        TestSupport::TemporaryFolder folder;
        ASSERT_TRUE(link.setDirectoryURL(folder.path()));
        const QRectF rect = Platform::Screens::fromNativePixels(
            QRect(window.x, window.y, window.width, window.height));
        ASSERT_TRUE(link.prepareRecording(rect, 1.0, QString(), false, true, false, false));
        ASSERT_TRUE(link.startRecording());
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return link.duration().value_or(0) >= 1.0; }, 30s));
        ASSERT_TRUE(link.stopRecording());
        const QString movie = link.videoPath().value_or(QString());
        link.terminate();
        ASSERT_TRUE(QFileInfo::exists(movie)) << movie.toStdString();

        // The window's client area and nothing else: each quadrant up to 3 pixels from the
        // window's edges and from the lines between the quadrants.
        const QImage frame = movieFrame(movie, 0, QSize(window.width, window.height));
        ASSERT_FALSE(frame.isNull()) << "the movie is the window's size";
        const int w = frame.width(), h = frame.height();
        const struct {
            QPoint at;
            QColor colour;
        } points[] = {
            {{3, 3}, TestSupport::Pattern::kTopLeft},
            {{w / 2 - 4, h / 2 - 4}, TestSupport::Pattern::kTopLeft},
            {{w / 2 + 3, 3}, TestSupport::Pattern::kTopRight},
            {{w - 4, h / 2 - 4}, TestSupport::Pattern::kTopRight},
            {{3, h / 2 + 3}, TestSupport::Pattern::kBottomLeft},
            {{w / 2 - 4, h - 4}, TestSupport::Pattern::kBottomLeft},
            {{w / 2 + 3, h / 2 + 3}, TestSupport::Pattern::kBottomRight},
            {{w - 4, h - 4}, TestSupport::Pattern::kBottomRight},
        };
        for (const auto& point : points)
            EXPECT_TRUE(near(frame.pixel(point.at), point.colour))
                << point.at.x() << "," << point.at.y() << " " << std::hex << frame.pixel(point.at);
    }
}

} // namespace
