// The tools as a person uses them in the built editor: under the test desktop with a window
// manager, driven with xdotool, checked in the saved project.
#include "Platform/Graphics/Bitmap.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/MagnifyGraphic.h"
#include "QuorbitEditor/Annotations/StepGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/ToolProperties/FloatyController.h"

#include "TestSupport/QtPrinters.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QColor kCanvasColour(30, 160, 90);

void writeProject(const QString& path) {
    ASSERT_EQ(writePlainProject(path, QSize(600, 400), kCanvasColour), QString());
}

// The lines of a saved project, read afresh.
QList<std::shared_ptr<LineGraphic>> savedLines(const QString& path) {
    return savedObjectsOf<LineGraphic>(path);
}

bool waitFor(const std::function<bool()>& condition) {
    return TestSupport::waitUntil(condition, std::chrono::seconds(20));
}

quint32 editorWindow(qint64 pid, const QString& title) {
    const QByteArray out = TestSupport::runTool(
        "xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name",
                    QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
    return out.split('\n').value(0).trimmed().toUInt();
}

// The canvas on the screen: the box of the canvas colour in a screenshot of the screen.
QRect canvasOnScreen() {
    const QImage shot = EditorDesktop::screenshot();
    return boxOfColour(shot, kCanvasColour);
}

class ToolsInTheEditor : public ::testing::Test {
protected:
    void SetUp() override {
        QuorbitAnnotations::registerAll();
        QuorbitDocument::registerAll();
        project = dir.filePath("Drawn.vistproj");
        writeProject(project);
        // The floating properties panel sits beside every selection; these tests judge the
        // canvas, so it stays away (it has tests of its own).
        Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
        defaults.setBool(false, QString::fromLatin1(FloatyController::kShowFloatyKey));
        defaults.synchronize();
        editor = std::make_unique<EditorProcess>(QStringList{project});
        ASSERT_TRUE(waitFor([&] {
            window = editorWindow(editor->pid(), "Drawn");
            return window != 0;
        }));
        key("ctrl+0"); // Actual Size: one screen pixel is one canvas point
        ASSERT_TRUE(waitFor([&] {
            canvas = canvasOnScreen();
            return canvas.width() == 600 && canvas.height() == 400;
        })) << canvas.width()
            << "x" << canvas.height();
    }

    void key(const char* keys) {
        xdotool({"windowactivate", "--sync", QString::number(window)});
        xdotool({"key", "--clearmodifiers", QString::fromLatin1(keys)});
    }
    // Saves and waits until the saved file shows `lines` lines.
    QList<std::shared_ptr<LineGraphic>> saveExpecting(qsizetype lines) {
        key("ctrl+s");
        QList<std::shared_ptr<LineGraphic>> found;
        waitFor([&] {
            found = savedLines(project);
            return found.size() == lines;
        });
        return found;
    }
    // Canvas points (y up) of a screen pixel at Actual Size.
    QPointF canvasPoint(const QPoint& screen) const {
        return QPointF(screen.x() - canvas.left(), canvas.top() + canvas.height() - screen.y());
    }

    QTemporaryDir dir;
    QString project;
    std::unique_ptr<EditorProcess> editor;
    quint32 window = 0;
    QRect canvas;
};

TEST_F(ToolsInTheEditor, AnArrowDrawnByDragIsSavedUndoneAndRedoneAndMoved) {
    key("ctrl+shift+a");
    const QPoint a = canvas.topLeft() + QPoint(100, 80);
    const QPoint b = canvas.topLeft() + QPoint(320, 230);
    dragOnScreen(a, b, 12);
    auto lines = saveExpecting(1);
    ASSERT_EQ(lines.size(), 1);
    // The dragged knob is the line's first point: it ends at B, the other stays at A.
    const QList<QPointF> points = lines[0]->points();
    ASSERT_EQ(points.size(), 2);
    EXPECT_NEAR(points[1].x(), canvasPoint(a).x(), 0.5);
    EXPECT_NEAR(points[1].y(), canvasPoint(a).y(), 0.5);
    EXPECT_NEAR(points[0].x(), canvasPoint(b).x(), 0.5);
    EXPECT_NEAR(points[0].y(), canvasPoint(b).y(), 0.5);

    key("ctrl+z");
    EXPECT_EQ(saveExpecting(0).size(), 0);
    key("ctrl+shift+z");
    EXPECT_EQ(saveExpecting(1).size(), 1);

    // A drag of one pixel makes no line.
    const QPoint c = canvas.topLeft() + QPoint(400, 300);
    dragOnScreen(c, c + QPoint(1, 0), 1);
    EXPECT_EQ(saveExpecting(1).size(), 1);

    // The Move tool drags the line by (40, 0): both points follow; one undo puts them back.
    key("ctrl+shift+m");
    const QPoint middle = (a + b) / 2;
    dragOnScreen(middle, middle + QPoint(40, 0), 10);
    QList<std::shared_ptr<LineGraphic>> moved;
    ASSERT_TRUE(waitFor([&] {
        key("ctrl+s");
        QThread::msleep(300);
        moved = savedLines(project);
        return moved.size() == 1 && moved[0]->points().value(0) != points[0];
    }));
    EXPECT_NEAR(moved[0]->points()[0].x(), points[0].x() + 40, 0.5);
    EXPECT_NEAR(moved[0]->points()[1].x(), points[1].x() + 40, 0.5);
    EXPECT_NEAR(moved[0]->points()[0].y(), points[0].y(), 0.5);
    EXPECT_NEAR(moved[0]->points()[1].y(), points[1].y(), 0.5);
    key("ctrl+z");
    QList<std::shared_ptr<LineGraphic>> restored;
    ASSERT_TRUE(waitFor([&] {
        key("ctrl+s");
        QThread::msleep(300);
        restored = savedLines(project);
        return restored.size() == 1 && restored[0]->points().value(0) == points[0];
    }));
    EXPECT_EQ(restored[0]->points(), points);
}

} // namespace

