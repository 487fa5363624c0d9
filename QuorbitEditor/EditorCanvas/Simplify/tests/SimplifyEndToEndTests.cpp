// Placeholders as a person meets them in the built editor under the test desktop: the
// toolbar's Simplify button picks the tool, a drag over lines of text covers them so that the
// text reader finds none of their words in the saved project's rendering, and one undo takes
// the placeholder away again; the sidebar's Auto Simplify switch covers every word, one undo
// takes all its placeholders away and one redo brings them back, and switching it off asks
// before removing them. The panel's palette wells, their undo and Reset, the opacity slider,
// Show Original and the detail level reach the placeholders and the saved project.
#include "Libraries/KorvaneKit/KRKButton.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Libraries/TextRecognition/OCREngine.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/App/EditorToolbar.h"
#include "QuorbitEditor/App/ToolbarItemFactory.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/App/tests/ToolbarPictures.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyGraphic.h"
#include "TestSupport/TestSupport.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace TF = ToolbarItemFactory;

namespace {

const QColor kCanvasColour(30, 160, 90);
const QStringList kWords{"HARBOUR", "LANTERN", "MEADOW", "COPPER", "VELVET", "WINTER"};

bool waitFor(const std::function<bool()>& condition, int seconds = 30) {
    return TestSupport::waitUntil(condition, std::chrono::seconds(seconds));
}

quint32 editorWindow(qint64 pid, const QString& title) {
    const QByteArray out = TestSupport::runTool(
        "xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name",
                    QStringLiteral("^%1").arg(QRegularExpression::escape(title))});
    return out.split('\n').value(0).trimmed().toUInt();
}

using EditorDesktop::screenshot;

// Three lines of large dark words on the canvas colour, framed by the colour so the canvas
// can be found on the screen.
QImage textCapture() {
    QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"));
    QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(kCanvasColour);
    QPainter p(&image);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    font.setPixelSize(44);
    p.setFont(font);
    p.setPen(QColor(10, 10, 10));
    for (int line = 0; line < 3; ++line)
        p.drawText(QPointF(60, 130 + line * 80),
                   kWords.at(line * 2) + QLatin1Char(' ') + kWords.at(line * 2 + 1));
    return image;
}

QStringList wordsFoundIn(const QImage& image) {
    const auto text = OCREngine::processImage(image);
    QStringList found;
    if (!text)
        return found;
    const QString read = text->string().toUpper();
    for (const QString& word : kWords)
        if (read.contains(word))
            found << word;
    return found;
}

QImage renderedProject(const QString& path) {
    const auto document = readProject(path);
    if (!document)
        return {};
    return ImageDocumentRenderer::pixelRenderForDocumentData(document->docData(), false)
        ->renderWholeDocument()
        .image();
}

