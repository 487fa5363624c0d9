// The toolbar, the bottom bar and the painting tools as a person meets them in the built
// editor: under the test desktop with a window manager, buttons found by their pictures in a
// screenshot, clicked and dragged with xdotool, results checked in the saved project.
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/BrushGraphic.h"
#include "QuorbitEditor/Annotations/EraserGraphic.h"
#include "QuorbitEditor/Annotations/FillGraphic.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/MagnifyGraphic.h"
#include "QuorbitEditor/Annotations/StampImageGraphic.h"
#include "QuorbitEditor/App/EditorToolbar.h"
#include "QuorbitEditor/App/ToolbarItemFactory.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/App/tests/ToolbarPictures.h"
#include "QuorbitEditor/EditorCanvas/Tools/StampTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/Tray/TrayButtonBarView.h"

#include "TestSupport/QtPrinters.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace TF = ToolbarItemFactory;

namespace {

const QColor kCanvasColour(30, 160, 90);

bool waitFor(const std::function<bool()>& condition, int seconds = 20) {
    return TestSupport::waitUntil(condition, std::chrono::seconds(seconds));
}

using EditorDesktop::screenshot;

quint32 editorWindow(qint64 pid, const QString& title) {
    const QByteArray out = TestSupport::runTool(
        "xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name",
                    QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
    return out.split('\n').value(0).trimmed().toUInt();
}

QRect canvasOnScreen(const QImage& shot) {
    return boxOfColour(shot, kCanvasColour);
}

template <typename T> int countOf(const ImageDocumentData::ObjectList& list) {
    int n = 0;
    for (const auto& object : list)
        if (std::dynamic_pointer_cast<T>(object))
            ++n;
    return n;
}

class ToolbarInTheEditor : public ::testing::Test {
protected:
    void SetUp() override {
        QuorbitAnnotations::registerAll();
        QuorbitDocument::registerAll();
    }
    // Starts the editor on a project of `size` (with a rectangle when asked), the editor's
    // preferences set by `prepare` first.
    void start(QSize size, bool withRectangle,
               const std::function<void(Platform::UserDefaults&)>& prepare = {}) {
        project = dir.filePath("Drawn.vistproj");
        ASSERT_EQ(writePlainProject(project, size, kCanvasColour), QString());
        if (withRectangle) {
            auto document = readProject(project);
            ASSERT_TRUE(document);
            auto shape = plainRectangle();
            shape->updatePointsForRect(QRectF(100, 100, 200, 80));
            document->addObject(shape);
            Platform::Error error;
            ASSERT_TRUE(document->writeToURL(project, DocumentFileTypes::kProjectType, &error));
        }
        if (prepare) {
            Platform::UserDefaults editorDefaults(Platform::UserDefaults::standardPath());
            prepare(editorDefaults);
            editorDefaults.synchronize();
        }
        editor = std::make_unique<EditorProcess>(QStringList{project});
        ASSERT_TRUE(waitFor([&] {
            window = editorWindow(editor->pid(), "Drawn");
            return window != 0;
        }));
        xdotool({"windowactivate", "--sync", QString::number(window)});
    }
    void key(const char* keys) {
        xdotool({"windowactivate", "--sync", QString::number(window)});
        xdotool({"key", "--clearmodifiers", QString::fromLatin1(keys)});
    }
    // Actual Size, then the canvas's place on the screen.
    QRect actualSizeCanvas(QSize size) {
        key("ctrl+0");
        QRect canvas;
        EXPECT_TRUE(waitFor([&] {
            canvas = canvasOnScreen(screenshot());
            return canvas.size() == size;
        })) << canvas.width()
            << "x" << canvas.height();
        return canvas;
    }
    // The toolbar's picture `name`, waiting for it to show.
    QPoint picture(const QString& name, int size = 24, bool bottom = false) {
        QPoint at;
        waitFor(
            [&] {
                const QImage shot = screenshot();
                const QRect area =
                    bottom ? QRect(0, shot.height() / 2, shot.width(), shot.height() / 2)
                           : QRect(0, 0, shot.width(), shot.height() / 2);
                // The bottom bar's canvas buttons sit on its dark bar, in that bar's title colour.
                const QColor ink = bottom ? TrayButtonBarView::kTitleColour
                                          : KRKThemeManager::sharedInstance().textColor();
                at = findPicture(shot, name, size, area, ink);
                return !at.isNull();
            },
            10);
        return at;
    }
    // A tool tip comes and goes with the pointer's rest; it is no window a click opened.
    static bool isToolTip(quint32 window) {
        return TestSupport::runTool("xprop",
                                    {"-id", QString::number(window), "_NET_WM_WINDOW_TYPE"})
            .contains("_NET_WM_WINDOW_TYPE_TOOLTIP");
    }
    // Clicks at `at` and waits until the window it opens (a menu, a pop-over) shows; that
    // window, or 0 when none came.
    quint32 clickToOpen(const QPoint& at) {
        const QList<quint32> before = visibleWindowsOfProcess(editor->pid());
        clickOnScreen(at);
        quint32 opened = 0;
        waitFor(
            [&] {
                for (const quint32 id : visibleWindowsOfProcess(editor->pid()))
                    if (!before.contains(id) && !isToolTip(id))
                        opened = id;
                return opened != 0;
            },
            10);
        return opened;
    }
    // Waits until `opened` no longer shows (a tool tip may come and go meanwhile).
    bool waitForClosed(quint32 opened) {
        return waitFor([&] { return !visibleWindowsOfProcess(editor->pid()).contains(opened); });
    }
    // Saves and waits until the saved project passes `check`.
    bool saveUntil(const std::function<bool(const ImageDocument&)>& check) {
        return waitFor([&] {
            key("ctrl+s");
            QThread::msleep(300);
            const auto document = readProject(project);
            return document && check(*document);
        });
    }

    QTemporaryDir dir;
    QString project;
    std::unique_ptr<EditorProcess> editor;
    quint32 window = 0;
};

} // namespace

TEST_F(ToolbarInTheEditor, TheToolbarShowsItsDefaultItemsAndTheArrowButtonMakesTheNextDragAnArrow) {
    start(QSize(600, 400), false);
    const QRect canvas = actualSizeCanvas(QSize(600, 400));
    // The default set: Library and Capture, then the tools (the active one shows pressed, in blue).
    EXPECT_FALSE(picture("editor-moveTool").isNull()) << "the Move tool is not on the toolbar";
    key("ctrl+shift+m"); // the Move tool: the arrow has to come from the button
    for (const char* name : {"editor-libraryIcon", "editor-captureIcon", "editor-arrowTool",
                             "editor-shapeTool", "editor-stampTool", "editor-paintTool"})
        EXPECT_FALSE(picture(QString::fromLatin1(name)).isNull())
            << name << " is not on the toolbar";
    // Tools of the More menu are not.
    const QImage shot = screenshot();
    EXPECT_TRUE(findPicture(shot, "editor-magnifyTool", 24, shot.rect(),
                            KRKThemeManager::sharedInstance().textColor())
                    .isNull());

    const QPoint arrow = picture("editor-arrowTool");
    ASSERT_FALSE(arrow.isNull());
    clickOnScreen(arrow);
    dragOnScreen(canvas.topLeft() + QPoint(80, 80), canvas.topLeft() + QPoint(300, 220), 12);
    EXPECT_TRUE(saveUntil([](const ImageDocument& d) {
        return countOf<LineGraphic>(d.objects()) == 1;
    })) << "the drag after the Arrow button made no arrow";

    // On a first run the More item's extra tool is Blur; its drop-down lists the tools not on
    // the toolbar.
    const QPoint blur = picture("editor-blurTool");
    ASSERT_FALSE(blur.isNull()) << "the More item does not show Blur";
    ASSERT_TRUE(EditorDesktop::chooseMenuItemNamed(
        editor->pid(), [&] { clickOnScreen(blur + QPoint(26, 0)); }, QStringLiteral("Magnify")))
        << "the More item's menu did not take Magnify";
    // Magnify, chosen from the menu, is the active tool (its button, now the extra tool, shows
    // pressed) and the next drag makes a magnifier.
    dragOnScreen(canvas.topLeft() + QPoint(400, 100), canvas.topLeft() + QPoint(460, 160), 8);
    EXPECT_TRUE(saveUntil([](const ImageDocument& d) {
        return countOf<MagnifyGraphic>(d.objects()) == 1;
    })) << "the tool chosen from the More menu made no magnifier";
    EXPECT_TRUE(editor->quit(window));
}

TEST_F(ToolbarInTheEditor, TheArrangeMenuRestacksTheSelectionAndTheDeleteItemRemovesIt) {
    // The Delete item put on the toolbar, as the customising sheet would.
    start(QSize(600, 400), true, [](Platform::UserDefaults& d) {
        QVariantList items;
        for (const QString& id : TF::imageEditorDefaultItemIdentifiers())
            items << id;
        items.insert(2, QStringLiteral("DeleteItemIdentifier"));
        d.setObject(QVariantMap{{"TB Item Identifiers", items}},
                    EditorToolbar::configurationKey(TF::kImageEditorToolbar));
    });
    const QRect canvas = actualSizeCanvas(QSize(600, 400));
    // An arrow over the rectangle: in front of it, and selected with the Move tool.
    key("ctrl+shift+a");
    const QPoint from = canvas.topLeft() + QPoint(80, 80), to = canvas.topLeft() + QPoint(300, 340);
    dragOnScreen(from, to, 12);
    key("ctrl+shift+m");
    clickOnScreen(from + (to - from) / 4);
    const auto order = [](const ImageDocument& d) {
        QStringList kinds;
        for (const auto& object : d.objects())
            kinds << (std::dynamic_pointer_cast<LineGraphic>(object) ? QStringLiteral("arrow")
                                                                     : QStringLiteral("other"));
        return kinds.join(QLatin1Char(','));
    };
    ASSERT_TRUE(saveUntil(
        [&](const ImageDocument& d) { return order(d) == QLatin1String("other,arrow"); }));

    // Arrange: with the front object selected, the first item that acts is Send Backward.
    const QList<quint32> shown = visibleWindowsOfProcess(editor->pid());
    key("alt+a");
    ASSERT_TRUE(waitForAnotherWindow(editor->pid(), shown)) << "the Arrange menu did not open";
    xdotool({"key", "Return"});
    EXPECT_TRUE(saveUntil([&](const ImageDocument& d) {
        return order(d) == QLatin1String("arrow,other");
    })) << "Send Backward did not put the arrow behind the rectangle";
    // Now at the back, the first that acts is Bring to Front.
    const QList<quint32> shownAgain = visibleWindowsOfProcess(editor->pid());
    key("alt+a");
    ASSERT_TRUE(waitForAnotherWindow(editor->pid(), shownAgain))
        << "the Arrange menu did not open again";
    xdotool({"key", "Return"});
    EXPECT_TRUE(saveUntil([&](const ImageDocument& d) {
        return order(d) == QLatin1String("other,arrow");
    })) << "Bring to Front did not put the arrow back in front";

    // The toolbar's Delete removes the selected arrow and nothing else.
    const QPoint remove = picture("editor-toolbarDeleteObject");
    ASSERT_FALSE(remove.isNull()) << "no Delete item on the toolbar";
    clickOnScreen(remove);
    EXPECT_TRUE(saveUntil([&](const ImageDocument& d) {
        return order(d) == QLatin1String("other");
    })) << "the Delete item left the arrow";
}

TEST_F(ToolbarInTheEditor, TheZoomPopoversActualSizeGivesOneHundredPercent) {
    start(QSize(600, 400), false);
    actualSizeCanvas(QSize(600, 400));
    key("ctrl+minus");
    ASSERT_TRUE(waitFor([&] {
        const QRect shown = canvasOnScreen(screenshot());
        return shown.width() > 0 && shown.width() < 600;
    })) << "Zoom Out did not make the canvas smaller";
    const QPoint zoom = picture("editor-bottomZoom", 16, true);
    ASSERT_FALSE(zoom.isNull()) << "no zoom button in the bottom bar";
    ASSERT_NE(clickToOpen(zoom), 0u) << "the zoom pop-over did not open";
    // From the zoom field past Fit to Actual Size, which Space presses.
    xdotool({"key", "Tab"});
    xdotool({"key", "Tab"});
    xdotool({"key", "space"});
    QRect shown;
    EXPECT_TRUE(waitFor(
        [&] {
            shown = canvasOnScreen(screenshot());
            return shown.size() == QSize(600, 400);
        },
        10))
        << shown.width() << "x" << shown.height();
    xdotool({"key", "Escape"}); // the pop-over stays until dismissed
    EXPECT_TRUE(editor->quit(window));
}

TEST_F(ToolbarInTheEditor, TheResizePopoverHalvesCanvasAndObjectsAndRefusesZeroAndTooLarge) {
    start(QSize(1000, 500), true, [](Platform::UserDefaults& d) {
        d.removeObjectForKey("ResizeDialogUnitType");
        d.removeObjectForKey("ResizeDialogLastWidth");
    });
    const QPoint resize = picture("editor-bottomResize", 16, true);
    ASSERT_FALSE(resize.isNull()) << "no resize button in the bottom bar";
    quint32 popover = clickToOpen(resize);
    ASSERT_NE(popover, 0u) << "the resize pop-over did not open";
    xdotool({"type", "--delay", "50", "50"});
    xdotool({"key", "Return"});
    EXPECT_TRUE(saveUntil([](const ImageDocument& d) {
        if (d.canvasSize() != QSizeF(500, 250) || d.objects().size() != 1)
            return false;
        const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(d.objects().first());
        const QRectF box = shape->boundingBox();
        return std::abs(box.width() - 100) < 0.5 && std::abs(box.height() - 40) < 0.5 &&
               std::abs(box.left() - 50) < 0.5;
    })) << "the canvas or its rectangle was not halved";

    // 0 and 20001 leave Apply disabled: Return changes nothing.
    for (const char* typed : {"0", "20001"}) {
        const QPoint again = picture("editor-bottomResize", 16, true);
        ASSERT_FALSE(again.isNull());
        ASSERT_TRUE(waitForClosed(popover)) << "the resize pop-over stayed";
        popover = clickToOpen(again);
        ASSERT_NE(popover, 0u) << "the resize pop-over did not open for " << typed;
        xdotool({"type", "--delay", "50", typed});
        xdotool({"key", "Return"});
        xdotool({"key", "Escape"});
    }
    ASSERT_TRUE(waitForClosed(popover)) << "the resize pop-over stayed";
    // Nothing changed since the last save: a save writes nothing, or the same size.
    saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
    const auto saved = readProject(project);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->canvasSize(), QSizeF(500, 250));
    EXPECT_TRUE(editor->quit(window));
}