// The colour of one screen pixel now.
QColor screenPixel(const QPoint& at) {
    return QColor(QGuiApplication::primaryScreen()
                      ->grabWindow(0, at.x(), at.y(), 1, 1)
                      .toImage()
                      .pixel(0, 0));
}

TEST_F(ToolsInTheEditor, RevertToSavedTakesBackWhatWasDrawnSinceTheSave) {
    key("ctrl+shift+a");
    const QPoint a = canvas.topLeft() + QPoint(60, 60);
    const QPoint b = canvas.topLeft() + QPoint(260, 60);
    dragOnScreen(a, b, 10);
    ASSERT_EQ(saveExpecting(1).size(), 1);
    // A second arrow, drawn after the save.
    const QPoint c = canvas.topLeft() + QPoint(60, 300);
    const QPoint d = canvas.topLeft() + QPoint(260, 300);
    dragOnScreen(c, d, 10);
    const QPoint first = (a + b) / 2;
    const QPoint second = (c + d) / 2;
    ASSERT_TRUE(waitFor([&] { return screenPixel(second) != kCanvasColour; }))
        << "the second arrow is not drawn";
    ASSERT_NE(screenPixel(first), kCanvasColour) << "the first arrow is not drawn";
    // File ▸ Revert to Saved from the keyboard (the items above it are enabled in a window with
    // a document).
    ASSERT_TRUE(
        chooseFromEditorMenu(editor->pid(), window, "File", "Revert to Saved", MenuEnd::kTop));
    // The window may lay itself out anew (the recent-captures tray opens once): the canvas is
    // found again and the arrows are looked for at their places on it.
    const QPoint firstOnCanvas = first - canvas.topLeft();
    const QPoint secondOnCanvas = second - canvas.topLeft();
    // The view settles in steps (the new document shown, then painted, then the tray's
    // opening moves it): both arrows are judged on one settled picture.
    QRect shown;
    EXPECT_TRUE(waitFor([&] {
        shown = canvasOnScreen();
        return shown.size() == canvas.size() &&
               screenPixel(shown.topLeft() + secondOnCanvas) == kCanvasColour &&
               screenPixel(shown.topLeft() + firstOnCanvas) != kCanvasColour;
    })) << "after the revert the saved arrow does not show, or the later one still does";
    EXPECT_EQ(savedLines(project).size(), 1);
    EXPECT_NE(editorWindow(editor->pid(), "Drawn"), 0u);
}

