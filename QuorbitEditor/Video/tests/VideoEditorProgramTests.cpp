// The video editor as a person meets it in the built editor, over movies whose pictures carry
// their frame index in a row of cells: playing from the floating panel, stepping, saving a
// frame, cutting a range chosen with the handles, and the GIF export through its sheet.
#include "Common/Sharing/OutputManager.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Video/tests/VideoTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

bool waitUntil(const std::function<bool()>& condition, int seconds = 30) {
    return TestSupport::waitUntil(condition, std::chrono::seconds(seconds));
}

quint32 windowTitled(qint64 pid, const QString& pattern) {
    const QByteArray out =
        TestSupport::runTool("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                         QString::number(pid), "--name", pattern});
    return out.split('\n').value(0).trimmed().toUInt();
}

bool near(QColor a, QColor b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The coded picture on screen: the rows whose longest run of the fixture's grey is as wide as
// the picture, and the row of cells above them.
QRect pictureOnScreen(const QImage& shot) {
    QRect grey;
    for (int y = 0; y < shot.height(); ++y) {
        int runStart = 0, bestStart = 0, best = 0;
        for (int x = 0; x <= shot.width(); ++x) {
            if (x < shot.width() && near(shot.pixel(x, y), QColor(90, 90, 90), 2))
                continue;
            if (x - runStart > best) {
                best = x - runStart;
                bestStart = runStart;
            }
            runStart = x + 1;
        }
        if (std::abs(best - MovieFixtures::kWidth) <= 2)
            grey |= QRect(bestStart, y, best, 1);
    }
    return grey.isEmpty() ? QRect()
                          : QRect(grey.left(), grey.top() - MovieFixtures::kCellSide, grey.width(),
                                  grey.height() + MovieFixtures::kCellSide);
}

// Where a screenshot for review goes (the folder made when a test runs alone).
QString screenshot(const QString& name) {
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    return QDir(QStringLiteral(VISTREL_SCREENSHOT_DIR)).filePath(name);
}

int codeOnScreen(const QRect& picture) {
    return MovieFixtures::decodeFrame(grabRoot().copy(picture));
}

// The panel's fill under the picture: the run of the panel's colour down the column just
// inside its left edge (clear of the labels and buttons).
QRect panelFill(const QImage& shot, const QRect& picture, bool dark = false) {
    const QColor fill = KRKThemeManager::colorInTheme(QStringLiteral("mainPanelColor"), dark);
    const int x = picture.center().x() - 600 / 2 + 12;
    int top = -1, bottom = -1;
    for (int y = picture.bottom() + 1; y < shot.height(); ++y) {
        const bool inside = near(shot.pixel(x, y), fill);
        if (inside && top < 0)
            top = y;
        if (!inside && top >= 0) {
            bottom = y;
            break;
        }
    }
    return top < 0 || bottom < 0 ? QRect()
                                 : QRect(picture.center().x() - 300 + 5, top, 590, bottom - top);
}

} // namespace

TEST(VideoEditorInTheEditor, AMoviePlaysFromTheFloatingPanelAndHoldsItsPictureWhenPaused) {
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(clip, 300, 30, true));

    EditorProcess editor({clip});
    quint32 window = 0;
    ASSERT_TRUE(waitUntil([&] {
        window = windowTitled(editor.pid(), QStringLiteral("clip"));
        return window != 0;
    })) << "no window shows the movie";

    // The first picture at its own size (never enlarged), centred.
    QRect picture;
    ASSERT_TRUE(waitUntil([&] {
        picture = pictureOnScreen(grabRoot());
        return std::abs(picture.width() - MovieFixtures::kWidth) <= 2 &&
               std::abs(picture.height() - MovieFixtures::kHeight) <= 2 &&
               codeOnScreen(picture) == 0;
    })) << picture.width()
        << " x " << picture.height();

    // The pointer over the video shows the panel below the picture.
    xdotool({"mousemove", "--sync", QString::number(picture.center().x()),
             QString::number(picture.center().y())});
    QRect fill;
    ASSERT_TRUE(waitUntil([&] {
        fill = panelFill(grabRoot(), picture);
        return fill.height() > 60;
    })) << "no panel";
    const QImage shot = grabRoot();
    shot.copy((picture | fill).adjusted(-40, -20, 40, 20)).save(screenshot("video-editor.png"));

    // Play (the panel's middle button): the pictures' codes rise.
    const QPoint play(picture.center().x(), fill.top() + 53);
    clickOnScreen(play);
    std::vector<int> codes;
    ASSERT_TRUE(waitUntil([&] {
        const int code = codeOnScreen(picture);
        if (code >= 0 && (codes.empty() || code != codes.back()))
            codes.push_back(code);
        return codes.size() >= 4 && codes.back() >= 20;
    })) << "the movie does not play; codes seen: "
        << codes.size();
    QStringList seen;
    for (int code : codes)
        seen << QString::number(code);
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()))
        << "the pictures do not rise: " << seen.join(' ').toStdString();

    // Pause (the same button, the pointer still on it): the picture holds.
    xdotool({"click", "1"});
    int held = -1;
    ASSERT_TRUE(waitUntil([&] {
        const int first = codeOnScreen(picture);
        const int second = codeOnScreen(picture);
        held = first;
        return first >= 0 && first == second;
    }));
    for (int grab = 0; grab < 6; ++grab)
        EXPECT_EQ(codeOnScreen(picture), held) << "the picture moved on after the pause";
    EXPECT_LT(held, 299);

    // Right steps one frame; the panel's PNG button makes the frame on screen a new image
    // document, shown in the editor in place of the movie.
    EditorDesktop::keyTo(window, QStringLiteral("Right"));
    ASSERT_TRUE(waitUntil([&] { return codeOnScreen(picture) == held + 1; }))
        << codeOnScreen(picture);
    xdotool({"mousemove", "--sync", QString::number(picture.center().x()),
             QString::number(picture.center().y())});
    ASSERT_TRUE(waitUntil([&] { return panelFill(grabRoot(), picture).height() > 60; }));
    clickOnScreen(QPoint(picture.center().x() - 300 + 565, fill.top() + 53));
    // The new document is unsaved, so the window no longer bears the movie's name.
    EXPECT_TRUE(waitUntil([&] {
        const QRect frame = pictureOnScreen(grabRoot());
        return windowTitled(editor.pid(), QStringLiteral("^clip")) == 0 &&
               frame.width() == MovieFixtures::kWidth && codeOnScreen(frame) == held + 1;
    })) << "the image document does not show the frame: "
        << EditorDesktop::windowName(windowTitled(editor.pid(), QStringLiteral("."))).toStdString()
        << grabRoot().save(screenshot("video-frame-saved.png"));

    EXPECT_TRUE(editor.quit(windowTitled(editor.pid(), QStringLiteral("."))));
}

