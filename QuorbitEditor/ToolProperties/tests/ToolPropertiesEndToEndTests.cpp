// The properties sidebar, the floating panel and the clipboard as a person uses them in the
// built editor: under the test desktop with a window manager, driven with xdotool, checked in
// the saved project and on the screen.
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"

#include "TestSupport/TestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

const QColor kCanvasColour(30, 160, 90);
const QColor kMagenta(255, 0, 255);
const QColor kCyan(0, 255, 255);

bool waitFor(const std::function<bool()>& condition) {
    return TestSupport::waitUntil(condition, std::chrono::seconds(20));
}

using EditorDesktop::screenshot;

quint32 windowNamed(qint64 pid, const QString& title) {
    const QByteArray out = TestSupport::runTool(
        "xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name",
                    QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
    return out.split('\n').value(0).trimmed().toUInt();
}

// A window's place on the screen, read with xwininfo.
QRect windowGeometry(quint32 window) {
    const QString out =
        QString::fromLocal8Bit(TestSupport::runTool("xwininfo", {"-id", QString::number(window)}));
    const auto number = [&](const char* label) {
        const QRegularExpression re(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(label)));
        return re.match(out).captured(1).toInt();
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                 number("Height"));
}

bool isViewable(quint32 window) {
    return TestSupport::runTool("xwininfo", {"-id", QString::number(window)})
        .contains("IsViewable");
}

std::shared_ptr<LineGraphic> arrow(QPointF a, QPointF b, const QColor& colour) {
    auto line = std::make_shared<LineGraphic>(a);
    line->setPoints({a, b});
    line->setStrokeColor(Platform::Color::fromQColor(colour));
    line->setStrokeWidth(6);
    return line;
}

class SidebarInTheEditor : public ::testing::Test {
protected:
    // Opens the project of `objects` with the Move tool, or with the tool of `toolType`.
    void open(const QList<std::shared_ptr<ShapeGraphic>>& lines, int toolType = -1) {
        {
            Platform::UserDefaults d(Platform::UserDefaults::standardPath());
            if (toolType >= 0)
                d.setInteger(toolType, QString::fromLatin1(ToolController::kLastUsedToolKey));
            // Each case places the window anew: the editor brings back where the last one left
            // its window, and one case pushes it into the screen's corner.
            d.removeObjectForKey(QStringLiteral("VistrelMainEditorWindow"));
            d.synchronize();
        }
        QuorbitAnnotations::registerAll();
        QuorbitDocument::registerAll();
        project = dir.filePath("Styled.vistproj");
        {
            auto document = std::make_shared<ImageDocument>();
            QImage image(QSize(600, 400), QImage::Format_ARGB32_Premultiplied);
            image.fill(kCanvasColour);
            document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(600, 400)));
            document->setCanvasSize(QSizeF(600, 400));
            for (const auto& line : lines)
                document->addObject(line);
            Platform::Error error;
            ASSERT_TRUE(document->writeToURL(project, DocumentFileTypes::kProjectType, &error));
        }
        editor = std::make_unique<EditorProcess>(QStringList{project});
        ASSERT_TRUE(waitFor([&] {
            window = windowNamed(editor->pid(), "Styled");
            return window != 0;
        }));
        key("ctrl+0");
        ASSERT_TRUE(waitFor([&] {
            canvas = boxOfColour(screenshot(), kCanvasColour, screenshot().rect());
            return canvas.width() >= 560 && canvas.height() >= 360;
        }));
        // The arrows cover some of the canvas colour at its edges: the box is found from the
        // window's middle outwards, where no arrow lies at the corners.
        canvas = QRect(canvas.topLeft(), QSize(600, 400));
        if (toolType < 0)
            key("ctrl+shift+m"); // Move: clicks select
    }
    void key(const char* keys) {
        xdotool({"windowactivate", "--sync", QString::number(window)});
        xdotool({"key", "--clearmodifiers", QString::fromLatin1(keys)});
    }
    // Ctrl+S in the editor, then the project's file written anew (or a short deadline, for
    // the caller's next try).
    void save() {
        const auto stamp = [this] {
            const QFileInfo file(project);
            return file.exists() ? file.lastModified().toMSecsSinceEpoch() : qint64(-1);
        };
        const qint64 before = stamp();
        key("ctrl+s");
        TestSupport::waitUntil([&] { return stamp() != before; }, std::chrono::seconds(2));
    }
    void type(const QString& text) { xdotool({"type", "--delay", "30", text}); }
    QPoint screenPoint(QPointF canvasPoint) const {
        return QPoint(canvas.left() + int(canvasPoint.x()),
                      canvas.top() + canvas.height() - int(canvasPoint.y()));
    }
    void click(QPoint at, const char* modifier = nullptr) {
        xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        if (modifier)
            xdotool({"keydown", modifier});
        xdotool({"click", "1"});
        if (modifier)
            xdotool({"keyup", modifier});
    }
    // The sidebar: the right part of the editor window beyond the canvas view.
    QRect sidebar() const {
        const QRect w = windowGeometry(window);
        return QRect(w.right() - 260, w.top(), 261, w.height());
    }
    // Saves and reads the saved lines until `accept` holds for them.
    QList<std::shared_ptr<LineGraphic>>
    saveUntil(const std::function<bool(const QList<std::shared_ptr<LineGraphic>>&)>& accept) {
        QList<std::shared_ptr<LineGraphic>> lines;
        waitFor([&] {
            save();
            lines = savedObjectsOf<LineGraphic>(project);
            return accept(lines);
        });
        return lines;
    }
    QRect wellShowing(const QColor& colour) {
        QRect well;
        waitFor([&] {
            well = boxOfColour(screenshot(), colour, sidebar());
            return well.width() > 6 && well.height() > 6;
        });
        return well;
    }

    QTemporaryDir dir;
    QString project;
    std::unique_ptr<EditorProcess> editor;
    quint32 window = 0;
    QRect canvas;
};