class SimplifyInTheEditor : public ::testing::Test {
protected:
    void SetUp() override {
        QuorbitAnnotations::registerAll();
        QuorbitDocument::registerAll();
        QuorbitEditorCanvas::registerAll();
        project = dir.filePath("Covered.vistproj");
        auto document = std::make_shared<ImageDocument>();
        document->setBackgroundImageRep(Platform::Bitmap(textCapture(), QSizeF(600, 400)));
        document->setCanvasSize(QSizeF(600, 400));
        prepareProject(*document);
        Platform::Error error;
        ASSERT_TRUE(document->writeToURL(project, DocumentFileTypes::kProjectType, &error))
            << error.message.toStdString();
        // The Simplify button on the toolbar, as the customising sheet would put it.
        Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
        QVariantList items;
        for (const QString& id : TF::imageEditorDefaultItemIdentifiers())
            items << id;
        items.insert(2, TF::identifierForImageEditorToolWithToolType(19));
        defaults.setObject(QVariantMap{{"TB Item Identifiers", items}},
                           EditorToolbar::configurationKey(TF::kImageEditorToolbar));
        defaults.removeObjectForKey(QStringLiteral("SimplifyToolKey"));
        // Each test starts on the default tool, its Simplify button unpressed.
        defaults.removeObjectForKey(QStringLiteral("lastUsedTool"));
        defaults.removeObjectForKey(QStringLiteral("previousUsedTool"));
        defaults.synchronize();
        editor = std::make_unique<EditorProcess>(QStringList{project});
        ASSERT_TRUE(waitFor([&] {
            window = editorWindow(editor->pid(), "Covered");
            return window != 0;
        }));
        key("ctrl+0");
    }
    // What a test's project holds besides the capture.
    virtual void prepareProject(ImageDocument&) {}
    void key(const char* keys) {
        xdotool({"windowactivate", "--sync", QString::number(window)});
        xdotool({"key", "--clearmodifiers", QString::fromLatin1(keys)});
    }
    QPoint picture(const QString& name) {
        QPoint at;
        waitFor(
            [&] {
                const QImage shot = screenshot();
                at = findPicture(shot, name, 24, QRect(0, 0, shot.width(), shot.height() / 2),
                                 KRKThemeManager::sharedInstance().textColor());
                return !at.isNull();
            },
            10);
        return at;
    }
    QList<std::shared_ptr<SimplifyGraphic>> saveExpecting(qsizetype count) {
        QList<std::shared_ptr<SimplifyGraphic>> found;
        waitFor([&] {
            saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
            found = savedObjectsOf<SimplifyGraphic>(project);
            return found.size() == count;
        });
        return found;
    }
    QImage canvasShot() const {
        return screenshot().copy(canvas).convertToFormat(QImage::Format_RGB32);
    }
    // Pixels of two canvas shots further apart than a rounding step in some channel.
    static int differingPixels(const QImage& a, const QImage& b) {
        if (a.size() != b.size())
            return a.width() * a.height() + 1;
        int differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                differing += std::abs(qRed(p) - qRed(q)) > 2 ||
                             std::abs(qGreen(p) - qGreen(q)) > 2 ||
                             std::abs(qBlue(p) - qBlue(q)) > 2;
            }
        return differing;
    }
    void keepScreenshot(const QImage& shot, const char* name) {
        const QString folder = qEnvironmentVariable("VISTREL_TEST_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        shot.copy(canvas.adjusted(-10, -80, 300, 10))
            .save(folder + QLatin1Char('/') + QLatin1String(name));
    }

    // The palette the panel took from the picture, once the saved project has it.
    QList<QColor> savedPalette() {
        QList<QColor> palette;
        waitFor([&] {
            saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
            const auto saved = readProject(project);
            const QVariantMap simplify =
                saved ? saved->docData()->toolData().value("Simplify").toMap() : QVariantMap();
            palette.clear();
            for (int i = 1; i <= 4; ++i)
                if (simplify.value(QStringLiteral("paletteColor%1").arg(i))
                        .canConvert<Platform::Color>())
                    palette << simplify.value(QStringLiteral("paletteColor%1").arg(i))
                                   .value<Platform::Color>()
                                   .toQColor();
            return palette.size() == 4;
        });
        return palette;
    }
    static bool near(QRgb p, const QColor& c, int tolerance = 4) {
        return std::abs(qRed(p) - c.red()) <= tolerance &&
               std::abs(qGreen(p) - c.green()) <= tolerance &&
               std::abs(qBlue(p) - c.blue()) <= tolerance;
    }
    // The first gallery tile (top to bottom, left to right) of a colour in the sidebar: a
    // patch of it at least a tile's size, so text and small marks of the colour do not count.
    QRect tileOfColour(const QImage& shot, const QColor& colour) const {
        return patchOfColour(shot, colour,
                             QRect(canvas.right() + 60, std::max(0, canvas.top() - 120),
                                   shot.width() - canvas.right() - 60, 320),
                             QSize(25, 25));
    }
    static QRect patchOfColour(const QImage& shot, const QColor& colour, const QRect& area,
                               const QSize& least,
                               const std::function<bool(const QRect&)>& accept = {}) {
        QImage seen(shot.size(), QImage::Format_Grayscale8);
        seen.fill(0);
        for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y)
            for (int x = area.left(); x <= area.right() && x < shot.width(); ++x) {
                if (seen.pixelColor(x, y).value() || !near(shot.pixel(x, y), colour))
                    continue;
                QRect box;
                QList<QPoint> todo{{x, y}};
                seen.setPixelColor(x, y, Qt::white);
                while (!todo.isEmpty()) {
                    const QPoint p = todo.takeLast();
                    box |= QRect(p, QSize(1, 1));
                    for (const QPoint d :
                         {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                        const QPoint q = p + d;
                        if (area.contains(q) && q.x() < shot.width() && q.y() < shot.height() &&
                            !seen.pixelColor(q).value() && near(shot.pixel(q), colour)) {
                            seen.setPixelColor(q, Qt::white);
                            todo.append(q);
                        }
                    }
                }
                if (box.width() >= least.width() && box.height() >= least.height() &&
                    (!accept || accept(box)))
                    return box;
            }
        return {};
    }

    QTemporaryDir dir;
    QString project;
    std::unique_ptr<EditorProcess> editor;
    quint32 window = 0;
    QRect canvas;
};

} // namespace