TEST(VideoEditorInTheEditor, ARangeSelectedWithTheHandlesIsCutAndComesBackWithUndo) {
    QTemporaryDir folder;
    const QString clip = folder.filePath("ten.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(clip, 300, 30, true));
    EditorProcess editor({clip});
    quint32 window = 0;
    ASSERT_TRUE(waitUntil([&] {
        window = windowTitled(editor.pid(), QStringLiteral("ten"));
        return window != 0;
    }));
    QRect picture;
    ASSERT_TRUE(waitUntil([&] {
        picture = pictureOnScreen(grabRoot());
        return picture.width() == MovieFixtures::kWidth && codeOnScreen(picture) == 0;
    }));
    xdotool({"mousemove", "--sync", QString::number(picture.center().x()),
             QString::number(picture.center().y())});
    QRect fill;
    ASSERT_TRUE(waitUntil([&] {
        fill = panelFill(grabRoot(), picture);
        return fill.height() > 60;
    }));
    // The scrubber's bar in the panel: 440 points from 80 points in, 10 points below the
    // fill's top; its handles keep 8 points at either end.
    const int panelLeft = picture.center().x() - 300;
    const int barTop = fill.top() + 10;
    const auto at = [&](double seconds, double length) {
        return panelLeft + 80 + 8 + int(std::lround(424 * seconds / length));
    };
    // The end handle (right of the playhead) to 5 s, then the start handle (left of it) to 2 s.
    dragOnScreen(QPoint(at(0, 10) + 6, barTop + 17), QPoint(at(5, 10) + 6, barTop + 17), 8);
    dragOnScreen(QPoint(at(0, 10) - 4, barTop + 17), QPoint(at(2, 10) - 4, barTop + 17), 8);
    const QColor blue = KRKThemeManager::colorInTheme(QStringLiteral("vistrelBlueColor"), false);
    ASSERT_TRUE(waitUntil([&] {
        const QImage shot = grabRoot();
        return near(shot.pixel(at(3.5, 10), barTop + 3), blue, 8) &&
               !near(shot.pixel(at(1.5, 10), barTop + 3), blue, 8);
    })) << "no selection from 2 to 5 s";

    // Edit > Cut: 7 s left, at 2 s the picture that was at 5 s; Home takes the playhead (and the
    // handles on it) back to 0, uncovering the orange mark where the cut joined.
    EditorDesktop::keyTo(window, QStringLiteral("ctrl+x"));
    EXPECT_TRUE(waitUntil([&] { return std::abs(codeOnScreen(picture) - 150) <= 1; }))
        << codeOnScreen(picture);
    EditorDesktop::keyTo(window, QStringLiteral("Home"));
    const QColor orange(255, 190, 59);
    ASSERT_TRUE(waitUntil([&] {
        const QImage shot = grabRoot();
        return near(shot.pixel(at(2, 7), barTop + 3), orange, 8) && codeOnScreen(picture) == 0;
    })) << "no cut mark"
        << (grabRoot()
                .copy((picture | fill).adjusted(-40, -20, 40, 20))
                .save(screenshot("video-editor-cut.png")),
            "");
    grabRoot()
        .copy((picture | fill).adjusted(-40, -20, 40, 20))
        .save(screenshot("video-editor-cut.png"));

    // Edit > Undo: the 10 s back with the range selected and no mark.
    EditorDesktop::keyTo(window, QStringLiteral("ctrl+z"));
    ASSERT_TRUE(waitUntil([&] {
        const QImage shot = grabRoot();
        return !near(shot.pixel(at(2, 7), barTop + 3), orange, 8) &&
               near(shot.pixel(at(3.5, 10), barTop + 3), blue, 8);
    })) << "the undo did not give the selection back";
    EXPECT_TRUE(editor.quit(window));
}

TEST(VideoEditorInTheEditor, ThePanelsGifButtonExportsThroughTheSettingsSheetAndTheGifPlays) {
    QTemporaryDir folder;
    const QString clip = folder.filePath("short.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(clip, 90, 30, false));
    EditorProcess editor({clip});
    quint32 window = 0;
    ASSERT_TRUE(waitUntil([&] {
        window = windowTitled(editor.pid(), QStringLiteral("short"));
        return window != 0;
    }));
    QRect picture;
    ASSERT_TRUE(waitUntil([&] {
        picture = pictureOnScreen(grabRoot());
        return picture.width() == MovieFixtures::kWidth && codeOnScreen(picture) == 0;
    }));
    xdotool({"mousemove", "--sync", QString::number(picture.center().x()),
             QString::number(picture.center().y())});
    QRect fill;
    ASSERT_TRUE(waitUntil([&] {
        fill = panelFill(grabRoot(), picture);
        return fill.height() > 60;
    }));
    // The GIF button, second from the panel's right: with nothing selected no question, the sheet.
    clickOnScreen(QPoint(picture.center().x() - 300 + 530, fill.top() + 53));
    quint32 sheet = 0;
    ASSERT_TRUE(waitUntil([&] {
        sheet = windowTitled(editor.pid(), QStringLiteral("^Create GIF$"));
        return sheet != 0;
    })) << "no GIF settings sheet";
    grabRoot()
        .copy(EditorDesktop::windowGeometry(sheet).adjusted(-10, -30, 10, 10))
        .save(screenshot("gif-export-sheet.png"));
    EditorDesktop::keyTo(sheet, QStringLiteral("Return"));

    // Create: the GIF opens in front as a GIF document of its own and plays.
    quint32 gif = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            gif = windowTitled(editor.pid(), QStringLiteral("short \\([0-9]+\\)\\.gif"));
            return gif != 0;
        },
        60))
        << "the GIF document is not shown";
    std::vector<int> codes;
    ASSERT_TRUE(waitUntil([&] {
        const QRect shown = pictureOnScreen(grabRoot());
        const int code = shown.width() == MovieFixtures::kWidth ? codeOnScreen(shown) : -1;
        if (code >= 0 && (codes.empty() || code != codes.back()))
            codes.push_back(code);
        return codes.size() >= 3;
    })) << "the GIF does not play";
    EXPECT_TRUE(editor.quit(gif));
}