const QPointF kA1(150, 300), kA2(350, 300), kB1(150, 120), kB2(350, 120);

TEST_F(SidebarInTheEditor, AWidthChosenInTheSidebarIsSavedAndOneUndoRestoresIt) {
    open({arrow(kA1, kA2, kMagenta)});
    click(screenPoint((kA1 + kA2) / 2));
    ASSERT_FALSE(wellShowing(kMagenta).isEmpty())
        << "the sidebar shows the selected arrow's colour";
    key("alt+d"); // Line Width
    key("ctrl+a");
    type(QStringLiteral("8"));
    key("Return");
    auto lines =
        saveUntil([](const auto& l) { return l.size() == 1 && l[0]->strokeWidth() == 8.0f; });
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0]->strokeWidth(), 8.0f);
    // The keyboard back on the canvas (a click where nothing is), then one undo.
    click(screenPoint(QPointF(500, 50)));
    key("ctrl+z");
    lines = saveUntil([](const auto& l) { return l.size() == 1 && l[0]->strokeWidth() == 6.0f; });
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0]->strokeWidth(), 6.0f);
}

TEST_F(SidebarInTheEditor, TwoArrowsOfTwoColoursShowTheMixedState) {
    open({arrow(kA1, kA2, kMagenta), arrow(kB1, kB2, kCyan)});
    click(screenPoint((kA1 + kA2) / 2));
    const QRect well = wellShowing(kMagenta);
    ASSERT_FALSE(well.isEmpty());
    click(screenPoint((kB1 + kB2) / 2), "shift");
    const QRect around = well.adjusted(-4, -4, 4, 4);
    EXPECT_TRUE(waitFor([&] {
        const QImage shot = screenshot();
        return boxOfColour(shot, kMagenta, around).isEmpty() &&
               boxOfColour(shot, kCyan, around).isEmpty();
    })) << "with both selected the well shows neither colour";
    click(screenPoint(QPointF(500, 50)));
    click(screenPoint((kB1 + kB2) / 2));
    EXPECT_FALSE(wellShowing(kCyan).isEmpty()) << "the cyan arrow alone shows cyan";
}