namespace {

// How many pixels of a screen column, within `half` pixels of `at` up and down, are not the
// canvas's colour: the thickness of what is drawn across that column.
int drawnAcross(const QPoint& at, int half) {
    const QImage column = QGuiApplication::primaryScreen()
                              ->grabWindow(0, at.x(), at.y() - half, 1, 2 * half + 1)
                              .toImage();
    int drawn = 0;
    for (int y = 0; y < column.height(); ++y)
        drawn += QColor(column.pixel(0, y)) != kCanvasColour;
    return drawn;
}

} // namespace

TEST_F(ToolsInTheEditor, AFirstArrowEndsInAHeadAndAFirstShapeLeavesWhatIsBeneathItSeen) {
    // The Arrow tool as it comes: the line ends in an arrowhead where the drag ends.
    key("ctrl+shift+a");
    const QPoint a = canvas.topLeft() + QPoint(60, 100);
    const QPoint b = canvas.topLeft() + QPoint(360, 100);
    dragOnScreen(a, b, 12);
    const auto lines = saveExpecting(1);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0]->firstHeadStyle() != 0 || lines[0]->secondHeadStyle() != 0)
        << "a plain line";
    int nearEnd = 0, middle = 0;
    ASSERT_TRUE(waitFor([&] {
        // Clear of the knobs at the ends and the middle.
        middle = drawnAcross(a + (b - a) * 3 / 4, 30);
        nearEnd = drawnAcross(b - QPoint(12, 0), 30);
        return middle > 0;
    }));
    EXPECT_GE(nearEnd, middle + 5) << "no head at the end: " << nearEnd << " pixels across it, "
                                   << middle << " across the shaft";
    EXPECT_LE(drawnAcross(a + QPoint(12, 0), 30), middle + 2) << "a head at the start as well";

    // The Shape tool as it comes: an outline, with the canvas seen inside it.
    key("ctrl+shift+r");
    const QPoint c = canvas.topLeft() + QPoint(100, 200);
    const QPoint d = canvas.topLeft() + QPoint(300, 340);
    dragOnScreen(c, d, 12);
    const QPoint inside = (c + d) / 2;
    ASSERT_TRUE(waitFor([&] { return drawnAcross(QPoint(inside.x(), c.y()), 6) > 0; }))
        << "no outline is drawn";
    EXPECT_EQ(screenPixel(inside), kCanvasColour) << "the shape hides the canvas beneath it";
}

TEST_F(ToolsInTheEditor, AnImageAnotherProgramPutOnTheClipboardPastesAsAnImageObject) {
    // This test program is the other program: it offers a PNG and nothing else, as an image
    // viewer or xclip -t image/png does.
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 160));
    // 72 dots per inch: one pixel per point.
    picture.setDotsPerMeterX(2835);
    picture.setDotsPerMeterY(2835);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "PNG"));
    }
    auto* offered = new QMimeData;
    offered->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(offered);
    const QPoint at = canvas.center();
    xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
    key("ctrl+v");
    // Served while waiting: the editor reads the picture from this program.
    EXPECT_TRUE(waitFor([&] { return screenPixel(at) == QColor(200, 40, 160); }))
        << "nothing is pasted at the pointer";
    QList<std::shared_ptr<ImageGraphic>> images;
    ASSERT_TRUE(waitFor([&] {
        key("ctrl+s");
        TestSupport::waitUntil([] { return false; }, std::chrono::milliseconds(300));
        images = savedObjectsOf<ImageGraphic>(project);
        return images.size() == 1;
    }));
    ASSERT_TRUE(images[0]->image());
    EXPECT_EQ(images[0]->image()->bitmap().convertToFormat(QImage::Format_RGB32), picture);
    EXPECT_EQ(images[0]->boundingBox().size(), QSizeF(60, 40));
}

