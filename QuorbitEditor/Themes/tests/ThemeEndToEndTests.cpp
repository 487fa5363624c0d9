// Tool themes as a person meets them in the built editor under the test desktop: the first start
// installs the built-in themes and the tools draw with the Basic theme's first styles; a theme
// file opened with the editor becomes the current theme; a damaged one is refused and kept.
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Core/Limits.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/App/tests/ToolbarPictures.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Themes/FavoriteStyles.h"
#include "QuorbitEditor/Themes/GalleryStyleManager.h"
#include "QuorbitEditor/Themes/ToolTheme.h"
#include "QuorbitEditor/ToolProperties/FloatyController.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QColor kCanvasColour(30, 160, 90);
const QColor kBasicFirstColour(0xE5, 0x39, 0x35); // the first colour of the Basic palette
const QColor kFreshColour(0x10, 0x30, 0xF0);

bool waitFor(const std::function<bool()>& condition) {
    return TestSupport::waitUntil(condition, std::chrono::seconds(30));
}

QList<quint32> visibleWindows(qint64 pid) {
    // By class: an alert has no title to search by.
    const QByteArray out =
        TestSupport::runTool("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                         QString::number(pid), "--class", "."});
    QList<quint32> windows;
    for (const QByteArray& line : out.split('\n'))
        if (line.trimmed().toUInt() != 0)
            windows.append(line.trimmed().toUInt());
    return windows;
}

// A window of the process with exactly that title (--all: xdotool matches either criterion
// without it).
quint32 windowTitled(qint64 pid, const QString& title) {
    const QByteArray out = TestSupport::runTool(
        "xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name",
                    QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
    return out.split('\n').value(0).trimmed().toUInt();
}

bool activeWindowIs(quint32 window) {
    return TestSupport::runTool("xdotool", {"getactivewindow"}).trimmed().toUInt() == window;
}

using EditorDesktop::screenshot;

QRect canvasOnScreen(const QImage& shot) {
    return boxOfColour(shot, kCanvasColour);
}

// The plain canvas alone: the rows where a long run of its colour lies, so that a small picture
// of the same project elsewhere (the strip's thumbnail) does not widen it.
QRect plainCanvasOnScreen(const QImage& shot) {
    QRect box;
    for (int y = 0; y < shot.height(); ++y) {
        int start = -1;
        for (int x = 0; x <= shot.width(); ++x) {
            const bool inside = x < shot.width() && QColor(shot.pixel(x, y)) == kCanvasColour;
            if (inside && start < 0)
                start = x;
            if (!inside && start >= 0) {
                if (x - start >= 300)
                    box |= QRect(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    return box;
}

bool near(const QColor& a, const QColor& b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Pixels of `colour` in the box, off a horizontal line's axis at `axisY` by `off` or more.
int pixelsOffAxis(const QImage& shot, const QRect& box, int axisY, int off, const QColor& colour) {
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (std::abs(y - axisY) >= off && near(QColor(shot.pixel(x, y)), colour))
                ++count;
    return count;
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ThemesInTheEditor : public ::testing::Test {
protected:
    void SetUp() override {
        QuorbitAnnotations::registerAll();
        QuorbitDocument::registerAll();
        themes =
            URLVistrelDirectories::directoryInShareGroupContainerNamed(QStringLiteral("Themes"));
        QDir(themes).removeRecursively(); // an empty home: the first start of the editor
        project = dir.filePath("Themed.vistproj");
        ASSERT_EQ(writePlainProject(project, QSize(600, 400), kCanvasColour), QString());
        Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
        defaults.setBool(false, QString::fromLatin1(FloatyController::kShowFloatyKey));
        defaults.removeObjectForKey(QStringLiteral("currentThemeNameKey"));
        defaults.removeObjectForKey(QStringLiteral("LineToolSettingsKey"));
        defaults.removeObjectForKey(QStringLiteral("RegularPolygonToolSettingsKey"));
        prepare(defaults);
        defaults.synchronize();
        startEditor();
    }

    void startEditor() {
        {
            // Each start places the window anew: the editor brings back where the last one
            // left its window, and a case that restarts it checks the canvas at its place.
            Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
            defaults.removeObjectForKey(QStringLiteral("VistrelMainEditorWindow"));
            defaults.synchronize();
        }
        editor = std::make_unique<EditorProcess>(QStringList{project});
        ASSERT_TRUE(waitFor([&] {
            window = windowTitled(editor->pid(), "Themed");
            return window != 0;
        }));
        // The actual size, asked again while it does not show: on a loaded machine the first
        // key may reach the window before it takes keys.
        QElapsedTimer asked;
        QRect whole;
        QImage shot;
        const bool shown = waitFor([&] {
            if (!asked.isValid() || asked.elapsed() > 3000) {
                key("ctrl+0");
                asked.start();
            }
            shot = screenshot();
            canvas = plainCanvasOnScreen(shot);
            whole = canvasOnScreen(shot);
            return canvas.width() == 600 && canvas.height() == 400;
        });
        if (!shown) {
            QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
            shot.save(
                QStringLiteral(VISTREL_SCREENSHOT_DIR "/theme-start-without-actual-size.png"));
        }
        ASSERT_TRUE(shown) << canvas.width() << "x" << canvas.height()
                           << " in a box of its colour of " << whole.width() << "x"
                           << whole.height() << " at " << whole.x() << "," << whole.y();
    }

    // What the preferences hold before the editor starts.
    virtual void prepare(Platform::UserDefaults&) {}

    void key(const char* keys) {
        xdotool({"windowactivate", "--sync", QString::number(window)});
        xdotool({"key", "--clearmodifiers", QString::fromLatin1(keys)});
    }
    template <typename T> QList<std::shared_ptr<T>> saveExpecting(qsizetype count) {
        QList<std::shared_ptr<T>> found;
        waitFor([&] {
            saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
            found = savedObjectsOf<T>(project);
            return found.size() == count;
        });
        return found;
    }
    // Opens files with the editor as the file manager does: a second start hands them over.
    void openWithEditor(const QString& path) {
        QProcess opener;
        opener.setProgram(EditorProcess::path());
        opener.setArguments({path});
        opener.setProcessChannelMode(QProcess::ForwardedChannels);
        opener.start();
        ASSERT_TRUE(opener.waitForFinished(30000));
    }
    // Kept where VISTREL_TEST_SCREENSHOTS names (a folder), to be looked at.
    void keepScreenshot(const QImage& shot, const char* name) {
        const QString folder = qEnvironmentVariable("VISTREL_TEST_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name);
        shot.copy(canvas.adjusted(-10, -10, 10, 10)).save(path);
        std::printf("screenshot: %s\n", qPrintable(path));
    }

    void keepWholeScreenshot(const QImage& shot, const char* name) {
        const QString folder = qEnvironmentVariable("VISTREL_TEST_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name);
        shot.copy(canvas.adjusted(-10, -80, 300, 10)).save(path);
        std::printf("screenshot: %s\n", qPrintable(path));
    }

    // The theme strip's gear, at its right end, level with its pop-up at `y`.
    QPoint gearOnScreen(int y) {
        const QByteArray geometry = TestSupport::runTool(
            "xdotool", {"getwindowgeometry", "--shell", QString::number(window)});
        int right = 0;
        for (const QByteArray& line : geometry.split('\n')) {
            if (line.startsWith("X="))
                right += line.mid(2).toInt();
            if (line.startsWith("WIDTH="))
                right += line.mid(6).toInt();
        }
        EXPECT_GT(right, canvas.right());
        return QPoint(right - 10 - 13, y);
    }

    QTemporaryDir dir;
    QString themes;
    QString project;
    std::unique_ptr<EditorProcess> editor;
    quint32 window = 0;
    QRect canvas;
};

TEST_F(ThemesInTheEditor, TheFirstStartInstallsTheThemesAndTheToolsDrawWithTheBasicStyles) {
    EXPECT_TRUE(waitFor([&] {
        return QFile::exists(themes + QStringLiteral("/Basic")) &&
               QFile::exists(themes + QStringLiteral("/Urban"));
    }));
    // An arrow: the Basic theme's first arrow, with its head, in the first colour.
    key("ctrl+shift+a");
    const int axis = canvas.top() + 120;
    const QPoint a(canvas.left() + 100, axis);
    const QPoint b(canvas.left() + 420, axis);
    dragOnScreen(a, b, 12);
    const auto lines = saveExpecting<LineGraphic>(1);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_NE(lines[0]->secondHeadStyle(), 0) << "the arrow has its head";
    ASSERT_TRUE(lines[0]->strokeColor());
    EXPECT_TRUE(near(lines[0]->strokeColor()->toQColor(), kBasicFirstColour, 2));
    // On the screen: the head stands out from the line at one end; along the middle the line is
    // thin.
    QImage shot;
    int headA = 0, headB = 0;
    waitFor([&] {
        shot = screenshot();
        headA =
            pixelsOffAxis(shot, QRect(a.x() - 4, axis - 20, 34, 40), axis, 4, kBasicFirstColour);
        headB =
            pixelsOffAxis(shot, QRect(b.x() - 30, axis - 20, 34, 40), axis, 4, kBasicFirstColour);
        return std::max(headA, headB) > 12;
    });
    EXPECT_GT(std::max(headA, headB), 12) << "an arrowhead on the screen";
    EXPECT_EQ(pixelsOffAxis(shot, QRect(canvas.left() + 220, axis - 20, 80, 40), axis, 4,
                            kBasicFirstColour),
              0)
        << "the line between the ends is no wider than the style's width";

    // A shape: an outline in the first colour, the canvas showing through inside.
    key("ctrl+shift+r");
    const QPoint c(canvas.left() + 150, canvas.top() + 220);
    const QPoint d(canvas.left() + 400, canvas.top() + 360);
    dragOnScreen(c, d, 12);
    const auto shapes = saveExpecting<RegularPolygonGraphic>(1);
    ASSERT_EQ(shapes.size(), 1);
    EXPECT_FALSE(shapes[0]->fillColor() && shapes[0]->fillColor()->alpha() > 0) << "no fill";
    const QPoint inside = (c + d) / 2;
    ASSERT_TRUE(waitFor([&] {
        shot = screenshot();
        return near(QColor(shot.pixel(c.x(), inside.y())), kBasicFirstColour);
    })) << "the outline is drawn";
    EXPECT_EQ(QColor(shot.pixel(inside)), kCanvasColour) << "the inside shows the canvas";
    keepScreenshot(shot, "themes-first-start.png");
}

TEST_F(ThemesInTheEditor, AThemeFileOpenedWithTheEditorBecomesCurrentAndABadOneIsKept) {
    ASSERT_TRUE(waitFor([&] { return QFile::exists(themes + QStringLiteral("/Basic")); }));
    const QString fresh = dir.filePath("fresh.visttheme");
    {
        QFile file(fresh);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            R"({"Name": "Fresh", "Version": "1.0", "ThemeColors": ["#FF1030F0"], "QuickStyles": [
            {"ToolMode": "Arrow", "ArrowStart": "Flat", "ArrowEnd": "TArrow", "ForegroundColor": "#FF1030F0",
             "Opacity": 100, "StrokeWidth": 7, "DropShadowEnabled": "false"}]})");
    }
    openWithEditor(fresh);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(themes + QStringLiteral("/Fresh")); }))
        << "the theme is added";
    key("ctrl+shift+a");
    const int axis = canvas.top() + 200;
    dragOnScreen(QPoint(canvas.left() + 100, axis), QPoint(canvas.left() + 400, axis), 12);
    const auto lines = saveExpecting<LineGraphic>(1);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0]->secondHeadStyle(), 6) << "the next arrow takes the new theme's first arrow";
    EXPECT_EQ(lines[0]->strokeWidth(), 7.0f);
    ASSERT_TRUE(lines[0]->strokeColor());
    EXPECT_TRUE(near(lines[0]->strokeColor()->toQColor(), kFreshColour, 2));
    QImage shot;
    ASSERT_TRUE(waitFor([&] {
        shot = screenshot();
        return near(QColor(shot.pixel(canvas.left() + 250, axis)), kFreshColour);
    })) << "drawn in the new theme's colour";
    keepScreenshot(shot, "themes-fresh.png");

    // A damaged theme file: one alert, and the file as it was.
    const QString bad = dir.filePath("bad.visttheme");
    const QByteArray garbage("{\"Name\": \"Bad\", \"QuickStyles\": [ not json");
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    const QList<quint32> before = visibleWindows(editor->pid());
    const QStringList themesBefore = QDir(themes).entryList(QDir::Files);
    openWithEditor(bad);
    QList<quint32> after;
    ASSERT_TRUE(waitFor([&] {
        after = visibleWindows(editor->pid());
        return after.size() > before.size();
    })) << "an alert";
    EXPECT_EQ(visibleWindows(editor->pid()).size(), before.size() + 1) << "one alert";
    EXPECT_EQ(bytesOf(bad), garbage);
    EXPECT_EQ(QDir(themes).entryList(QDir::Files), themesBefore) << "no theme added";
    quint32 alert = 0;
    for (quint32 w : after)
        if (!before.contains(w))
            alert = w;
    xdotool({"windowactivate", "--sync", QString::number(alert)});
    xdotool({"key", "Return"});
    EXPECT_TRUE(waitFor([&] { return visibleWindows(editor->pid()).size() == before.size(); }))
        << "OK closes it";
}

// The editor on a slow disk: a read of a file whose name ends in ".slow.visttheme" waits until
// the test lets it go.
class ThemesOnASlowDisk : public ThemesInTheEditor {
protected:
    void prepare(Platform::UserDefaults&) override { qputenv("LD_PRELOAD", SLOW_READS_LIBRARY); }
    void SetUp() override {
        ThemesInTheEditor::SetUp();
        qunsetenv("LD_PRELOAD");
    }
};

TEST_F(ThemesOnASlowDisk, ATenThousandStyleThemeImportsUnderItsSheetWhileTheEditorAnswers) {
    ASSERT_TRUE(waitFor([&] { return QFile::exists(themes + QStringLiteral("/Basic")); }));
    QJsonArray styles;
    for (int i = 0; i < Platform::Limits::kMaxThemeEntries; ++i)
        styles.append(QJsonObject{{"ToolMode", "Arrow"},
                                  {"ArrowEnd", "TArrow"},
                                  {"ForegroundColor", "#FF1030F0"},
                                  {"Opacity", 100},
                                  {"StrokeWidth", 1 + i % 20}});
    const QString many = dir.filePath("Many.slow.visttheme");
    {
        QFile file(many);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"Name", "Many"},
                                             {"Version", "1.0"},
                                             {"ThemeColors", QJsonArray{"#FF1030F0"}},
                                             {"QuickStyles", styles}})
                       .toJson(QJsonDocument::Compact));
    }
    // Of its own colour: the restart below finds the themed project's canvas by its colour, and
    // may bring this one back beside it.
    const QString other = dir.filePath("Other.vistproj");
    ASSERT_EQ(writePlainProject(other, QSize(300, 200), QColor(200, 60, 60)), QString());
    const QList<quint32> before = visibleWindows(editor->pid());
    openWithEditor(many);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(many + ".waiting"); })) << "the read began";
    EXPECT_TRUE(waitFor([&] { return visibleWindows(editor->pid()).size() == before.size() + 1; }))
        << "the import's sheet";

    // While the disk holds the file, the editor answers: a project handed over opens.
    openWithEditor(other);
    EXPECT_TRUE(waitFor([&] { return windowTitled(editor->pid(), "Other") != 0; }))
        << "the project handed over during the import";
    EXPECT_FALSE(QFile::exists(many + ".main")) << "read on the main thread";

    TestSupport::writeFile(many + ".go", {});
    Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
    ASSERT_TRUE(waitFor([&] {
        defaults.synchronize();
        return defaults.stringForKey(QStringLiteral("currentThemeNameKey")) ==
               QStringLiteral("Many");
    })) << "the theme is added and current";
    EXPECT_TRUE(waitFor([&] { return visibleWindows(editor->pid()).size() == before.size(); }))
        << "the sheet closes, and no alert";

    // A new start reads it back, current and whole.
    ASSERT_TRUE(editor->quit(windowTitled(editor->pid(), "Other")));
    startEditor();
    defaults.synchronize();
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("currentThemeNameKey")), QStringLiteral("Many"));
    EXPECT_EQ(visibleWindows(editor->pid()).size(), 1) << "no alert at the start";
    QString why;
    const auto saved = ToolTheme::unarchiveThemeAtPath(themes + QStringLiteral("/Many"), &why);
    ASSERT_TRUE(saved) << why.toStdString();
    EXPECT_GE(saved->toolStyles().size(), Platform::Limits::kMaxThemeEntries);
}

