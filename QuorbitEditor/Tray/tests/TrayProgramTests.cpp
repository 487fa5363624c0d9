// The recent-captures tray as a person meets it: the built helper and editor on the test
// desktop, a capture made with the capture key and a drag, the strip under the canvas read
// from the screen, and the editor started again.
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Display/XConnection.h"
#include "Platform/Ipc/BusCredentials.h"
#include "Platform/Ipc/SecretStore.h"
#include "Platform/Media/MovieEncoder.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Import/GoogleImportBrowserManager.h"
#include "TestSupport/FakeNotifications.h"
#include "TestSupport/KeyringDaemon.h"
#include "TestSupport/LocalHttpServer.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <optional>

using namespace std::chrono_literals;

namespace {

using EditorDesktop::dragOnOverlay;
using EditorDesktop::largestWindow;
using EditorDesktop::openOverlay;
using EditorDesktop::windowGeometry;

// The band along the bottom of the window where the strip lies, under the canvas.
QImage stripBand(quint32 window) {
    const QRect geometry = windowGeometry(window);
    return grabRoot().copy(geometry.x(), geometry.bottom() - 170, geometry.width(), 170);
}

// Whether the band holds pixels of the pattern window's red, green and blue quadrants.
bool showsTheQuadrants(const QImage& band) {
    int red = 0, green = 0, blue = 0;
    for (int y = 0; y < band.height(); ++y)
        for (int x = 0; x < band.width(); ++x) {
            const QRgb p = band.pixel(x, y);
            red += p == qRgb(255, 0, 0);
            green += p == qRgb(0, 255, 0);
            blue += p == qRgb(0, 0, 255);
        }
    return red > 50 && green > 50 && blue > 50;
}

// The centre of the pixels of `colour` in the band, in the band's coordinates; none without.
std::optional<QPoint> centreOf(const QImage& band, QRgb colour) {
    QRect found;
    for (int y = 0; y < band.height(); ++y)
        for (int x = 0; x < band.width(); ++x)
            if (band.pixel(x, y) == colour)
                found |= QRect(x, y, 1, 1);
    if (found.width() * found.height() < 50)
        return std::nullopt;
    return found.center();
}

// The pixels of `colour` in the band: how many, and the rectangle around them.
std::pair<int, QRect> pixelsOf(const QImage& band, QRgb colour) {
    int count = 0;
    QRect found;
    for (int y = 0; y < band.height(); ++y)
        for (int x = 0; x < band.width(); ++x)
            if (band.pixel(x, y) == colour) {
                ++count;
                found |= QRect(x, y, 1, 1);
            }
    return {count, found};
}

// Whether a pixel is near the pure colour a movie coded it from (its coding shifts it a little).
bool reddish(QRgb p) {
    return qRed(p) > 200 && qGreen(p) < 70 && qBlue(p) < 70;
}
bool bluish(QRgb p) {
    return qBlue(p) > 200 && qRed(p) < 70 && qGreen(p) < 70;
}

// The pixels of a kind in the band: how many, and the rectangle around them.
std::pair<int, QRect> pixelsWhere(const QImage& band, bool (*kind)(QRgb)) {
    int count = 0;
    QRect found;
    for (int y = 0; y < band.height(); ++y)
        for (int x = 0; x < band.width(); ++x)
            if (kind(band.pixel(x, y))) {
                ++count;
                found |= QRect(x, y, 1, 1);
            }
    return {count, found};
}

QStringList libraryFiles() {
    return QDir(AutoSaveDirectoryHelper::autoSaveDirectory()).entryList(QDir::Files);
}

} // namespace