TEST(VideoEditorInTheEditor, AGifOfTheSelectionHoldsOnlyTheSelectedSeconds) {
    QTemporaryDir folder;
    const QString clip = folder.filePath("part.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(clip, 300, 30, false));
    const QDir autosave(AutoSaveDirectoryHelper::autoSaveDirectory());
    const QStringList gifsBefore = autosave.entryList({QStringLiteral("part*.gif")}, QDir::Files);
    EditorProcess editor({clip});
    quint32 window = 0;
    ASSERT_TRUE(waitUntil([&] {
        window = windowTitled(editor.pid(), QStringLiteral("part"));
        return window != 0;
    }));
    QRect picture;
    ASSERT_TRUE(waitUntil([&] {
        picture = pictureOnScreen(grabRoot());
        return picture.width() == MovieFixtures::kWidth && codeOnScreen(picture) == 0;
    }));
    xdotool({"mousemove", "--sync", QString::number(picture.center().x()),
             QString::number(picture.center().y())});
    QRect fill;
    ASSERT_TRUE(waitUntil([&] {
        fill = panelFill(grabRoot(), picture);
        return fill.height() > 60;
    }));
    // 2–5 s selected with the handles (the bar as in the cut test above).
    const int panelLeft = picture.center().x() - 300;
    const int barTop = fill.top() + 10;
    const auto at = [&](double seconds) {
        return panelLeft + 80 + 8 + int(std::lround(424 * seconds / 10));
    };
    dragOnScreen(QPoint(at(0) + 6, barTop + 17), QPoint(at(5) + 6, barTop + 17), 8);
    dragOnScreen(QPoint(at(0) - 4, barTop + 17), QPoint(at(2) - 4, barTop + 17), 8);
    const QColor blue = KRKThemeManager::colorInTheme(QStringLiteral("vistrelBlueColor"), false);
    ASSERT_TRUE(waitUntil([&] { return near(grabRoot().pixel(at(3.5), barTop + 3), blue, 8); }));

    // The GIF button asks selection or whole video; "Use Selection" is looked for in the
    // question's button row, read again at each try as the window manager may still move it.
    const QList<quint32> before = visibleWindowsOfProcess(editor.pid());
    clickOnScreen(QPoint(panelLeft + 530, fill.top() + 53));
    ASSERT_TRUE(waitForAnotherWindow(editor.pid(), before)) << "no question";
    quint32 question = 0;
    for (const quint32 shown : visibleWindowsOfProcess(editor.pid()))
        if (!before.contains(shown))
            question = shown;
    const auto questionShows = [&] {
        return visibleWindowsOfProcess(editor.pid()).contains(question);
    };
    ASSERT_TRUE(waitUntil([&] {
        const QRect box = EditorDesktop::windowGeometry(question);
        const QRect place = box.adjusted(0, box.height() * 3 / 5, 0, 0);
        if (const auto use =
                EditorDesktop::placeOfWord(grabRoot().copy(place), QStringLiteral("Selection"))) {
            clickOnScreen(place.topLeft() + *use);
            TestSupport::waitUntil([&] { return !questionShows(); }, std::chrono::seconds(3));
        }
        return !questionShows();
    })) << "the question did not take the answer"
        << grabRoot()
               .copy(EditorDesktop::windowGeometry(question))
               .save(screenshot("gif-selection-question.png"));

    // The settings sheet, then Create: the GIF opens in front and its file holds the 3 s
    // selected, from the picture at 2 s to the last one before 5 s.
    quint32 sheet = 0;
    ASSERT_TRUE(waitUntil([&] {
        sheet = windowTitled(editor.pid(), QStringLiteral("^Create GIF$"));
        return sheet != 0;
    })) << "no GIF settings sheet";
    EditorDesktop::keyTo(sheet, QStringLiteral("Return"));
    quint32 gif = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            gif = windowTitled(editor.pid(), QStringLiteral("part.*\\.gif"));
            return gif != 0;
        },
        60))
        << "the GIF document is not shown";
    QString written;
    for (const QString& name : autosave.entryList({QStringLiteral("part*.gif")}, QDir::Files))
        if (!gifsBefore.contains(name))
            written = autosave.filePath(name);
    ASSERT_FALSE(written.isEmpty()) << "no GIF in " << autosave.path().toStdString();
    // At the sheet's 5 pictures a second; a selection a hair under 3 s (the handles move in
    // steps of a point) loses its last picture to the rounding toward zero.
    EXPECT_NEAR(MovieFixtures::probe(written, "format=duration").toDouble(), 3.0, 0.25);
    const std::vector<int> codes = MovieFixtures::frameCodesOf(written);
    ASSERT_FALSE(codes.empty());
    EXPECT_NEAR(codes.front(), 60, 1);
    EXPECT_GE(codes.back(), 138);
    EXPECT_LT(codes.back(), 150);
    EXPECT_TRUE(editor.quit(gif));
}