TEST_F(ThemesInTheEditor, ToolsExportThemeWritesTheCurrentThemeWhereThePanelSays) {
    ASSERT_TRUE(waitFor([&] { return QFile::exists(themes + QStringLiteral("/Basic")); }));
    const QString title = QStringLiteral("Export Theme");
    // Tools ▸ Export Theme..., as the keyboard reaches it; asked again only when the keys were
    // lost (no menu open and no panel), never while a panel is on its way.
    quint32 panel = 0;
    bool asked = false;
    ASSERT_TRUE(waitFor([&] {
        if (!asked || activeWindowIs(window)) {
            asked = true;
            chooseFromEditorMenu(editor->pid(), window, "Tools", "Export Theme...");
        }
        return TestSupport::waitUntil(
            [&] {
                panel = windowTitled(editor->pid(), title);
                return panel != 0;
            },
            std::chrono::seconds(10));
    })) << "the export panel";
    xdotool({"windowactivate", "--sync", QString::number(panel)});
    QImage shown;
    ASSERT_TRUE(waitFor([&] {
        shown = QGuiApplication::primaryScreen()->grabWindow(panel).toImage();
        return !shown.isNull() && shown.width() > 100;
    }));
    if (const QString folder = qEnvironmentVariable("VISTREL_TEST_SCREENSHOTS"); !folder.isEmpty())
        shown.save(folder + QStringLiteral("/themes-export-panel.png"));
    // The proposed name typed over with a file of the test's (the panel adds the extension).
    const QString target = dir.filePath("Exported.visttheme");
    ASSERT_TRUE(waitFor([&] {
        if (windowTitled(editor->pid(), title) != 0) {
            xdotool({"windowactivate", "--sync", QString::number(panel)});
            xdotool({"key", "--clearmodifiers", "ctrl+a"});
            xdotool({"type", "--delay", "20", dir.filePath("Exported")});
            xdotool({"key", "Return"});
        }
        return TestSupport::waitUntil([&] { return QFile::exists(target); },
                                      std::chrono::seconds(5));
    })) << "the theme file is written";
    const QJsonObject written = QJsonDocument::fromJson(bytesOf(target)).object();
    EXPECT_EQ(written.value("Name").toString(), QStringLiteral("Basic"));
    EXPECT_EQ(written.value("Version").toString(), QStringLiteral("1.0"));
    EXPECT_EQ(written.value("ThemeColors").toArray().first().toString(),
              QStringLiteral("#FFE53935"));
    EXPECT_GT(written.value("QuickStyles").toArray().size(), 10);
    EXPECT_TRUE(waitFor([&] { return windowTitled(editor->pid(), title) == 0; }))
        << "the panel closes";
}

