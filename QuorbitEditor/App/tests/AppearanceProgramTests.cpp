// How the built editor looks to a person on the test desktop: its icon, the words it uses for
// the desktop's places, and every part of its window in the dark theme.
#include "QuorbitEditor/App/CaptureHelperLauncher.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"

#include <QColor>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace EditorDesktop;

namespace {

const QColor kCanvasColour(30, 160, 90);

void useTheme(int index) {
    Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
    editor.setInteger(index, QStringLiteral("editorThemeMode402"));
    editor.synchronize();
}

// Pixels near enough to a colour (the icon is scaled, so its edges blend).
int pixelsNear(const QImage& picture, const QColor& colour, int tolerance = 12) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c(picture.pixel(x, y));
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++count;
        }
    return count;
}

// The light patches of a picture outside `leaveOut`: 6 × 6 tiles nearly all of whose pixels
// are light. Text and the thin lines of line pickers, even light ones, fill no such tile; a
// light field, list, button or scroll bar (11 pixels or more across) does.
QList<QRect> lightTiles(const QImage& picture, const QRect& leaveOut, int threshold = 170) {
    constexpr int kTile = 6;
    QList<QRect> tiles;
    for (int y = 0; y + kTile <= picture.height(); y += kTile)
        for (int x = 0; x + kTile <= picture.width(); x += kTile) {
            const QRect tile(x, y, kTile, kTile);
            if (leaveOut.intersects(tile))
                continue;
            int light = 0;
            for (int ty = y; ty < y + kTile; ++ty)
                for (int tx = x; tx < x + kTile; ++tx)
                    light += QColor(picture.pixel(tx, ty)).lightness() > threshold;
            if (light * 10 >= kTile * kTile * 9)
                tiles.append(tile);
        }
    return tiles;
}

} // namespace

TEST(AppearanceProgram, TheProgramIconShowsOnTheWindowAndInTheAboutBox) {
    EditorProcess editor({});
    const quint32 main = waitForMainWindow(editor.pid());
    ASSERT_NE(main, 0u);
    // The window's icon as the desktop reads it (width, height, then ARGB words): the blue
    // of the suite's icon, opaque, fills its square (Qt has a picture of its own for windows
    // without one).
    const QString icon = QString::fromLocal8Bit(TestSupport::runTool(
        "xprop", {"-id", QString::number(main), "-notype", "32c", "_NET_WM_ICON"}, nullptr,
        std::chrono::seconds(20)));
    const QString brandBlue = QString::number(0xff2b5f8aU);
    EXPECT_GT(icon.count(QStringLiteral(" ") + brandBlue + QStringLiteral(",")), 100)
        << icon.left(200).toStdString();
    // Help ▸ About Vistrel 2019, as the keyboard reaches it.
    quint32 about = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            chooseFromEditorMenu(editor.pid(), main, "Help", "About Vistrel 2019");
            about = waitForWindowNamed(editor.pid(), QStringLiteral("About Vistrel 2019"));
            return about != 0;
        },
        std::chrono::seconds(40)));
    // The icon's blue square, scaled to 96 pixels, sits above the program's name.
    EXPECT_TRUE(waitFor([&] {
        return pixelsNear(screenshotOf(about), QColor(0x2b, 0x5f, 0x8a)) > 2000;
    })) << pixelsNear(screenshotOf(about), QColor(0x2b, 0x5f, 0x8a))
        << " pixels of the icon's blue";
    keyTo(about, "Escape");
    ASSERT_TRUE(editor.quit(main));
}

// The built editor started as by a user who has not yet answered the question at quit;
// ended by its id when the test is done.
class UnaskedEditor {
public:
    UnaskedEditor() {
        answerKeepHelperRunningQuestionForTheEditor(false);
        answerUsageDataQuestionForTheEditor();
        m_process.setProgram(EditorProcess::path());
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        m_process.waitForStarted();
    }
    ~UnaskedEditor() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        answerKeepHelperRunningQuestionForTheEditor(true);
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

TEST(AppearanceProgram, TheGeneralPaneAndTheQuitQuestionNameTheTrayAndThePanel) {
    UnaskedEditor editor;
    const quint32 main = waitForMainWindow(editor.pid());
    ASSERT_NE(main, 0u);
    keyTo(main, "ctrl+comma");
    const quint32 general = waitForWindowNamed(editor.pid(), QStringLiteral("General"));
    ASSERT_NE(general, 0u);
    QString text;
    ASSERT_TRUE(waitFor(
        [&] {
            text = recognisedText(screenshotOf(general));
            return text.contains(QStringLiteral("Capture window"));
        },
        std::chrono::seconds(60)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Tray icon"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Menu bar"), Qt::CaseInsensitive))
        << text.toStdString();
    keyTo(general, "Escape");
    ASSERT_TRUE(waitFor([&] { return windowNamed(editor.pid(), QStringLiteral("General")) == 0; }));
    quint32 question = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            keyTo(main, "ctrl+q");
            for (quint32 id : visibleWindows(editor.pid()))
                if (id != main)
                    question = id;
            return question != 0;
        },
        std::chrono::seconds(40)));
    ASSERT_TRUE(waitFor(
        [&] {
            text = recognisedText(screenshotOf(question));
            return text.contains(QStringLiteral("background"));
        },
        std::chrono::seconds(60)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("panel"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("dock"), Qt::CaseInsensitive)) << text.toStdString();
    // Cancel: the editor stays, and ends with the test.
    keyTo(question, "Escape");
}