TEST(TrayProgram, ACaptureFromTheHelperAppearsInTheStripAndIsThereAfterARestart) {
    // The pattern window on the first monitor; the capture takes all four of its quadrants.
    TestSupport::PatternWindowProcess pattern(
        {QStringLiteral("--geometry"), QStringLiteral("300x200+200+150")});
    ASSERT_TRUE(pattern.waitUntilShown());
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setObject(true, QStringLiteral("editAfterCapture"));
    shared.synchronize();
    {
        Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
        editor.setBool(true, QStringLiteral("shouldShowRecentTray"));
        editor.synchronize();
    }
    const QString archive = QDir(URLVistrelDirectories::vistrelSharedGroupContainerURL())
                                .filePath(QStringLiteral("TrayContents.bin"));
    QFile::remove(archive);

    quint32 window = 0;
    {
        EditorProcess editor({});
        ASSERT_TRUE(TestSupport::waitUntil(
            [] { return ownerPid(VistrelProcesses::kCaptureServer) > 0; }, 20s));
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return (window = largestWindow(editor.pid())) != 0; }, 20s));
        // The editor goes to the second monitor, away from the region.
        xdotool({QStringLiteral("windowmove"), QString::number(window), QStringLiteral("1600"),
                 QStringLiteral("100")});
        ASSERT_TRUE(TestSupport::waitUntil([&] { return windowGeometry(window).x() >= 1440; }, 5s));
        EXPECT_FALSE(showsTheQuadrants(stripBand(window)));

        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("480"),
                 QStringLiteral("330")});
        const QImage before = grabRoot();
        ASSERT_TRUE(openOverlay(before, {700, 1500}));
        dragOnOverlay({190, 140}, {510, 360}, before);
        // The capture arrives at the front of the strip, as a picture of the four quadrants.
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] {
                window = largestWindow(editor.pid());
                return window && showsTheQuadrants(stripBand(window));
            },
            10s));
        ASSERT_TRUE(editor.quit(window));
    }
    ASSERT_TRUE(QFileInfo::exists(archive));
    ASSERT_TRUE(TestSupport::waitUntil(
        [] { return ownerPid(VistrelProcesses::kEditor.identifier) == 0; }, 10s));

    // Started again, the editor shows the capture in the strip, read from the tray's archive.
    EditorProcess again({}, true);
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return (window = largestWindow(again.pid())) != 0; }, 20s));
    xdotool({QStringLiteral("windowmove"), QString::number(window), QStringLiteral("1600"),
             QStringLiteral("100")});
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            window = largestWindow(again.pid());
            return window && showsTheQuadrants(stripBand(window));
        },
        10s));
    EXPECT_TRUE(again.quit(window));
}

TEST(TrayProgram, APictureDraggedInOpensInFrontAndAnEntryDraggedOutDeliversItsFile) {
    {
        Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
        editor.setBool(true, QStringLiteral("shouldShowRecentTray"));
        editor.synchronize();
    }
    EditorProcess again({});
    quint32 window = 0;
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return (window = largestWindow(again.pid())) != 0; }, 20s));
    xdotool({QStringLiteral("windowmove"), QString::number(window), QStringLiteral("1600"),
             QStringLiteral("100")});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return windowGeometry(window).x() >= 1440; }, 5s));
    // A picture dragged in from another program opens at the front of the strip.
    const QString orange = QDir(URLVistrelDirectories::vistrelSharedGroupContainerURL())
                               .filePath(QStringLiteral("orange.png"));
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(QColor(255, 128, 0));
    ASSERT_TRUE(picture.save(orange));
    TestSupport::PatternWindowProcess source({QStringLiteral("--geometry"),
                                              QStringLiteral("200x150+200+600"),
                                              QStringLiteral("--drag-file"), orange});
    ASSERT_TRUE(source.waitUntilShown());
    const QRect editorPlace = windowGeometry(window);
    const QRect bandPlace(editorPlace.x(), editorPlace.bottom() - 170, editorPlace.width(), 170);
    // Into the strip, beside the entry of the untitled document the editor starts with.
    const auto blank = windowGeometry(window);
    const QPoint into(blank.x() + 500, blank.bottom() - 90);
    std::optional<QPoint> dropped;
    for (int attempt = 0; attempt < 3 && !dropped; ++attempt) {
        dragAcross({300, 675}, into);
        TestSupport::waitUntil(
            [&] {
                dropped = centreOf(stripBand(window), qRgb(255, 128, 0));
                return dropped.has_value();
            },
            5s);
    }
    ASSERT_TRUE(dropped.has_value());

    // An entry dragged out to another program delivers its file.
    TestSupport::PatternWindowProcess target({QStringLiteral("--geometry"),
                                              QStringLiteral("300x200+200+1000"),
                                              QStringLiteral("--drop-target")});
    ASSERT_TRUE(target.waitUntilShown());
    bool delivered = false;
    for (int attempt = 0; attempt < 3 && !delivered; ++attempt) {
        dragAcross(bandPlace.topLeft() + *dropped, {350, 1100});
        delivered = TestSupport::waitUntil(
            [&] { return target.output().contains(QByteArray("dropped ") + orange.toLocal8Bit()); },
            5s);
    }
    EXPECT_TRUE(delivered) << target.output().toStdString();

    // The entry's menu: Import to Library imports the picture into the library, which then
    // shows with the copy; back in the editor the copy's entry stands beside the original.
    const QStringList before = libraryFiles();
    const QPoint entry = bandPlace.topLeft() + *dropped;
    // Counted before the import, which may take the entry away as soon as it is chosen.
    const int oneEntry = pixelsOf(stripBand(window), qRgb(255, 128, 0)).first;
    ASSERT_GT(oneEntry, 50);
    ASSERT_TRUE(EditorDesktop::chooseMenuItemNamed(
        again.pid(),
        [&] {
            xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                     QString::number(entry.x()), QString::number(entry.y())});
            xdotool({QStringLiteral("click"), QStringLiteral("3")});
        },
        QStringLiteral("Import to Library")))
        << "the entry's menu did not take Import to Library";
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            return libraryFiles().size() > before.size() &&
                   pixelsOf(stripBand(window), qRgb(255, 128, 0)).first == 0;
        },
        10s))
        << libraryFiles().join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(libraryFiles().contains(QStringLiteral("orange.vistproj")));
    // The toolbar's "Editor" button, at the window's top left.
    const QRect place = windowGeometry(window);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(place.x() + 30),
             QString::number(place.y() + 45)});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return pixelsOf(stripBand(window), qRgb(255, 128, 0)).first > oneEntry * 3 / 2; },
        10s));

    // The entry under the pointer shows its close button on its frame's top-left corner; a
    // click there takes the entry out of the strip and leaves its file.
    const QRect both = pixelsOf(stripBand(window), qRgb(255, 128, 0)).second;
    const QPoint first = bandPlace.topLeft() + both.topLeft();
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(first.x() + 30),
             QString::number(first.y() + 30)});
    // The button covers the corner of the picture with its dark face.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return stripBand(window).pixel(both.topLeft() + QPoint(2, 2)) != qRgb(255, 128, 0); },
        5s));
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(first.x()),
             QString::number(first.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            const int now = pixelsOf(stripBand(window), qRgb(255, 128, 0)).first;
            return now > 50 && now < oneEntry * 3 / 2;
        },
        10s));
    EXPECT_TRUE(QFileInfo::exists(orange));
    EXPECT_TRUE(again.quit(window));
}