TEST_F(SimplifyInTheEditor, TheSimplifyButtonsDragCoversTheTextUntilUndone) {
    ASSERT_TRUE(waitFor([&] {
        canvas = boxOfColour(screenshot(), kCanvasColour);
        return canvas.width() == 600 && canvas.height() == 400;
    })) << canvas.width()
        << "x" << canvas.height();
    // The words can be read as the capture shows them.
    const QStringList before = wordsFoundIn(renderedProject(project));
    ASSERT_GE(before.size(), 4) << before.join(' ').toStdString();

    const QPoint button = picture(QStringLiteral("editor-simplifyTool"));
    ASSERT_FALSE(button.isNull()) << "no Simplify button on the toolbar";
    clickOnScreen(button);
    // The palette the panel takes from the picture is an undo step of its own: once it is in,
    // the drag's step is the last one (on a loaded machine it could come after the drag).
    ASSERT_EQ(savedPalette().size(), 4) << "no palette taken from the picture";
    dragOnScreen(canvas.topLeft() + QPoint(40, 60), canvas.topLeft() + QPoint(580, 310), 12);
    auto placed = saveExpecting(1);
    ASSERT_EQ(placed.size(), 1) << "the drag made no placeholder";
    EXPECT_TRUE(placed[0]->finalized());
    EXPECT_NEAR(placed[0]->boundingBox().width(), 540, 2);
    keepScreenshot(screenshot(), "simplify-drag-covers-text.png");

    const QStringList after = wordsFoundIn(renderedProject(project));
    EXPECT_TRUE(after.isEmpty()) << "still readable: " << after.join(' ').toStdString();
    // On the screen too no ink of the words is left (the placeholder takes the palette the
    // panel computed from the picture, so its colour is the picture's own).
    const auto inkOnScreen = [&] {
        const QImage shot = screenshot();
        int ink = 0;
        for (int y = canvas.top() + 80; y < canvas.top() + 300; ++y)
            for (int x = canvas.left() + 60; x < canvas.left() + 560; ++x)
                ink += qGray(shot.pixel(x, y)) < 60;
        return ink;
    };
    EXPECT_TRUE(waitFor([&] { return inkOnScreen() == 0; })) << inkOnScreen() << " dark pixels";

    key("ctrl+z");
    EXPECT_EQ(saveExpecting(0).size(), 0) << "one undo removes the placeholder";
    EXPECT_GE(wordsFoundIn(renderedProject(project)).size(), 4);
    EXPECT_TRUE(waitFor([&] { return inkOnScreen() > 1000; })) << "the words show again";
    EXPECT_TRUE(editor->quit(window));
}

