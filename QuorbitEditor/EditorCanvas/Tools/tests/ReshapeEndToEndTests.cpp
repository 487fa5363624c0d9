// Reshaping the image as a person does it in the built editor: the context menu of a right
// click, the Image menu's rotation, checked in the saved project.
#include "Platform/Graphics/Bitmap.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/CanvasGeometry/ResizableKnobControl.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/ToolProperties/FloatyController.h"

#include "TestSupport/MenuReading.h"
#include "TestSupport/QtPrinters.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QColor kCanvasColour(30, 160, 90);

bool waitFor(const std::function<bool()>& condition) {
    return TestSupport::waitUntil(condition, std::chrono::seconds(20));
}

// A project of the picture with the objects on it; the error's text when it cannot be written.
QString writeProject(const QString& path, const QImage& picture,
                     const QList<Platform::ObjectRef>& objects = {}) {
    QuorbitDocument::registerAll();
    auto document = std::make_shared<ImageDocument>();
    document->setShouldAutoZoomToFit(false);
    document->setBackgroundImageRep(Platform::Bitmap(picture, QSizeF(picture.size())));
    document->setCanvasSize(QSizeF(picture.size()));
    for (const auto& object : objects)
        document->addObject(object);
    Platform::Error error;
    if (!document->writeToURL(path, DocumentFileTypes::kProjectType, &error))
        return error.message.isEmpty() ? QStringLiteral("not written") : error.message;
    return {};
}

QImage plainPicture(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(kCanvasColour);
    return image;
}

// Every pixel its own colour, none of them the canvas colour.
QImage numberedPicture(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 200 + (x + y) % 50));
    return image;
}

class ReshapingInTheEditor : public ::testing::Test {
protected:
    void SetUp() override {
        QuorbitAnnotations::registerAll();
        QuorbitDocument::registerAll();
        project = dir.filePath("Reshaped.vistproj");
        // The floating properties panel sits beside every selection; it has tests of its own.
        Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
        defaults.setBool(false, QString::fromLatin1(FloatyController::kShowFloatyKey));
        defaults.synchronize();
    }
    void start() {
        editor = std::make_unique<EditorProcess>(QStringList{project}, false, true);
        ASSERT_TRUE(waitFor([&] {
            window = EditorDesktop::windowNamed(editor->pid(), "Reshaped");
            return window != 0;
        }));
        key("ctrl+0"); // Actual Size: one screen pixel is one canvas point
    }
    void key(const char* keys) { EditorDesktop::keyTo(window, QString::fromLatin1(keys)); }
    // Saves and waits until the saved project answers `done`; on failure says what the last
    // save held.
    bool saveUntil(const std::function<bool(ImageDocument&)>& done) {
        QString seen = QStringLiteral("no project read");
        const bool reached = waitFor([&] {
            saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
            const auto saved = readProject(project);
            if (!saved)
                return false;
            seen = QStringLiteral("canvas %1 x %2")
                       .arg(saved->canvasSize().width())
                       .arg(saved->canvasSize().height());
            for (const auto& object : saved->objects())
                if (const auto graphic = std::dynamic_pointer_cast<ResizableKnobControl>(object))
                    seen += QStringLiteral(", %1 at %2,%3 %4 x %5")
                                .arg(QString::fromLatin1(typeid(*graphic).name()))
                                .arg(graphic->boundingBox().x())
                                .arg(graphic->boundingBox().y())
                                .arg(graphic->boundingBox().width())
                                .arg(graphic->boundingBox().height());
            return done(*saved);
        });
        if (!reached)
            ADD_FAILURE() << "the last save held " << seen.toStdString();
        return reached;
    }
    // The last context menu the editor logged, item by item.
    QStringList loggedMenu() {
        const QStringList lines = editor->log().split(QLatin1Char('\n'));
        for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
            const qsizetype at = it->indexOf(QLatin1String("Canvas context menu: "));
            if (at >= 0)
                return it->mid(at + 21).split(QStringLiteral(" | "));
        }
        return {};
    }

    QTemporaryDir dir;
    QString project;
    std::unique_ptr<EditorProcess> editor;
    quint32 window = 0;
};