TEST(TrayProgram, TwoPicturesChosenInGoogleDriveLandInTheStripAfterASignInInTheBrowser) {
    // Google's endpoints, on this machine: the sign-in page sends the browser straight back
    // with a code; the token endpoint answers every grant; Drive lists a folder's files.
    TestSupport::LocalHttpServer google;
    google.handle(QStringLiteral("/auth"),
                  [](const TestSupport::LocalHttpServer::Request& request) {
                      QUrl back(request.queryValue(QStringLiteral("redirect_uri")));
                      QUrlQuery query;
                      query.addQueryItem(QStringLiteral("code"), QStringLiteral("4/code"));
                      query.addQueryItem(QStringLiteral("state"),
                                         request.queryValue(QStringLiteral("state")));
                      back.setQuery(query);
                      TestSupport::LocalHttpServer::Response response;
                      response.status = 302;
                      response.headers = {"Location: " + back.toEncoded()};
                      return response;
                  });
    const QByteArray claims =
        QJsonDocument(QJsonObject{{"email", "someone@example.com"}}).toJson(QJsonDocument::Compact);
    const QByteArray idToken =
        "e30." + claims.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) +
        ".signature";
    google.handle(
        QStringLiteral("/token"), [idToken](const TestSupport::LocalHttpServer::Request&) {
            TestSupport::LocalHttpServer::Response response;
            response.contentType = "application/json";
            response.body =
                R"({"access_token":"access-now","refresh_token":"refresh-later","expires_in":3600,)"
                R"("token_type":"Bearer","id_token":")" +
                idToken + R"("})";
            return response;
        });
    const auto png = [](QColor colour) {
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(colour);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return data;
    };
    const QJsonArray files{
        QJsonObject{{"id", "A"},
                    {"name", "Orange.png"},
                    {"mimeType", "image/png"},
                    {"fileExtension", "png"}},
        QJsonObject{{"id", "B"},
                    {"name", "Purple.png"},
                    {"mimeType", "image/png"},
                    {"fileExtension", "png"}},
        QJsonObject{{"id", "P"},
                    {"name", "Notes.pdf"},
                    {"mimeType", "application/pdf"},
                    {"fileExtension", "pdf"}},
    };
    google.handle(QStringLiteral("/drive/v3/files"), [files](const TestSupport::LocalHttpServer::
                                                                 Request&) {
        TestSupport::LocalHttpServer::Response response;
        response.contentType = "application/json";
        response.body = QJsonDocument(QJsonObject{{"files", files}}).toJson(QJsonDocument::Compact);
        return response;
    });
    google.route(QStringLiteral("/drive/v3/files/A?alt=media"),
                 {png(QColor(255, 128, 0)), "image/png"});
    google.route(QStringLiteral("/drive/v3/files/B?alt=media"),
                 {png(QColor(128, 0, 255)), "image/png"});
    {
        Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
        editor.setBool(true, QStringLiteral("shouldShowRecentTray"));
        editor.setObject(
            google.url(QStringLiteral("/auth")).toString(),
            QString::fromLatin1(GoogleImportBrowserManager::kAuthorizationEndpointKey));
        editor.setObject(google.url(QStringLiteral("/token")).toString(),
                         QString::fromLatin1(GoogleImportBrowserManager::kTokenEndpointKey));
        editor.setObject(google.url(QStringLiteral("/drive/v3")).toString(),
                         QString::fromLatin1(GoogleImportBrowserManager::kDriveEndpointKey));
        editor.removeObjectForKey(QString::fromLatin1(GoogleImportBrowserManager::kAccountListKey));
        editor.synchronize();
    }
    // The web browser the desktop's opener hands the page to: it follows the redirect back to the
    // editor.
    TestSupport::TemporaryFolder tools;
    const QString browser = tools.file(QStringLiteral("browser"));
    TestSupport::writeFile(browser, "#!/bin/sh\nexec curl -s -L -o /dev/null \"$1\"\n");
    QFile::setPermissions(browser, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TestSupport::openWebAddressesWith(tools, browser);
    TestSupport::KeyringDaemon keyring;
    ASSERT_TRUE(keyring.waitUntilReady());

    EditorProcess editor({});
    quint32 window = 0;
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return (window = largestWindow(editor.pid())) != 0; }, 20s));
    xdotool({QStringLiteral("windowmove"), QString::number(window), QStringLiteral("1600"),
             QStringLiteral("100")});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return windowGeometry(window).x() >= 1440; }, 5s));
    // File ▸ Import from Google Drive...: the last command before Quit.
    quint32 driveWindow = 0;
    const auto findDriveWindow = [&] {
        const QByteArray out = TestSupport::runTool(
            "xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(editor.pid()),
                        "--name", "Import from Google Drive"});
        driveWindow = out.trimmed().split('\n').value(0).toUInt();
        return driveWindow != 0;
    };
    for (int attempt = 0; attempt < 3 && !driveWindow; ++attempt) {
        if (!chooseFromEditorMenu(editor.pid(), window, "File", "Import from Google Drive..."))
            continue;
        TestSupport::waitUntil(findDriveWindow, 20s);
    }
    ASSERT_NE(driveWindow, 0u) << google.requests().join(QLatin1Char(' ')).toStdString();
    // The sign-in is kept in the keyring, under the account's name.
    const auto kept = Platform::SecretStore::load(
        GoogleImportBrowserManager::keychainItemName(QStringLiteral("someone@example.com")));
    ASSERT_TRUE(kept.has_value());
    EXPECT_TRUE(kept->contains("refresh-later"));

    // Both pictures chosen (the PDF is not listed) and imported.
    const QRect place = windowGeometry(driveWindow);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return !google.requests().filter(QStringLiteral("/drive/v3/files?")).isEmpty(); },
        10s));
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
             QString::number(place.x() + place.width() / 2), QString::number(place.y() + 80)});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            const QImage band = stripBand(window);
            return pixelsOf(band, qRgb(255, 128, 0)).first > 50 &&
                   pixelsOf(band, qRgb(128, 0, 255)).first > 50;
        },
        20s))
        << google.requests().join(QLatin1Char(' ')).toStdString();
    for (const auto& request : google.requestLog()) {
        if (request.path().startsWith(QLatin1String("/drive/"))) {
            EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer access-now"))
                << request.target.toStdString();
        }
    }
    EXPECT_EQ(google.requestCount(QStringLiteral("/drive/v3/files/P?alt=media")), 0);
    qunsetenv("BROWSER");
    EXPECT_TRUE(editor.quit(window));
}