TEST(VideoEditorInTheEditor, InTheDarkThemeThePanelAndTheGifSheetTakeItsColours) {
    QTemporaryDir folder;
    const QString clip = folder.filePath("dark.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(clip, 60, 30, false));
    {
        Platform::UserDefaults editorDefaults(Platform::UserDefaults::standardPath());
        editorDefaults.setInteger(1, QStringLiteral("editorThemeMode402"));
        editorDefaults.synchronize();
    }
    EditorProcess editor({clip});
    quint32 window = 0;
    ASSERT_TRUE(waitUntil([&] {
        window = windowTitled(editor.pid(), QStringLiteral("dark"));
        return window != 0;
    }));
    QRect picture;
    ASSERT_TRUE(waitUntil([&] {
        picture = pictureOnScreen(grabRoot());
        return picture.width() == MovieFixtures::kWidth;
    }));
    xdotool({"mousemove", "--sync", QString::number(picture.center().x()),
             QString::number(picture.center().y())});
    QRect fill;
    ASSERT_TRUE(waitUntil([&] {
        fill = panelFill(grabRoot(), picture, true);
        return fill.height() > 60;
    })) << "the panel is not in the dark theme's colour";
    grabRoot()
        .copy((picture | fill).adjusted(-40, -20, 40, 20))
        .save(screenshot("video-editor-dark.png"));
    clickOnScreen(QPoint(picture.center().x() - 300 + 530, fill.top() + 53));
    quint32 sheet = 0;
    ASSERT_TRUE(waitUntil([&] {
        sheet = windowTitled(editor.pid(), QStringLiteral("^Create GIF$"));
        return sheet != 0;
    }));
    // Let the sheet paint before the picture is taken: its Create button is the default one.
    EXPECT_TRUE(waitUntil([&] {
        const QImage shot = grabRoot().copy(EditorDesktop::windowGeometry(sheet));
        return !shot.isNull() &&
               shot.pixel(shot.width() / 2, shot.height() / 2) != grabRoot().pixel(0, 0);
    }));
    grabRoot()
        .copy(EditorDesktop::windowGeometry(sheet).adjusted(-10, -30, 10, 10))
        .save(screenshot("gif-export-sheet-dark.png"));
    // The sheet's own ground is dark as well (its top-left corner, clear of the controls).
    EXPECT_TRUE(waitUntil([&] {
        const QRect place = EditorDesktop::windowGeometry(sheet);
        return qGray(grabRoot().pixel(place.topLeft() + QPoint(3, 3))) < 100;
    })) << "the GIF sheet is not in the dark theme";
    EditorDesktop::keyTo(sheet, QStringLiteral("Escape"));
    EXPECT_TRUE(
        waitUntil([&] { return windowTitled(editor.pid(), QStringLiteral("^Create GIF$")) == 0; }));
    EXPECT_TRUE(editor.quit(window));
    Platform::UserDefaults editorDefaults(Platform::UserDefaults::standardPath());
    editorDefaults.removeObjectForKey(QStringLiteral("editorThemeMode402"));
    editorDefaults.synchronize();
}

namespace {

// In the editor's window on a 10-s coded movie: 2–5 s selected with the handles (the bar as in
// the cut test above), then Edit > Cut, until the picture at 5 s shows at 2 s; `shown` is
// where the picture is.
::testing::AssertionResult cutTwoToFiveSeconds(quint32 window, QRect* shown = nullptr) {
    QRect picture;
    if (!waitUntil([&] {
            picture = pictureOnScreen(grabRoot());
            return picture.width() == MovieFixtures::kWidth && codeOnScreen(picture) == 0;
        }))
        return ::testing::AssertionFailure() << "the movie's first picture does not show";
    xdotool({"mousemove", "--sync", QString::number(picture.center().x()),
             QString::number(picture.center().y())});
    QRect fill;
    if (!waitUntil([&] {
            fill = panelFill(grabRoot(), picture);
            return fill.height() > 60;
        }))
        return ::testing::AssertionFailure() << "no panel";
    const int panelLeft = picture.center().x() - 300;
    const int barTop = fill.top() + 10;
    const auto at = [&](double seconds) {
        return panelLeft + 80 + 8 + int(std::lround(424 * seconds / 10));
    };
    dragOnScreen(QPoint(at(0) + 6, barTop + 17), QPoint(at(5) + 6, barTop + 17), 8);
    dragOnScreen(QPoint(at(0) - 4, barTop + 17), QPoint(at(2) - 4, barTop + 17), 8);
    const QColor blue = KRKThemeManager::colorInTheme(QStringLiteral("vistrelBlueColor"), false);
    if (!waitUntil([&] { return near(grabRoot().pixel(at(3.5), barTop + 3), blue, 8); }))
        return ::testing::AssertionFailure() << "no selection from 2 to 5 s";
    EditorDesktop::keyTo(window, QStringLiteral("ctrl+x"));
    if (!waitUntil([&] { return std::abs(codeOnScreen(picture) - 150) <= 1; }))
        return ::testing::AssertionFailure()
               << "not cut: the code on screen is " << codeOnScreen(picture);
    if (shown)
        *shown = picture;
    return ::testing::AssertionSuccess();
}

// The picture codes of a movie cut from 2 to 5 s: they run from 0, jump once by exactly the
// cut (about 60 pictures in) and end at 299, and the movie lasts as long as they take.
void expectCodesJumpingByTheCut(const QString& movie) {
    const std::vector<int> codes = MovieFixtures::frameCodesOf(movie);
    size_t jump = 0;
    for (size_t i = 1; i < codes.size(); ++i)
        if (codes[i] != codes[i - 1] + 1) {
            EXPECT_EQ(jump, 0u) << "a second jump at " << i;
            jump = i;
        }
    ASSERT_GT(jump, 0u);
    EXPECT_EQ(codes.front(), 0);
    EXPECT_EQ(codes.back(), 299);
    EXPECT_NEAR(int(jump), 60, 1);
    EXPECT_EQ(codes[jump] - codes[jump - 1] - 1, int(300 - codes.size()))
        << "the jump is not the cut";
    EXPECT_NEAR(codes[jump], 150, 1);
    EXPECT_NEAR(MovieFixtures::probe(movie, "format=duration").toDouble(), codes.size() / 30.0,
                0.05);
}

} // namespace

TEST(VideoEditorInTheEditor, ACutSavedOverTheOriginalLeavesAShorterFileWhoseCodesJumpByTheCut) {
    QTemporaryDir folder;
    const QString clip = folder.filePath("replace.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(clip, 300, 30, true));
    EditorProcess editor({clip});
    quint32 window = 0;
    ASSERT_TRUE(waitUntil([&] {
        window = windowTitled(editor.pid(), QStringLiteral("replace"));
        return window != 0;
    }));
    ASSERT_TRUE(cutTwoToFiveSeconds(window));

    // Save asks whether to replace the original; Replace writes the cut over it. The button is
    // looked for in the button row (the text above names it too); the window manager may still
    // move the question after it appears, so its place is read again at each try until the
    // click takes it away.
    const QList<quint32> before = visibleWindowsOfProcess(editor.pid());
    EditorDesktop::keyTo(window, QStringLiteral("ctrl+s"));
    ASSERT_TRUE(waitForAnotherWindow(editor.pid(), before)) << "no question";
    quint32 question = 0;
    for (const quint32 shown : visibleWindowsOfProcess(editor.pid()))
        if (!before.contains(shown))
            question = shown;
    const auto questionShows = [&] {
        return visibleWindowsOfProcess(editor.pid()).contains(question);
    };
    ASSERT_TRUE(waitUntil([&] {
        const QRect box = EditorDesktop::windowGeometry(question);
        const QRect place = box.adjusted(0, box.height() * 3 / 5, 0, 0);
        if (const auto replace =
                EditorDesktop::placeOfWord(grabRoot().copy(place), QStringLiteral("Replace"))) {
            clickOnScreen(place.topLeft() + *replace);
            TestSupport::waitUntil([&] { return !questionShows(); }, std::chrono::seconds(3));
        }
        return !questionShows();
    })) << "the question did not take the answer"
        << grabRoot()
               .copy(EditorDesktop::windowGeometry(question))
               .save(screenshot("video-replace-question.png"));

    // The file probes about 7 s and its pictures run on from the cut's start to where it ended,
    // one jump as long as the cut and no picture lost besides.
    std::vector<int> codes;
    ASSERT_TRUE(waitUntil(
        [&] {
            const double seconds = MovieFixtures::probe(clip, "format=duration").toDouble();
            if (std::abs(seconds - 7) > 0.1)
                return false;
            codes = MovieFixtures::frameCodesOf(clip);
            return codes.size() >= 205 && codes.size() <= 215;
        },
        60))
        << MovieFixtures::probe(clip, "format=duration").toStdString();
    expectCodesJumpingByTheCut(clip);

    // Nothing is left open over the reloaded movie (no second question, no progress sheet):
    // the editor shows its one window and quits.
    QList<quint32> left;
    EXPECT_TRUE(waitUntil([&] {
        left = visibleWindowsOfProcess(editor.pid());
        return left == before;
    })) << "windows left open: "
        << left.size() - before.size() << grabRoot().save(screenshot("video-replace-left.png"));
    EXPECT_TRUE(editor.quit(window));
}

TEST(VideoEditorInTheEditor, ACutMovieSharedToAFileOutputArrivesCutWhileTheOriginalStaysWhole) {
    // A File output writing into a folder of the test's, the only output there is (each case
    // has a home of its own).
    QTemporaryDir target;
    {
        OutputManager::Options options;
        options.groupFolder = URLVistrelDirectories::vistrelSharedGroupContainerURL();
        options.pluginsFolder = OutputManager::pluginInstallPath();
        OutputManager outputs(options);
        const QString plugin = QStringLiteral("com.korvane.shareplugin.FileSystem");
        const QString guid = outputs.addOutputWithName(QStringLiteral("Movies"), plugin);
        ASSERT_FALSE(guid.isEmpty()) << "the File output is not installed";
        KRVSharingProfileRef profile = outputs.profileManager().profileForGuid(guid);
        profile->settings.insert(QStringLiteral("folder"), target.path());
        outputs.profileManager().setProfile(*profile, plugin);
        outputs.profileManager().saveProfiles();
    }
    QTemporaryDir folder;
    const QString clip = folder.filePath("shared.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(clip, 300, 30, true));
    const QByteArray original = [&] {
        QFile file(clip);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    EditorProcess editor({clip});
    quint32 window = 0;
    ASSERT_TRUE(waitUntil([&] {
        window = windowTitled(editor.pid(), QStringLiteral("shared"));
        return window != 0;
    }));
    QRect picture;
    ASSERT_TRUE(cutTwoToFiveSeconds(window, &picture));

    // Share > Movies: the edited movie is written aside and the output copies it into its
    // folder; the file there is the cut movie, the user's own file as it was.
    ASSERT_TRUE(chooseFromMenu(editor.pid(), window, QStringLiteral("alt+s")))
        << editor.log().toStdString();
    QString shared;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QStringList movies =
                QDir(target.path()).entryList({QStringLiteral("*.mp4")}, QDir::Files);
            shared = movies.isEmpty() ? QString() : QDir(target.path()).filePath(movies.first());
            return !shared.isEmpty() &&
                   std::abs(MovieFixtures::probe(shared, "format=duration").toDouble() - 7) < 0.1;
        },
        60))
        << "no 7-s movie in the output's folder: "
        << QDir(target.path()).entryList().join(' ').toStdString() << editor.log().toStdString();
    EXPECT_EQ(QFileInfo(shared).fileName(), QStringLiteral("shared.mp4"));
    EXPECT_EQ(MovieFixtures::probe(shared, "stream=codec_name", "a"), "aac") << "the sound went";
    expectCodesJumpingByTheCut(shared);
    QFile file(clip);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == original) << "the share changed the user's movie";
    // The cut is still the document's own: undone (the picture the cut brought to 2 s gone),
    // nothing is left to save and the editor quits without asking.
    EXPECT_TRUE(waitUntil([&] {
        EditorDesktop::keyTo(window, QStringLiteral("ctrl+z"));
        return TestSupport::waitUntil(
            [&] {
                const int code = codeOnScreen(picture);
                return code >= 0 && std::abs(code - 150) > 1;
            },
            std::chrono::seconds(3));
    })) << codeOnScreen(picture);
    EXPECT_TRUE(editor.quit(window));
}