// Text, callouts and step badges typed in place.

namespace {

void typeText(const char* text) {
    // Slow enough for every key to be handled before the next.
    xdotool({"type", "--delay", "60", QString::fromUtf8(text)});
}

QImage screenArea(const QRect& area) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The columns in which two pictures of one size differ by more than a little.
QList<int> differingColumns(const QImage& a, const QImage& b) {
    QList<int> columns;
    for (int x = 0; x < a.width(); ++x)
        for (int y = 0; y < a.height(); ++y) {
            const QColor p(a.pixel(x, y)), q(b.pixel(x, y));
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                    std::abs(p.blue() - q.blue()) >
                60) {
                columns.append(x);
                break;
            }
        }
    return columns;
}

} // namespace

TEST_F(ToolsInTheEditor, TextTypedAfterAClickIsSavedAtTheClick) {
    key("ctrl+shift+t");
    const QPoint at = canvas.topLeft() + QPoint(150, 120);
    clickOnScreen(at);
    typeText("Hello");
    key("Escape");
    QList<std::shared_ptr<TextGraphic>> texts;
    ASSERT_TRUE(waitFor([&] {
        key("ctrl+s");
        QThread::msleep(300);
        texts = savedObjectsOf<TextGraphic>(project);
        return texts.size() == 1 && texts[0]->currentText().string() == QLatin1String("Hello");
    })) << (texts.isEmpty() ? std::string("no text saved")
                            : texts[0]->currentText().string().toStdString());
    const QRectF box = texts[0]->boundingBox();
    const QPointF click = canvasPoint(at);
    EXPECT_NEAR(box.left(), click.x(), 1.0) << "the text starts at the click";
    EXPECT_LE(box.top(), click.y()) << "its line is at the click";
    EXPECT_GE(box.bottom(), click.y());
    EXPECT_GE(box.width(), 30.0);

    // Typing on the selected text opens it again, and the key that opened it is typed too:
    // delivered within the editor, not posted to the display server.
    key("ctrl+shift+m");
    clickOnScreen(at + QPoint(12, 0));
    QThread::msleep(300);
    typeText("!");
    key("Escape");
    ASSERT_TRUE(waitFor([&] {
        key("ctrl+s");
        QThread::msleep(300);
        texts = savedObjectsOf<TextGraphic>(project);
        return texts.size() == 1 && texts[0]->currentText().string() == QLatin1String("Hello!");
    })) << (texts.isEmpty() ? std::string("no text saved")
                            : texts[0]->currentText().string().toStdString());
}

TEST_F(ToolsInTheEditor, AtTwiceTheSizeTheTypedTextSitsWhereTheCanvasDrawsIt) {
    for (int i = 0; i < 5; ++i)
        key("ctrl+equal");
    QRect visible;
    ASSERT_TRUE(waitFor([&] {
        visible = canvasOnScreen();
        return visible.width() > 600 || visible.height() > 400;
    }));
    key("ctrl+shift+t");
    const QPoint at = visible.center() - QPoint(100, 0);
    clickOnScreen(at);
    typeText("Hello World");
    // Away from the text, so no hover frame differs between the pictures.
    xdotool({"mousemove", "--sync", QString::number(visible.left() + 5),
             QString::number(visible.top() + 5)});
    QThread::msleep(700);
    const QRect area(at.x() - 20, at.y() - 40, 320, 80);
    const QImage during = screenArea(area);
    key("Escape");
    QThread::msleep(700);
    const QImage after = screenArea(area);
    // The selection frame shows the edit by its knobs; what is compared is what lies inside
    // it: the text, drawn by the text view during the edit and by the canvas after it.
    QRect frame;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (QColor(after.pixel(x, y)) != kCanvasColour)
                frame |= QRect(x, y, 1, 1);
    ASSERT_GT(frame.width(), 40) << "no text object is shown";
    // Clear of the knobs, which are larger while editing.
    const QRect inside = frame.adjusted(10, 10, -10, -10);
    const QImage duringInside = during.copy(inside), afterInside = after.copy(inside);
    int dark = 0;
    for (int y = 0; y < afterInside.height(); ++y)
        for (int x = 0; x < afterInside.width(); ++x)
            if (QColor(afterInside.pixel(x, y)).lightness() < 80)
                ++dark;
    EXPECT_GT(dark, 100) << "no text is drawn after the edit";
    // What differs is at most the caret: a few neighbouring columns.
    const QList<int> columns = differingColumns(duringInside, afterInside);
    if (!qEnvironmentVariableIsEmpty("VISTREL_KEEP_SHOTS")) {
        during.save(qEnvironmentVariable("VISTREL_KEEP_SHOTS") + "/during.png");
        after.save(qEnvironmentVariable("VISTREL_KEEP_SHOTS") + "/after.png");
    }
    EXPECT_LE(columns.size(), 4) << "the pictures differ in " << columns.size() << " columns, from "
                                 << (columns.isEmpty() ? 0 : columns.first()) << " to "
                                 << (columns.isEmpty() ? 0 : columns.last());
    if (!columns.isEmpty()) {
        EXPECT_LE(columns.last() - columns.first(), 4);
    }
}