// The editor started after a run of a version before 3.0.3 that left its sample styles among the
// stored quick styles, beside one of the user's own.
class ThemesAfterAnOldVersion : public ThemesInTheEditor {
protected:
    void prepare(Platform::UserDefaults& defaults) override {
        ToolTheme::registerArchiveClass();
        samples = GalleryStyleManager::oldSampleStyles();
        own = GalleryItem::galleryItemWithGraphic(std::make_shared<LineGraphic>());
        own->docObject()->setStrokeColor(Platform::Color::rgb(0.2, 0.4, 0.6));
        QVariantList blocks;
        for (const GalleryItemRef& item : {samples.value(0), own}) {
            const Platform::ObjectRef root = item;
            blocks.append(Platform::KeyedArchiver::archivedData(Platform::toVariant(root)));
        }
        defaults.setObject(blocks, QStringLiteral("GalleryItems4.0"));
        defaults.setObject(QStringLiteral("3.0.2"), QStringLiteral("lastLaunchedVistrelVersion"));
    }
    void TearDown() override {
        Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
        defaults.removeObjectForKey(QStringLiteral("GalleryItems4.0"));
        defaults.removeObjectForKey(QStringLiteral("lastLaunchedVistrelVersion"));
        defaults.synchronize();
    }
    QList<GalleryItemRef> samples;
    GalleryItemRef own;
};