TEST(TrayProgram, AnEntrySavedByANewerVersionIsAnsweredWithIncompatibleFileAndOpensAsACopy) {
    {
        Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
        editor.setBool(true, QStringLiteral("shouldShowRecentTray"));
        editor.synchronize();
    }
    // A project whose last writer was a later major version.
    TestSupport::TemporaryFolder folder;
    const QString newer = folder.file(QStringLiteral("Newer.vistproj"));
    ASSERT_EQ(writePlainProject(newer, {120, 80}, QColor(128, 0, 255)), QString());
    QFile file(newer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    ASSERT_EQ(bytes.count("2019.1.8"), 1);
    bytes.replace("2019.1.8", "2099.1.8");
    TestSupport::writeFile(newer, bytes);
    const QString other = folder.file(QStringLiteral("Other.png"));
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(QColor(255, 128, 0));
    ASSERT_TRUE(picture.save(other));

    EditorProcess editor({newer, other});
    quint32 window = 0;
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return (window = largestWindow(editor.pid())) != 0; }, 20s));
    // Shown through its entry, the document is answered with the alert.
    quint32 alert = 0;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            window = largestWindow(editor.pid());
            for (const quint32 each : visibleWindowsOfProcess(editor.pid()))
                if (each != window && windowGeometry(each).width() > 150)
                    alert = each;
            return alert != 0;
        },
        20s));
    // "Copy", the first button, takes Return.
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(alert)});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    // The copy is made beside the original and opened.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return QFileInfo::exists(folder.file(QStringLiteral("Newer copy.vistproj"))); }, 10s))
        << QDir(folder.path()).entryList(QDir::Files).join(QLatin1Char(',')).toStdString();
    xdotool({QStringLiteral("windowmove"), QString::number(window), QStringLiteral("1600"),
             QStringLiteral("100")});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return windowGeometry(window).x() >= 1440; }, 5s));
    // The copy stands in the strip; the original file is untouched.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return centreOf(stripBand(window), qRgb(128, 0, 255)).has_value(); }, 10s));
    QFile again(newer);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), bytes);
    EXPECT_TRUE(editor.quit(window));
}