TEST_F(ReshapingInTheEditor, ARightClickOnACalloutSelectsItAndItsFlipMirrorsItInTheSavedProject) {
    auto callout = std::make_shared<CalloutGraphic>(QPointF(200, 200), true);
    callout->setBodyStyleNum(0);
    callout->updatePointsForRect(QRectF(200, 200, 160, 80));
    callout->setTailPoints({QPointF(120, 120)});
    ASSERT_EQ(writeProject(project, plainPicture({640, 480}), {callout}), QString());
    start();
    QRect canvas;
    ASSERT_TRUE(waitFor([&] {
        canvas = boxOfColour(EditorDesktop::screenshot(), kCanvasColour);
        return canvas.width() == 640 && canvas.height() == 480;
    })) << canvas.width()
        << "x" << canvas.height();
    // The callout's body, y up on the canvas: its middle on the screen.
    const QPoint body = canvas.topLeft() + QPoint(280, 480 - 240);
    const QList<quint32> before = visibleWindowsOfProcess(editor->pid());
    xdotool({"mousemove", "--sync", QString::number(body.x()), QString::number(body.y())});
    xdotool({"click", "3"});
    ASSERT_TRUE(waitForAnotherWindow(editor->pid(), before)) << "no menu opened";
    QStringList menu;
    ASSERT_TRUE(waitFor([&] {
        menu = loggedMenu();
        return !menu.isEmpty();
    }));
    for (const char* wanted :
         {"Cut", "Delete", "Add Tail", "Align >", "Flip Horizontal", "Flip Vertical"})
        EXPECT_TRUE(menu.contains(QString::fromLatin1(wanted)))
            << wanted << " in " << menu.join(", ").toStdString();
    EXPECT_FALSE(menu.contains("Crop to Canvas"));

    // The menu's "Flip Horizontal", found where the reader sees its words.
    quint32 popup = 0;
    for (const quint32 id : visibleWindowsOfProcess(editor->pid()))
        if (!before.contains(id))
            popup = id;
    ASSERT_NE(popup, 0u);
    const QRect area = EditorDesktop::windowGeometry(popup);
    std::optional<QPoint> flip;
    ASSERT_TRUE(waitFor([&] {
        const QImage shot = EditorDesktop::screenshot().copy(area);
        const auto word = EditorDesktop::placeOfWord(shot, QStringLiteral("Horizontal"));
        if (word)
            flip = area.topLeft() + *word;
        return word.has_value();
    })) << "the menu shows no Flip Horizontal";
    clickOnScreen(*flip);
    // The tail's tip mirrored about the callout's centre: from the left of the body to its right.
    EXPECT_TRUE(saveUntil([](ImageDocument& saved) {
        for (const auto& object : saved.objects())
            if (const auto c = std::dynamic_pointer_cast<CalloutGraphic>(object))
                return !c->tailPoints().isEmpty() && c->tailPoints().first().x() > 360;
        return false;
    }));
    key("ctrl+z");
    EXPECT_TRUE(saveUntil([](ImageDocument& saved) {
        for (const auto& object : saved.objects())
            if (const auto c = std::dynamic_pointer_cast<CalloutGraphic>(object))
                return !c->tailPoints().isEmpty() &&
                       std::abs(c->tailPoints().first().x() - 120) < 0.5;
        return false;
    }));
}

TEST_F(ReshapingInTheEditor, RotateWithAQuarterTurnSavesTheExactlyTurnedPicture) {
    const QImage picture = numberedPicture({320, 240});
    ASSERT_EQ(writeProject(project, picture), QString());
    start();
    const QList<quint32> before = visibleWindowsOfProcess(editor->pid());
    key("ctrl+r");
    const quint32 sheet = EditorDesktop::waitForWindowNamed(editor->pid(), "Rotate");
    ASSERT_NE(sheet, 0u) << "no rotate sheet";
    // From the angle field to "+90", pressed; Return is the sheet's OK.
    TestSupport::runTool("xdotool", {"windowactivate", "--sync", QString::number(sheet)});
    TestSupport::runTool("xdotool", {"key", "--clearmodifiers", "Tab", "space", "Return"});
    ASSERT_TRUE(waitFor([&] { return EditorDesktop::windowNamed(editor->pid(), "Rotate") == 0; }));
    // A quarter turn clockwise: the pixel at (x, y) goes to (239 - y, x).
    const QImage turned = picture.transformed(QTransform().rotate(90));
    ASSERT_EQ(turned.size(), QSize(240, 320));
    QImage saved;
    ASSERT_TRUE(saveUntil([&](ImageDocument& document) {
        if (!document.backgroundImageRep())
            return false;
        saved = document.backgroundImageRep()->image().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
        return saved.size() == QSize(240, 320);
    })) << saved.width()
        << "x" << saved.height();
    EXPECT_EQ(saved.pixel(239 - 10, 30), picture.pixel(30, 10));
    EXPECT_TRUE(saved == turned.convertToFormat(QImage::Format_ARGB32_Premultiplied))
        << "not the exact transpose";
    (void)before;
}