TEST_F(SidebarInTheEditor, ColourChangesInOnePickerSessionAreOneUndoStep) {
    open({arrow(kA1, kA2, kMagenta)});
    click(screenPoint((kA1 + kA2) / 2));
    const QRect well = wellShowing(kMagenta);
    ASSERT_FALSE(well.isEmpty());
    const QList<quint32> windowsBefore = visibleWindowsOfProcess(editor->pid());
    click(well.center());
    ASSERT_TRUE(waitForAnotherWindow(editor->pid(), windowsBefore))
        << "the well's menu did not open";
    xdotool({"key", "space"}); // "Colors..." opens the picker
    quint32 picker = 0;
    ASSERT_TRUE(waitFor([&] {
        picker = windowNamed(editor->pid(), "Colors");
        return picker != 0 && isViewable(picker);
    }));
    // Ten of the basic colours, none of them the arrow's: the grid's first rows at the left.
    const auto basicColour = [](const QRect& area, int i) {
        return QPoint(area.left() + 24 + (i % 7) * 28, area.top() + 43 + (i % 3) * 24);
    };
    // Clicked once the picker is laid out and drawn: the grid shows its colours there.
    QRect area;
    ASSERT_TRUE(waitFor([&] {
        area = windowGeometry(picker);
        const QImage shot = screenshot();
        QSet<QRgb> colours;
        for (int i = 0; i < 10; ++i)
            colours.insert(shot.pixel(basicColour(area, i)));
        return colours.size() >= 5;
    })) << "the picker's basic colours never showed";
    for (int i = 0; i < 10; ++i)
        click(basicColour(area, i));
    xdotool({"windowactivate", "--sync", QString::number(picker)});
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitFor([&] { return !isViewable(picker); }));
    click(screenPoint(QPointF(500, 50)));
    auto lines = saveUntil([](const auto& l) {
        return l.size() == 1 && l[0]->strokeColor() && l[0]->strokeColor()->toQColor() != kMagenta;
    });
    ASSERT_EQ(lines.size(), 1);
    ASSERT_NE(lines[0]->strokeColor()->toQColor(), kMagenta) << "the picker changed the colour";
    key("ctrl+z");
    lines = saveUntil([](const auto& l) {
        return l.size() == 1 && l[0]->strokeColor() && l[0]->strokeColor()->toQColor() == kMagenta;
    });
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0]->strokeColor()->toQColor(), kMagenta)
        << "one undo takes the whole session back";
}

TEST_F(SidebarInTheEditor, TheFloatingPanelShowsAboveRightOfTheSelection) {
    open({arrow(kA1, kA2, kMagenta)});
    click(screenPoint((kA1 + kA2) / 2));
    quint32 floaty = 0;
    ASSERT_TRUE(waitFor([&] {
        floaty = windowNamed(editor->pid(), "Quick Properties");
        return floaty != 0;
    }));
    const QRect panel = windowGeometry(floaty);
    const QPoint end = screenPoint(kA2);
    EXPECT_GT(panel.left(), end.x()) << "right of the arrow";
    EXPECT_LT(panel.bottom(), end.y()) << "above the arrow";
    // The arrow dragged 150 points down (held a quarter along, away from its knobs): the
    // panel follows it.
    const QPoint middle = screenPoint(kA1 + (kA2 - kA1) / 4);
    xdotool({"mousemove", "--sync", QString::number(middle.x()), QString::number(middle.y())});
    xdotool({"mousedown", "1"});
    for (int i = 1; i <= 10; ++i)
        xdotool({"mousemove", "--sync", QString::number(middle.x()),
                 QString::number(middle.y() + i * 15)});
    xdotool({"mouseup", "1"});
    const QPoint movedEnd = end + QPoint(0, 150);
    EXPECT_TRUE(waitFor([&] {
        const QRect now = windowGeometry(floaty);
        return isViewable(floaty) && now.left() > movedEnd.x() && now.bottom() < movedEnd.y() &&
               now.bottom() > end.y();
    })) << "the panel sits above right of the moved arrow";
    // Nothing selected: the panel goes.
    click(screenPoint(QPointF(500, 30)));
    EXPECT_TRUE(waitFor([&] { return !isViewable(floaty); }));
}

TEST_F(SidebarInTheEditor, TheFloatingPanelMovesLeftOfASelectionNearTheRightEdge) {
    const QPointF a(480, 200), b(590, 200);
    open({arrow(a, b, kMagenta)});
    click(screenPoint((a + b) / 2));
    quint32 floaty = 0;
    ASSERT_TRUE(waitFor([&] {
        floaty = windowNamed(editor->pid(), "Quick Properties");
        return floaty != 0 && isViewable(floaty);
    }));
    const QRect panel = windowGeometry(floaty);
    EXPECT_LT(panel.right(), screenPoint(a).x()) << "left of the arrow";
    EXPECT_LT(panel.bottom(), screenPoint(a).y()) << "above the arrow";
}