TEST_F(SimplifyInTheEditor, TheAutoSimplifySwitchCoversEveryWord) {
    ASSERT_TRUE(waitFor([&] {
        canvas = boxOfColour(screenshot(), kCanvasColour);
        return canvas.width() == 600 && canvas.height() == 400;
    }));
    const QStringList before = wordsFoundIn(renderedProject(project));
    ASSERT_GE(before.size(), 4) << before.join(' ').toStdString();
    const QImage original = canvasShot();
    const QPoint button = picture(QStringLiteral("editor-simplifyTool"));
    ASSERT_FALSE(button.isNull()) << "no Simplify button on the toolbar";
    clickOnScreen(button);

    // The panel takes the palette from the picture first (an undo step of its own).
    ASSERT_TRUE(waitFor([&] {
        saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
        const auto saved = readProject(project);
        return saved &&
               saved->docData()->toolData().value("Simplify").toMap().contains("paletteColor4");
    })) << "no palette taken from the picture";
    // The switch in the sidebar: its track, off, is the one place of the theme's input grey
    // right of the canvas.
    QRect track;
    const bool switchShown = waitFor([&] {
        const QImage shot = screenshot();
        track = QRect();
        for (int y = canvas.top() - 60; y < std::min(shot.height(), canvas.bottom() + 200); ++y)
            for (int x = canvas.right() + 20; x < shot.width(); ++x)
                if (y >= 0 && QColor(shot.pixel(x, y)) ==
                                  KRKThemeManager::sharedInstance().inputSecondaryColor())
                    track |= QRect(x, y, 1, 1);
        return track.width() >= 20 && track.width() <= 60 && track.height() <= 30;
    });
    if (!switchShown)
        keepScreenshot(screenshot(), "simplify-no-switch.png");
    ASSERT_TRUE(switchShown) << "no Auto Simplify switch in the sidebar " << track.width() << "x"
                             << track.height();
    clickOnScreen(track.center());

    const auto autoObjects = [&] {
        QList<std::shared_ptr<SimplifyGraphic>> found;
        for (const auto& g : savedObjectsOf<SimplifyGraphic>(project))
            if (g->isAutoSimplify())
                found.append(g);
        return found;
    };
    QList<std::shared_ptr<SimplifyGraphic>> made;
    const bool covered = waitFor(
        [&] {
            saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
            made = autoObjects();
            return !made.isEmpty();
        },
        60);
    if (!covered)
        keepScreenshot(screenshot(), "simplify-auto-simplify-failed.png");
    ASSERT_TRUE(covered) << "Auto Simplify made no objects; saved placeholders "
                         << savedObjectsOf<SimplifyGraphic>(project).size() << ", objects "
                         << (readProject(project) ? readProject(project)->objects().size() : -1);
    keepScreenshot(screenshot(), "simplify-auto-simplify-on.png");
    const QStringList after = wordsFoundIn(renderedProject(project));
    EXPECT_TRUE(after.isEmpty()) << "still readable: " << after.join(' ').toStdString() << " under "
                                 << made.size() << " objects";
    const QImage coveredShot = canvasShot();

    // One undo takes every placeholder away at once, on the screen as in the file; one redo
    // puts them all back.
    key("ctrl+z");
    EXPECT_EQ(saveExpecting(0).size(), 0) << "one undo leaves placeholders";
    EXPECT_TRUE(waitFor([&] { return differingPixels(canvasShot(), original) == 0; }))
        << differingPixels(canvasShot(), original) << " pixels differ from the capture";
    key("ctrl+shift+z");
    EXPECT_EQ(saveExpecting(made.size()).size(), made.size())
        << "redo brings back every placeholder";
    EXPECT_TRUE(waitFor([&] { return differingPixels(canvasShot(), coveredShot) == 0; }))
        << differingPixels(canvasShot(), coveredShot) << " pixels differ from the covered canvas";

    // Switching Auto Simplify off asks first; "Remove Objects", the default, takes them away.
    const QList<quint32> windows = visibleWindowsOfProcess(editor->pid());
    clickOnScreen(track.center());
    ASSERT_TRUE(waitForAnotherWindow(editor->pid(), windows)) << "no removal prompt";
    xdotool({"key", "--clearmodifiers", "Return"});
    EXPECT_EQ(saveExpecting(0).size(), 0) << "the prompt's Remove Objects left placeholders";
    EXPECT_TRUE(waitFor([&] { return differingPixels(canvasShot(), original) == 0; }))
        << differingPixels(canvasShot(), original) << " pixels differ from the capture";

    // The detail level, the row below the switch: a click at its slider's left end stores
    // one level less (no placeholder of the run was edited by hand, so nothing is asked); its
    // Reset stores 8 again.
    const auto savedDetail = [&](int level) {
        return waitFor([&] {
            saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
            const auto saved = readProject(project);
            return saved &&
                   saved->docData()->autoSimplifyDetailLevel() == std::optional<int>(level);
        });
    };
    const int detailRow = track.center().y() + 30;
    clickOnScreen(QPoint(track.left() + 4, detailRow));
    EXPECT_TRUE(savedDetail(7)) << "the detail slider did not store level 7";
    QRect detailReset;
    ASSERT_TRUE(waitFor([&] {
        const QImage shot = screenshot();
        detailReset = patchOfColour(
            shot, KRKButton().backgroundColor(),
            QRect(track.right() + 50, detailRow - 10, shot.width() - track.right() - 50, 20),
            QSize(20, 12));
        return detailReset.isValid();
    })) << "no Reset beside the detail level";
    clickOnScreen(detailReset.center());
    EXPECT_TRUE(savedDetail(8)) << "the detail Reset did not store level 8";

    EXPECT_TRUE(editor->quit(window));
}