// The canvas on the screen at Actual Size, once it shows at that size.
QRect canvasShown(QSize size) {
    QRect canvas;
    waitFor([&] {
        canvas = boxOfColour(EditorDesktop::screenshot(), kCanvasColour);
        return canvas.size() == size;
    });
    return canvas;
}

std::shared_ptr<ShapeGraphic> markerAt(const QRectF& rect) {
    auto shape = std::make_shared<ShapeGraphic>();
    shape->setStrokeWidth(0);
    shape->updatePointsForRect(rect);
    return shape;
}

TEST_F(ReshapingInTheEditor,
       CropByADragAndReturnKeepsTheRegionMovesTheObjectsAndGivesTheArrowBack) {
    ASSERT_EQ(writeProject(project, plainPicture({640, 480}), {markerAt(QRectF(300, 200, 20, 20))}),
              QString());
    start();
    QRect canvas = canvasShown({640, 480});
    ASSERT_EQ(canvas.size(), QSize(640, 480));
    key("ctrl+shift+a");
    key("ctrl+shift+c");
    // From (100, 80) to (500, 380) on the screen: canvas points x 100..500, y 100..400 (y up).
    dragOnScreen(canvas.topLeft() + QPoint(100, 80), canvas.topLeft() + QPoint(500, 380), 10);
    key("Return");
    EXPECT_TRUE(saveUntil([](ImageDocument& saved) {
        if (saved.canvasSize() != QSizeF(400, 300) || saved.objects().size() != 1)
            return false;
        const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(saved.objects().first());
        return shape && shape->boundingBox().topLeft() == QPointF(200, 100);
    })) << "the canvas is the region and the object moved by its origin";
    // The Arrow tool is back: a drag draws an arrow.
    canvas = canvasShown({400, 300});
    ASSERT_EQ(canvas.size(), QSize(400, 300));
    dragOnScreen(canvas.topLeft() + QPoint(20, 20), canvas.topLeft() + QPoint(120, 90), 8);
    EXPECT_TRUE(saveUntil([](ImageDocument& saved) { return saved.objects().size() == 2; }));
}

TEST_F(ReshapingInTheEditor,
       CropWithTwoDragsAndAPanThenEscapeLeavesTheCanvasAsItWasWithEveryStepUndoable) {
    ASSERT_EQ(writeProject(project, plainPicture({640, 480}), {markerAt(QRectF(300, 200, 20, 20))}),
              QString());
    start();
    QRect canvas = canvasShown({640, 480});
    ASSERT_EQ(canvas.size(), QSize(640, 480));
    key("ctrl+shift+c");
    dragOnScreen(canvas.topLeft() + QPoint(100, 80), canvas.topLeft() + QPoint(500, 380), 8);
    ASSERT_TRUE(
        saveUntil([](ImageDocument& saved) { return saved.canvasSize() == QSizeF(400, 300); }));
    // The second drag starts outside the crop: a new, smaller one.
    canvas = canvasShown({400, 300});
    dragOnScreen(canvas.topLeft() + QPoint(-40, -30), canvas.topLeft() + QPoint(260, 170), 8);
    ASSERT_TRUE(
        saveUntil([](ImageDocument& saved) { return saved.canvasSize() == QSizeF(300, 200); }));
    // A pan inside it.
    canvas = canvasShown({300, 200});
    dragOnScreen(canvas.topLeft() + QPoint(150, 100), canvas.topLeft() + QPoint(170, 100), 4);
    key("Escape");
    EXPECT_TRUE(saveUntil([](ImageDocument& saved) {
        if (saved.canvasSize() != QSizeF(640, 480) || saved.objects().size() != 1)
            return false;
        const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(saved.objects().first());
        return shape && shape->boundingBox().topLeft() == QPointF(300, 200);
    })) << "Escape puts the canvas back";
    // Undo: the cancel, the pan, the second crop, the first.
    for (const QSizeF size :
         {QSizeF(300, 200), QSizeF(300, 200), QSizeF(400, 300), QSizeF(640, 480)}) {
        key("ctrl+z");
        EXPECT_TRUE(saveUntil([&](ImageDocument& saved) { return saved.canvasSize() == size; }))
            << size.width() << "x" << size.height();
    }
}