TEST_F(SidebarInTheEditor, TheFloatingPanelShowsOnTheScreenAndStaysBelowTheColoursDialogItOpened) {
    open({arrow(kA1, kA2, kMagenta)});
    click(screenPoint((kA1 + kA2) / 2));
    quint32 floaty = 0;
    ASSERT_TRUE(waitFor([&] {
        floaty = windowNamed(editor->pid(), "Quick Properties");
        return floaty != 0 && isViewable(floaty);
    }));
    // The panel is in the screen's pixels: its colour well shows the arrow's magenta where
    // the panel is (above right of the arrow, away from it).
    const QRect panel = windowGeometry(floaty);
    QRect well;
    EXPECT_TRUE(waitFor([&] {
        well = boxOfColour(screenshot(), kMagenta, panel);
        return well.width() > 6 && well.height() > 6;
    })) << "the panel at "
        << panel.x() << ", " << panel.y() << " shows no well";
    ASSERT_FALSE(well.isEmpty());
    const auto magentaIn = [](const QImage& shot, const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += QColor(shot.pixel(x, y)) == kMagenta;
        return count;
    };
    const int shown = magentaIn(screenshot(), well);
    // The well's "Colors..." opens the picker, a dialog of the editor window.
    const QList<quint32> windowsBefore = visibleWindowsOfProcess(editor->pid());
    click(well.center());
    ASSERT_TRUE(waitForAnotherWindow(editor->pid(), windowsBefore))
        << "the well's menu did not open";
    xdotool({"key", "space"});
    quint32 picker = 0;
    ASSERT_TRUE(waitFor([&] {
        picker = windowNamed(editor->pid(), "Colors");
        return picker != 0 && isViewable(picker);
    }));
    // Moved over the panel, its lower left corner (a plain button row) over the well.
    const QRect dialog = windowGeometry(picker);
    const QPoint to(well.left() - 40, well.bottom() + 30 - dialog.height());
    xdotool({"windowmove", "--sync", QString::number(picker), QString::number(to.x()),
             QString::number(to.y())});
    EXPECT_TRUE(waitFor([&] {
        const QRect now = windowGeometry(picker);
        return now.contains(well) && magentaIn(screenshot(), well) < shown / 10;
    })) << "the dialog covers the panel's well: "
        << magentaIn(screenshot(), well) << " of " << shown << " magenta pixels still show";
    xdotool({"windowactivate", "--sync", QString::number(picker)});
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitFor([&] { return !isViewable(picker); }));
}

TEST_F(SidebarInTheEditor, ACopyPastesWithItsCentreOnThePointerAndTextPastesAsText) {
    open({arrow(kA1, kA2, kMagenta)});
    click(screenPoint((kA1 + kA2) / 2));
    key("ctrl+c");
    const QPoint target = screenPoint(QPointF(420, 90));
    xdotool({"mousemove", "--sync", QString::number(target.x()), QString::number(target.y())});
    key("ctrl+v");
    auto lines = saveUntil([](const auto& l) { return l.size() == 2; });
    ASSERT_EQ(lines.size(), 2);
    const QPointF centre = (lines[1]->points()[0] + lines[1]->points()[1]) / 2;
    EXPECT_NEAR(centre.x(), 420, 1.0);
    EXPECT_NEAR(centre.y(), 90, 1.0);
    // Near the corner the copy reaches beyond the canvas, which keeps its size.
    const QPoint corner = screenPoint(QPointF(590, 10));
    xdotool({"mousemove", "--sync", QString::number(corner.x()), QString::number(corner.y())});
    key("ctrl+v");
    lines = saveUntil([](const auto& l) { return l.size() == 3; });
    ASSERT_EQ(lines.size(), 3);
    {
        auto document = std::make_shared<ImageDocument>();
        Platform::Error error;
        ASSERT_TRUE(document->readFromURL(project, DocumentFileTypes::kProjectType, &error));
        EXPECT_EQ(document->canvasSize(), QSizeF(600, 400));
    }
    // With the pointer outside the canvas view the copy lands in the middle of what shows.
    const QRect side = sidebar();
    xdotool({"mousemove", "--sync", QString::number(side.center().x()),
             QString::number(side.center().y())});
    key("ctrl+v");
    lines = saveUntil([](const auto& l) { return l.size() == 4; });
    ASSERT_EQ(lines.size(), 4);
    const QPointF middle = (lines[3]->points()[0] + lines[3]->points()[1]) / 2;
    EXPECT_NEAR(middle.x(), 300, 3.0);
    EXPECT_NEAR(middle.y(), 200, 3.0);
    // Plain text from another program becomes a text object. The clipboard is taken with a
    // window of this test's own, as a program's user event gives it the time to take it at.
    QWindow owner;
    owner.resize(40, 40);
    owner.show();
    ASSERT_TRUE(waitFor([&] { return owner.isExposed(); }));
    xdotool({"mousemove", "--sync", QString::number(owner.geometry().center().x()),
             QString::number(owner.geometry().center().y())});
    xdotool({"click", "1"});
    QThread::msleep(200);
    QCoreApplication::processEvents();
    QGuiApplication::clipboard()->setText(QStringLiteral("Pasted words"));
    ASSERT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Pasted words"));
    key("ctrl+v");
    QList<std::shared_ptr<TextGraphic>> texts;
    EXPECT_TRUE(waitFor([&] {
        save();
        texts = savedObjectsOf<TextGraphic>(project);
        return texts.size() == 1;
    }));
}

} // namespace