TEST_F(ToolsInTheEditor, ACalloutDrawnAndTypedIntoIsSavedWithItsText) {
    key("ctrl+shift+o");
    const QPoint a = canvas.topLeft() + QPoint(120, 100);
    const QPoint b = canvas.topLeft() + QPoint(320, 200);
    dragOnScreen(a, b, 12);
    typeText("Look here");
    key("Escape");
    QList<std::shared_ptr<CalloutGraphic>> callouts;
    ASSERT_TRUE(waitFor([&] {
        key("ctrl+s");
        QThread::msleep(300);
        callouts = savedObjectsOf<CalloutGraphic>(project);
        return callouts.size() == 1 &&
               callouts[0]->currentText().string() == QLatin1String("Look here");
    })) << callouts.size();
}

namespace {

// Whether anything but the canvas shows within two pixels of a screen point.
bool drawnNear(const QPoint& at) {
    const QImage area = screenArea(QRect(at - QPoint(2, 2), QSize(5, 5)));
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            if (QColor(area.pixel(x, y)) != kCanvasColour)
                return true;
    return false;
}

} // namespace

TEST_F(ToolsInTheEditor, ACalloutDrawnByADragShowsItsTailAndKeepsItAfterSavingAndReopening) {
    key("ctrl+shift+o");
    const QPoint a = canvas.topLeft() + QPoint(120, 100);
    const QPoint b = canvas.topLeft() + QPoint(380, 280);
    dragOnScreen(a, b, 12);
    typeText("Here");
    key("Escape");
    QList<std::shared_ptr<CalloutGraphic>> callouts;
    ASSERT_TRUE(waitFor([&] {
        saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
        callouts = savedObjectsOf<CalloutGraphic>(project);
        return callouts.size() == 1 && callouts[0]->currentText().string() == QLatin1String("Here");
    })) << callouts.size();
    // The tail points where the drag began; the body lies towards where it ended.
    ASSERT_EQ(callouts[0]->tailCount(), 1) << "saved without its tail";
    const QPointF tip = callouts[0]->tailPoints().first();
    EXPECT_NEAR(tip.x(), canvasPoint(a).x(), 2.0);
    EXPECT_NEAR(tip.y(), canvasPoint(a).y(), 2.0);
    // A quarter of the way from the tip to the body's centre: the tail only, outside the body.
    const QPointF centre = callouts[0]->bodyBox().center();
    const QPointF onTail = tip + (centre - tip) / 4;
    ASSERT_FALSE(callouts[0]->bodyBox().contains(onTail));
    const QPoint fromCorner(qRound(onTail.x()), qRound(canvas.height() - onTail.y()));
    EXPECT_TRUE(waitFor([&] { return drawnNear(canvas.topLeft() + fromCorner); }))
        << "no tail shows on the canvas";

    // Opened again from the file, the callout has its tail.
    ASSERT_TRUE(editor->quit(window));
    editor = std::make_unique<EditorProcess>(QStringList{project});
    ASSERT_TRUE(waitFor([&] {
        window = editorWindow(editor->pid(), "Drawn");
        return window != 0;
    }));
    key("ctrl+0");
    ASSERT_TRUE(waitFor([&] {
        canvas = canvasOnScreen();
        return canvas.width() == 600 && canvas.height() == 400;
    })) << canvas.width()
        << "x" << canvas.height();
    EXPECT_TRUE(waitFor([&] { return drawnNear(canvas.topLeft() + fromCorner); }))
        << "no tail shows after reopening";
}