TEST_F(ReshapingInTheEditor, DraggingTheRightCanvasEdgeShowsTheNewSizeAndSavesItAndUndoRestores) {
    ASSERT_EQ(writeProject(project, plainPicture({640, 480})), QString());
    start();
    const QRect canvas = canvasShown({640, 480});
    ASSERT_EQ(canvas.size(), QSize(640, 480));
    // Just outside the right edge, half way up.
    const QPoint from(canvas.right() + 3, canvas.center().y());
    xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())});
    xdotool({"mousedown", "1"});
    for (int i = 1; i <= 5; ++i)
        xdotool(
            {"mousemove", "--sync", QString::number(from.x() + 2 * i), QString::number(from.y())});
    // The size shows beside the pointer while the button is held.
    QString read;
    const bool shown = waitFor([&] {
        const QRect beside(from.x(), from.y(), 200, 80);
        read = EditorDesktop::recognisedText(EditorDesktop::screenshot().copy(beside));
        return read.contains(QStringLiteral("650"));
    });
    xdotool({"mouseup", "1"});
    EXPECT_TRUE(shown) << "read: " << read.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("480"))) << read.toStdString();
    EXPECT_TRUE(
        saveUntil([](ImageDocument& saved) { return saved.canvasSize() == QSizeF(650, 480); }));
    key("ctrl+z");
    EXPECT_TRUE(
        saveUntil([](ImageDocument& saved) { return saved.canvasSize() == QSizeF(640, 480); }));
}

TEST_F(ReshapingInTheEditor,
       CuttingOutAStripAsksToFlattenThenJoinsThePiecesAndUndoBringsTheObjectBack) {
    ASSERT_EQ(writeProject(project, plainPicture({640, 480}), {markerAt(QRectF(300, 50, 20, 20))}),
              QString());
    start();
    const QRect canvas = canvasShown({640, 480});
    ASSERT_EQ(canvas.size(), QSize(640, 480));
    key("ctrl+shift+x"); // the first style: a horizontal strip
    const QList<quint32> before = visibleWindowsOfProcess(editor->pid());
    dragOnScreen(canvas.topLeft() + QPoint(320, 150), canvas.topLeft() + QPoint(320, 250), 10);
    // The flatten question; Return is its "Flatten All".
    ASSERT_TRUE(waitForAnotherWindow(editor->pid(), before)) << "no flatten question";
    quint32 alert = 0;
    for (const quint32 id : visibleWindowsOfProcess(editor->pid()))
        if (!before.contains(id))
            alert = id;
    EditorDesktop::keyTo(alert, QStringLiteral("Return"));
    EXPECT_TRUE(saveUntil([](ImageDocument& saved) {
        return saved.canvasSize() == QSizeF(640, 380) && saved.objects().isEmpty() &&
               saved.backgroundImageRep() &&
               saved.backgroundImageRep()->image().size() == QSize(640, 380);
    })) << "100 points shorter, the object painted in";
    key("ctrl+z");
    EXPECT_TRUE(saveUntil([](ImageDocument& saved) {
        return saved.canvasSize() == QSizeF(640, 480) && saved.objects().size() == 1;
    })) << "the object is back as an object\n"
        << editor->log().toStdString();
}

// A crop leaves nothing to flatten: the cut-out that follows it asks no question.
TEST_F(ReshapingInTheEditor, ACutOutAfterACropOfAPictureWithoutObjectsAsksNothing) {
    ASSERT_EQ(writeProject(project, plainPicture({640, 480})), QString());
    start();
    QRect canvas = canvasShown({640, 480});
    ASSERT_EQ(canvas.size(), QSize(640, 480));
    key("ctrl+shift+c");
    dragOnScreen(canvas.topLeft() + QPoint(100, 80), canvas.topLeft() + QPoint(500, 380), 10);
    key("Return");
    ASSERT_TRUE(
        saveUntil([](ImageDocument& saved) { return saved.canvasSize() == QSizeF(400, 300); }));
    canvas = canvasShown({400, 300});
    ASSERT_EQ(canvas.size(), QSize(400, 300));
    key("ctrl+shift+x");
    const QList<quint32> before = visibleWindowsOfProcess(editor->pid());
    dragOnScreen(canvas.topLeft() + QPoint(200, 100), canvas.topLeft() + QPoint(200, 160), 10);
    // The cut is made at once; a question would hold it until answered.
    EXPECT_TRUE(saveUntil([](ImageDocument& saved) {
        return saved.canvasSize() == QSizeF(400, 240) && saved.objects().isEmpty();
    })) << "not cut";
    QStringList others;
    for (const quint32 id : visibleWindowsOfProcess(editor->pid()))
        if (!before.contains(id))
            others << EditorDesktop::windowName(id);
    EXPECT_TRUE(others.isEmpty()) << others.join(", ").toStdString();
}

