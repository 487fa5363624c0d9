// Border and shadow as a person meets them in the built editor: under the test desktop with a
// window manager, the effect's toolbar button found by its picture in a screenshot, clicked
// with xdotool, the canvas checked in the screen's pixels and in the saved project.
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Effects/tests/EffectsEditorSupport.h"

#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/CaptureInfoEffect.h"
#include "Common/Effects/EdgeEffect.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/App/EditorToolbar.h"
#include "QuorbitEditor/App/ImageEditorViewController.h"
#include "QuorbitEditor/App/ToolbarArtwork.h"
#include "QuorbitEditor/App/ToolbarItemFactory.h"
#include "QuorbitEditor/App/tests/ToolbarPictures.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/Effects/EffectPasses.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace TF = ToolbarItemFactory;
using namespace EffectsEditor;

namespace {

// Green leads clearly here, which keeps the capture apart from the black band, the blue shapes and
// the greys the tests look for.
const QColor kCanvasColour(30, 160, 90);
// The expected sizes and pixel positions in the tests are worked out from this size; a 2-point
// border, for example, makes 404 x 304.
const QSize kCapture(400, 300);

// The condition can run many times before it holds, so whatever it does, such as pressing a key or
// saving, must bear repeating.
bool waitFor(const std::function<bool()>& condition, int seconds = 20) {
    return TestSupport::waitUntil(condition, std::chrono::seconds(seconds));
}

// The window the process shows that it did not show in `before` (a question), once it shows;
// 0 when none does.
quint32 newWindowOf(qint64 pid, const QList<quint32>& before) {
    // `before` has to be taken ahead of the click that opens the window, or the new window would
    // count as an old one. If several are new at once, the last in the list is returned.
    quint32 found = 0;
    waitFor([&] {
        for (const quint32 id : visibleWindowsOfProcess(pid))
            if (!before.contains(id))
                found = id;
        return found != 0;
    });
    return found;
}

using EditorDesktop::screenshot;

// --all makes xdotool require both the process and the name. The title is escaped and anchored at
// both ends, so a window that merely contains it does not match. The first id printed is used, and
// empty output turns into 0.
quint32 editorWindow(qint64 pid, const QString& title) {
    const QByteArray out = TestSupport::runTool(
        "xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name",
                    QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
    return out.split('\n').value(0).trimmed().toUInt();
}

// Finds the capture by its colour, so a border around it is not part of the box: the box stays 400
// x 300 while the canvas grows to 404 x 304.
QRect canvasOnScreen(const QImage& shot) {
    return boxOfColour(shot, kCanvasColour);
}

// Where the toolbar picture `name` shows in its plain (unchecked) ink; a null point if not.
QPoint findPicture(const QImage& shot, const QString& name) {
    // The search keeps to the upper half of the screen, where the toolbar is. As the plain text
    // colour is what it looks for, a checked button gives a null point, and the tests use that as
    // the sign that a button is checked.
    return ::findPicture(shot, name, 24, QRect(0, 0, shot.width(), shot.height() / 2),
                         KRKThemeManager::sharedInstance().textColor());
}

class EffectsInTheEditor : public ::testing::Test {
protected:
    // The project and the toolbar with these effect buttons must exist before start() launches the
    // editor, which gets the project path as its argument. A test may still change the project or
    // the defaults between the two.
    void SetUp() override {
        project = dir.filePath("Captured.vistproj");
        ASSERT_EQ(prepareEffectsEditor(project, kCapture, kCanvasColour,
                                       {QStringLiteral("BorderEffectIdentifier"),
                                        QStringLiteral("ShadowEffectIdentifier"),
                                        QStringLiteral("EdgeEffectIdentifier"),
                                        QStringLiteral("ColorFilterEffectIdentifier"),
                                        QStringLiteral("FadeEffectIdentifier"),
                                        QStringLiteral("ReflectionEffectIdentifier"),
                                        QStringLiteral("PerspectiveEffectIdentifier"),
                                        QStringLiteral("CaptureInfoEffectIdentifier")}),
                  QString());
    }
    // May be called again in one test after the first editor has quit; the new process replaces
    // the old one and `window` is looked up afresh. The title searched for is the project's file
    // name without its extension.
    void start() {
        editor = std::make_unique<EditorProcess>(QStringList{project});
        ASSERT_TRUE(waitFor([&] {
            window = editorWindow(editor->pid(), "Captured");
            return window != 0;
        }));
        xdotool({"windowactivate", "--sync", QString::number(window)});
    }
    // The editor is activated before each key, since a question window or another program may have
    // taken the focus. --clearmodifiers keeps a modifier that is still held from changing the
    // shortcut.
    void key(const char* keys) {
        xdotool({"windowactivate", "--sync", QString::number(window)});
        xdotool({"key", "--clearmodifiers", QString::fromLatin1(keys)});
    }
    // At actual size, the captured pixels' place on the screen once `condition` holds of it.
    bool waitForScreen(const std::function<bool(const QImage&, const QRect&)>& condition) {
        // Each round sets actual size again and takes a new screenshot. The box must measure
        // exactly 400 x 300 before the condition is asked, so a zoomed or partly covered canvas
        // counts as not ready. An effect that recolours or cuts the capture can keep this from
        // ever holding; the tests for those use a place found earlier.
        return waitFor([&] {
            key("ctrl+0");
            const QImage shot = screenshot();
            const QRect canvas = canvasOnScreen(shot);
            return canvas.size() == kCapture && condition(shot, canvas);
        });
    }
    // Counts borders of width 2 and no others. An unreadable project also gives 0, which is why
    // the callers check the canvas size along with it.
    int savedBorders() {
        const auto document = readProject(project);
        int n = 0;
        if (document)
            for (const auto& effect : document->appliedEffects())
                if (const auto border = std::dynamic_pointer_cast<BorderEffect>(effect);
                    border && border->borderWidth() == 2)
                    ++n;
        return n;
    }
    // An unreadable project gives an invalid size, which equals none of the expected ones.
    QSizeF savedCanvasSize() {
        const auto document = readProject(project);
        return document ? document->canvasSize() : QSizeF();
    }
    // Saves anew in each round before checking, so a change that reaches the document late is
    // caught by a following save instead of being missed in an early file.
    bool saveUntil(const std::function<bool()>& check) {
        return waitFor([&] {
            saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
            return check();
        });
    }

    // Declared before the editor, so the process object is destroyed first and the directory with
    // the project is deleted after it.
    QTemporaryDir dir;
    QString project;
    std::unique_ptr<EditorProcess> editor;
    // 0 until start() has found the window.
    quint32 window = 0;
};

} // namespace

TEST_F(EffectsInTheEditor,
       TheBorderButtonFramesTheCaptureUndoRedoAndReopeningKeepItAndTheShadowFallsBesideIt) {
    start();
    // No band at the start, so the one seen later must come from the click.
    ASSERT_TRUE(
        waitForScreen([](const QImage& shot, const QRect& c) { return !hasBand(shot, c, 2); }));
    QPoint border;
    // The point is assigned inside the condition, so the round that succeeds leaves the button's
    // place in `border` for the click.
    ASSERT_TRUE(waitFor([&] {
        return !(border = findPicture(screenshot(), "editor-effectBorder")).isNull();
    })) << "no Border button on the toolbar";

    clickOnScreen(border);
    EXPECT_TRUE(waitForScreen([](const QImage& shot, const QRect& c) {
        return hasBand(shot, c, 2);
    })) << "no 2-point black band around the capture";
    // A checked button draws its picture in the brand colour, not the plain ink.
    EXPECT_TRUE(waitFor([&] { return findPicture(screenshot(), "editor-effectBorder").isNull(); }))
        << "the Border button is not checked";
    // Two points on each side make 400 + 4 by 300 + 4. The size and the effect are checked
    // together, so a grown canvas without its border would not pass.
    EXPECT_TRUE(saveUntil([&] {
        return savedCanvasSize() == QSizeF(404, 304) && savedBorders() == 1;
    })) << "the saved canvas is "
        << savedCanvasSize().width() << " x " << savedCanvasSize().height();

    key("ctrl+z");
    EXPECT_TRUE(waitForScreen([](const QImage& shot, const QRect& c) {
        return !hasBand(shot, c, 2);
    })) << "undo left the band";
    // Undo has to give back the size as well as remove the effect from the file.
    EXPECT_TRUE(
        saveUntil([&] { return savedCanvasSize() == QSizeF(kCapture) && savedBorders() == 0; }));

    key("ctrl+shift+z");
    EXPECT_TRUE(waitForScreen([](const QImage& shot, const QRect& c) {
        return hasBand(shot, c, 2);
    })) << "redo did not bring the band back";
    EXPECT_TRUE(
        saveUntil([&] { return savedCanvasSize() == QSizeF(404, 304) && savedBorders() == 1; }));
    // The editor must be gone before the defaults it wrote are read and before the same project is
    // opened again.
    ASSERT_TRUE(editor->quit(window));

    // The applied effect switched the sidebar from the properties to the effects page.
    Platform::UserDefaults d(Platform::UserDefaults::standardPath());
    EXPECT_EQ(
        d.integerForKey(QString::fromLatin1(ImageEditorViewController::kEditorSidebarStateKey)),
        ImageEditorViewController::EffectsShown);

    // The saved project draws the same border when it is opened again.
    start();
    // Nothing has been clicked in this second process, so the band can only come from the file.
    EXPECT_TRUE(waitForScreen([](const QImage& shot, const QRect& c) {
        return hasBand(shot, c, 2);
    })) << "the reopened project shows no border";
    EXPECT_TRUE(waitFor([&] { return findPicture(screenshot(), "editor-effectBorder").isNull(); }))
        << "the reopened project's Border button is not checked";

    // Shadow: dark to the right of the framed capture, nothing on its left; Ctrl+Z takes it off.
    const auto dark = [](QRgb p) { return qRed(p) < 150 && qGreen(p) < 150 && qBlue(p) < 150; };
    const auto shadowed = [&](const QImage& shot, const QRect& c) {
        // Measured at mid height. The band covers the first 2 pixels outside the capture, so 6
        // pixels out is 4 beyond the frame, where a shadow shows on the right and must not show on
        // the left.
        const int y = c.center().y();
        return hasBand(shot, c, 2) && dark(shot.pixel(c.right() + 6, y)) &&
               !dark(shot.pixel(c.left() - 6, y));
    };
    QPoint shadow;
    ASSERT_TRUE(waitFor([&] {
        return !(shadow = findPicture(screenshot(), "editor-effectShadow")).isNull();
    })) << "no Shadow button on the toolbar";
    clickOnScreen(shadow);
    EXPECT_TRUE(waitForScreen(shadowed)) << "no shadow to the right of the capture";
    // The shadow adds 10 points each way to the framed canvas: 404 + 10 by 304 + 10. Two effects
    // must be in the file, so the border was kept.
    EXPECT_TRUE(saveUntil([&] {
        const auto document = readProject(project);
        return document && document->appliedEffects().size() == 2 &&
               document->canvasSize() == QSizeF(414, 314);
    }));
    key("ctrl+z");
    // One undo takes off the shadow alone; the band from the reopened file must still be there.
    EXPECT_TRUE(waitForScreen([&](const QImage& shot, const QRect& c) {
        return hasBand(shot, c, 2) && !dark(shot.pixel(c.right() + 6, c.center().y()));
    })) << "undo left the shadow";
}

TEST_F(EffectsInTheEditor,
       FlattenAllOnTheToolbarPaintsTheObjectsIntoTheImageAndUndoBringsThemBack) {
    // A capture with one blue rectangle on it.
    {
        const auto document = readProject(project);
        ASSERT_TRUE(document);
        auto shape = std::make_shared<RegularPolygonGraphic>();
        // Without a stroke the shape is plain blue up to its edge, so one pixel inside it is
        // enough to recognise it.
        shape->setStrokeWidth(0);
        shape->setFillColor(Platform::Color::rgb(0, 0, 1, 1));
        shape->updatePointsForRect(QRectF(100, 100, 80, 60));
        document->addObject(shape);
        Platform::Error error;
        ASSERT_TRUE(document->writeToURL(project, DocumentFileTypes::kProjectType, &error));
    }
    // The toolbar's items are put into the defaults before start(), because the editor is a
    // process of its own and gets them from there.
    Platform::UserDefaults d(Platform::UserDefaults::standardPath());
    QVariantList items;
    for (const QString& id : TF::imageEditorDefaultItemIdentifiers())
        items << id;
    // Beside the Border button, whose picture finds it: its own picture is a thin text glyph.
    items << QStringLiteral("BorderEffectIdentifier") << QStringLiteral("FlattenAllItemIdentifier");
    d.setObject(QVariantMap{{"TB Item Identifiers", items}},
                EditorToolbar::configurationKey(TF::kImageEditorToolbar));
    // Without this the new list might not be written out when the editor starts.
    d.synchronize();
    // Counts the loose objects and, among the flattened ones, just the polygons, since the
    // flattened list may hold other objects too. Flattening moves the rectangle from (1, 0) to (0,
    // 1), undo back again.
    const auto counts = [&](qsizetype objects, qsizetype flat) {
        const auto document = readProject(project);
        return document && document->objects().size() == objects &&
               std::count_if(document->flattenedObjects().cbegin(),
                             document->flattenedObjects().cend(), [](const Platform::ObjectRef& o) {
                                 return bool(std::dynamic_pointer_cast<RegularPolygonGraphic>(o));
                             }) == flat;
    };
    const auto blueAt = [](const QImage& shot, const QRect& c) {
        // The rectangle spans x 100 to 180 and y 100 to 160, so (140, 150) lies well inside it.
        // The same point serves before and after flattening, as the picture must not change.
        return near(shot.pixel(c.left() + 140, c.top() + 150), qRgb(0, 0, 255), 30);
    };
    start();
    ASSERT_TRUE(waitForScreen(blueAt)) << "the rectangle does not show";
    // The next picture to the right of the Border button's, on the same row.
    const auto nextButton = [](const QImage& shot) {
        const QPoint border = findPicture(shot, "editor-effectBorder");
        if (border.isNull())
            return QPoint();
        const QColor ink = KRKThemeManager::sharedInstance().textColor();
        // Starts 16 pixels right of the Border picture, to get past its own ink, and gives up
        // after 200. Seven pixel lines around the middle are tried in each column, so a thin glyph
        // is met even if it has no ink on the centre line.
        for (int x = border.x() + 16; x < std::min(shot.width(), border.x() + 200); ++x)
            for (int dy = -3; dy <= 3; ++dy)
                if (near(shot.pixel(x, border.y() + dy), ink.rgb(), 60))
                    return QPoint(x + 2, border.y());
        // A null point makes the waiting loop take another screenshot, as it does when the Border
        // picture is not found.
        return QPoint();
    };
    QPoint flatten;
    ASSERT_TRUE(waitFor([&] { return !(flatten = nextButton(screenshot())).isNull(); }))
        << "no Flatten All button on the toolbar";
    clickOnScreen(flatten);
    EXPECT_TRUE(saveUntil([&] { return counts(0, 1); })) << "the rectangle did not join the image";
    EXPECT_TRUE(waitForScreen(blueAt)) << "the flattened rectangle no longer shows";
    key("ctrl+z");
    // The count is checked in the file because the screen looks the same with the rectangle
    // flattened or loose.
    EXPECT_TRUE(saveUntil([&] { return counts(1, 0); })) << "undo did not bring the rectangle back";
    EXPECT_TRUE(waitForScreen(blueAt));
    ASSERT_TRUE(editor->quit(window));
}

namespace {

// How many of the screen's pixels along one side of `canvas`, `depth` deep, are not the
// capture's colour (the cut away part shows what lies behind the canvas).
int cutAlong(const QImage& shot, const QRect& canvas, int side, int depth) {
    int cut = 0;
    // Both ends of the side are left out by this much, so a tear on the right is not counted as a
    // cut in the top edge. Along the right side of a 300 high canvas, 272 lines remain.
    const int margin = 14; // where the neighbouring side cuts
    for (int d = 0; d < depth; ++d)
        for (int i = margin; i < (side < 2 ? canvas.height() : canvas.width()) - margin; ++i) {
            // QRect's right() and bottom() are the last pixels inside the rectangle, so d = 0 is
            // on the canvas on every side.
            const QPoint p = side == 0   ? QPoint(canvas.left() + d, canvas.top() + i)
                             : side == 1 ? QPoint(canvas.right() - d, canvas.top() + i)
                             : side == 2 ? QPoint(canvas.left() + i, canvas.top() + d)
                                         : QPoint(canvas.left() + i, canvas.bottom() - d);
            if (!near(shot.pixel(p), kCanvasColour.rgb(), 12))
                ++cut;
        }
    return cut;
}

QImage renderedProject(const QString& path) {
    const auto document = readProject(path);
    // An unreadable project gives a null image; the callers test the size or isNull() before they
    // read pixels.
    if (!document)
        return {};
    auto renderer = ImageDocumentRenderer::pixelRenderForDocumentData(document->docData(), false);
    // Drawn from the document's data in the test process, not taken from the screen, so
    // transparency can be read from it.
    return renderer->renderWholeDocument().image().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST_F(EffectsInTheEditor, TheEdgesButtonTearsTheRightAndBottomEdgesAndUndoMendsThem) {
    start();
    // Taken while the edges are whole. Torn edges can shrink the box found by colour, so the tear
    // is measured against this earlier place.
    QRect canvas;
    ASSERT_TRUE(waitForScreen([&](const QImage&, const QRect& c) {
        canvas = c;
        return true;
    }));
    QPoint edges;
    ASSERT_TRUE(waitFor([&] {
        return !(edges = findPicture(screenshot(), "editor-effectEdges")).isNull();
    })) << "no Edges button on the toolbar";
    clickOnScreen(edges);
    // Torn on the right and at the bottom; the left and top edges stay straight and whole.
    const auto torn = [&] {
        key("ctrl+0");
        const QImage shot = screenshot();
        // The right and bottom are searched 12 pixels deep, where more than 100 pixels must be
        // gone. The left and top are searched 3 deep and may not miss a single one.
        return cutAlong(shot, canvas, 1, 12) > 100 && cutAlong(shot, canvas, 3, 12) > 100 &&
               cutAlong(shot, canvas, 0, 3) == 0 && cutAlong(shot, canvas, 2, 3) == 0;
    };
    EXPECT_TRUE(waitFor(torn)) << "the right and bottom edges are not torn";
    // The saved project's picture is transparent there, and only there.
    const auto clearIn = [](const QImage& image, const QRect& line) {
        // Counts fully transparent pixels; a half transparent one at the rim of a tear is not
        // counted. Both ends of the rectangle are included.
        int n = 0;
        for (int y = line.top(); y <= line.bottom(); ++y)
            for (int x = line.left(); x <= line.right(); ++x)
                n += qAlpha(image.pixel(x, y)) == 0;
        return n;
    };
    QImage saved;
    EXPECT_TRUE(saveUntil([&] {
        saved = renderedProject(project);
        // The last column, x = 399, from y = 20 to 279: more than 100 of its 260 pixels must be
        // clear.
        return saved.size() == kCapture && clearIn(saved, QRect(399, 20, 1, 260)) > 100;
    })) << "the saved project is not torn";
    // A failed EXPECT lets the test go on, so the size is checked again before pixels are read at
    // fixed places.
    if (saved.size() == kCapture) {
        // The last line, y = 299, from x = 20 to 379.
        EXPECT_GT(clearIn(saved, QRect(20, 299, 360, 1)), 100);
        // Stops at y = 279, before the corner where the bottom tear may reach the left column; the
        // top line below stops at x = 379 for the tear on the right.
        EXPECT_EQ(clearIn(saved, QRect(0, 0, 1, 280)), 0);
        EXPECT_EQ(clearIn(saved, QRect(0, 0, 380, 1)), 0);
    }
    key("ctrl+z");
    // With the edges whole the box has its full size again, so the place can be found anew.
    EXPECT_TRUE(waitForScreen([&](const QImage& shot, const QRect& c) {
        return cutAlong(shot, c, 1, 12) == 0 && cutAlong(shot, c, 3, 12) == 0;
    })) << "undo left the torn edges";
    EXPECT_TRUE(saveUntil([&] {
        const QImage plain = renderedProject(project);
        return plain.size() == kCapture && clearIn(plain, QRect(399, 20, 1, 260)) == 0;
    }));
    ASSERT_TRUE(editor->quit(window));
}

namespace {

// An effect as its toolbar button applies it: what the screen shows of the canvas (found at
// its place before) and what the saved project's picture holds.
struct EffectRow {
    // Also names the row in the failure messages.
    const char* picture;
    const char* effectClass;
    // The place is passed in because an effect may recolour or move the capture, so that it is no
    // longer found there by its colour.
    std::function<bool(const QImage& shot, const QRect& before)> shows;
    // Called after the project has been read and found to hold just the row's effect.
    std::function<bool(const QImage& saved)> saved;
};

// Neighbouring channels may differ by 3, which tells a grey from a tint; the green channel then
// stands for the level.
bool greyNear(QRgb p, int level, int tolerance) {
    return std::abs(qRed(p) - qGreen(p)) <= 3 && std::abs(qGreen(p) - qBlue(p)) <= 3 &&
           std::abs(qGreen(p) - level) <= tolerance;
}

} // namespace

TEST_F(EffectsInTheEditor, EachEffectButtonChangesThePictureAsItsEffectSaysAndUndoTakesItOff) {
    // The usual luma weights give 0.299 * 30 + 0.587 * 160 + 0.114 * 90 = 113.15, so the capture
    // should turn into grey 113.
    const int grey = int(std::lround(0.299 * kCanvasColour.red() + 0.587 * kCanvasColour.green() +
                                     0.114 * kCanvasColour.blue()));
    const EffectRow rows[] = {
        {"editor-effectFilters", "FilterEffect",
         [&](const QImage& shot, const QRect& c) {
             return greyNear(shot.pixel(c.center()), grey, 6);
         },
         [&](const QImage& saved) { return greyNear(saved.pixel(200, 150), grey, 4); }},
        // Right and bottom fade out; the left and top edges stay the capture's colour.
        {"editor-effectFade", "FadeEffect",
         [&](const QImage& shot, const QRect& c) {
             const int y = c.center().y();
             // The outermost pixels on the right and at the bottom must have lost the colour,
             // while 14 pixels in from the right it must be untouched: the fade is a narrow one.
             return !near(shot.pixel(c.right(), y), kCanvasColour.rgb(), 30) &&
                    !near(shot.pixel(c.center().x(), c.bottom()), kCanvasColour.rgb(), 30) &&
                    near(shot.pixel(c.left(), y), kCanvasColour.rgb(), 6) &&
                    near(shot.pixel(c.right() - 14, y), kCanvasColour.rgb(), 6);
         },
         [&](const QImage& saved) {
             // Nearly clear on the last column and line, opaque on the left. Comparing x = 393
             // with 396 shows that the alpha falls toward the edge and is not one even cut.
             return qAlpha(saved.pixel(399, 150)) < 20 && qAlpha(saved.pixel(200, 299)) < 20 &&
                    qAlpha(saved.pixel(0, 150)) == 255 &&
                    qAlpha(saved.pixel(393, 150)) > qAlpha(saved.pixel(396, 150));
         }},
        // A 60-point band below the capture, its own colour fading out downward.
        {"editor-effectReflection", "ReflectionEffect",
         [&](const QImage& shot, const QRect&) {
             // The view centres the grown canvas: the capture is found again.
             const QRect c = canvasOnScreen(shot);
             if (c.size() != kCapture)
                 return false;
             const int x = c.center().x();
             // The band is 60 deep, so 3 and 50 pixels down are inside it, near its start and near
             // its end, and 75 is past it.
             const QRgb top = shot.pixel(x, c.bottom() + 3), low = shot.pixel(x, c.bottom() + 50);
             const QRgb beyond = shot.pixel(x, c.bottom() + 75);
             // The capture's green leads its red by 130, so a lead above 60 near the top still
             // allows for some fading. Further down the band must come close to what lies beyond
             // it and differ from its own start.
             return near(shot.pixel(c.center()), kCanvasColour.rgb(), 6) &&
                    qGreen(top) > qRed(top) + 60 && !near(top, beyond, 30) &&
                    near(low, beyond, 40) && !near(low, top, 20);
         },
         [&](const QImage& saved) {
             return saved.size() == QSize(400, 360) &&
                    std::abs(qAlpha(saved.pixel(200, 300)) - 204) < 8 &&
                    std::abs(qGreen(saved.pixel(200, 300)) - kCanvasColour.green()) < 6 &&
                    qAlpha(saved.pixel(200, 359)) < 10 &&
                    saved.pixel(200, 150) == kCanvasColour.rgba();
         }},
        // Tilted: the middle is the capture, a corner of the flat picture gives way.
        {"editor-effectPerspective", "PerspectiveEffect",
         [&](const QImage& shot, const QRect& c) {
             // Points 3 pixels inside each corner, so the capture's rim does not decide the
             // result.
             const QPoint corners[] = {c.topLeft() + QPoint(3, 3), c.topRight() + QPoint(-3, 3),
                                       c.bottomLeft() + QPoint(3, -3),
                                       c.bottomRight() + QPoint(-3, -3)};
             int moved = 0;
             for (const QPoint& p : corners)
                 moved += !near(shot.pixel(p), kCanvasColour.rgb(), 20);
             // One changed corner is enough, so the check does not depend on which way the picture
             // tilts.
             return near(shot.pixel(c.center()), kCanvasColour.rgb(), 6) && moved >= 1;
         },
         [&](const QImage& saved) {
             // The same idea in the file's pixels: 2 in from each edge of a 400 x 300 picture.
             const QPoint corners[] = {{2, 2}, {397, 2}, {2, 297}, {397, 297}};
             int clear = 0;
             for (const QPoint& p : corners)
                 clear += qAlpha(saved.pixel(p)) == 0;
             // The width is checked first, as the tilted picture may be wider than the capture but
             // not narrower.
             return saved.width() >= 400 && saved.pixel(200, 150) == kCanvasColour.rgba() &&
                    clear >= 1;
         }},
        // A black band below, as wide as the minimum of 600 points, with the file's own
        // application name among its texts.
        {"editor-effectCaptureInfo", "CaptureInfoEffect",
         [&](const QImage& shot, const QRect&) {
             const QRect c = canvasOnScreen(shot);
             if (c.size() != kCapture)
                 return false;
             // Light pixels are taken as text on the black band. The capture's green of 160 is
             // below the limit of 200, so the capture itself cannot add to the count.
             int light = 0;
             for (int y = c.bottom() + 2; y < c.bottom() + 40; ++y)
                 for (int x = c.left() - 90; x < c.right() + 90; ++x)
                     light += qGreen(shot.pixel(x, y)) > 200;
             // A band of 600 under a capture of 400 sticks out by 100 on each side. So 95 pixels
             // out is still on the band, and the text is looked for up to 90 out.
             return near(shot.pixel(c.left() - 95, c.bottom() + 4), qRgb(0, 0, 0), 10) &&
                    near(shot.pixel(c.right() + 95, c.bottom() + 4), qRgb(0, 0, 0), 10) &&
                    light > 100;
         },
         [&](const QImage& saved) {
             const auto document = readProject(project);
             // value(0) gives a null reference for an empty list where indexing would not be
             // allowed; the cast then yields null and the check fails quietly.
             const auto effect =
                 std::dynamic_pointer_cast<CaptureInfoEffect>(document->appliedEffects().value(0));
             // The capture starts at x = 100 in the wider picture: (5, 5) is empty space beside
             // it, (300, 5) is in its middle, and the bottom left pixel belongs to the black band.
             return saved.width() == 600 && saved.height() > 340 && effect &&
                    effect->appNameString() == QLatin1String("Vistrel Pattern Window") &&
                    qAlpha(saved.pixel(5, 5)) == 0 && saved.pixel(300, 5) == kCanvasColour.rgba() &&
                    saved.pixel(2, saved.height() - 2) == qRgba(0, 0, 0, 255);
         }},
    };
    {
        // The file says which application it came from.
        auto metadata = std::make_shared<CaptureMetadata>();
        metadata->setAppName(QStringLiteral("Vistrel Pattern Window"));
        metadata->setAppVersion(QStringLiteral("3.2"));
        // Written before start(), so the name is there when the editor opens the project.
        metadata->writeMetadataToURL(project);
    }
    start();
    QRect canvas;
    // One place serves all the rows, since each row ends with an undo that puts the capture back
    // where it was.
    ASSERT_TRUE(waitForScreen([&](const QImage&, const QRect& c) {
        canvas = c;
        return true;
    }));
    // Each row applies, checks the screen, checks the file and undoes. The next row needs that
    // undo: it expects exactly one effect in the document.
    for (const EffectRow& row : rows) {
        QPoint button;
        ASSERT_TRUE(waitFor([&] {
            return !(button = findPicture(screenshot(), row.picture)).isNull();
        })) << "no button "
            << row.picture;
        clickOnScreen(button);
        // Plain waitFor and not waitForScreen, because the grey filter, for one, leaves no capture
        // colour to find the canvas by.
        EXPECT_TRUE(waitFor([&] {
            key("ctrl+0");
            return row.shows(screenshot(), canvas);
        })) << row.picture
            << " does not show on the canvas";
        EXPECT_TRUE(saveUntil([&] {
            const auto document = readProject(project);
            // The class is checked before the picture, so a save made before the click took effect
            // leads to another round.
            if (!document || document->appliedEffects().size() != 1 ||
                document->appliedEffects()[0]->className() != QLatin1String(row.effectClass))
                return false;
            const QImage saved = renderedProject(project);
            return !saved.isNull() && row.saved(saved);
        })) << row.picture
            << " is not in the saved project's picture";
        key("ctrl+z");
        EXPECT_TRUE(waitForScreen([&](const QImage& shot, const QRect& c) {
            // The middle and two opposite corners must have the capture's colour again; together
            // they cover the filter, the fade and the tilt.
            return near(shot.pixel(c.center()), kCanvasColour.rgb(), 6) &&
                   near(shot.pixel(c.topLeft() + QPoint(3, 3)), kCanvasColour.rgb(), 6) &&
                   near(shot.pixel(c.bottomRight() - QPoint(3, 3)), kCanvasColour.rgb(), 6);
        })) << "undo did not take "
            << row.picture << " off";
        // Saved without effects before the next row starts, so that row cannot be satisfied by the
        // file this one left.
        EXPECT_TRUE(saveUntil([&] {
            const auto document = readProject(project);
            return document && document->appliedEffects().isEmpty();
        }));
    }
    ASSERT_TRUE(editor->quit(window));
}

TEST_F(EffectsInTheEditor, PerspectiveOnADocumentWithObjectsAsksToFlattenAndFlattenAllTiltsThem) {
    {
        const auto document = readProject(project);
        ASSERT_TRUE(document);
        for (int i = 0; i < 3; ++i) {
            auto shape = std::make_shared<RegularPolygonGraphic>();
            shape->setStrokeWidth(0);
            shape->setFillColor(Platform::Color::rgb(0, 0, 1, 1));
            // Three squares of 60, starting at x = 60, 160 and 260, with gaps of 40 where the
            // capture shows.
            shape->updatePointsForRect(QRectF(60 + 100 * i, 120, 60, 60));
            document->addObject(shape);
        }
        Platform::Error error;
        ASSERT_TRUE(document->writeToURL(project, DocumentFileTypes::kProjectType, &error));
    }
    const auto saved = [&](qsizetype objects, qsizetype effects) {
        const auto document = readProject(project);
        return document && document->objects().size() == objects &&
               document->appliedEffects().size() == effects;
    };
    start();
    ASSERT_TRUE(waitForScreen([](const QImage& shot, const QRect& c) {
        // The first square spans x 60 to 120 and y 120 to 180, so this is its centre.
        return near(shot.pixel(c.left() + 90, c.top() + 150), qRgb(0, 0, 255), 30);
    })) << "the objects do not show";
    QPoint button;
    ASSERT_TRUE(waitFor([&] {
        return !(button = findPicture(screenshot(), "editor-effectPerspective")).isNull();
    }));
    // Taken before the click, so the question is the window that is not in this list.
    const QList<quint32> before = visibleWindowsOfProcess(editor->pid());
    clickOnScreen(button);
    // The question, in a window of its own; its first button flattens.
    const quint32 question = newWindowOf(editor->pid(), before);
    ASSERT_NE(question, 0u) << "no flatten question";
    xdotool({"windowactivate", "--sync", QString::number(question)});
    // Return presses the default button, which is the flattening one.
    xdotool({"key", "--clearmodifiers", "--window", QString::number(question), "Return"});
    // The question has to be closed before the editor is sent its save key.
    ASSERT_TRUE(
        waitFor([&] { return !visibleWindowsOfProcess(editor->pid()).contains(question); }));
    // The three objects are gone from the list and one effect is applied; either change alone
    // would not pass.
    EXPECT_TRUE(saveUntil([&] { return saved(0, 1); })) << "Flatten All did not flatten and tilt";
    // Tilted: a corner of the flat picture gives way on the screen.
    EXPECT_TRUE(waitFor([&] {
        key("ctrl+0");
        const QImage shot = screenshot();
        // The box is found again and not held to 400 x 300, as the tilt changes the capture's
        // outline.
        const QRect c = canvasOnScreen(shot);
        int moved = 0;
        for (const QPoint& p : {c.topLeft() + QPoint(3, 3), c.topRight() + QPoint(-3, 3),
                                c.bottomLeft() + QPoint(3, -3), c.bottomRight() + QPoint(-3, -3)})
            moved += !near(shot.pixel(p), kCanvasColour.rgb(), 20);
        return moved >= 1;
    }));
    ASSERT_TRUE(editor->quit(window));
}

TEST_F(EffectsInTheEditor, PerspectiveAnsweredDontFlattenAppliesNothingAndAsksAgainNextTime) {
    {
        const auto document = readProject(project);
        ASSERT_TRUE(document);
        for (int i = 0; i < 3; ++i) {
            auto shape = std::make_shared<RegularPolygonGraphic>();
            shape->setStrokeWidth(0);
            shape->setFillColor(Platform::Color::rgb(0, 0, 1, 1));
            shape->updatePointsForRect(QRectF(60 + 100 * i, 120, 60, 60));
            document->addObject(shape);
        }
        Platform::Error error;
        ASSERT_TRUE(document->writeToURL(project, DocumentFileTypes::kProjectType, &error));
    }
    // Looks at the centres of the three squares, x = 90, 190 and 290, so one missing or moved
    // square is enough to fail.
    const auto objectsShow = [](const QImage& shot, const QRect& c) {
        for (int i = 0; i < 3; ++i)
            if (!near(shot.pixel(c.left() + 90 + 100 * i, c.top() + 150), qRgb(0, 0, 255), 30))
                return false;
        return true;
    };
    start();
    ASSERT_TRUE(waitForScreen(objectsShow)) << "the objects do not show";
    // Gives the question's window, or 0 both when the button is not found in its plain ink and
    // when no new window appears.
    const auto ask = [&] {
        QPoint button;
        if (!waitFor([&] {
                return !(button = findPicture(screenshot(), "editor-effectPerspective")).isNull();
            }))
            return quint32(0);
        const QList<quint32> before = visibleWindowsOfProcess(editor->pid());
        clickOnScreen(button);
        return newWindowOf(editor->pid(), before);
    };
    // The keys can reach a question that has only just been activated before it takes them;
    // they are sent again while it stays open.
    const auto answer = [&](quint32 question, const QStringList& keys) {
        const auto open = [&] { return visibleWindowsOfProcess(editor->pid()).contains(question); };
        // The outer wait repeats the keys. The inner one gives the window 2 seconds to close, so
        // that keys are not sent again while it is already closing.
        return waitFor([&] {
            // Checked before sending, so a question that closed after the last round counts as
            // answered and gets no more keys.
            if (!open())
                return true;
            xdotool({"windowactivate", "--sync", QString::number(question)});
            // The keys go in one call and in order, so "Tab" has moved the focus before "space"
            // presses the button.
            xdotool(QStringList{"key", "--clearmodifiers"} + keys);
            return waitFor([&] { return !open(); }, 2);
        });
    };

    // "Don't Flatten" is the second button: Tab moves to it from the default, Space presses it.
    const quint32 question = ask();
    ASSERT_NE(question, 0u) << "no flatten question";
    ASSERT_TRUE(answer(question, {"Tab", "space"})) << "the question did not close";

    // Nothing applied and nothing flattened, on the screen and in the file. A border applied next
    // proves the saved project comes from after the answer.
    QPoint border;
    ASSERT_TRUE(waitFor(
        [&] { return !(border = findPicture(screenshot(), "editor-effectBorder")).isNull(); }));
    clickOnScreen(border);
    // The band shows that the click on Border has arrived. The squares in place and four corners
    // in the capture's colour show that nothing was tilted.
    EXPECT_TRUE(waitForScreen([&](const QImage& shot, const QRect& c) {
        return hasBand(shot, c, 2) && objectsShow(shot, c) &&
               near(shot.pixel(c.topLeft() + QPoint(3, 3)), kCanvasColour.rgb(), 6) &&
               near(shot.pixel(c.topRight() + QPoint(-3, 3)), kCanvasColour.rgb(), 6) &&
               near(shot.pixel(c.bottomLeft() + QPoint(3, -3)), kCanvasColour.rgb(), 6) &&
               near(shot.pixel(c.bottomRight() + QPoint(-3, -3)), kCanvasColour.rgb(), 6);
    })) << "the canvas changed beyond the border";
    // Three objects still loose and the border as the one effect: had the perspective been applied
    // as well, there would be two.
    EXPECT_TRUE(saveUntil([&] {
        const auto document = readProject(project);
        return document && document->objects().size() == 3 &&
               document->appliedEffects().size() == 1 &&
               document->appliedEffects()[0]->className() == QLatin1String("BorderEffect");
    })) << "Don't Flatten flattened or applied the perspective";

    // The panel kept the document's state: the button shows its plain, unchecked ink and asks
    // again rather than taking off an effect that was never applied; this time Return ("Flatten
    // All") goes on.
    const quint32 again = ask();
    ASSERT_NE(again, 0u) << "the second click did not ask";
    ASSERT_TRUE(answer(again, {"Return"}));
    // The two effects are the border from before and the one this answer let through, and the
    // three objects have been flattened.
    EXPECT_TRUE(saveUntil([&] {
        const auto document = readProject(project);
        return document && document->objects().isEmpty() && document->appliedEffects().size() == 2;
    })) << "Flatten All after Don't Flatten did not flatten and tilt";
    ASSERT_TRUE(editor->quit(window));
}