namespace {

// The pixels of a screen area darker than the canvas, the body or the outline: glyphs.
int darkPixels(const QRect& area) {
    const QImage shot = screenArea(area);
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            dark += QColor(shot.pixel(x, y)).lightness() < 80;
    return dark;
}

} // namespace

TEST_F(ToolsInTheEditor, ACalloutShowsItsTextWhileItIsTypedAtEachZoom) {
    // Zoomed first: with nothing selected the zoom keys reach the view.
    qsizetype drawn = 0;
    for (const int zoomSteps : {5, 0}) {
        SCOPED_TRACE(zoomSteps);
        key("ctrl+0");
        for (int i = 0; i < zoomSteps; ++i)
            key("ctrl+equal");
        QRect visible;
        ASSERT_TRUE(waitFor([&] {
            visible = canvasOnScreen();
            return zoomSteps == 0 ? visible.size() == QSize(600, 400)
                                  : visible.width() > 600 || visible.height() > 400;
        }));
        key("ctrl+shift+o");
        // The zoomed one near the bottom right of what shows of the canvas, the other near
        // the canvas's top-left corner.
        const QPoint a = zoomSteps == 0 ? visible.topLeft() + QPoint(40, 40)
                                        : visible.bottomRight() - QPoint(260, 150);
        const QPoint b = a + QPoint(220, 110);
        const QRect body = QRect(a, b).normalized().adjusted(25, 25, -25, -25);
        ASSERT_LT(darkPixels(body), 10) << "something dark is there already";
        dragOnScreen(a, b, 12);
        typeText("Look here");
        // Away from the text, so the pointer covers none of it.
        xdotool({"mousemove", "--sync", QString::number(visible.left() + 5),
                 QString::number(visible.top() + 5)});
        int shown = 0;
        EXPECT_TRUE(waitFor([&] { return (shown = darkPixels(body)) > 60; }))
            << "while typing only " << shown << " dark pixels show in the callout";
        key("Escape");
        // Saved with its text.
        ++drawn;
        QList<std::shared_ptr<CalloutGraphic>> callouts;
        ASSERT_TRUE(waitFor([&] {
            saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
            callouts = savedObjectsOf<CalloutGraphic>(project);
            return callouts.size() == drawn;
        })) << callouts.size();
        for (const auto& callout : callouts)
            EXPECT_EQ(callout->currentText().string(), QLatin1String("Look here"));
    }
}