TEST(AppearanceProgram, InTheDarkThemeNoPartOfTheWindowStaysLightAndTheToolbarShowsIconsOnly) {
    QTemporaryDir dir;
    const QString project = dir.filePath("Large.vistproj");
    // Larger than the window at its actual size: both scroll bars show.
    ASSERT_EQ(writePlainProject(project, QSize(1800, 1400), kCanvasColour), QString());
    const QStringList toolLabels = {"Arrow", "Text", "Callout", "Shape",     "Stamp",   "Fill",
                                    "Move",  "Blur", "Step",    "Favorites", "Library", "Capture"};
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        useTheme(dark ? 1 : 0);
        EditorProcess editor({project});
        const quint32 main = waitForWindowNamed(editor.pid(), QStringLiteral("Large"));
        ASSERT_NE(main, 0u);
        keyTo(main, "ctrl+0");
        // The Arrow tool: the sidebar shows its colour well, width field and head pickers.
        keyTo(main, "ctrl+shift+a");
        QImage shot;
        QRect canvas;
        ASSERT_TRUE(waitFor([&] {
            shot = screenshotOf(main);
            canvas = QRect();
            for (int y = 0; y < shot.height(); y += 2)
                for (int x = 0; x < shot.width(); x += 2)
                    if (QColor(shot.pixel(x, y)) == kCanvasColour)
                        canvas |= QRect(x, y, 2, 2);
            return canvas.width() > 400 && canvas.height() > 300;
        }));
        const QString toolbar = recognisedText(shot.copy(0, 0, shot.width(), 110));
        // Kept for a look by eye, beside the other pictures of the build.
        QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
        shot.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/editor-window-%1.png")
                      .arg(dark ? "dark" : "light"));
        // The document's name is the window manager's title; the window does not show it again.
        EXPECT_FALSE(toolbar.contains(QStringLiteral("Large"))) << toolbar.toStdString();
        QStringList labelsRead;
        for (const QString& label : toolLabels)
            if (toolbar.contains(label))
                labelsRead << label;
        // The quick styles above the tool's properties show the theme's colours, white and black
        // among them, whatever the look: their pane is left out.
        const QRect quickStyles(canvas.right() + 1, canvas.top() - 20, shot.width(), 285);
        QList<QRect> light = lightTiles(shot, canvas);
        light.removeIf([&](const QRect& tile) { return quickStyles.intersects(tile); });
        // The sidebar right of the canvas and its scroll bar: the line-end pictures of the
        // pickers are drawn in the text colour, black only on the light theme's pickers.
        int blackInk = 0, darkInk = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = canvas.right() + 30; x < shot.width(); ++x) {
                if (quickStyles.contains(x, y))
                    continue;
                const QColor c(shot.pixel(x, y));
                const int brightest = std::max({c.red(), c.green(), c.blue()});
                blackInk += brightest < 12;
                darkInk += brightest < 60;
            }
        if (dark)
            EXPECT_LT(blackInk, 10) << "black pictures on the dark pickers";
        else
            EXPECT_GT(darkInk, 40) << "no line-end pictures on the pickers";
        if (!dark) {
            // The reader and the measure see the light theme's labels and fields.
            EXPECT_GE(labelsRead.size(), 4) << toolbar.toStdString();
            EXPECT_FALSE(light.isEmpty());
        } else {
            EXPECT_TRUE(labelsRead.isEmpty()) << labelsRead.join(", ").toStdString();
            QRect box;
            for (const QRect& run : light)
                box |= run;
            EXPECT_TRUE(light.isEmpty())
                << light.size() << " light tiles within (" << box.x() << ", " << box.y() << ", "
                << box.width() << " x " << box.height() << ")";
        }
        ASSERT_TRUE(editor.quit(main));
    }
}