TEST_F(SimplifyInTheEditor,
       AGalleryTileRestylesTheSelectedPlaceholderAndADraggedTileLandsOnTheCanvas) {
    ASSERT_TRUE(waitFor([&] {
        canvas = boxOfColour(screenshot(), kCanvasColour);
        return canvas.width() == 600 && canvas.height() == 400;
    }));
    const QPoint button = picture(QStringLiteral("editor-simplifyTool"));
    ASSERT_FALSE(button.isNull()) << "no Simplify button on the toolbar";
    clickOnScreen(button);
    const QList<QColor> palette = savedPalette();
    ASSERT_EQ(palette.size(), 4) << "no palette taken from the picture";

    // The gallery shows the shapes in the palette's colours: the rectangle of colour 2 and
    // the rectangle of colour 3 are the first tiles of their colours.
    QRect first, second, third;
    const bool shown = waitFor([&] {
        const QImage shot = screenshot();
        first = tileOfColour(shot, palette[0]);
        second = tileOfColour(shot, palette[1]);
        third = tileOfColour(shot, palette[2]);
        return first.isValid() && second.isValid() && third.isValid();
    });
    keepScreenshot(screenshot(), "simplify-gallery-in-sidebar.png");
    ASSERT_TRUE(shown) << "no tiles of palette colours 2 and 3 in the sidebar";

    // A placeholder dragged out and clicked is selected; a click on the tile gives it colour 2.
    dragOnScreen(canvas.topLeft() + QPoint(40, 60), canvas.topLeft() + QPoint(300, 200), 12);
    ASSERT_EQ(saveExpecting(1).size(), 1) << "the drag made no placeholder";
    const QPoint middle = canvas.topLeft() + QPoint(170, 130);
    clickOnScreen(middle);
    ASSERT_TRUE(waitFor([&] {
        const QImage shot = screenshot();
        // Its knobs: the corner at (40, 60) shows the knobs' ring.
        int ring = 0;
        for (int y = -4; y <= 4; ++y)
            for (int x = -4; x <= 4; ++x)
                ring +=
                    !near(shot.pixel(canvas.topLeft() + QPoint(40 + x, 60 + y)), palette[0], 30);
        return ring > 4;
    })) << "the placeholder is not selected";
    clickOnScreen(second.center());
    QList<std::shared_ptr<SimplifyGraphic>> placed;
    ASSERT_TRUE(waitFor([&] {
        saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
        placed = savedObjectsOf<SimplifyGraphic>(project);
        return placed.size() == 1 && placed[0]->colorPaletteGroup() == 1;
    })) << "the clicked tile did not restyle the placeholder";
    EXPECT_EQ(placed[0]->simplifyGraphicType(), SimplifyGraphic::Rectangle) << "the tile's shape";
    EXPECT_TRUE(waitFor([&] { return near(screenshot().pixel(middle), palette[1], 12); }))
        << "the placeholder is not drawn in colour 2: "
        << QColor(screenshot().pixel(middle)).name().toStdString();
    // One undo gives it back its first colour.
    key("ctrl+z");
    ASSERT_TRUE(waitFor([&] {
        saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
        placed = savedObjectsOf<SimplifyGraphic>(project);
        return placed.size() == 1 && placed[0]->colorPaletteGroup() == 0;
    })) << "undo left the tile's colour";

    // The tile of colour 3 dragged onto the canvas lands where it is let go, in its colour.
    const QPoint drop = canvas.topLeft() + QPoint(450, 320);
    dragAcross(third.center(), drop);
    std::shared_ptr<SimplifyGraphic> dropped;
    ASSERT_TRUE(waitFor([&] {
        saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
        dropped.reset();
        for (const auto& g : savedObjectsOf<SimplifyGraphic>(project))
            if (g->colorPaletteGroup() == 2)
                dropped = g;
        return bool(dropped);
    })) << "the dragged tile made no placeholder";
    // Centred where it was let go (the document counts y from the bottom of its 400 points).
    const QPointF centre = dropped->boundingBox().center();
    EXPECT_NEAR(centre.x(), 450, 3);
    EXPECT_NEAR(centre.y(), 400 - 320, 3);
    EXPECT_TRUE(waitFor([&] { return near(screenshot().pixel(drop), palette[2], 12); }))
        << "the dropped placeholder is not drawn at the drop";
    keepScreenshot(screenshot(), "simplify-gallery-tile-dropped.png");

    // The panel's Show Original, the first wide button below the palette: the placeholders
    // let the capture show through, and the document keeps the choice.
    QRect showOriginal;
    ASSERT_TRUE(waitFor([&] {
        const QImage shot = screenshot();
        const QRect well = patchOfColour(shot, palette[0],
                                         QRect(canvas.right() + 60, canvas.top() + 150,
                                               shot.width() - canvas.right() - 60,
                                               shot.height() - canvas.top() - 150),
                                         QSize(12, 12));
        if (!well.isValid())
            return false;
        showOriginal = patchOfColour(
            shot, KRKButton().backgroundColor(),
            QRect(canvas.right() + 60, well.bottom() + 4, shot.width() - canvas.right() - 60, 120),
            QSize(90, 14));
        return showOriginal.isValid();
    })) << "no Show Original button below the palette";
    // Palette well 1: its pop-up offers the palette; colour 2 picked there becomes palette
    // colour 1, and the gallery's first tile follows.
    QRect well;
    ASSERT_TRUE(waitFor([&] {
        const QImage shot = screenshot();
        well = patchOfColour(shot, palette[0],
                             QRect(canvas.right() + 60, canvas.top() + 150,
                                   shot.width() - canvas.right() - 60,
                                   shot.height() - canvas.top() - 150),
                             QSize(12, 12));
        return well.isValid();
    })) << "no palette well";
    const auto savedColour1Is = [&](const QColor& colour) {
        return waitFor([&] {
            saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
            const auto saved = readProject(project);
            const QVariant c =
                saved
                    ? saved->docData()->toolData().value("Simplify").toMap().value("paletteColor1")
                    : QVariant();
            return c.canConvert<Platform::Color>() &&
                   near(c.value<Platform::Color>().toQColor().rgb(), colour, 2);
        });
    };
    const auto pickColour2InWell1 = [&] {
        const QImage beforePopup = screenshot();
        clickOnScreen(well.center());
        QRect swatch;
        const bool offered = waitFor([&] {
            const QImage shot = screenshot();
            // A patch of colour 2 that was not there before the click: a swatch of the pop-up.
            swatch = patchOfColour(
                shot, palette[1],
                QRect(well.left() - 200, well.top() - 200, 400, 420).intersected(shot.rect()),
                QSize(12, 12), [&](const QRect& box) {
                    return !near(beforePopup.pixel(box.center()), palette[1]);
                });
            return swatch.isValid();
        });
        if (offered)
            clickOnScreen(swatch.center());
        return offered;
    };
    ASSERT_TRUE(pickColour2InWell1()) << "no swatch of palette colour 2 in the well's pop-up";
    ASSERT_TRUE(savedColour1Is(palette[1])) << "the picked colour is not palette colour 1";
    EXPECT_TRUE(waitFor([&] { return near(screenshot().pixel(first.center()), palette[1], 6); }))
        << "the gallery's first tile is not drawn in the new colour";
    // The hand-drawn placeholder of palette colour 1 follows its well too.
    EXPECT_TRUE(waitFor([&] { return near(screenshot().pixel(middle), palette[1], 12); }))
        << "the placeholder of palette colour 1 keeps "
        << QColor(screenshot().pixel(middle)).name().toStdString();
    keepScreenshot(screenshot(), "simplify-palette-well-picked.png");
    // Ctrl+Z gives the palette back, and the placeholder and the gallery follow it.
    key("ctrl+z");
    EXPECT_TRUE(savedColour1Is(palette[0])) << "undo did not give palette colour 1 back";
    EXPECT_TRUE(waitFor([&] {
        const QImage shot = screenshot();
        return near(shot.pixel(middle), palette[0], 12) &&
               near(shot.pixel(first.center()), palette[0], 6);
    })) << "after the undo the placeholder shows "
        << QColor(screenshot().pixel(middle)).name().toStdString() << " and the first tile "
        << QColor(screenshot().pixel(first.center())).name().toStdString();

    clickOnScreen(showOriginal.center());
    ASSERT_TRUE(waitFor([&] {
        saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
        const auto saved = readProject(project);
        return saved && saved->docData()
                            ->toolData()
                            .value("Simplify")
                            .toMap()
                            .value("simplifyShowOriginal")
                            .toBool();
    })) << "Show Original was not kept by the document";
    EXPECT_TRUE(waitFor([&] {
        const QRgb through = screenshot().pixel(drop);
        return !near(through, palette[2], 12) && !near(through, kCanvasColour, 12);
    })) << "the dropped placeholder does not let the capture through: "
        << QColor(screenshot().pixel(drop)).name().toStdString();
    keepScreenshot(screenshot(), "simplify-show-original.png");

    // The opacity slider, in the row between the palette and Show Original: a click at its
    // left end lowers the opacity, and the capture shows more through the placeholder.
    const QRgb halfThrough = screenshot().pixel(drop);
    clickOnScreen(QPoint(well.left() + 6, (well.bottom() + showOriginal.top()) / 2));
    ASSERT_TRUE(waitFor([&] {
        saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
        const auto saved = readProject(project);
        bool ok = false;
        const double opacity = saved ? saved->docData()
                                           ->toolData()
                                           .value("Simplify")
                                           .toMap()
                                           .value("simplifyOpacity")
                                           .toDouble(&ok)
                                     : 0;
        return ok && opacity < 0.49;
    })) << "the opacity slider did not lower the stored opacity";
    EXPECT_TRUE(waitFor([&] {
        const QRgb now = screenshot().pixel(drop);
        // Nearer the capture's green than at half opacity.
        return std::abs(qGreen(now) - kCanvasColour.green()) <
               std::abs(qGreen(halfThrough) - kCanvasColour.green());
    })) << "the placeholder does not let more of the capture through: "
        << QColor(screenshot().pixel(drop)).name().toStdString() << " against "
        << QColor(halfThrough).name().toStdString();

    // The palette's Reset, right of the wells, takes the palette from the picture again.
    ASSERT_TRUE(pickColour2InWell1()) << "no swatch of palette colour 2 in the well's pop-up";
    ASSERT_TRUE(savedColour1Is(palette[1])) << "the picked colour is not palette colour 1";
    QRect reset;
    ASSERT_TRUE(waitFor([&] {
        const QImage shot = screenshot();
        reset = patchOfColour(shot, KRKButton().backgroundColor(),
                              QRect(well.right() + 60, well.top() - 6,
                                    shot.width() - well.right() - 60, well.height() + 12),
                              QSize(20, 12));
        return reset.isValid();
    })) << "no Reset button beside the palette";
    clickOnScreen(reset.center());
    EXPECT_TRUE(savedColour1Is(palette[0]))
        << "Reset did not take palette colour 1 from the picture again";
    EXPECT_TRUE(waitFor([&] { return near(screenshot().pixel(first.center()), palette[0], 6); }))
        << "after Reset the gallery's first tile is not drawn in the picture's colour";
    EXPECT_TRUE(editor->quit(window));
}