TEST_F(ToolsInTheEditor, ThreeStepClicksNumberOneTwoThreeAndABadgeRefusesMixedTyping) {
    key("ctrl+shift+n");
    QList<QPoint> places;
    for (int i = 0; i < 3; ++i) {
        places.append(canvas.topLeft() + QPoint(100 + 150 * i, 150));
        clickOnScreen(places.last());
        QThread::msleep(400); // no double click
    }
    const auto textsOf = [](const QList<std::shared_ptr<StepGraphic>>& badges) {
        QStringList texts;
        for (const auto& badge : badges)
            texts.append(badge->currentText().string());
        return texts;
    };
    QList<std::shared_ptr<StepGraphic>> badges;
    ASSERT_TRUE(waitFor([&] {
        key("ctrl+s");
        QThread::msleep(300);
        badges = savedObjectsOf<StepGraphic>(project);
        return badges.size() == 3;
    })) << badges.size();
    EXPECT_EQ(textsOf(badges), (QStringList{"1", "2", "3"}));

    // A double click on the third opens it with its text selected; "12a" keeps only "12".
    xdotool(
        {"mousemove", "--sync", QString::number(places[2].x()), QString::number(places[2].y())});
    xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    QThread::msleep(400);
    typeText("12a");
    key("Escape");
    ASSERT_TRUE(waitFor([&] {
        key("ctrl+s");
        QThread::msleep(300);
        badges = savedObjectsOf<StepGraphic>(project);
        return badges.size() == 3 && textsOf(badges).contains(QStringLiteral("12"));
    })) << textsOf(badges).join(',').toStdString();
    EXPECT_EQ(textsOf(badges), (QStringList{"1", "2", "12"}));
}

namespace {

// The box of everything but the canvas colour inside the canvas shown at `canvas`, a few
// pixels in from its edges.
QRect drawnBox(const QRect& canvas) {
    const QRect inside = canvas.adjusted(3, 3, -3, -3);
    const QImage shot = screenArea(inside);
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (QColor(shot.pixel(x, y)) != kCanvasColour)
                box |= QRect(x, y, 1, 1);
    return box.translated(inside.topLeft());
}

} // namespace

TEST_F(ToolsInTheEditor, TextTypedAfterAClickGrowsOnOneLineAndOneUndoTakesAllOfItAway) {
    key("ctrl+shift+t");
    // Far enough from the right edge for the whole line, near the bottom edge.
    const QPoint at = canvas.topLeft() + QPoint(60, 340);
    clickOnScreen(at);
    typeText("One two three four");
    key("Escape");
    QList<std::shared_ptr<TextGraphic>> texts;
    ASSERT_TRUE(waitFor([&] {
        key("ctrl+s");
        texts = savedObjectsOf<TextGraphic>(project);
        return texts.size() == 1 &&
               texts[0]->currentText().string() == QLatin1String("One two three four");
    })) << texts.size();
    const QRectF box = texts[0]->boundingBox();
    EXPECT_GT(box.width(), 110.0) << "the line did not grow sideways";
    EXPECT_LT(box.height(), 30.0) << "the words went onto lines of their own";
    // Deselected, what the canvas shows of it is one line inside the canvas.
    key("ctrl+shift+m");
    clickOnScreen(canvas.topLeft() + QPoint(560, 40));
    QRect drawn;
    ASSERT_TRUE(waitFor([&] {
        drawn = drawnBox(canvas);
        return drawn.width() > 110 && drawn.height() < 30;
    })) << drawn.width()
        << "x" << drawn.height();
    EXPECT_TRUE(canvas.contains(drawn));
    // The typing was one step: one undo takes the text away, and the canvas shows that.
    key("ctrl+z");
    EXPECT_TRUE(waitFor([&] { return drawnBox(canvas).isEmpty(); }))
        << "still drawn: " << drawnBox(canvas).width() << "x" << drawnBox(canvas).height();
    EXPECT_TRUE(waitFor([&] {
        key("ctrl+s");
        for (const auto& text : savedObjectsOf<TextGraphic>(project))
            if (!text->currentText().string().isEmpty())
                return false;
        return true;
    })) << "the undone text is still saved";
}