namespace {

// What the test's sound server plays, read from its null sink's monitor as mono 16-bit
// samples while the test runs.
class SinkMonitor {
public:
    static constexpr int kRate = 44100;
    SinkMonitor() {
        m_process.start(QStringLiteral("parec"),
                        {"-d", "vistrel_out.monitor", "--raw", "--format=s16le", "--rate=44100",
                         "--channels=1", "--latency-msec=20"});
    }
    ~SinkMonitor() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool started() { return m_process.waitForStarted(10000); }
    // The level of `frequency` (0…1 of full scale) in the last tenth of a second heard, and
    // the level of everything; both 0 before that much arrived.
    std::pair<double, double> levels(double frequency) {
        QCoreApplication::processEvents();
        m_bytes += m_process.readAllStandardOutput();
        constexpr int window = kRate / 10;
        const qsizetype count = m_bytes.size() / 2;
        if (count < window)
            return {0, 0};
        const auto* samples =
            reinterpret_cast<const qint16*>(m_bytes.constData()) + (count - window);
        // Goertzel at the frequency; the whole window's root mean square for the rest.
        const double coefficient = 2 * std::cos(2 * M_PI * frequency / kRate);
        double previous = 0, older = 0, energy = 0;
        for (int i = 0; i < window; ++i) {
            const double x = samples[i] / 32768.0;
            energy += x * x;
            const double current = x + coefficient * previous - older;
            older = previous;
            previous = current;
        }
        const double power = previous * previous + older * older - coefficient * previous * older;
        return {2 * std::sqrt(power) / window, std::sqrt(2 * energy / window)};
    }

private:
    QProcess m_process;
    QByteArray m_bytes;
};

} // namespace