namespace {

const QColor kTextBackground(255, 0, 255);
const QColor kTextFill(255, 140, 0);
// A default picked in the gallery with nothing selected is the tool's stored style: the next
// start of the editor reads it back (a placeholder style holds no points, which a start once
// refused, logging it and falling back to the grey rectangle).
TEST_F(SimplifyInTheEditor, AGalleryDefaultSurvivesARestartOfTheEditor) {
    ASSERT_TRUE(waitFor([&] {
        canvas = boxOfColour(screenshot(), kCanvasColour);
        return canvas.width() == 600 && canvas.height() == 400;
    }));
    QPoint button = picture(QStringLiteral("editor-simplifyTool"));
    ASSERT_FALSE(button.isNull()) << "no Simplify button on the toolbar";
    clickOnScreen(button);
    const QList<QColor> palette = savedPalette();
    ASSERT_EQ(palette.size(), 4) << "no palette taken from the picture";
    QRect second;
    ASSERT_TRUE(waitFor([&] {
        second = tileOfColour(screenshot(), palette[1]);
        return second.isValid();
    })) << "no tile of palette colour 2 in the sidebar";
    // Nothing selected: the tile becomes the default, stored at once.
    clickOnScreen(second.center());
    Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
    ASSERT_TRUE(waitFor([&] {
        defaults.synchronize();
        return defaults.objectForKey(QStringLiteral("SimplifyToolKey")).isValid();
    })) << "the pick was not stored";
    saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
    ASSERT_TRUE(editor->quit(window));

    // The start is on the default tool again, so the gallery's tiles of the picture's colour
    // are not beside the canvas when it is looked for.
    defaults.removeObjectForKey(QStringLiteral("lastUsedTool"));
    defaults.removeObjectForKey(QStringLiteral("previousUsedTool"));
    defaults.synchronize();
    editor = std::make_unique<EditorProcess>(QStringList{project}, false, true);
    ASSERT_TRUE(waitFor([&] {
        window = editorWindow(editor->pid(), "Covered");
        return window != 0;
    }));
    key("ctrl+0");
    ASSERT_TRUE(waitFor([&] {
        canvas = boxOfColour(screenshot(), kCanvasColour);
        return canvas.width() == 600 && canvas.height() == 400;
    })) << canvas.width()
        << "x" << canvas.height();
    button = picture(QStringLiteral("editor-simplifyTool"));
    ASSERT_FALSE(button.isNull());
    clickOnScreen(button);
    dragOnScreen(canvas.topLeft() + QPoint(40, 60), canvas.topLeft() + QPoint(300, 200), 12);
    const auto placed = saveExpecting(1);
    ASSERT_EQ(placed.size(), 1) << "the drag made no placeholder";
    EXPECT_EQ(placed[0]->colorPaletteGroup(), 1) << "the restart lost the picked default";
    EXPECT_FALSE(editor->log().contains(QStringLiteral("SimplifyToolKey is refused")))
        << editor->log().toStdString();
    EXPECT_TRUE(editor->quit(window));
}

const QColor kBoxFill(0, 220, 255);

// A block of text lines and a rectangle already on the capture, each of its own colour and
// with the same text background, and the panel's object-colour group open.
class SimplifyPlaceholdersInTheEditor : public SimplifyInTheEditor {
protected:
    void SetUp() override {
        Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
        defaults.setBool(true, QStringLiteral("showGlobalColors"));
        defaults.synchronize();
        SimplifyInTheEditor::SetUp();
    }
    void prepareProject(ImageDocument& document) override {
        // In the document's points, y from the bottom: the text lines cover the first line
        // of words, the rectangle the last.
        const struct {
            qint64 kind;
            QRectF box;
            QColor fill;
        } placed[] = {{SimplifyGraphic::VariableText, QRectF(40, 240, 220, 100), kTextFill},
                      {SimplifyGraphic::Rectangle, QRectF(340, 60, 220, 100), kBoxFill}};
        for (const auto& p : placed) {
            auto g = SimplifyGraphic::placeholder(SimplifyGraphic::kUngrouped, p.kind);
            g->setSimplifyFillColor(Platform::Color::fromQColor(p.fill));
            g->setBackgroundTextColor(Platform::Color::fromQColor(kTextBackground));
            g->setPoints({p.box.bottomRight(), p.box.topLeft()});
            g->setFinalized(true);
            document.addObject(g);
        }
    }
    void keepSidebar(const char* name) {
        const QString folder = qEnvironmentVariable("VISTREL_TEST_SCREENSHOTS");
        if (!folder.isEmpty())
            screenshot()
                .copy(QRect(canvas.right() + 60, canvas.top() - 80, 330, 520))
                .save(folder + QLatin1Char('/') + QLatin1String(name));
    }
    // A well of the colour in the sidebar (a patch at least a well's bar right of the canvas).
    // The object-colour rows are the panel's last, and the panel is made anew for a new
    // selection: each look first scrolls them into view with the wheel over the panel's
    // column of labels (which takes no wheel itself, unlike the sliders).
    bool sidebarShows(const QColor& colour) {
        xdotool({"mousemove", QString::number(canvas.right() + 92),
                 QString::number(canvas.top() + 234)});
        xdotool({"click", "--repeat", "6", "--delay", "20", "5"});
        const QImage shot = screenshot();
        return patchOfColour(
                   shot, colour,
                   QRect(canvas.right() + 60, 0, shot.width() - canvas.right() - 60, shot.height()),
                   QSize(30, 4))
            .isValid();
    }
};

} // namespace

