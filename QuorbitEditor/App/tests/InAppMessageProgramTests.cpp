// The tips of the built editor as a person meets them on the test desktop: the first start
// with an image open shows the first shipped tip in a strip under the toolbar, its button does
// what it says, × closes it for good and the next tip follows, and Preferences ▸ General ▸
// None takes the strip away at once.
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "TestSupport/LocalHttpServer.h"

#include <QDir>
#include <QFont>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace EditorDesktop;

namespace {

// A page with a few words in large print, so that Grab Text has something to read.
QString writeWordsProject(const QString& path) {
    QuorbitDocument::registerAll();
    QImage image(QSize(900, 500), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(40, 40, 820, 420), Qt::AlignLeft | Qt::TextWordWrap,
                     QStringLiteral("garden river yellow planet silver winter"));
    painter.end();
    auto document = std::make_shared<ImageDocument>();
    document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(image.size())));
    document->setCanvasSize(QSizeF(image.size()));
    Platform::Error error;
    if (!document->writeToURL(path, DocumentFileTypes::kProjectType, &error))
        return error.message.isEmpty() ? QStringLiteral("not written") : error.message;
    return {};
}

// The strip: the widest run of rows of the banner's colour below the window's top, as a box.
QRect bannerIn(const QImage& shot, const QColor& colour) {
    QRect box;
    for (int y = 30; y < std::min(shot.height(), 260); ++y) {
        int run = 0;
        for (int x = 0; x < shot.width(); ++x)
            run += QColor(shot.pixel(x, y)) == colour;
        if (run > shot.width() / 2)
            box |= QRect(0, y, shot.width(), 1);
    }
    return box;
}

// The runs of columns of the strip holding white ink (text, titles, the close cross), left to
// right; runs closer than 12 pixels are one.
QList<QPair<int, int>> whiteRuns(const QImage& strip) {
    QList<QPair<int, int>> runs;
    for (int x = 0; x < strip.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < strip.height() && !ink; ++y)
            ink = QColor(strip.pixel(x, y)).lightness() > 200;
        if (!ink)
            continue;
        if (!runs.isEmpty() && x - runs.last().second < 12)
            runs.last().second = x;
        else
            runs.append({x, x});
    }
    return runs;
}

void useSetting(const char* key, qint64 value) {
    Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
    editor.setInteger(value, QString::fromLatin1(key));
    editor.synchronize();
}

// Reading even a few words, the first reading of the run, takes minutes on a machine busy on
// every core.
constexpr std::chrono::seconds kReading{240};

} // namespace