namespace {

// The dark bar of the bottom bar as the screen shows it: its outer and inner lines, its
// fill, and the extent of what is drawn on the fill (the buttons' pictures and titles).
struct ButtonBarOnScreen {
    QRect bar; // from the top line to the bottom line, in the picture's coordinates
    bool greysRight = false;
    QRect ink; // what differs from the fill inside the bar
};

std::optional<ButtonBarOnScreen> buttonBarIn(const QImage& band) {
    const QRgb outer = qRgb(13, 13, 13), inner = qRgb(53, 53, 53), fill = qRgb(43, 43, 43);
    // The top line: the longest run of the outer grey in a row.
    int bestRow = -1, bestStart = 0, bestLength = 0;
    for (int y = 0; y < band.height(); ++y)
        for (int x = 0; x < band.width();) {
            int end = x;
            while (end < band.width() && band.pixel(end, y) == outer)
                ++end;
            if (end - x > bestLength) {
                bestRow = y;
                bestStart = x;
                bestLength = end - x;
            }
            x = std::max(end, x + 1);
        }
    if (bestLength < 100)
        return std::nullopt;
    ButtonBarOnScreen found;
    const int left = bestStart, right = bestStart + bestLength - 1;
    int bottom = -1;
    for (int y = bestRow + 4; y < band.height() && bottom < 0; ++y)
        if (band.pixel(left, y) == outer && band.pixel(right, y) == outer &&
            band.pixel((left + right) / 2, y) == outer)
            bottom = y;
    if (bottom < 0)
        return std::nullopt;
    found.bar = QRect(QPoint(left, bestRow), QPoint(right, bottom));
    bool lines = true;
    const auto rowIs = [&](int y, QRgb colour) {
        for (int x = left; x <= right; ++x)
            if (band.pixel(x, y) != colour)
                return false;
        return true;
    };
    // Inner lines under the top line and over the bottom line, and down both sides.
    lines = lines && rowIs(bestRow, outer) && rowIs(bestRow + 1, inner) &&
            rowIs(bottom - 1, inner) && rowIs(bottom, outer);
    for (int y = bestRow + 1; y < bottom; ++y)
        lines = lines && band.pixel(left, y) == inner && band.pixel(right, y) == inner;
    int fillCount = 0, inside = 0;
    for (int y = bestRow + 2; y <= bottom - 2; ++y)
        for (int x = left + 2; x <= right - 2; ++x) {
            ++inside;
            if (band.pixel(x, y) == fill)
                ++fillCount;
            else
                found.ink |= QRect(x, y, 1, 1);
        }
    // The fill is the ground; the buttons cover only a small part of it.
    found.greysRight = lines && fillCount > inside * 3 / 5;
    return found;
}

} // namespace