TEST_F(SimplifyPlaceholdersInTheEditor, TheTextBackgroundRowShowsOnlyWhileTextLinesAreSelected) {
    ASSERT_TRUE(waitFor([&] {
        canvas = boxOfColour(screenshot(), kCanvasColour);
        return canvas.width() == 600 && canvas.height() == 400;
    })) << canvas.width()
        << "x" << canvas.height();
    const QPoint textLines = canvas.topLeft() + QPoint(150, 110);
    const QPoint rectangle = canvas.topLeft() + QPoint(450, 290);
    // The rectangle selected: its fill well shows its colour, no text background is offered.
    clickOnScreen(rectangle);
    const bool panelShown = waitFor([&] { return sidebarShows(kBoxFill); });
    if (!panelShown && !qEnvironmentVariable("VISTREL_TEST_SCREENSHOTS").isEmpty())
        screenshot().save(qEnvironmentVariable("VISTREL_TEST_SCREENSHOTS") +
                          QStringLiteral("/simplify-rectangle-no-panel.png"));
    ASSERT_TRUE(panelShown) << "no panel with the rectangle's fill";
    EXPECT_FALSE(sidebarShows(kTextBackground)) << "a text background row for a rectangle";
    keepSidebar("simplify-rectangle-selected-panel.png");
    // The text lines selected: the text background row shows their background.
    clickOnScreen(textLines);
    EXPECT_TRUE(waitFor([&] { return sidebarShows(kTextFill) && sidebarShows(kTextBackground); }))
        << "no text background row for text lines";
    keepSidebar("simplify-text-lines-selected-panel.png");
    // And back: the row goes again.
    clickOnScreen(rectangle);
    EXPECT_TRUE(waitFor([&] { return sidebarShows(kBoxFill) && !sidebarShows(kTextBackground); }))
        << "the text background row stays for a rectangle";
    // The panel took the palette from the picture, an edit: saved, the window closes unasked.
    saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
    EXPECT_TRUE(editor->quit(window));
}