TEST_F(ToolsInTheEditor, ADragStartedJustInsideTheCanvasEdgeDrawsAndLeavesTheCanvasAsItIs) {
    // Two or three pixels in from a corner and from the middle of an edge, where the canvas's
    // resize knobs reach in.
    const struct {
        const char* where;
        QPoint from;
        QPoint to;
    } drags[] = {
        {"the upper-left corner", canvas.topLeft() + QPoint(3, 3),
         canvas.topLeft() + QPoint(120, 90)},
        {"the left edge's middle", QPoint(canvas.left() + 2, canvas.center().y()),
         QPoint(canvas.left() + 120, canvas.center().y() + 60)},
        {"the bottom edge's middle", QPoint(canvas.center().x(), canvas.bottom() - 2),
         QPoint(canvas.center().x() + 100, canvas.bottom() - 80)},
    };
    for (const char* tool : {"ctrl+shift+r", "ctrl+shift+l"}) {
        for (const auto& drag : drags) {
            SCOPED_TRACE(std::string(tool) + " from " + drag.where);
            key("ctrl+shift+m");
            key("Escape");
            key(tool);
            const QImage before = EditorDesktop::screenshot();
            dragOnScreen(drag.from, drag.to, 10);
            // The tool drew there (a shape, or a selection's ants) ...
            EXPECT_TRUE(waitFor([&] {
                const QPoint middle = (drag.from + drag.to) / 2;
                const QRect area(middle.x() - 70, middle.y() - 50, 140, 100);
                return EditorDesktop::screenshot().copy(area) != before.copy(area);
            }));
            // ... and the canvas kept its size.
            EXPECT_TRUE(waitFor([&] { return canvasOnScreen().size() == QSize(600, 400); }))
                << canvasOnScreen().width() << "x" << canvasOnScreen().height();
            key("Escape");
        }
    }
    QSizeF saved;
    ASSERT_TRUE(waitFor([&] {
        key("ctrl+s");
        const auto read = readProject(project);
        saved = read ? read->canvasSize() : QSizeF();
        return read && !read->objects().isEmpty();
    }));
    // A shape's outline at the edge may grow the canvas by its width (the canvas expands to
    // what is drawn); a knob's drag would have cut it by a hundred points or more.
    EXPECT_TRUE(saved.width() >= 600 && saved.width() <= 610 && saved.height() >= 400 &&
                saved.height() <= 410)
        << "the saved canvas was resized to " << saved.width() << "x" << saved.height();
}

// The Magnifier, chosen from the toolbar's menu of further tools, is drawn where it is dragged
// as soon as the drag ends (its outline shows over the plain canvas), with no other redraw.
TEST_F(ToolsInTheEditor, AMagnifierDraggedOutIsDrawnAtOnceWithoutAnotherRedraw) {
    // The menu of further tools opens from the arrow just right of the toolbar's slot for the
    // last of them chosen: Blur, chosen by its key.
    key("ctrl+shift+b");
    const QRect shown = EditorDesktop::windowGeometry(window);
    std::optional<QPoint> blur;
    QImage toolbar;
    // The reader may run the label into the arrow beside it: a word that begins with it.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            toolbar = EditorDesktop::screenshotOf(window).copy(0, 0, shown.width(), 120);
            blur = EditorDesktop::placeOfWord(toolbar, QStringLiteral("Blur"), true);
            return blur.has_value();
        },
        std::chrono::seconds(60)))
        << "the toolbar reads: " << EditorDesktop::recognisedText(toolbar).toStdString();
    const QPoint arrow = shown.topLeft() + *blur + QPoint(52, -24);
    ASSERT_TRUE(EditorDesktop::chooseMenuItemNamed(
        editor->pid(), [&] { clickOnScreen(arrow); }, QStringLiteral("Magnify")));
    const QPoint a = canvas.topLeft() + QPoint(100, 100), b = canvas.topLeft() + QPoint(260, 220);
    dragOnScreen(a, b, 12);
    // Deselected with Escape, which changes no tool: the outline at the middle of its top and
    // left sides (on the outline whatever its shape), where knobs no longer show.
    key("Escape");
    const QPoint middle = (a + b) / 2;
    const auto outlineShown = [&] {
        return drawnNear(QPoint(middle.x(), a.y())) && drawnNear(QPoint(a.x(), middle.y()));
    };
    EXPECT_TRUE(waitFor(outlineShown)) << "the magnifier is not drawn";
    QList<std::shared_ptr<MagnifyGraphic>> saved;
    EXPECT_TRUE(waitFor([&] {
        key("ctrl+s");
        saved = savedObjectsOf<MagnifyGraphic>(project);
        return saved.size() == 1;
    }));
}