TEST(InAppMessageProgram, TheFirstTipShowsActsClosesForGoodAndTheSettingRemovesTheStrip) {
    EditorProcess::offersShippedTips = true;
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("Words.vistproj"));
    ASSERT_EQ(writeWordsProject(project), QString());
    const QColor blue = KRKThemeManager::colorInTheme(QStringLiteral("vistrelBlueColor"), false);
    QRect strip;
    QImage shot;
    {
        EditorProcess editor({project});
        const quint32 main = waitForWindowNamed(editor.pid(), QStringLiteral("Words"));
        ASSERT_NE(main, 0u);
        ASSERT_TRUE(waitFor(
            [&] {
                shot = screenshotOf(main);
                strip = bannerIn(shot, blue);
                return strip.height() >= 25;
            },
            std::chrono::seconds(30)))
            << "no banner under the toolbar";
        // The shipped tips need no digest: libcrypto comes with the first feed taken in.
        EXPECT_FALSE(TestSupport::mapsFile(editor.pid(), "QuorbitFeedDigest.so"));
        EXPECT_FALSE(TestSupport::mapsFile(editor.pid(), "libcrypto"));
        QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
        shot.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/in-app-message-banner-light.png"));
        const QImage stripShot = shot.copy(strip);
        const QString words = recognisedText(stripShot);
        EXPECT_TRUE(words.contains(QStringLiteral("paste"))) << words.toStdString();

        // Its button, the last title before the close cross (the runs of white ink left to
        // right), opens Grab Text's results.
        const auto runs = whiteRuns(stripShot);
        ASSERT_GE(runs.size(), 2) << words.toStdString();
        const QPoint grab((runs[runs.size() - 2].first + runs[runs.size() - 2].second) / 2,
                          strip.height() / 2);
        const QRect frame = windowGeometry(main);
        clickOnScreen(frame.topLeft() + strip.topLeft() + grab);
        ASSERT_TRUE(waitFor(
            [&] {
                return windowNamed(editor.pid(), QStringLiteral("Grab Text – Reading text…")) !=
                           0 ||
                       windowNamed(editor.pid(), QStringLiteral("Grab Text")) != 0;
            },
            kReading))
            << "the tip's button did not grab the text";
        ASSERT_TRUE(waitFor(
            [&] { return windowNamed(editor.pid(), QStringLiteral("Grab Text")) != 0; }, kReading));
        keyTo(windowNamed(editor.pid(), QStringLiteral("Grab Text")), "Escape");

        // × at the strip's right end: the tip goes and the next one follows.
        TestSupport::runTool("xdotool", {"windowactivate", "--sync", QString::number(main)});
        clickOnScreen(frame.topLeft() + QPoint(strip.right() - 20, strip.top() + 15));
        QString next;
        ASSERT_TRUE(waitFor(
            [&] {
                const QImage now = screenshotOf(main);
                const QRect again = bannerIn(now, blue);
                if (again.height() < 25)
                    return false;
                next = recognisedText(now.copy(again));
                return next.contains(QStringLiteral("Step"));
            },
            std::chrono::seconds(30)))
            << next.toStdString();
        ASSERT_TRUE(editor.quit(main));
    }
    {
        // After a restart the closed tip stays gone; General ▸ None removes the strip at once.
        EditorProcess editor({project});
        const quint32 main = waitForWindowNamed(editor.pid(), QStringLiteral("Words"));
        ASSERT_NE(main, 0u);
        QString words;
        ASSERT_TRUE(waitFor(
            [&] {
                shot = screenshotOf(main);
                strip = bannerIn(shot, blue);
                if (strip.height() < 25)
                    return false;
                words = recognisedText(shot.copy(strip));
                return words.contains(QStringLiteral("Step"));
            },
            std::chrono::seconds(30)))
            << words.toStdString();
        EXPECT_FALSE(words.contains(QStringLiteral("paste"))) << words.toStdString();
        keyTo(main, "ctrl+comma");
        const quint32 general = waitForWindowNamed(editor.pid(), QStringLiteral("General"));
        ASSERT_NE(general, 0u);
        std::optional<QPoint> none;
        ASSERT_TRUE(waitFor(
            [&] {
                none = placeOfWord(screenshotOf(general), QStringLiteral("None"));
                return none.has_value();
            },
            std::chrono::seconds(60)));
        clickOnScreen(windowGeometry(general).topLeft() + *none);
        EXPECT_TRUE(waitFor([&] { return bannerIn(screenshotOf(main), blue).height() < 5; },
                            std::chrono::seconds(20)))
            << "the strip stayed after None";
        keyTo(general, "Escape");
        ASSERT_TRUE(editor.quit(main));
    }
}