TEST(TrayProgram, TheCanvasButtonsStayCentredInTheDarkBarAsTheWindowIsResized) {
    TestSupport::TemporaryFolder folder;
    const QString project = folder.file(QStringLiteral("Plain.vistproj"));
    ASSERT_EQ(writePlainProject(project, {120, 80}, QColor(0, 128, 64)), QString());
    EditorProcess editor({project});
    quint32 window = 0;
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return (window = largestWindow(editor.pid())) != 0; }, 20s));
    // The pointer away from the buttons, so none is drawn raised under it.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("2870"),
             QStringLiteral("1790")});
    const auto band = [&] {
        const QRect geometry = windowGeometry(window);
        return grabRoot().copy(geometry.x(), geometry.bottom() - 60, geometry.width(), 61);
    };
    std::optional<double> firstOffset;
    for (const int width : {1300, 900, 1181}) {
        xdotool({QStringLiteral("windowsize"), QString::number(window), QString::number(width),
                 QStringLiteral("800")});
        std::optional<ButtonBarOnScreen> seen;
        // Once the window has its new width and the bar shows both buttons' titles.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                if (windowGeometry(window).width() != width)
                    return false;
                seen = buttonBarIn(band());
                // Until the window has painted at its new width, the bar of the old one shows.
                return seen && seen->greysRight && seen->ink.width() > 60 &&
                       std::abs((seen->bar.left() + seen->bar.right()) / 2.0 - (width - 1) / 2.0) <=
                           2.0;
            },
            20s))
            << "at width " << width;
        const double barCentre = (seen->bar.left() + seen->bar.right()) / 2.0;
        const double inkCentre = (seen->ink.left() + seen->ink.right()) / 2.0;
        // The bar lies under the window's middle (above), the buttons in the bar's middle:
        // what they draw sits a few pixels off their own middle (the glyphs' bearings), the
        // same few pixels at every width.
        EXPECT_LE(std::abs(inkCentre - barCentre), 8.0) << "at width " << width;
        if (!firstOffset)
            firstOffset = inkCentre - barCentre;
        EXPECT_LE(std::abs(inkCentre - barCentre - *firstOffset), 1.0) << "at width " << width;
        EXPECT_GT(seen->bar.width(), seen->ink.width() + 40) << "at width " << width;
    }
    EXPECT_TRUE(editor.quit(window));
}