TEST_F(SidebarInTheEditor, TheFillEyedropperPicksAColourFromTheScreenThatTheFillThenPours) {
    open({arrow(kA1, kA2, kMagenta)}, ShapeGraphic::ToolFill);
    std::optional<QPoint> button;
    ASSERT_TRUE(waitFor([&] {
        return bool(button = EditorDesktop::placeOfWord(screenshot().copy(sidebar()), "Pick"));
    })) << "no eyedropper button in the Fill panel";
    xdotool({"mousemove", "--sync", QString::number(sidebar().left() + button->x()),
             QString::number(sidebar().top() + button->y())});
    xdotool({"click", "1"});
    // The picker lays its window over the screen; a click on the arrow picks its colour.
    ASSERT_TRUE(waitFor([&] {
        return !TestSupport::runTool(
                    "xdotool", {"search", "--all", "--onlyvisible", "--name", "^Pick a Colour$"})
                    .trimmed()
                    .isEmpty();
    })) << "the screen colour picker did not open";
    click(screenPoint((kA1 + kA2) / 2));
    EXPECT_FALSE(wellShowing(kMagenta).isEmpty())
        << "the Fill panel's well does not show the picked colour";
    ASSERT_TRUE(waitFor([&] {
        return TestSupport::runTool(
                   "xdotool", {"search", "--all", "--onlyvisible", "--name", "^Pick a Colour$"})
            .trimmed()
            .isEmpty();
    })) << "the picker stayed open after the pick";
    // The Fill tool pours the picked colour into the canvas.
    const QPoint empty = screenPoint(QPointF(500, 50));
    click(empty);
    EXPECT_TRUE(waitFor([&] { return QColor(screenshot().pixel(empty)) == kMagenta; }))
        << "the fill is " << QColor(screenshot().pixel(empty)).name().toStdString();
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    screenshot()
        .copy(windowGeometry(window))
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/fill-eyedropper.png"));
}

TEST_F(SidebarInTheEditor, TheTextPanelsShadowPickerCastsTheSelectedTextsShadow) {
    auto text = std::make_shared<TextGraphic>();
    text->updatePointsForRect({150, 250, 300, 80});
    text->setFontSize(40);
    text->setShadow(std::nullopt);
    text->setCurrentText(Platform::AttributedString(
        QStringLiteral("Shadowed"), text->currentTextAttributesFromGraphicProperties()));
    open({text});
    click(screenPoint(QPointF(300, 290)));
    // The picker stands right of its label, on the label's line.
    std::optional<QPoint> label;
    ASSERT_TRUE(waitFor([&] {
        return bool(label = EditorDesktop::placeOfWord(screenshot().copy(sidebar()), "Shadow"));
    })) << "the Text panel shows no shadow picker";
    const QImage panel = screenshot().copy(sidebar());
    const QColor ground = panel.pixelColor(label->x() + 40, label->y() - 12);
    int edge = -1;
    for (int x = label->x() + 40; x < panel.width() && edge < 0; ++x) {
        const QColor c = panel.pixelColor(x, label->y());
        if (qAbs(c.red() - ground.red()) + qAbs(c.green() - ground.green()) +
                qAbs(c.blue() - ground.blue()) >
            30)
            edge = x;
    }
    ASSERT_GE(edge, 0) << "nothing right of the Shadow label";
    // Its middle row's left cell casts the shadow to the left.
    click(sidebar().topLeft() + QPoint(edge + 8, label->y()));
    QList<std::shared_ptr<TextGraphic>> texts;
    EXPECT_TRUE(waitFor([&] {
        save();
        texts = savedObjectsOf<TextGraphic>(project);
        return texts.size() == 1 && texts[0]->shadow() && texts[0]->shadow()->offset().x() < 0;
    })) << "the saved text has no shadow to the left";
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0]->fontShadow());
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    screenshot()
        .copy(windowGeometry(window))
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/text-panel-shadow.png"));
}

