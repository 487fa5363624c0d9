// The portal screenshot against a fake portal on the test's own session bus.
#include "Platform/Display/DisplayServer.h"
#include "Platform/Display/PortalScreenshot.h"
#include "Platform/Display/ScreenGrabber.h"
#include "TestSupport/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Platform;
using namespace Platform::Display;

namespace {

// Answers Screenshot with the Request path the caller expects, then sends Response.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    // The connection is kept because the answer comes later as a signal, sent after the slot has
    // returned.
    explicit FakePortal(QDBusConnection connection) : m_connection(connection) {}

    // The tests set `response` and `uri` before a capture; both are read when the delayed Response
    // is built, not when the call arrives.
    uint response = 0;
    QString uri;
    QVariantMap lastOptions;

public Q_SLOTS:
    // Qt fills in the trailing QDBusMessage itself: it is no argument of the D-Bus method, and it
    // is how the slot learns the caller's bus name.
    QDBusObjectPath Screenshot(const QString&, const QVariantMap& options,
                               const QDBusMessage& message) {
        lastOptions = options;
        // A caller named ":1.42" with the token "t" gets a path ending in "/request/1_42/t": the
        // colon is cut off and dots become underscores, since an object path may not hold either.
        // The caller can thus listen on the path before it calls.
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        // The slot's return value becomes the method's reply, so the signal waits 20 ms to follow
        // it. Sent from here directly, Response would overtake the reply. With `this` as context
        // the timer dies with the fake.
        QTimer::singleShot(20, this, [this, path] {
            QDBusMessage signal = QDBusMessage::createSignal(
                path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            QVariantMap results;
            // Without a uri the key is left out altogether, as in the cancelled and refused cases.
            if (!uri.isEmpty())
                results.insert(QStringLiteral("uri"), uri);
            signal << response << results;
            m_connection.send(signal);
        });
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection m_connection;
};

// Puts the fake on the bus for one scope, over a named connection separate from
// QDBusConnection::sessionBus().
struct PortalOnBus {
    PortalOnBus()
        : connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                   QStringLiteral("fake-portal"))),
          portal(connection) {
        // The object comes before the name, so whoever sees the service appear finds something to
        // call there.
        EXPECT_TRUE(connection.registerObject(QString::fromLatin1(PortalScreenshot::kPath), &portal,
                                              QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(connection.registerService(QString::fromLatin1(PortalScreenshot::kService)));
    }
    // Undoes the constructor in reverse. Giving up the name lets a later test run without a
    // portal, and dropping the connection matters because connectToBus hands back an existing
    // connection of the same name.
    ~PortalOnBus() {
        connection.unregisterService(QString::fromLatin1(PortalScreenshot::kService));
        connection.unregisterObject(QString::fromLatin1(PortalScreenshot::kPath));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }
    // Must stay declared before `portal`, whose constructor copies it; members are initialised in
    // the order of declaration.
    QDBusConnection connection;
    FakePortal portal;
};

} // namespace

TEST(PortalScreenshotTests, CaptureEqualsThePortalsFile) {
    PortalOnBus fake;
    TestSupport::TemporaryFolder folder;
    QImage picture(64, 48, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(10, 200, 30));
    // One odd pixel off the centre: in a plain fill, a flipped or shifted picture would still
    // compare equal.
    picture.setPixel(3, 4, qRgb(255, 0, 0));
    const QString file = folder.file(QStringLiteral("Screenshot.png"));
    ASSERT_TRUE(picture.save(file));
    fake.portal.uri = QUrl::fromLocalFile(file).toString();

    PortalScreenshot screenshot;
    Error error;
    const QImage image = screenshot.captureAndWait(false, &error, std::chrono::seconds(5));
    ASSERT_FALSE(image.isNull()) << error.message.toStdString();
    // QImage equality compares the format as well, so the capture has to come back as
    // premultiplied ARGB32 and not merely with the same colours.
    EXPECT_EQ(image, picture);
    EXPECT_EQ(fake.portal.lastOptions.value(QStringLiteral("interactive")).toBool(), false);
    // The portal's file was ours alone; a picture older than the request was not made by the
    // portal and stays, also when the portal names it.
    EXPECT_FALSE(QFile::exists(file));
    const QString older = folder.file(QStringLiteral("Holiday.png"));
    ASSERT_TRUE(picture.save(older));
    {
        // setFileTime needs an open file; the inner scope closes it again before the capture reads
        // it. An hour back is well before the request.
        QFile aged(older);
        ASSERT_TRUE(aged.open(QIODevice::ReadWrite));
        ASSERT_TRUE(aged.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime));
    }
    fake.portal.uri = QUrl::fromLocalFile(older).toString();
    EXPECT_EQ(screenshot.captureAndWait(false, &error, std::chrono::seconds(5)), picture);
    EXPECT_TRUE(QFile::exists(older));
}