// Three entries chosen in the strip, its menu's "Export Items..." and a folder typed into the
// panel: three PNGs with their captures' pixels and the "Export Complete" notification.
TEST(TrayProgram, ThreeEntriesExportedFromTheStripMenuLandInTheChosenFolder) {
    TestSupport::TemporaryFolder in, out;
    const QList<std::pair<QString, QRgb>> captures{{QStringLiteral("Crimson"), qRgb(200, 30, 40)},
                                                   {QStringLiteral("Lime"), qRgb(60, 200, 30)},
                                                   {QStringLiteral("Navy"), qRgb(30, 40, 170)}};
    QStringList files;
    for (const auto& [name, colour] : captures) {
        QImage picture(160, 100, QImage::Format_RGB32);
        picture.fill(colour);
        files.append(in.file(name + QStringLiteral(".png")));
        ASSERT_TRUE(picture.save(files.last()));
    }
    {
        Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
        editor.setBool(true, QStringLiteral("shouldShowRecentTray"));
        editor.setObject(in.path(), QString::fromLatin1(MediaDocument::kPreviousSaveFolderKey));
        editor.setObject(QStringLiteral("public.png"), QStringLiteral("kPreviousExportFileType"));
        editor.synchronize();
    }
    TestSupport::FakeNotifications notifications;
    ASSERT_TRUE(notifications.start());
    EditorProcess editor(files);
    quint32 window = 0;
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return (window = largestWindow(editor.pid())) != 0; }, 20s));
    std::optional<QPoint> places[3];
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            const QImage band = stripBand(window);
            for (int i = 0; i < 3; ++i)
                places[i] = centreOf(band, captures[i].second);
            return places[0] && places[1] && places[2];
        },
        30s))
        << "the three entries in the strip";
    const QRect geometry = windowGeometry(window);
    const auto onScreen = [&](QPoint inBand) {
        return QPoint(geometry.x(), geometry.bottom() - 170) + inBand;
    };
    const auto clickAt = [](QPoint at, const char* button) {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                 QString::number(at.y())});
        xdotool({QStringLiteral("click"), QString::fromLatin1(button)});
    };
    clickAt(onScreen(*places[0]), "1");
    xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl")});
    clickAt(onScreen(*places[1]), "1");
    clickAt(onScreen(*places[2]), "1");
    xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl")});

    // The menu of a chosen entry; its "Export Items..." found on the screen.
    std::optional<QPoint> item;
    for (int attempt = 0; attempt < 3 && !item; ++attempt) {
        const QList<quint32> before = visibleWindowsOfProcess(editor.pid());
        clickAt(onScreen(*places[1]), "3");
        if (!waitForAnotherWindow(editor.pid(), before))
            continue;
        quint32 menu = 0;
        for (const quint32 each : visibleWindowsOfProcess(editor.pid()))
            if (!before.contains(each))
                menu = each;
        TestSupport::waitUntil(
            [&] {
                const QRect place = EditorDesktop::windowGeometry(menu);
                if (const auto word = EditorDesktop::placeOfWord(grabRoot().copy(place),
                                                                 QStringLiteral("Export")))
                    item = place.topLeft() + *word;
                return item.has_value();
            },
            10s);
    }
    ASSERT_TRUE(item.has_value()) << "Export Items... in the strip's menu";
    clickAt(*item, "1");
    quint32 panel = 0;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            return (panel = EditorDesktop::windowNamed(editor.pid(), QStringLiteral("Export"))) !=
                   0;
        },
        20s));
    QStringList written;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            if (EditorDesktop::windowNamed(editor.pid(), QStringLiteral("Export")) != 0) {
                EditorDesktop::keyTo(panel, QStringLiteral("ctrl+a"));
                xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                         out.path()});
                xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            }
            return TestSupport::waitUntil(
                [&] {
                    return (written = QDir(out.path()).entryList(QDir::Files, QDir::Name)).size() ==
                           3;
                },
                5s);
        },
        60s))
        << written.join(", ").toStdString();
    EXPECT_EQ(written, (QStringList{"Crimson.png", "Lime.png", "Navy.png"}));
    for (const auto& [name, colour] : captures) {
        const QImage image(out.file(name + QStringLiteral(".png")));
        ASSERT_EQ(image.size(), QSize(160, 100)) << name.toStdString();
        EXPECT_EQ(image.pixel(80, 50), colour) << name.toStdString();
    }
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !notifications.shown.isEmpty(); }, 20s));
    EXPECT_EQ(notifications.shown.last(), QStringLiteral("Export Complete | Exported 3 files."));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), written)
        << "nothing partial";
    EXPECT_TRUE(editor.quit(window));
}

// A capture's entry dragged out of the strip gives a program that takes pictures the picture
// itself, and one that takes files a picture file: never only the project, which no other
// program reads.
TEST(TrayProgram, AProjectsEntryDraggedOutDeliversItsPictureAsImageDataAndAsAPNGFile) {
    {
        Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
        editor.setBool(true, QStringLiteral("shouldShowRecentTray"));
        editor.synchronize();
    }
    const QColor colour(200, 90, 20);
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("Dragged.vistproj"));
    ASSERT_EQ(writePlainProject(project, QSize(300, 200), colour), QString());
    EditorProcess editor({project});
    quint32 window = 0;
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return (window = largestWindow(editor.pid())) != 0; }, 20s));
    xdotool({QStringLiteral("windowmove"), QString::number(window), QStringLiteral("1600"),
             QStringLiteral("100")});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return windowGeometry(window).x() >= 1440; }, 5s));
    std::optional<QPoint> entry;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            entry = centreOf(stripBand(window), colour.rgb());
            return entry.has_value();
        },
        20s));
    const QRect place = windowGeometry(window);
    const QPoint from = QPoint(place.x(), place.bottom() - 170) + *entry;
    TestSupport::PatternWindowProcess target({QStringLiteral("--geometry"),
                                              QStringLiteral("300x200+200+1000"),
                                              QStringLiteral("--drop-target")});
    ASSERT_TRUE(target.waitUntilShown());
    bool delivered = false;
    for (int attempt = 0; attempt < 3 && !delivered; ++attempt) {
        dragAcross(from, {350, 1100});
        delivered = TestSupport::waitUntil(
            [&] { return target.output().contains(QByteArray("dropped ")); }, 5s);
    }
    ASSERT_TRUE(delivered) << target.output().toStdString();
    TestSupport::waitUntil([&] { return target.output().contains(QByteArray("dropped image")); },
                           5s);
    const QString said = QString::fromLocal8Bit(target.output());
    EXPECT_TRUE(said.contains(QStringLiteral("dropped image 300x200"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral(".vistproj"))) << said.toStdString();
    const QRegularExpressionMatch file =
        QRegularExpression(QStringLiteral("dropped (/\\S+\\.png)")).match(said);
    ASSERT_TRUE(file.hasMatch()) << said.toStdString();
    const QImage picture(file.captured(1));
    EXPECT_EQ(picture.size(), QSize(300, 200));
    EXPECT_EQ(QColor(picture.pixel(150, 100)), colour);
    EXPECT_TRUE(editor.quit(window));
}