// Ctrl+T right after a click selected a text: the key's item is enabled for the selection
// as the key is pressed, so it shows the font panel instead of typing into the text (which
// once handed the key back and forth between canvas and text until the editor crashed).
TEST_F(SidebarInTheEditor, CtrlTWithATextJustSelectedShowsTheFontPanelAndTypesNothing) {
    auto text = std::make_shared<TextGraphic>();
    text->updatePointsForRect({150, 250, 300, 80});
    text->setFontSize(40);
    text->setCurrentText(Platform::AttributedString(
        QStringLiteral("Fonted"), text->currentTextAttributesFromGraphicProperties()));
    open({text});
    click(screenPoint(QPointF(300, 290)));
    ASSERT_TRUE(waitFor([&] {
        return EditorDesktop::placeOfWord(screenshot().copy(sidebar()), "Typeface").has_value();
    })) << "the click selected the text: its panel shows";
    key("ctrl+t");
    quint32 fonts = 0;
    ASSERT_TRUE(waitFor([&] {
        return (fonts = EditorDesktop::windowNamed(editor->pid(), "Fonts")) != 0;
    })) << "Ctrl+T showed no font panel";
    EXPECT_EQ(editor->process().state(), QProcess::Running) << "the editor ended";
    // Back in the window the text is still selected, not being edited: Right nudges it.
    key("Right");
    ASSERT_TRUE(saveAndWaitForWrite([&] { key("ctrl+s"); }, project)) << "nothing changed to save";
    const auto texts = savedObjectsOf<TextGraphic>(project);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0]->currentText().string(), QStringLiteral("Fonted"))
        << "the key was typed into the text";
    EXPECT_GT(texts[0]->bodyBox().left(), 150) << "the text was not nudged";
    EXPECT_EQ(editor->process().state(), QProcess::Running);
}

TEST_F(SidebarInTheEditor, TheFontPanelsUnderlineUnderlinesTheSelectedTextAndOneUndoTakesItBack) {
    auto text = std::make_shared<TextGraphic>();
    text->updatePointsForRect({150, 250, 300, 80});
    text->setFontSize(40);
    text->setCurrentText(Platform::AttributedString(
        QStringLiteral("Lined"), text->currentTextAttributesFromGraphicProperties()));
    open({text});
    click(screenPoint(QPointF(300, 290)));
    // Format > Show Fonts, from the menu bar.
    const QRect w = windowGeometry(window);
    const QRect menuBar(w.left(), w.top(), w.width(), 24);
    std::optional<QPoint> format;
    ASSERT_TRUE(waitFor([&] {
        return bool(format = EditorDesktop::placeOfWord(screenshot().copy(menuBar), "Format"));
    }));
    click(menuBar.topLeft() + *format);
    const QRect menu(menuBar.left() + format->x() - 40, menuBar.bottom(), 400, 500);
    std::optional<QPoint> showFonts;
    ASSERT_TRUE(waitFor([&] {
        return bool(showFonts = EditorDesktop::placeOfWord(screenshot().copy(menu), "Fonts"));
    })) << "no Show Fonts in the Format menu";
    click(menu.topLeft() + *showFonts);
    quint32 fonts = 0;
    const bool shown =
        waitFor([&] { return (fonts = EditorDesktop::windowNamed(editor->pid(), "Fonts")) != 0; });
    ASSERT_TRUE(shown) << "no font panel";
    const QRect panel = windowGeometry(fonts);
    std::optional<QPoint> underline;
    ASSERT_TRUE(waitFor([&] {
        return bool(underline = EditorDesktop::placeOfWord(screenshot().copy(panel), "Underline"));
    })) << "the font panel offers no Underline";
    // The box stands left of its word.
    click(panel.topLeft() + *underline - QPoint(40, 0));
    const auto underlined = [&](qint64 expected) {
        QList<std::shared_ptr<TextGraphic>> texts;
        return waitFor([&] {
            save();
            texts = savedObjectsOf<TextGraphic>(project);
            return texts.size() == 1 &&
                   texts[0]->currentText()
                           .attributesAt(0)
                           .value(QStringLiteral("NSUnderline"))
                           .toLongLong() == expected &&
                   texts[0]->currentText()
                           .attributesAt(4)
                           .value(QStringLiteral("NSUnderline"))
                           .toLongLong() == expected;
        });
    };
    EXPECT_TRUE(underlined(1)) << "the saved text is not underlined";
    key("ctrl+z");
    EXPECT_TRUE(underlined(0)) << "one undo did not take the underline back";
}