// Image ▸ Cut Out ▸ Horizontal Torn Edge, as a person finds it in the menu: the strip
// dragged across goes, and a torn gap 20 points high is left where it was.
TEST_F(ReshapingInTheEditor, TheImageMenusHorizontalTornEdgeLeavesATornGapWhereTheStripWas) {
    ASSERT_EQ(writeProject(project, plainPicture({640, 480})), QString());
    start();
    const QRect canvas = canvasShown({640, 480});
    ASSERT_EQ(canvas.size(), QSize(640, 480));
    const bool chosen = TestSupport::chooseMenuPathNamed(
        editor->pid(),
        [&] {
            xdotool({"windowactivate", "--sync", QString::number(window)});
            xdotool({"key", "--clearmodifiers", "alt+i"});
        },
        {QStringLiteral("Cut Out"), QStringLiteral("Horizontal Torn Edge")});
    ASSERT_TRUE(chosen) << "no Cut Out submenu";
    dragOnScreen(canvas.topLeft() + QPoint(320, 150), canvas.topLeft() + QPoint(320, 250), 10);
    // 100 points out, 20 back for the gap.
    QRect shown;
    ASSERT_TRUE(waitFor([&] {
        shown = boxOfColour(EditorDesktop::screenshot(), kCanvasColour);
        return shown.size() == QSize(640, 400);
    })) << shown.width()
        << "x" << shown.height();
    // The gap in every column: the 20 rows after the 150 kept above the strip, widened by the
    // tear to half the gap and the pattern's depth above and below, its edges torn, so that
    // they do not lie on one row across the picture.
    const QImage shot = EditorDesktop::screenshot().copy(shown);
    QSet<int> tops, bottoms;
    int columnsWithAGap = 0;
    for (int x = 0; x < shot.width(); ++x) {
        int top = -1, bottom = -1;
        for (int y = 0; y < shot.height(); ++y)
            if (QColor(shot.pixel(x, y)) != kCanvasColour) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        if (top < 0)
            continue;
        ++columnsWithAGap;
        tops.insert(top);
        bottoms.insert(bottom);
        EXPECT_TRUE(top > 125 && top <= 150) << "column " << x << ": from " << top;
        EXPECT_TRUE(bottom >= 170 && bottom < 195) << "column " << x << ": to " << bottom;
    }
    EXPECT_EQ(columnsWithAGap, shot.width()) << "the gap does not cross the picture";
    EXPECT_GT(tops.size(), 3u) << "the upper edge is straight";
    EXPECT_GT(bottoms.size(), 3u) << "the lower edge is straight";
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    EditorDesktop::screenshotOf(window).save(
        QStringLiteral(VISTREL_SCREENSHOT_DIR "/cut-out-torn-edge.png"));
    EXPECT_TRUE(saveUntil([](ImageDocument& saved) {
        return saved.canvasSize() == QSizeF(640, 400) && saved.backgroundImageRep() &&
               saved.backgroundImageRep()->image().size() == QSize(640, 400);
    }));
}

} // namespace

namespace {

const QColor kOtherColour(170, 60, 150);

// The box a colour covers in the window above the strip of recent captures (whose entries
// show the same colours), once it covers `size`; the last box seen otherwise.
QRect colourShown(quint32 window, const QColor& colour, QSize size) {
    QRect box;
    waitFor([&] {
        const QRect above = EditorDesktop::windowGeometry(window).adjusted(0, 0, 0, -180);
        box = boxOfColour(EditorDesktop::screenshot(), colour, above);
        return box.size() == size;
    });
    return box;
}

// Whole only when every pixel of the box is the colour: nothing dims or blanks a part of it.
bool shownWhole(quint32 window, const QColor& colour, QSize size) {
    const QRect box = colourShown(window, colour, size);
    if (box.size() != size)
        return false;
    const QImage shot = EditorDesktop::screenshot().copy(box);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (QColor(shot.pixel(x, y)) != colour)
                return false;
    return true;
}

} // namespace