TEST(VideoEditorSound, TheMoviesToneIsHeardWhilePlayingAndStopsWhenMutedOrPaused) {
    QTemporaryDir folder;
    const QString clip = folder.filePath("tone.mp4");
    // 440 Hz at 0.3, long enough to play through every step.
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(clip, 1800, 30, true));
    SinkMonitor monitor;
    ASSERT_TRUE(monitor.started()) << "parec did not start";

    EditorProcess editor({clip});
    quint32 window = 0;
    ASSERT_TRUE(waitUntil([&] {
        window = windowTitled(editor.pid(), QStringLiteral("tone"));
        return window != 0;
    }));
    QRect picture;
    ASSERT_TRUE(waitUntil([&] {
        picture = pictureOnScreen(grabRoot());
        return picture.width() == MovieFixtures::kWidth && codeOnScreen(picture) == 0;
    }));
    // Shown, not yet played: the sound output comes with the first sound played. (Qt
    // Multimedia itself may be in already: a first start with a sound server asks for the
    // default microphone through the device list.)
    EXPECT_FALSE(TestSupport::mapsFile(editor.pid(), "QuorbitMovieSound.so"));
    xdotool({"mousemove", "--sync", QString::number(picture.center().x()),
             QString::number(picture.center().y())});
    QRect fill;
    ASSERT_TRUE(waitUntil([&] {
        fill = panelFill(grabRoot(), picture);
        return fill.height() > 60;
    }));
    clickOnScreen(QPoint(picture.center().x(), fill.top() + 53));
    const auto hearsTone = [&] {
        const auto [tone, all] = monitor.levels(440);
        return std::abs(tone - 0.3) < 0.05 && all < tone * 1.2;
    };
    const auto silent = [&] {
        const auto [tone, all] = monitor.levels(440);
        return all < 0.01 && tone < 0.01;
    };
    EXPECT_TRUE(waitUntil(hearsTone)) << "the tone is not heard: " << monitor.levels(440).first;
    EXPECT_GT(codeOnScreen(picture), 0) << "the picture does not move on";
    EXPECT_TRUE(TestSupport::mapsFile(editor.pid(), "QuorbitMovieSound.so"));

    // Mute from the context menu: silence while the picture moves on.
    const auto chooseFromContextMenu = [&](const QString& item) {
        return EditorDesktop::chooseMenuItemNamed(
            editor.pid(),
            [&] {
                xdotool({"mousemove", "--sync", QString::number(picture.center().x()),
                         QString::number(picture.center().y())});
                xdotool({"click", "3"});
            },
            item);
    };
    ASSERT_TRUE(chooseFromContextMenu(QStringLiteral("Mute")))
        << "the context menu did not take Mute";
    const int codeWhenMuted = codeOnScreen(picture);
    EXPECT_TRUE(waitUntil(silent)) << "still heard when muted: " << monitor.levels(440).second;
    EXPECT_TRUE(waitUntil([&] { return codeOnScreen(picture) > codeWhenMuted; }))
        << "muting stopped the picture";

    // Unmute: the tone at its level again; Space pauses, and nothing is heard.
    ASSERT_TRUE(chooseFromContextMenu(QStringLiteral("Unmute")))
        << "the context menu did not take Unmute";
    EXPECT_TRUE(waitUntil(hearsTone))
        << "the tone does not come back: " << monitor.levels(440).first;
    EditorDesktop::keyTo(window, QStringLiteral("space"));
    EXPECT_TRUE(waitUntil(silent)) << "still heard when paused";

    EXPECT_TRUE(editor.quit(windowTitled(editor.pid(), QStringLiteral("."))));
}