// The Text panel's alignment area opens under its triangle; its Right button right-aligns the
// selected text, and the next start of the editor shows the area open, as it was left.
TEST_F(SidebarInTheEditor, TheTextPanelsAlignmentAreaOpensAndItsRightButtonAlignsTheText) {
    Platform::UserDefaults d(Platform::UserDefaults::standardPath());
    d.removeObjectForKey(QStringLiteral("showAdvancedProperties"));
    d.synchronize();
    auto text = std::make_shared<TextGraphic>();
    text->updatePointsForRect({150, 250, 300, 80});
    text->setFontSize(30);
    text->setCurrentText(Platform::AttributedString(
        QStringLiteral("Aligned"), text->currentTextAttributesFromGraphicProperties()));
    open({text});
    click(screenPoint(QPointF(300, 290)));
    std::optional<QPoint> triangle;
    ASSERT_TRUE(waitFor([&] {
        return bool(triangle =
                        EditorDesktop::placeOfWord(screenshot().copy(sidebar()), "Alignment"));
    })) << "the Text panel shows no alignment triangle";
    EXPECT_FALSE(EditorDesktop::placeOfWord(screenshot().copy(sidebar()), "Justify"))
        << "the area is open before the triangle is pressed";
    click(sidebar().topLeft() + *triangle);
    std::optional<QPoint> right;
    const bool opened = waitFor([&] {
        return bool(right = EditorDesktop::placeOfWord(screenshot().copy(sidebar()), "Right"));
    });
    if (!opened)
        screenshot().save(
            QStringLiteral(VISTREL_SCREENSHOT_DIR "/text-panel-alignment-failed.png"));
    ASSERT_TRUE(opened) << "the triangle did not open the alignment area";
    click(sidebar().topLeft() + *right);
    QList<std::shared_ptr<TextGraphic>> texts;
    EXPECT_TRUE(waitFor([&] {
        save();
        texts = savedObjectsOf<TextGraphic>(project);
        return texts.size() == 1 && texts[0]->horizontalTextAlignment() == 1;
    })) << "the saved text is not right-aligned";
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    screenshot()
        .copy(windowGeometry(window))
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/text-panel-alignment.png"));
    d.synchronize();
    EXPECT_TRUE(d.boolForKey(QStringLiteral("showAdvancedProperties")));
}

// Pixels near the red of the diagonal the kit draws across a swatch of no colour.
int noColourStrokePixels(const QImage& shot, const QRect& area) {
    int count = 0;
    const QRect within = area & shot.rect();
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            count += c.red() > 180 && c.green() < 110 && c.blue() < 110;
        }
    return count;
}

// A square of pure black at least `side` across somewhere in the area: a black swatch.
bool showsABlackSquare(const QImage& shot, const QRect& area, int side) {
    const QRect within = area & shot.rect();
    for (int y = within.top(); y + side <= within.bottom(); ++y)
        for (int x = within.left(); x + side <= within.right(); ++x) {
            bool black = true;
            for (int dy = 0; dy < side && black; ++dy)
                for (int dx = 0; dx < side && black; ++dx)
                    black = shot.pixel(x + dx, y + dy) == qRgb(0, 0, 0);
            if (black)
                return true;
        }
    return false;
}