// A capture's canvas changes (a quarter turn, a cut-out), then another capture is shown, one
// already in the strip and one opened afresh: each shows whole, at its own size, and so does
// the first one when it comes back.
TEST_F(ReshapingInTheEditor, AfterARotationAndACutOutEveryDocumentShownAfterwardsShowsWhole) {
    ASSERT_EQ(writeProject(project, plainPicture({360, 240})), QString());
    const QString other = dir.filePath("Other.vistproj");
    QImage large(QSize(560, 340), QImage::Format_ARGB32_Premultiplied);
    large.fill(kOtherColour);
    ASSERT_EQ(writeProject(other, large), QString());
    const QString later = dir.filePath("Later.vistproj");
    ASSERT_EQ(writeProject(later, large), QString());
    editor = std::make_unique<EditorProcess>(QStringList{other, project}, false, true);
    window = EditorDesktop::waitForMainWindow(editor->pid());
    ASSERT_NE(window, 0u);
    // The strip's previous or next document (Window ▸ Previous Document, Next Document), until
    // the window is titled `name`.
    const auto showDocument = [&](const char* name) {
        for (int attempt = 0; attempt < 6; ++attempt) {
            if (TestSupport::waitUntil(
                    [&] { return EditorDesktop::windowNamed(editor->pid(), name) != 0; },
                    std::chrono::seconds(4)))
                return true;
            key(attempt % 2 ? "ctrl+bracketright" : "ctrl+bracketleft");
        }
        return false;
    };
    ASSERT_TRUE(showDocument("Reshaped"));
    key("ctrl+0");
    QRect canvas = colourShown(window, kCanvasColour, {360, 240});
    ASSERT_EQ(canvas.size(), QSize(360, 240));
    // The pointer over the canvas, as a person's is.
    TestSupport::movePointerTo(canvas.center());
    TestSupport::movePointerTo(canvas.topLeft() + QPoint(-4, canvas.height() / 2));
    TestSupport::movePointerTo(canvas.center());

    // A quarter turn: the turned canvas shows whole at once.
    key("ctrl+r");
    const quint32 sheet = EditorDesktop::waitForWindowNamed(editor->pid(), "Rotate");
    ASSERT_NE(sheet, 0u) << "no rotate sheet";
    TestSupport::runTool("xdotool", {"windowactivate", "--sync", QString::number(sheet)});
    TestSupport::runTool("xdotool", {"key", "--clearmodifiers", "Tab", "space", "Return"});
    EXPECT_TRUE(shownWhole(window, kCanvasColour, {240, 360})) << "the turned canvas is cut";

    // A horizontal strip cut out of it (asked to flatten, if at all, with Return).
    canvas = colourShown(window, kCanvasColour, {240, 360});
    key("ctrl+shift+x");
    const QList<quint32> before = visibleWindowsOfProcess(editor->pid());
    dragOnScreen(canvas.topLeft() + QPoint(120, 130), canvas.topLeft() + QPoint(120, 230), 10);
    ASSERT_TRUE(waitFor([&] {
        for (const quint32 id : visibleWindowsOfProcess(editor->pid()))
            if (!before.contains(id))
                EditorDesktop::keyTo(id, QStringLiteral("Return"));
        return colourShown(window, kCanvasColour, {240, 260}).size() == QSize(240, 260);
    })) << "no cut-out";
    key("ctrl+shift+m");
    TestSupport::movePointerTo(colourShown(window, kCanvasColour, {240, 260}).center());

    // The larger capture of the strip, then the first one again.
    EXPECT_TRUE(showDocument("Other"));
    key("ctrl+0");
    EXPECT_TRUE(shownWhole(window, kOtherColour, {560, 340}))
        << "the other capture is cut or dimmed";
    EXPECT_TRUE(showDocument("Reshaped"));
    EXPECT_TRUE(shownWhole(window, kCanvasColour, {240, 260}));

    // A capture opened afresh.
    EditorProcess second({later}, true);
    EXPECT_TRUE(waitFor([&] { return EditorDesktop::windowNamed(editor->pid(), "Later") != 0; }));
    key("ctrl+0");
    EXPECT_TRUE(shownWhole(window, kOtherColour, {560, 340})) << "the new capture is cut or dimmed";
}