TEST_F(ThemesAfterAnOldVersion, TheOldSamplesAreGoneAndTheUsersOwnStyleIsInTheBasicTheme) {
    ASSERT_FALSE(samples.isEmpty()) << "the old sample styles ship with the editor";
    ToolThemeRef basic;
    ASSERT_TRUE(waitFor([&] {
        basic = ToolTheme::unarchiveThemeAtPath(themes + QStringLiteral("/Basic"));
        return basic != nullptr;
    }));
    const auto holds = [&](const GalleryItemRef& style) {
        return std::any_of(
            basic->toolStyles().begin(), basic->toolStyles().end(),
            [&](const GalleryItemRef& item) { return item->isEqualToGalleryItem(*style); });
    };
    EXPECT_TRUE(holds(own)) << "the user's own style moved into the theme";
    EXPECT_FALSE(holds(samples.first())) << "the old sample did not";
}

// The quick styles in the sidebar, as a person uses them.

// Where a colour shows in the sidebar's quick styles (right of the canvas, above its properties).
// The first (topmost) cell showing it.
QRect styleOnScreen(const QImage& shot, const QRect& canvas, const QColor& colour) {
    QRect box;
    for (int y = std::max(0, canvas.top() - 40); y < std::min(shot.height(), canvas.top() + 260);
         ++y)
        for (int x = canvas.right() + 12; x < shot.width(); ++x)
            if (near(QColor(shot.pixel(x, y)), colour, 12) && (box.isNull() || y < box.top() + 45))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The box of the canvas' pixels in a colour.
QRect styleOnCanvas(const QImage& shot, const QRect& canvas, const QColor& colour) {
    QRect box;
    for (int y = canvas.top(); y <= canvas.bottom(); ++y)
        for (int x = canvas.left(); x <= canvas.right(); ++x)
            if (near(QColor(shot.pixel(x, y)), colour, 12))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Where the style of `colour` shows in the sidebar once it does; empty when it never does.
// `shot` is the screenshot it was found in.
QRect waitForStyleOnScreen(const QRect& canvas, const QColor& colour, QImage& shot) {
    QRect found;
    waitFor([&] {
        shot = screenshot();
        found = styleOnScreen(shot, canvas, colour);
        return found.width() > 10 && found.height() > 10;
    });
    return found.width() > 10 && found.height() > 10 ? found : QRect();
}

const QColor kBasicThirdColour(0xFD, 0xD8, 0x35);
const QColor kUrbanFourthColour(0xF6, 0xAE, 0x2D);

TEST_F(ThemesInTheEditor, AClickedQuickStyleRestylesTheSelectedArrowAndTheNextOne) {
    key("ctrl+shift+a");
    QImage shot;
    const QRect third = waitForStyleOnScreen(canvas, kBasicThirdColour, shot);
    ASSERT_FALSE(third.isEmpty()) << "the Basic theme's third arrow style in the sidebar";
    keepWholeScreenshot(shot, "gallery-basic.png");
    // An arrow, selected by a click on it; the third style restyles it.
    const int axis = canvas.top() + 150;
    dragOnScreen(QPoint(canvas.left() + 100, axis), QPoint(canvas.left() + 400, axis), 12);
    ASSERT_EQ(saveExpecting<LineGraphic>(1).size(), 1);
    clickOnScreen(QPoint(canvas.left() + 250, axis));
    clickOnScreen(third.center());
    QList<std::shared_ptr<LineGraphic>> lines;
    ASSERT_TRUE(waitFor([&] {
        lines = saveExpecting<LineGraphic>(1);
        return lines.size() == 1 && lines[0]->strokeColor() &&
               near(lines[0]->strokeColor()->toQColor(), kBasicThirdColour, 2);
    })) << "the selected arrow takes the style";
    ASSERT_TRUE(waitFor([&] {
        shot = screenshot();
        // Off the middle, where the selection has a knob.
        return near(QColor(shot.pixel(canvas.left() + 200, axis)), kBasicThirdColour);
    })) << "drawn in the style's colour";
    keepWholeScreenshot(shot, "gallery-restyled-selection.png");
    // One undo puts the first style back.
    key("ctrl+z");
    ASSERT_TRUE(waitFor([&] {
        lines = saveExpecting<LineGraphic>(1);
        return lines.size() == 1 && lines[0]->strokeColor() &&
               near(lines[0]->strokeColor()->toQColor(), kBasicFirstColour, 2);
    })) << "one Ctrl+Z undoes the restyle";
    // With nothing selected a click restyles the tool: the next arrow is drawn in that style.
    key("Escape");
    clickOnScreen(third.center());
    const int second = canvas.top() + 300;
    dragOnScreen(QPoint(canvas.left() + 100, second), QPoint(canvas.left() + 400, second), 12);
    ASSERT_TRUE(waitFor([&] {
        lines = saveExpecting<LineGraphic>(2);
        return lines.size() == 2;
    }));
    const int restyled = int(std::count_if(lines.begin(), lines.end(), [](const auto& l) {
        return l->strokeColor() && near(l->strokeColor()->toQColor(), kBasicThirdColour, 2);
    }));
    EXPECT_EQ(restyled, 1) << "the new arrow in the clicked style, the first one as it was";
    ASSERT_TRUE(waitFor([&] {
        shot = screenshot();
        return near(QColor(shot.pixel(canvas.left() + 200, second)), kBasicThirdColour);
    }));
    keepWholeScreenshot(shot, "gallery-restyled.png");
}

TEST_F(ThemesInTheEditor, AQuickStyleDraggedOntoTheCanvasDrawsAnArrowThere) {
    key("ctrl+shift+a");
    QImage shot;
    const QRect third = waitForStyleOnScreen(canvas, kBasicThirdColour, shot);
    ASSERT_FALSE(third.isEmpty()) << "the Basic theme's third arrow style in the sidebar";
    const QPoint target(canvas.left() + 300, canvas.top() + 200);
    dragOnScreen(third.center(), target, 24);
    QList<std::shared_ptr<LineGraphic>> lines;
    ASSERT_TRUE(waitFor([&] {
        lines = saveExpecting<LineGraphic>(1);
        return lines.size() == 1;
    })) << "one arrow dropped";
    ASSERT_TRUE(lines[0]->strokeColor());
    EXPECT_TRUE(near(lines[0]->strokeColor()->toQColor(), kBasicThirdColour, 2))
        << "in the dragged style";
    ASSERT_TRUE(waitFor([&] {
        shot = screenshot();
        return styleOnCanvas(shot, canvas, kBasicThirdColour).contains(target);
    })) << "drawn on the canvas around the drop";
    keepWholeScreenshot(shot, "gallery-dragged-onto-canvas.png");
}

// The colours of the stored arrow styles of a theme, in their order; none while it cannot be read.
QList<QColor> storedArrowColours(const QString& themePath) {
    QList<QColor> colours;
    if (const auto theme = ToolTheme::unarchiveThemeAtPath(themePath))
        for (const GalleryItemRef& item : theme->toolStyles())
            if (item->docObject() && item->docObject()->toolType() == ShapeGraphic::ToolArrow &&
                item->docObject()->strokeColor())
                colours.append(item->docObject()->strokeColor()->toQColor());
    return colours;
}

bool sameColours(const QList<QColor>& a, const QList<QColor>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!near(a[i], b[i], 2))
            return false;
    return true;
}

// Whether the first row of the sidebar's styles shows the colours left to right in this order.
bool firstRowShows(const QImage& shot, const QRect& canvas, const QList<QColor>& colours) {
    int left = -1, top = -1;
    for (const QColor& colour : colours) {
        const QRect box = styleOnScreen(shot, canvas, colour);
        if (box.width() <= 10 || box.center().x() <= left ||
            (top >= 0 && std::abs(box.top() - top) > 12))
            return false;
        left = box.center().x();
        top = box.top();
    }
    return true;
}

TEST_F(ThemesInTheEditor,
       AQuickStyleDraggedWithinTheGalleryMovesThereAndKeepsItsPlaceAfterARestart) {
    key("ctrl+shift+a");
    QImage shot;
    const QRect third = waitForStyleOnScreen(canvas, kBasicThirdColour, shot);
    ASSERT_FALSE(third.isEmpty()) << "the Basic theme's third arrow style in the sidebar";
    const QRect first = styleOnScreen(shot, canvas, kBasicFirstColour);
    ASSERT_TRUE(first.isValid());
    const QString basic = themes + QStringLiteral("/Basic");
    QList<QColor> before;
    ASSERT_TRUE(waitFor([&] {
        before = storedArrowColours(basic);
        return before.size() >= 3;
    }));
    ASSERT_TRUE(near(before[0], kBasicFirstColour, 2) && near(before[2], kBasicThirdColour, 2));
    const QColor second = before[1];
    ASSERT_TRUE(firstRowShows(shot, canvas, {kBasicFirstColour, second, kBasicThirdColour}));

    // Let go over the left half of the first cell: the third style goes before it.
    dragAcross(third.center(), QPoint(first.center().x() - 10, first.center().y()));
    QList<QColor> expected = before;
    expected.move(2, 0);
    QList<QColor> stored;
    ASSERT_TRUE(waitFor([&] {
        stored = storedArrowColours(basic);
        return sameColours(stored, expected);
    })) << "the theme is saved in the new order ("
        << stored.size() << " arrow styles)";
    ASSERT_TRUE(waitFor([&] {
        shot = screenshot();
        return firstRowShows(shot, canvas, {kBasicThirdColour, kBasicFirstColour, second});
    })) << "the sidebar shows the dragged style first";
    EXPECT_FALSE(styleOnCanvas(shot, canvas, kBasicThirdColour).isValid())
        << "nothing dropped onto the canvas";
    keepWholeScreenshot(shot, "gallery-reordered.png");

    // A new start shows the styles in the order they were left in.
    ASSERT_TRUE(editor->quit(window));
    startEditor();
    key("ctrl+shift+a");
    EXPECT_TRUE(waitFor([&] {
        shot = screenshot();
        return firstRowShows(shot, canvas, {kBasicThirdColour, kBasicFirstColour, second});
    })) << "the order after a restart";
    EXPECT_TRUE(sameColours(storedArrowColours(basic), expected));
}

// Columns of the screenshot between `left` and `right` holding a vertical run of at least
// `length` pixels of the theme's blue within the rows `rows`.
QList<int> blueColumns(const QImage& shot, int left, int right, const QRect& rows, int length) {
    const QColor blue = KRKThemeManager::sharedInstance().vistrelBlueColor();
    QList<int> columns;
    for (int x = std::max(0, left); x <= std::min(right, shot.width() - 1); ++x) {
        int run = 0, longest = 0;
        for (int y = std::max(0, rows.top()); y <= std::min(rows.bottom(), shot.height() - 1);
             ++y) {
            run = near(QColor(shot.pixel(x, y)), blue, 12) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest >= length)
            columns.append(x);
    }
    return columns;
}

TEST_F(ThemesInTheEditor, WhileAQuickStyleIsDraggedInTheGalleryAPinShowsWhereItWillGo) {
    key("ctrl+shift+a");
    QImage shot;
    const QRect third = waitForStyleOnScreen(canvas, kBasicThirdColour, shot);
    ASSERT_FALSE(third.isEmpty()) << "the Basic theme's third arrow style in the sidebar";
    const QRect first = styleOnScreen(shot, canvas, kBasicFirstColour);
    ASSERT_TRUE(first.isValid());
    const QString basic = themes + QStringLiteral("/Basic");
    QList<QColor> before;
    ASSERT_TRUE(waitFor([&] {
        before = storedArrowColours(basic);
        return before.size() >= 3;
    }));
    const QColor second = before[1];
    const QRect secondBox = styleOnScreen(shot, canvas, second);
    ASSERT_TRUE(firstRowShows(shot, canvas, {kBasicFirstColour, second, kBasicThirdColour}));
    // The pin goes in the gap between the first two cells; what is blue there already (a
    // selection's frame) does not count. The dragged picture hangs around the pointer, held
    // low in the cell, so the pin's upper part shows above it.
    const QRect rows(0, secondBox.top() - 20, 1, secondBox.height() / 2 + 20);
    const int length = 6;
    const QList<int> already =
        blueColumns(shot, first.right() + 1, secondBox.center().x(), rows, length);

    // The third style held over the left half of the second cell.
    const QPoint over(secondBox.center().x() - 10, secondBox.bottom());
    ASSERT_TRUE(TestSupport::movePointerTo(third.center()));
    xdotool({"mousedown", "1"});
    for (int i = 1; i <= 12; ++i)
        TestSupport::movePointerTo(third.center() + (over - third.center()) * i / 12);
    QList<int> pinned;
    const bool shown = waitFor([&] {
        TestSupport::movePointerTo(over + QPoint(0, -1));
        TestSupport::movePointerTo(over);
        shot = screenshot();
        pinned = blueColumns(shot, first.right() + 1, secondBox.center().x(), rows, length);
        for (int column : already)
            pinned.removeAll(column);
        return !pinned.isEmpty();
    });
    keepWholeScreenshot(shot, "gallery-drag-pin.png");
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(shown) << "no pin between the first two styles while the drag is held";
    EXPECT_LE(pinned.size(), 2) << "one line, not a band";

    QList<QColor> expected = before;
    expected.move(2, 1);
    QList<QColor> stored;
    ASSERT_TRUE(waitFor([&] {
        stored = storedArrowColours(basic);
        return sameColours(stored, expected);
    })) << "the theme is saved in the new order";
    ASSERT_TRUE(waitFor([&] {
        shot = screenshot();
        return firstRowShows(shot, canvas, {kBasicFirstColour, kBasicThirdColour, second});
    })) << "the sidebar shows the dragged style second";
    QList<int> left = blueColumns(shot, first.right() + 1, secondBox.center().x(), rows, length);
    for (int column : already)
        left.removeAll(column);
    EXPECT_TRUE(left.isEmpty()) << "the pin goes with the drag";
}

// The editor started with no favourite styles.
class FavoritesInTheEditor : public ThemesInTheEditor {
protected:
    void prepare(Platform::UserDefaults& defaults) override {
        QFile::remove(favoritesFile());
        defaults.removeObjectForKey(
            QString::fromLatin1(FavoriteStylesManager::kLastSelectedStyleKey));
    }
    static QString favoritesFile() {
        return QDir(URLVistrelDirectories::vistrelSharedGroupContainerURL())
            .filePath(QString::fromLatin1(FavoriteStylesManager::kFileName));
    }
    // The colours of the stored favourites.
    static QList<QColor> storedFavourites() {
        QList<QColor> colours;
        if (const auto theme = ToolTheme::unarchiveThemeAtPath(favoritesFile()))
            for (const GalleryItemRef& item : theme->toolStyles())
                if (item->docObject() && item->docObject()->strokeColor())
                    colours.append(item->docObject()->strokeColor()->toQColor());
        return colours;
    }
    // The Favorites button of the toolbar, found by its picture.
    void chooseFavoritesTool() {
        QPoint button;
        ASSERT_TRUE(waitFor([&] {
            const QImage shot = screenshot();
            button = findPicture(shot, QStringLiteral("editor-favoritesTool"), 24,
                                 QRect(0, 0, shot.width(), canvas.top()),
                                 KRKThemeManager::sharedInstance().textColor());
            return !button.isNull();
        })) << "the Favorites button on the toolbar";
        clickOnScreen(button);
    }
};

TEST_F(FavoritesInTheEditor, AStarredStyleShowsUnderFavoritesDrawsAndIsStillThereAfterARestart) {
    key("ctrl+shift+a");
    QImage shot;
    const QRect third = waitForStyleOnScreen(canvas, kBasicThirdColour, shot);
    ASSERT_FALSE(third.isEmpty()) << "the Basic theme's third arrow style in the sidebar";
    // Its menu's "Add to Favorites".
    ASSERT_TRUE(EditorDesktop::chooseMenuItemNamed(
        editor->pid(),
        [&] {
            TestSupport::runTool("xdotool",
                                 {"mousemove", "--sync", QString::number(third.center().x()),
                                  QString::number(third.center().y())});
            TestSupport::runTool("xdotool", {"click", "3"});
        },
        QStringLiteral("Add to Favorites")))
        << "the style's menu did not take Add to Favorites";
    ASSERT_TRUE(waitFor([&] {
        const QList<QColor> stored = storedFavourites();
        return stored.size() == 1 && near(stored[0], kBasicThirdColour, 2);
    })) << "the style is stored among the favourites";

    // Under the Favorites tool the gallery holds that style alone; chosen, it draws.
    chooseFavoritesTool();
    QRect favourite;
    ASSERT_TRUE(waitFor([&] {
        shot = screenshot();
        favourite = styleOnScreen(shot, canvas, kBasicThirdColour);
        return favourite.width() > 10 && !styleOnScreen(shot, canvas, kBasicFirstColour).isValid();
    })) << "the favourite in the Favorites gallery, the other arrows gone";
    keepWholeScreenshot(shot, "gallery-favorites.png");
    clickOnScreen(favourite.center());
    const int axis = canvas.top() + 200;
    dragOnScreen(QPoint(canvas.left() + 100, axis), QPoint(canvas.left() + 400, axis), 12);
    QList<std::shared_ptr<LineGraphic>> lines;
    ASSERT_TRUE(waitFor([&] {
        lines = saveExpecting<LineGraphic>(1);
        return lines.size() == 1;
    })) << "an arrow drawn with the Favorites tool";
    ASSERT_TRUE(lines[0]->strokeColor());
    EXPECT_TRUE(near(lines[0]->strokeColor()->toQColor(), kBasicThirdColour, 2))
        << "in the favourite's style";

    // A new start: the favourite is still in the Favorites gallery.
    ASSERT_TRUE(editor->quit(window));
    startEditor();
    key("ctrl+shift+a"); // from the Arrow tool, whichever tool the editor came back with
    chooseFavoritesTool();
    EXPECT_TRUE(waitFor([&] {
        shot = screenshot();
        return styleOnScreen(shot, canvas, kBasicThirdColour).width() > 10 &&
               !styleOnScreen(shot, canvas, kBasicFirstColour).isValid();
    })) << "the favourite after a restart";
}

TEST_F(ThemesInTheEditor, SwitchingToUrbanChangesTheQuickStylesThumbnails) {
    key("ctrl+shift+a");
    QImage shot;
    ASSERT_TRUE(waitFor([&] {
        shot = screenshot();
        return styleOnScreen(shot, canvas, kBasicThirdColour).width() > 10;
    }));
    // The pop-up of the theme strip: its menu's Urban.
    const QRect basicArea = styleOnScreen(shot, canvas, kBasicFirstColour);
    ASSERT_TRUE(basicArea.isValid());
    const QPoint popUp(canvas.right() + 150, basicArea.top() - 22);
    ASSERT_TRUE(EditorDesktop::chooseMenuItemNamed(
        editor->pid(), [&] { clickOnScreen(popUp); }, QStringLiteral("Urban")))
        << "the theme pop-up did not take Urban";
    ASSERT_TRUE(waitFor([&] {
        shot = screenshot();
        return styleOnScreen(shot, canvas, kUrbanFourthColour).width() > 10 &&
               !styleOnScreen(shot, canvas, kBasicThirdColour).isValid();
    })) << "the Urban arrows in place of the Basic ones";
    keepWholeScreenshot(shot, "gallery-urban.png");
    Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
    EXPECT_TRUE(waitFor([&] {
        defaults.synchronize();
        return defaults.stringForKey(QStringLiteral("currentThemeNameKey")) ==
               QLatin1String("Urban");
    }));
    // The gear at the strip's right end opens the theme actions; Duplicate makes a copy current.
    const QPoint gear = gearOnScreen(popUp.y());
    ASSERT_TRUE(EditorDesktop::chooseMenuItemNamed(
        editor->pid(), [&] { clickOnScreen(gear); }, QStringLiteral("Duplicate")))
        << "the actions menu did not take Duplicate";
    EXPECT_TRUE(waitFor([&] {
        defaults.synchronize();
        const QString current = defaults.stringForKey(QStringLiteral("currentThemeNameKey"));
        return current.startsWith(QLatin1String("Urban")) && current != QLatin1String("Urban");
    })) << "a duplicate of Urban is current";
}

TEST_F(ThemesInTheEditor, AStylesFileOpenedWithTheEditorShowsTheImportWindow) {
    ASSERT_TRUE(waitFor([&] { return QFile::exists(themes + QStringLiteral("/Basic")); }));
    const QString styles = dir.filePath("mine.vistrelstyles");
    {
        QFile file(styles);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"Name": "", "Version": "1.0", "ThemeColors": [], "QuickStyles": [
            {"ToolMode": "Arrow", "ArrowStart": "Flat", "ArrowEnd": "TArrow", "ForegroundColor": "#FF1030F0",
             "Opacity": 100, "StrokeWidth": 7, "DropShadowEnabled": "false"}]})");
    }
    openWithEditor(styles);
    quint32 importWindow = 0;
    ASSERT_TRUE(waitFor([&] {
        importWindow = windowTitled(editor->pid(), "Import Quick Styles");
        return importWindow != 0;
    })) << "the import window";
    // Import into the current theme: the style joins Basic.
    xdotool({"windowactivate", "--sync", QString::number(importWindow)});
    xdotool({"key", "Return"});
    ASSERT_TRUE(waitFor([&] {
        const auto basic = ToolTheme::unarchiveThemeAtPath(themes + QStringLiteral("/Basic"));
        return basic && std::any_of(basic->toolStyles().begin(), basic->toolStyles().end(),
                                    [](const GalleryItemRef& item) {
                                        return item->docObject() &&
                                               item->docObject()->strokeColor() &&
                                               near(item->docObject()->strokeColor()->toQColor(),
                                                    kFreshColour, 2);
                                    });
    })) << "the style is in the Basic theme";
}