TEST_F(ToolbarInTheEditor, PenEraserFillStampAndMagnifyFromTheirButtons) {
    start(QSize(600, 400), false, [](Platform::UserDefaults& d) {
        QVariantList items;
        for (const QString& id : TF::imageEditorDefaultItemIdentifiers())
            items << id;
        for (qint64 type : {4, 11, 17})
            items.insert(8, TF::identifierForImageEditorToolWithToolType(type));
        d.setObject(QVariantMap{{"TB Item Identifiers", items}},
                    EditorToolbar::configurationKey(TF::kImageEditorToolbar));
        d.setBool(false, "BrushCreateAsVectorKey");
        d.setBool(true, ToolbarManager::kHasInstalledFavoritesToolKey);
    });
    const QRect canvas = actualSizeCanvas(QSize(600, 400));
    const auto use = [&](const char* name) {
        const QPoint at = picture(QString::fromLatin1(name));
        ASSERT_FALSE(at.isNull()) << name;
        clickOnScreen(at);
        QThread::msleep(200);
    };

    // A pen drag goes into the image: the flat list.
    use("editor-freehandTool");
    dragOnScreen(canvas.topLeft() + QPoint(40, 40), canvas.topLeft() + QPoint(200, 60), 10);
    EXPECT_TRUE(saveUntil([](const ImageDocument& d) {
        return countOf<BrushGraphic>(d.flattenedObjects()) == 1 && d.objects().isEmpty();
    })) << "the pen stroke is not in the flat list";

    // The eraser clears the image where it goes.
    use("editor-eraserTool");
    const QPoint erased = canvas.topLeft() + QPoint(300, 300);
    dragOnScreen(erased - QPoint(40, 0), erased + QPoint(40, 0), 10);
    EXPECT_TRUE(saveUntil(
        [](const ImageDocument& d) { return countOf<EraserGraphic>(d.flattenedObjects()) == 1; }));
    EXPECT_TRUE(waitFor([&] { return QColor(screenshot().pixel(erased)) != kCanvasColour; }, 10))
        << "the erased pixels still show the canvas colour";

    // A fill click fills the clicked region.
    use("editor-paintTool");
    const QPoint filled = canvas.topLeft() + QPoint(500, 100);
    clickOnScreen(filled);
    EXPECT_TRUE(saveUntil(
        [](const ImageDocument& d) { return countOf<FillGraphic>(d.flattenedObjects()) == 1; }));
    EXPECT_TRUE(waitFor([&] { return QColor(screenshot().pixel(filled)) != kCanvasColour; }, 10))
        << "the clicked region is not filled";

    // A stamp click places the built-in stamp centred on the click.
    use("editor-stampTool");
    const QPoint stamped = canvas.topLeft() + QPoint(150, 250);
    clickOnScreen(stamped);
    EXPECT_TRUE(saveUntil([&](const ImageDocument& d) {
        for (const auto& object : d.objects())
            if (const auto stamp = std::dynamic_pointer_cast<StampImageGraphic>(object)) {
                const QPointF centre = stamp->boundingBox().center();
                return std::abs(centre.x() - 150) <= 1 && std::abs(centre.y() - (400 - 250)) <= 1;
            }
        return false;
    })) << "no stamp centred on the click";

    // A magnifier needs 10 points both ways.
    use("editor-magnifyTool");
    dragOnScreen(canvas.topLeft() + QPoint(400, 150), canvas.topLeft() + QPoint(409, 350), 10);
    dragOnScreen(canvas.topLeft() + QPoint(450, 150), canvas.topLeft() + QPoint(460, 160), 5);
    EXPECT_TRUE(saveUntil(
        [](const ImageDocument& d) { return countOf<MagnifyGraphic>(d.objects()) == 1; }));
    // And no second one comes later.
    saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
    const auto saved = readProject(project);
    ASSERT_TRUE(saved);
    EXPECT_EQ(countOf<MagnifyGraphic>(saved->objects()), 1);
    EXPECT_TRUE(editor->quit(window));
}