TEST(InAppMessageProgram, TheButtonIsOutlinedAndANarrowWindowPutsItBelowTheTextInsideTheWindow) {
    EditorProcess::offersShippedTips = true;
    useSetting("messageSettingsKey", 2);
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("Words.vistproj"));
    ASSERT_EQ(writeWordsProject(project), QString());
    const QColor blue = KRKThemeManager::colorInTheme(QStringLiteral("vistrelBlueColor"), false);
    EditorProcess editor({project});
    const quint32 main = waitForWindowNamed(editor.pid(), QStringLiteral("Words"));
    ASSERT_NE(main, 0u);
    QImage shot;
    QRect strip;
    ASSERT_TRUE(waitFor(
        [&] {
            shot = screenshotOf(main);
            strip = bannerIn(shot, blue);
            return strip.height() >= 25;
        },
        std::chrono::seconds(30)))
        << "no banner under the toolbar";
    const int oneLine = strip.height();
    // The button's left edge is a white line about its height (its title alone is not).
    const QImage wide = shot.copy(strip);
    const auto runs = whiteRuns(wide);
    ASSERT_GE(runs.size(), 2);
    int edge = 0;
    for (int y = 0; y < wide.height(); ++y)
        edge += QColor(wide.pixel(runs[runs.size() - 2].first, y)).lightness() > 200;
    EXPECT_GE(edge, 15) << "the button has no outline";

    // Too narrow for the text and the button on one line: the strip grows and keeps the
    // button and the close cross inside the window.
    TestSupport::runTool("xdotool", {"windowsize", "--sync", QString::number(main), "560", "700"});
    ASSERT_TRUE(waitFor(
        [&] {
            shot = screenshotOf(main);
            strip = bannerIn(shot, blue);
            return shot.width() <= 600 && strip.height() > oneLine + 10;
        },
        std::chrono::seconds(30)))
        << "the strip did not grow: " << strip.height() << " at " << shot.width();
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    shot.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/in-app-message-banner-narrow.png"));
    const auto narrowRuns = whiteRuns(shot.copy(strip));
    ASSERT_GE(narrowRuns.size(), 2);
    EXPECT_LT(narrowRuns.last().second, shot.width() - 2);
    // The text and the button on lines of their own: two bands of rows with white ink.
    const QImage narrow = shot.copy(strip);
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < narrow.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < narrow.width() - 40 && !ink; ++x)
            ink = QColor(narrow.pixel(x, y)).lightness() > 200;
        bands += ink && !inBand;
        inBand = ink;
    }
    EXPECT_GE(bands, 2);
    ASSERT_TRUE(editor.quit(main));
}

TEST(InAppMessageProgram, TheStripInTheDarkTheme) {
    EditorProcess::offersShippedTips = true;
    useSetting("messageSettingsKey", 2);
    useSetting("editorThemeMode402", 1);
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("Words.vistproj"));
    ASSERT_EQ(writeWordsProject(project), QString());
    const QColor blue = KRKThemeManager::colorInTheme(QStringLiteral("vistrelBlueColor"), true);
    EditorProcess editor({project});
    const quint32 main = waitForWindowNamed(editor.pid(), QStringLiteral("Words"));
    ASSERT_NE(main, 0u);
    QImage shot;
    ASSERT_TRUE(waitFor(
        [&] {
            shot = screenshotOf(main);
            return bannerIn(shot, blue).height() >= 25;
        },
        std::chrono::seconds(30)))
        << "no banner in the dark theme";
    shot.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/in-app-message-banner-dark.png"));
    useSetting("editorThemeMode402", 0);
}

TEST(InAppMessageProgram, ATipFromTheFeedAppearsAfterLaunch) {
    EditorProcess::offersShippedTips = false;
    TestSupport::LocalHttpServer server;
    server.route(
        QStringLiteral("/tips"),
        {R"([{"text":"Remote advice arrives from the feed","priority":-5,"buttons":[{"text":"Open","actiontype":"movetool"}]}])",
         "application/json"});
    useSetting("messageSettingsKey", 2);
    {
        Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
        editor.setObject(server.url(QStringLiteral("/tips")).toString(),
                         QStringLiteral("inAppMessagesFeedURL"));
        editor.synchronize();
    }
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("Words.vistproj"));
    ASSERT_EQ(writeWordsProject(project), QString());
    const QColor blue = KRKThemeManager::colorInTheme(QStringLiteral("vistrelBlueColor"), false);
    EditorProcess editor({project});
    const quint32 main = waitForWindowNamed(editor.pid(), QStringLiteral("Words"));
    ASSERT_NE(main, 0u);
    QString words;
    ASSERT_TRUE(waitFor(
        [&] {
            const QImage shot = screenshotOf(main);
            const QRect strip = bannerIn(shot, blue);
            if (strip.height() < 25)
                return false;
            words = recognisedText(shot.copy(strip));
            return words.contains(QStringLiteral("feed"));
        },
        std::chrono::seconds(30)))
        << words.toStdString();
    EXPECT_EQ(server.requestCount(QStringLiteral("/tips")), 1);
    EXPECT_TRUE(TestSupport::mapsFile(editor.pid(), "QuorbitFeedDigest.so"));
    EXPECT_TRUE(TestSupport::mapsFile(editor.pid(), "libcrypto"));
    ASSERT_TRUE(editor.quit(main));
}