TEST(PortalScreenshotTests, CancelRefusalAndBadFilesAreErrors) {
    PortalOnBus fake;
    // The first two cases fail by the response code alone. The last two report success but name
    // something that cannot be loaded: an address that is no local file, and a path that does not
    // exist.
    struct Case {
        uint response;
        QString uri;
        qint64 code;
    } cases[] = {
        {1, {}, kPortalCancelled},
        {2, {}, kPortalRefused},
        {0, QStringLiteral("https://example.invalid/shot.png"), kPortalFailed},
        {0, QUrl::fromLocalFile(QStringLiteral("/nonexistent/shot.png")).toString(), kPortalFailed},
    };
    for (const Case& c : cases) {
        fake.portal.response = c.response;
        fake.portal.uri = c.uri;
        // A new request and a new Error per case, so that no code left by the case before can
        // satisfy the check.
        PortalScreenshot screenshot;
        Error error;
        EXPECT_TRUE(screenshot.captureAndWait(true, &error, std::chrono::seconds(5)).isNull());
        EXPECT_EQ(error.code, c.code) << c.response << " " << c.uri.toStdString();
    }
}

// The desktop's permission store (xdg-permission-store, started on the test's bus) keeps an
// earlier "Deny": the alert says so and gives the command that removes it, and that command
// does.
TEST(PortalScreenshotTests, ARefusalSaysHowToAllowScreenshotsAgain) {
    PortalOnBus fake;
    fake.portal.response = 2;
    QProcess store;
    store.start(QStringLiteral("/usr/libexec/xdg-permission-store"), {QStringLiteral("--replace")});
    ASSERT_TRUE(store.waitForStarted());
    const QString storeName = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");
    // A started process has not necessarily claimed its name yet, so the test waits for the name
    // before it relies on the store.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            return QDBusConnection::sessionBus()
                .interface()
                ->isServiceRegistered(storeName)
                .value();
        },
        std::chrono::seconds(30)));
    // Code and message are the same whether or not an answer is stored; just the suggestion
    // differs, so that is what the lambda returns for comparison.
    const auto refusal = [] {
        PortalScreenshot screenshot;
        Error error;
        EXPECT_TRUE(screenshot.captureAndWait(false, &error, std::chrono::seconds(30)).isNull());
        EXPECT_EQ(error.code, kPortalRefused);
        EXPECT_EQ(error.message,
                  QStringLiteral("The desktop refused to let Vistrel take a screenshot."));
        return error.recoverySuggestion;
    };
    const QString askAgain = QStringLiteral("Capture again and choose \u201cAllow\u201d when the "
                                            "desktop asks whether Vistrel may take screenshots.");
    EXPECT_EQ(refusal(), askAgain);

    QDBusMessage deny = QDBusMessage::createMethodCall(
        storeName, QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"), storeName,
        QStringLiteral("SetPermission"));
    // In order: the table, whether to create it if missing, the entry's id, the application and
    // its permissions.
    deny << QStringLiteral("screenshot") << true << QStringLiteral("screenshot") << QString()
         << QStringList{QStringLiteral("no")};
    ASSERT_EQ(QDBusConnection::sessionBus().call(deny).type(), QDBusMessage::ReplyMessage);
    const QString stored = refusal();
    EXPECT_TRUE(stored.contains(QStringLiteral("earlier answer \u201cDeny\u201d")))
        << stored.toStdString();
    // Takes what follows the first "with: " to the end, so the suggestion must end with the
    // command. Without that marker the result is empty and the next check fails.
    const QString command = stored.section(QStringLiteral("with: "), 1);
    ASSERT_TRUE(command.startsWith(QStringLiteral("gdbus call"))) << stored.toStdString();
    QProcess shell;
    // Run through a shell, as a person would paste it, so the command's quoting is tested too.
    shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), command});
    ASSERT_TRUE(shell.waitForFinished(30000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    // An exit code of 0 does not show that the entry is gone; the return of the first suggestion
    // does.
    EXPECT_EQ(refusal(), askAgain);

    store.terminate();
    store.waitForFinished();
}

// No PortalOnBus here. The code is the same as for an unreadable file, so the suggestion is what
// tells the two apart.
TEST(PortalScreenshotTests, NoPortalSaysWhatWaylandCannotDo) {
    PortalScreenshot screenshot;
    Error error;
    EXPECT_TRUE(screenshot.captureAndWait(false, &error, std::chrono::seconds(5)).isNull());
    EXPECT_EQ(error.code, kPortalFailed);
    EXPECT_EQ(error.recoverySuggestion, DisplayServer::waylandLimitationText());
}

#include "PortalScreenshotTests.moc"

// The portal's picture frozen as the screens: a grab is its part at the picture's place in the
// layout, transparent where the rectangle leaves the picture, nothing at all off it, opaque
// whatever alpha the file carried, and a copy a reader may paint on.
TEST(PortalScreenshotTests, TheFrozenPictureGrabsItsPartAtItsPlace) {
    QImage picture(40, 30, QImage::Format_ARGB32);
    // Red and green encode x and y without overflowing (at most 39 * 6 = 234 and 29 * 8 = 232), so
    // a part taken from the wrong place shows. Pixel (3, 4) alone is half transparent.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 6, y * 8, 90, x == 3 && y == 4 ? 128 : 255));
    const QImage opaque = picture.convertToFormat(QImage::Format_RGB32);
    PictureScreenGrabber grabber(picture, QPoint(100, 50));
    EXPECT_TRUE(grabber.grabsAreOpaque());
    // The picture covers x 100 to 139 and y 50 to 79. Asking for 10 by 10 at (95, 45) leaves 5
    // columns and 5 rows outside, so the picture's first 5 by 5 pixels lie at (5, 5) in the grab.
    // The case left of it ends at x 99, touching the picture without overlapping.
    struct Case {
        const char* what;
        QRect asked;
        QRect fromPicture; // in the picture; empty when nothing of it comes back
        QPoint at;         // where that part lies in the grab
    } cases[] = {
        {"inside", QRect(101, 52, 10, 6), QRect(1, 2, 10, 6), QPoint(0, 0)},
        {"the whole picture", QRect(100, 50, 40, 30), QRect(0, 0, 40, 30), QPoint(0, 0)},
        {"over the top-left corner", QRect(95, 45, 10, 10), QRect(0, 0, 5, 5), QPoint(5, 5)},
        {"over the bottom-right corner", QRect(135, 75, 10, 10), QRect(35, 25, 5, 5), QPoint(0, 0)},
        {"left of it", QRect(80, 50, 20, 10), QRect(), QPoint()},
        {"at the layout's origin, far from it", QRect(0, 0, 30, 30), QRect(), QPoint()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Error error;
        QImage grab = grabber.grab(c.asked, &error);
        if (c.fromPicture.isEmpty()) {
            EXPECT_TRUE(grab.isNull());
            EXPECT_EQ(error.code, kNoImage);
            continue;
        }
        ASSERT_EQ(grab.size(), c.asked.size());
        EXPECT_EQ(grab.format(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < grab.height(); ++y) {
            for (int x = 0; x < grab.width(); ++x) {
                // For the top-left corner, grab pixel (7, 6) maps to (2, 1) in the picture, while
                // (2, 2) maps to (-3, -3), outside it, and must be transparent.
                const QPoint inPicture = QPoint(x, y) - c.at + c.fromPicture.topLeft();
                const QRgb expected =
                    c.fromPicture.contains(inPicture) ? opaque.pixel(inPicture) : qRgba(0, 0, 0, 0);
                ASSERT_EQ(grab.pixel(x, y), expected) << x << "," << y;
            }
        }
        // Painting on one grab changes no later one.
        grab.fill(Qt::white);
        const QImage again = grabber.grab(c.asked);
        // Blue is 90 throughout the picture, so white here could come only from the fill above.
        EXPECT_NE(again.pixel(c.at), qRgb(255, 255, 255));
    }
}