// A rectangle without a fill, selected: its Fill well shows no colour (the kit's white swatch
// with a red stroke), never a black one. Its pop-up, opened with the window pushed to the
// screen's lower right corner, lies whole on the screen above the well. In both looks.
TEST_F(SidebarInTheEditor, AnUnfilledRectanglesFillWellShowsNoColourAndItsPopupStaysOnTheScreen) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        {
            Platform::UserDefaults d(Platform::UserDefaults::standardPath());
            d.setInteger(dark ? 1 : 0, QStringLiteral("editorThemeMode402"));
            d.synchronize();
        }
        auto rectangle = std::make_shared<RegularPolygonGraphic>(QPointF(150, 100));
        rectangle->setPoints({QPointF(150, 100), QPointF(450, 300)});
        rectangle->setStrokeColor(Platform::Color::fromQColor(kMagenta));
        rectangle->setStrokeWidth(6);
        rectangle->setFillColor(std::nullopt);
        open({rectangle});
        click(screenPoint(QPointF(150, 200)));
        // The outline well shows the magenta; the fill well is the one above it.
        const QRect outline = wellShowing(kMagenta);
        const bool selected = !outline.isEmpty();
        if (!selected)
            screenshot().save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/unfilled-shape-failed.png"));
        ASSERT_TRUE(selected) << "the rectangle is not selected";
        const QRect fill(outline.left(), outline.top() - 36, outline.width(), 34);
        EXPECT_TRUE(waitFor([&] { return noColourStrokePixels(screenshot(), fill) >= 3; }))
            << "the fill well does not show no colour";
        EXPECT_FALSE(showsABlackSquare(screenshot(), fill, 8)) << "a black swatch";
        QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
        screenshot()
            .copy(windowGeometry(window))
            .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/unfilled-shape-sidebar-%1.png")
                      .arg(dark ? "dark" : "light"));

        // The window moved so that the well sits 20 pixels above the bottom and right edges.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect frame = windowGeometry(window);
        const QPoint shift(screen.right() - 20 - fill.right(),
                           screen.bottom() - 20 - fill.bottom());
        xdotool({"windowmove", "--sync", QString::number(window),
                 QString::number(frame.left() + shift.x()),
                 QString::number(frame.top() + shift.y())});
        ASSERT_TRUE(waitFor([&] {
            return windowGeometry(window).topLeft() == frame.topLeft() + shift;
        })) << "the window manager kept the window in place";
        const QRect well = fill.translated(shift);
        const QList<quint32> windowsBefore = visibleWindowsOfProcess(editor->pid());
        click(well.center());
        quint32 popup = 0;
        ASSERT_TRUE(waitFor([&] {
            for (const quint32 id : visibleWindowsOfProcess(editor->pid()))
                if (!windowsBefore.contains(id))
                    popup = id;
            return popup != 0;
        })) << "the well's pop-up did not open";
        QRect place;
        EXPECT_TRUE(waitFor([&] {
            place = windowGeometry(popup);
            return place.width() > 60 && screen.contains(place) && place.bottom() < well.top();
        })) << place.x()
            << ", " << place.y() << " " << place.width() << "x" << place.height();
        screenshot()
            .copy(place.adjusted(-60, -10, 10, 40) & screen)
            .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/color-well-popup-at-screen-corner-%1.png")
                      .arg(dark ? "dark" : "light"));
        xdotool({"key", "Escape"});
        editor.reset();
    }
}

// The fill well of a selected callout is there only while its body has a shape to fill: a
// callout of text alone shows its well greyed (disabled), one with a body shows its fill.
TEST_F(SidebarInTheEditor, ACalloutOfTextAloneShowsItsFillWellDisabled) {
    int textAlone = -1;
    for (int number = 0; number < CalloutGraphic::kBodyNumberCount; ++number) {
        CalloutGraphic probe(QPointF(0, 0), true);
        probe.setBodyStyleNum(number);
        if (!probe.shouldDrawBody())
            textAlone = number;
    }
    ASSERT_GE(textAlone, 0);
    const auto callout = [](QRectF box, int body) {
        auto c = std::make_shared<CalloutGraphic>(box.topLeft(), true);
        c->setPoints({box.topLeft(), box.bottomRight()});
        c->setBodyStyleNum(body);
        c->setFillColor(Platform::Color::fromQColor(kCyan));
        c->setFontSize(40);
        c->setCurrentText(Platform::AttributedString(
            QStringLiteral("Words"), c->currentTextAttributesFromGraphicProperties()));
        return c;
    };
    // In the document's points, y from the bottom.
    open({callout({60, 240, 200, 110}, 0), callout({330, 240, 220, 110}, textAlone)});
    click(screenPoint(QPointF(160, 295)));
    const bool enabledWell = wellShowing(kCyan).isValid();
    if (!enabledWell)
        screenshot().save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/callout-fill-well-failed.png"));
    EXPECT_TRUE(enabledWell) << "the body's fill is not in an enabled well";
    // The disabled well: its swatch under the grey veil the kit lays over a disabled control.
    const QColor veiled(qRound(kCyan.red() * 0.647 + 128 * 0.353),
                        qRound(kCyan.green() * 0.647 + 128 * 0.353),
                        qRound(kCyan.blue() * 0.647 + 128 * 0.353));
    click(screenPoint(QPointF(440, 295)));
    QRect greyed, plain;
    EXPECT_TRUE(waitFor([&] {
        const QImage shot = screenshot();
        const QRect side = sidebar() & shot.rect();
        greyed = QRect();
        for (int y = side.top(); y <= side.bottom() && !greyed.isValid(); ++y)
            for (int x = side.left(); x <= side.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (std::abs(c.red() - veiled.red()) <= 6 &&
                    std::abs(c.green() - veiled.green()) <= 6 &&
                    std::abs(c.blue() - veiled.blue()) <= 6) {
                    greyed = QRect(x, y, 1, 1);
                    break;
                }
            }
        plain = boxOfColour(shot, kCyan, side);
        return greyed.isValid() && !(plain.width() > 6 && plain.height() > 6);
    })) << "the fill well of a callout of text alone is not disabled";
}
