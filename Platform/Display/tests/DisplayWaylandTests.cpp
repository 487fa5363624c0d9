// The display layer on the Wayland test desktop (scripts/test-env --wayland): its own sway of
// two outputs, the desktop's real Screenshot portal (xdg-desktop-portal with its wlroots
// backend) on the test's bus, and grim reading the outputs as the compositor composes them.
#include "Platform/Display/DisplayServer.h"
#include "Platform/Display/PortalScreenCast.h"
#include "Platform/Display/PortalScreenshot.h"
#include "Platform/Display/ScreenCastGrabber.h"
#include "TestSupport/ScreenCastPortal.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace Platform;
using namespace Platform::Display;
using namespace std::chrono_literals;

namespace {

QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

// The portal's picture is the whole layout, pixel for pixel what the compositor shows, and
// the file the portal wrote for it is gone once it is read: nothing is left in /tmp (where
// the wlroots portal writes) or in the home folder.
TEST(WaylandDesktop, ThePortalsPictureIsTheLayoutAsShownAndItsFileGoes) {
    EXPECT_EQ(DisplayServer::detect(), DisplayServer::Kind::Wayland);
    const QStringList homeBefore = filesUnder(QDir::homePath());
    TestSupport::PatternWindowProcess pattern;
    ASSERT_TRUE(pattern.waitUntilShown(30s));
    // sway tiles the only window over the first output: its red quadrant is at the top left.
    QImage shown;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            shown = TestSupport::compositorPicture();
            return !shown.isNull() && QColor(shown.pixel(10, 10)) == TestSupport::Pattern::kTopLeft;
        },
        30s));
    ASSERT_EQ(shown.size(), QSize(1440 + 1280, 1024));

    PortalScreenshot screenshot;
    Error error;
    const QImage picture = screenshot.captureAndWait(false, &error, 60s);
    ASSERT_FALSE(picture.isNull()) << error.message.toStdString();
    EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), shown);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/out.png")));
    // The portals' own stores (the permission store's folder) may appear; no picture does.
    for (const QString& file : filesUnder(QDir::homePath())) {
        if (!homeBefore.contains(file)) {
            EXPECT_FALSE(file.endsWith(QStringLiteral(".png")) ||
                         file.endsWith(QStringLiteral(".jpg")))
                << file.toStdString();
        }
    }
}

// The test-only screen-cast portal holds the portal's name on the test's bus, yet the region
// overlay's Screenshot call still gets the compositor's own picture (handed through to the
// desktop's back end) while a screen-cast session streams beside it.
TEST(WaylandDesktop, TheTestScreenCastPortalHandsScreenshotsToTheDesktopsOwn) {
    TestSupport::TemporaryFolder logs;
    TestSupport::ScreenCastPortal portal;
    ASSERT_TRUE(portal.start(logs.file("portal.log"))) << portal.output().toStdString();
    TestSupport::PatternWindowProcess pattern;
    ASSERT_TRUE(pattern.waitUntilShown(30s));
    QImage shown;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            shown = TestSupport::compositorPicture();
            return !shown.isNull() && QColor(shown.pixel(10, 10)) == TestSupport::Pattern::kTopLeft;
        },
        30s));

    PortalScreenCast cast;
    Error error;
    std::shared_ptr<ScreenCastSession> session = cast.start({}, &error);
    ASSERT_TRUE(session) << error.message.toStdString();
    auto grabber = ScreenCastGrabber::connect(session, false, &error);
    ASSERT_TRUE(grabber) << error.message.toStdString();
    ASSERT_TRUE(grabber->waitForFrame(60s, &error)) << error.message.toStdString();

    PortalScreenshot screenshot;
    const QImage picture = screenshot.captureAndWait(false, &error, 60s);
    ASSERT_FALSE(picture.isNull()) << error.message.toStdString();
    EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), shown);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/out.png")));
    EXPECT_TRUE(portal.events().contains(QStringLiteral("screenshot 0")))
        << portal.events().join(QLatin1Char('|')).toStdString();
    // The stream kept going through the screenshot.
    const auto before = grabber->framesReceived();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return grabber->framesReceived() > before; }, 30s));
}

// What a person reads when the share is refused or cancelled names what the screen was to be
// shared for: a recording or a panoramic capture, and says that nothing was made.
TEST(WaylandDesktop, ARefusedOrCancelledShareSaysWhatItWasFor) {
    using Purpose = PortalScreenCast::Request::Purpose;
    struct Case {
        QString answer;
        Purpose purpose;
        qint64 code;
        QString message;
    } cases[] = {
        {QStringLiteral("refuse"), Purpose::Recording, kPortalFailed,
         QStringLiteral("The desktop refused to share the screen for the recording. Nothing was "
                        "recorded.")},
        {QStringLiteral("refuse"), Purpose::PanoramicCapture, kPortalFailed,
         QStringLiteral("The desktop refused to share the screen for the panoramic capture. "
                        "Nothing was captured.")},
        {QStringLiteral("cancel"), Purpose::Recording, kPortalCancelled,
         QStringLiteral("The screen recording was cancelled in the desktop's sharing dialog. "
                        "Nothing was recorded.")},
        {QStringLiteral("cancel"), Purpose::PanoramicCapture, kPortalCancelled,
         QStringLiteral("The panoramic capture was cancelled in the desktop's sharing dialog. "
                        "Nothing was captured.")},
    };
    TestSupport::TemporaryFolder logs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        TestSupport::ScreenCastPortal portal;
        ASSERT_TRUE(portal.start(logs.file("portal.log"), {QStringLiteral("--answer"), c.answer}))
            << portal.output().toStdString();
        PortalScreenCast cast;
        PortalScreenCast::Request request;
        request.purpose = c.purpose;
        Error error;
        EXPECT_EQ(cast.start(request, &error), nullptr);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
        if (c.code == kPortalFailed) {
            EXPECT_TRUE(error.recoverySuggestion.contains(
                c.purpose == Purpose::Recording ? QStringLiteral("then record again")
                                                : QStringLiteral("then capture again")))
                << error.recoverySuggestion.toStdString();
        }
        portal.end();
    }
}