TEST_F(ThemesInTheEditor, NewThemeWithThreeColoursMakesACurrentThemeWhoseArrowsComeInThem) {
    key("ctrl+shift+a");
    QImage shot;
    QRect first;
    ASSERT_TRUE(waitFor([&] {
        shot = screenshot();
        first = styleOnScreen(shot, canvas, kBasicFirstColour);
        return first.width() > 10;
    }));
    const QPoint gear = gearOnScreen(first.top() - 22);
    ASSERT_TRUE(EditorDesktop::chooseMenuItemNamed(
        editor->pid(), [&] { clickOnScreen(gear); }, QStringLiteral("New Theme...")))
        << "the actions menu did not take New Theme...";
    quint32 editorWindow = 0;
    ASSERT_TRUE(waitFor([&] {
        editorWindow = windowTitled(editor->pid(), "New Theme");
        return editorWindow != 0;
    })) << "the New Theme window";
    xdotool({"windowactivate", "--sync", QString::number(editorWindow)});
    xdotool({"key", "--clearmodifiers", "ctrl+a"});
    xdotool({"type", "--delay", "20", "Trio"});

    // Each colour through its well: Space opens the well's pop-up of presets, Space on its
    // "Colors..." button the shared colour picker, where the colour is typed into the HTML
    // field; Escape closes the picker and the row takes the colour (its previews show it). The
    // keys go from the name to the first well, and a well added or changed keeps the focus.
    const QList<QColor> colours{QColor(0xD8, 0x1B, 0x60), QColor(0x43, 0xA0, 0x47),
                                QColor(0x1E, 0x88, 0xE5)};
    const auto shownInEditor = [&](const QColor& colour) {
        const QImage shown = QGuiApplication::primaryScreen()->grabWindow(editorWindow).toImage();
        int count = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                count += near(QColor(shown.pixel(x, y)), colour, 6) ? 1 : 0;
        return count;
    };
    const auto pickInDialog = [&](const QColor& colour) {
        const QList<quint32> shown = visibleWindows(editor->pid());
        xdotool({"key", "space"});
        ASSERT_TRUE(waitFor([&] { return visibleWindows(editor->pid()).size() > shown.size(); }))
            << "the well's pop-up";
        xdotool({"key", "space"});
        quint32 picker = 0;
        ASSERT_TRUE(waitFor([&] {
            picker = windowTitled(editor->pid(), "Colors");
            return picker != 0;
        })) << "the colour picker";
        xdotool({"windowactivate", "--sync", QString::number(picker)});
        xdotool({"key", "--clearmodifiers", "alt+h"});
        xdotool({"key", "--clearmodifiers", "ctrl+a"});
        xdotool({"type", "--delay", "20", colour.name()});
        xdotool({"key", "Escape"});
        ASSERT_TRUE(waitFor([&] { return windowTitled(editor->pid(), "Colors") == 0; }))
            << "the picker closes";
        xdotool({"windowactivate", "--sync", QString::number(editorWindow)});
        // The well alone is some 700 pixels; the previews of a taken colour many more.
        ASSERT_TRUE(waitFor([&] { return shownInEditor(colour) > 1500; }))
            << "the row takes " << qPrintable(colour.name());
    };
    xdotool({"key", "Tab"}); // the first well
    pickInDialog(colours[0]);
    xdotool({"key", "Tab", "space"}); // the add row (one colour: no delete button)
    pickInDialog(colours[1]);
    xdotool({"key", "Tab", "Tab", "space"}); // past the second row's delete button to the add row
    pickInDialog(colours[2]);
    if (const QString folder = qEnvironmentVariable("VISTREL_TEST_SCREENSHOTS"); !folder.isEmpty())
        QGuiApplication::primaryScreen()
            ->grabWindow(editorWindow)
            .toImage()
            .save(folder + QStringLiteral("/theme-new-three-colours.png"));
    xdotool({"key", "Tab", "Tab", "Tab", "Tab", "space"}); // delete, add, Cancel, then Create

    ToolThemeRef trio;
    ASSERT_TRUE(waitFor([&] {
        trio = ToolTheme::unarchiveThemeAtPath(themes + QStringLiteral("/Trio"));
        return trio != nullptr;
    })) << "the theme is saved";
    ASSERT_EQ(trio->colors().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(near(trio->colors()[i].toQColor(), colours[i], 2))
            << i << ": " << qPrintable(trio->colors()[i].toQColor().name());
    int arrows = 0;
    for (const GalleryItemRef& item : trio->toolStyles()) {
        const auto line = std::dynamic_pointer_cast<LineGraphic>(item->docObject());
        if (!line || !line->strokeColor())
            continue;
        ++arrows;
        EXPECT_TRUE(std::any_of(
            colours.begin(), colours.end(),
            [&](const QColor& c) { return near(line->strokeColor()->toQColor(), c, 2); }))
            << "an arrow style in " << qPrintable(line->strokeColor()->toQColor().name());
    }
    EXPECT_GT(arrows, 2) << "arrow styles made for the new theme";
    Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
    EXPECT_TRUE(waitFor([&] {
        defaults.synchronize();
        return defaults.stringForKey(QStringLiteral("currentThemeNameKey")) ==
               QLatin1String("Trio");
    })) << "the new theme is current";
    ASSERT_TRUE(waitFor([&] {
        shot = screenshot();
        return styleOnScreen(shot, canvas, colours[0]).width() > 10 &&
               !styleOnScreen(shot, canvas, kBasicFirstColour).isValid();
    })) << "the sidebar shows the new theme's arrows";
    keepWholeScreenshot(shot, "gallery-new-theme.png");
}

} // namespace