TEST(TrayProgram, AVideoEntryRestedOnShowsTheFramesUnderThePointerAndItsThumbnailOnceLeft) {
    // Two seconds of movie: red for the first, blue for the second.
    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("halves.mp4"));
    {
        Platform::Media::MovieEncoder encoder;
        Platform::Media::MovieSettings settings;
        settings.videoSize = QSize(160, 100);
        settings.frameRate = 30;
        ASSERT_TRUE(encoder.open(clip, settings));
        QImage frame(settings.videoSize, QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < 60; ++i) {
            frame.fill(i < 30 ? QColor(255, 0, 0) : QColor(0, 0, 255));
            ASSERT_TRUE(encoder.writeVideoFrame(frame.constBits(), frame.bytesPerLine(), i));
        }
        ASSERT_TRUE(encoder.finish());
    }
    const QString green = folder.filePath(QStringLiteral("green.png"));
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(QColor(0, 255, 0));
    ASSERT_TRUE(picture.save(green));
    {
        Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
        editor.setBool(true, QStringLiteral("shouldShowRecentTray"));
        editor.synchronize();
    }
    EditorProcess editor({clip, green});
    quint32 window = 0;
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return (window = largestWindow(editor.pid())) != 0; }, 20s));
    xdotool({QStringLiteral("windowmove"), QString::number(window), QStringLiteral("1600"),
             QStringLiteral("100")});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return windowGeometry(window).x() >= 1440; }, 5s));
    std::optional<QPoint> picked;
    QRect video;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            const QImage band = stripBand(window);
            picked = centreOf(band, qRgb(0, 255, 0));
            const auto [count, place] = pixelsWhere(band, reddish);
            video = place;
            return picked && count > 500;
        },
        20s));
    const QRect geometry = windowGeometry(window);
    const QPoint bandOrigin(geometry.x(), geometry.bottom() - 170);
    // The picture's entry is the one in the editor, so the video's is not selected.
    clickOnScreen(bandOrigin + *picked);
    // Rested on the video's left part, then moved to its right part: once the preview has
    // started, the right part's blue frames show in the entry.
    const QPoint left = bandOrigin + QPoint(video.left() + 10, video.center().y());
    const QPoint right = bandOrigin + QPoint(video.right() - 12, video.center().y());
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(left.x()),
             QString::number(left.y())});
    int step = 0;
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                     QString::number(right.x() + (step++ % 2)), QString::number(right.y())});
            const auto [count, place] = pixelsWhere(stripBand(window), bluish);
            return count > 500 && video.contains(place.center());
        },
        15s));
    // Back on the left part the first second's red shows again.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(left.x()),
             QString::number(left.y())});
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                     QString::number(left.x() + (step++ % 2)), QString::number(left.y())});
            return pixelsWhere(stripBand(window), bluish).first == 0 &&
                   pixelsWhere(stripBand(window), reddish).first > 500;
        },
        10s));
    // Moved back to the right part and then off the strip, the entry shows its thumbnail (the
    // first frame) again.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(right.x()),
             QString::number(right.y())});
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                     QString::number(right.x() + (step++ % 2)), QString::number(right.y())});
            return pixelsWhere(stripBand(window), bluish).first > 500;
        },
        10s));
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
             QString::number(geometry.center().x()), QString::number(geometry.top() + 200)});
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            return pixelsWhere(stripBand(window), bluish).first == 0 &&
                   pixelsWhere(stripBand(window), reddish).first > 500;
        },
        10s));
    EXPECT_TRUE(editor.quit(window));
}
