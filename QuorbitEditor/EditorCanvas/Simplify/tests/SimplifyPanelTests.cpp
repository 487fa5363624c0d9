// The Simplify gallery (the twelve shapes in the four palette colours, in two sections; a
// click restyles the selection and the tool, a drag carries no palette) and the Simplify
// panel (its opacity, the refresh after a burst of palette changes, the warning's box, the
// wells' colours, the detail level's question and the object-colour group).
#include "SimplifyTestSupport.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/KeyChangeCount.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"
#include "QuorbitEditor/Document/PasteboardManager.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/Galleries/GalleryViewController.h"
#include "QuorbitEditor/ToolProperties/SimplifyGalleryManager.h"
#include "QuorbitEditor/ToolProperties/SimplifyToolPropertyViewController.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <chrono>

namespace {

// Ten seconds bound the waits for work that finishes later, such as the gallery refresh after a
// burst or the computed palette. Callers wrap the result in ASSERT_TRUE, so a timeout ends the
// test instead of letting later checks run on a half-finished state.
bool waitFor(const std::function<bool()>& condition) {
    return TestSupport::waitUntil(condition, std::chrono::seconds(10));
}

// Gives null for a null item as well as for an object of another class, so one ASSERT_TRUE at the
// caller covers both.
std::shared_ptr<SimplifyGraphic> graphicOf(const GalleryItemRef& item) {
    return std::dynamic_pointer_cast<SimplifyGraphic>(item ? item->docObject() : nullptr);
}

// Takes the folder from the resolved path of a known shape, so the tests read the same resources
// as SimplifyGraphic itself.
QString shapeFolder() {
    return QFileInfo(SimplifyGraphic::shapePath(
                         QString::fromLatin1(SimplifyGraphic::kRectangleShapeFile)))
        .path();
}

// Adds a palette of four clearly different colours to the canvas fixture, so the colour of a drawn
// tile tells which palette group it belongs to, and makes Simplify the active tool.
class SimplifyGallery : public SimplifyCanvas {
protected:
    // The base runs first because the palette is written into the document it sets up. The palette
    // goes straight into the document's tool data, not through the tool's undoable setter.
    void SetUp() override {
        SimplifyCanvas::SetUp();
        setPalette({kRed, kGreen, kBlue, kYellow});
        tools().setToolType(ShapeGraphic::ToolSimplify);
    }
};

} // namespace

// Each shape gives four neighbouring tiles, one for each palette colour, so 12 shapes make 48
// tiles and the first six shapes fill the first section with 24. The tile index is the zero-based
// shape number times four plus the colour group.
TEST_F(SimplifyGallery, TheTwelveShapesGiveTwoSectionsOfTwentyFourInNameAndColourOrder) {
    SimplifyGalleryManager gallery;
    gallery.setDelegate(&tools());
    const auto items = gallery.arrangedObjects();
    ASSERT_EQ(items.size(), 48);
    EXPECT_EQ(gallery.numberOfSections(), 2);
    EXPECT_EQ(gallery.itemsInSection(0), 24);
    EXPECT_EQ(gallery.itemsInSection(1), 24);
    EXPECT_TRUE(gallery.titleOfSection(0).isEmpty());
    EXPECT_FALSE(gallery.titleOfSection(1).isEmpty()) << "a header only above the images";
    // The rows take both ends of each section and two tiles between. Index 5 is 1 * 4 + 1, the
    // second file in group 1; index 23 is 5 * 4 + 3, the sixth file in group 3 and the last tile
    // before the section break.
    const struct {
        int index;
        const char* file;
        qint64 type;
        qint32 group;
    } cases[] = {{0, "01-SUI_Rectangle.pdf", SimplifyGraphic::Rectangle, 0},
                 {3, "01-SUI_Rectangle.pdf", SimplifyGraphic::Rectangle, 3},
                 {5, "02-SUI_Circle.pdf", SimplifyGraphic::Circle, 1},
                 {23, "06-SUI_AllJustifiedText.pdf", SimplifyGraphic::AllJustifiedText, 3},
                 {24, "07-SUI_Avatar.pdf", SimplifyGraphic::Avatar, 0},
                 {47, "12-SUI_VideoHorizontal.pdf", SimplifyGraphic::MediaPlaceholder, 3}};
    for (const auto& c : cases) {
        const auto g = graphicOf(items[c.index]);
        // The row's index is in the message because a null here ends the whole test, not just this
        // row.
        ASSERT_TRUE(g) << c.index;
        // The identifier is a path, so only its file name is compared and the place of the
        // resources does not matter.
        EXPECT_EQ(QFileInfo(g->identifier()).fileName(), c.file) << c.index;
        EXPECT_EQ(g->simplifyGraphicType(), c.type) << c.index;
        EXPECT_EQ(g->colorPaletteGroup(), c.group) << c.index;
        EXPECT_TRUE(g->isInGallery());
    }
    // Each tile is drawn in its palette colour.
    const QImage tile = items[5]->imageRepresentation();
    ASSERT_FALSE(tile.isNull());
    // Tile 5 is a circle in group 1, so its middle lies inside the shape and must be green.
    // Comparing the names compares eight bits a channel, which leaves out the finer rounding a
    // QColor made from fractions keeps.
    EXPECT_EQ(QColor(tile.pixel(tile.width() / 2, tile.height() / 2)).name(),
              kGreen.toQColor().name());
    // A second read (a theme reload, another delegate) adds nothing.
    gallery.readGalleryFromDisk();
    EXPECT_EQ(gallery.arrangedObjects().size(), 48);
}

// The folder holds copies of the first six shapes only, so 6 * 4 = 24 tiles are expected and the
// second section with its header must not appear.
TEST_F(SimplifyGallery, AFolderOfShapesOnlyIsOneSectionAndWhatIsNoPictureIsSkipped) {
    QTemporaryDir dir;
    for (int i = 1; i <= 6; ++i) {
        // The number is padded to two digits, so 1 looks for "01-*". When nothing matches,
        // value(0) is an empty string, which the next check catches before a copy is tried.
        const QString name =
            QDir(shapeFolder())
                .entryList({QStringLiteral("%1-*").arg(i, 2, 10, QLatin1Char('0'))})
                .value(0);
        ASSERT_FALSE(name.isEmpty());
        ASSERT_TRUE(QFile::copy(QDir(shapeFolder()).filePath(name), dir.filePath(name)));
    }
    // Two files that must not become tiles: a text file with content, and an empty file whose
    // extension fits but whose name starts with a dot. Either one taken as a shape would push the
    // count past 24.
    QFile junk(dir.filePath("notes.txt"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    QFile hidden(dir.filePath(".hidden.pdf"));
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    hidden.close();
    SimplifyGalleryManager shapes(dir.path());
    shapes.setDelegate(&tools());
    EXPECT_EQ(shapes.arrangedObjects().size(), 24);
    EXPECT_EQ(shapes.numberOfSections(), 1) << "no images, no header";

    // A folder that does not exist gives an empty gallery that still reports one section, not
    // zero.
    SimplifyGalleryManager none(dir.filePath("missing"));
    none.setDelegate(&tools());
    EXPECT_TRUE(none.arrangedObjects().isEmpty());
    EXPECT_EQ(none.numberOfSections(), 1);
}

// A palette change draws the tiles again; the selected tile stays selected but is not
// clicked again, so the selected placeholder keeps its style and no undo step is added.
TEST_F(SimplifyGallery, ARefreshKeepsTheSelectedTileWithoutRestylingTheSelectedPlaceholder) {
    // The placeholder differs from tile 0 in both kind and group, so an unwanted click on that
    // tile during the refresh would show in either value.
    auto placed = SimplifyGraphic::placeholder(2, SimplifyGraphic::Circle);
    placed->setPoints({QPointF(250, 200), QPointF(50, 50)});
    canvas->addGraphic(placed);
    // The rectangle reaches from (40, 40) to (260, 210) and so encloses the placeholder, which
    // lies between (50, 50) and (250, 200).
    canvas->selectGraphicsInRect(QRectF(40, 40, 220, 170), false);
    SimplifyGalleryManager gallery;
    gallery.setDelegate(&tools());
    ASSERT_GE(gallery.arrangedObjects().size(), 1);
    gallery.setSelectionIndex(0); // the rectangle in palette colour 1
    // Counted after the tile is selected, so that only steps added by the refresh itself can make
    // the last check fail.
    const int steps = undo().undoCount();
    gallery.refreshKeepingSelection();
    // Runs the events already posted, so a restyle put off to the event loop would have happened
    // before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(gallery.selectionIndex(), 0);
    EXPECT_EQ(placed->simplifyGraphicType(), SimplifyGraphic::Circle);
    EXPECT_EQ(placed->colorPaletteGroup(), 2);
    EXPECT_EQ(undo().undoCount(), steps);
}

// Follows one click through both of its targets, the selected placeholder and the tool's stored
// object, then undoes and redoes it. Afterwards it checks the selection of the gallery when two
// objects are selected and the contents of a drag.
TEST_F(SimplifyGallery,
       AClickRestylesTheSelectedPlaceholderAndTheToolInOneUndoableStepAndADragCarriesNoPalette) {
    auto placed = SimplifyGraphic::placeholder(0, SimplifyGraphic::Rectangle);
    placed->setPoints({QPointF(250, 200), QPointF(50, 50)});
    canvas->addGraphic(placed);
    canvas->selectGraphicsInRect(QRectF(40, 40, 220, 170), false);
    SimplifyGalleryManager gallery;
    gallery.setDelegate(&tools());
    const auto items = gallery.arrangedObjects();
    // A click changes the kind and the colour group. The explicit group holds both, so the single
    // undo below has to bring back the rectangle and group 0 together.
    undo().beginUndoGrouping();
    gallery.itemClicked(items[5]); // the circle in palette colour 2
    undo().endUndoGrouping();
    EXPECT_EQ(placed->simplifyGraphicType(), SimplifyGraphic::Circle);
    EXPECT_EQ(placed->colorPaletteGroup(), 1);
    EXPECT_EQ(gallery.selectionIndex(), 5);
    // The tool keeps the picked style for the next placeholder, apart from the one on the canvas.
    // It is read before the undo, and the checks after the undo look at the placed object only.
    const auto stored = std::dynamic_pointer_cast<SimplifyGraphic>(tool->storedObject());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->simplifyGraphicType(), SimplifyGraphic::Circle);
    EXPECT_EQ(stored->colorPaletteGroup(), 1);
    undo().undo();
    EXPECT_EQ(placed->simplifyGraphicType(), SimplifyGraphic::Rectangle);
    EXPECT_EQ(placed->colorPaletteGroup(), 0);
    undo().redo();
    EXPECT_EQ(placed->simplifyGraphicType(), SimplifyGraphic::Circle);
    EXPECT_EQ(placed->colorPaletteGroup(), 1);
    // Two selected: no tile stands for both.
    auto second = SimplifyGraphic::placeholder(2, SimplifyGraphic::Rectangle);
    // Lies at (300, 250) to (390, 290), clear of the first placeholder; the selection rectangle
    // below is large enough to take in both.
    second->setPoints({QPointF(390, 290), QPointF(300, 250)});
    canvas->addGraphic(second);
    canvas->selectGraphicsInRect(QRectF(0, 0, 400, 300), false);
    ASSERT_EQ(canvas->selectedObjects().size(), 2);
    // Asks the gallery to work out its selected tile again. With two objects selected the index
    // must fall back to -1 instead of staying at 5.
    gallery.propertyChanged();
    EXPECT_EQ(gallery.selectionIndex(), -1);

    // The returned mime data belongs to the caller, hence the unique_ptr. Tile 26 is 6 * 4 + 2,
    // the seventh shape in group 2, which gives the avatar expected below.
    std::unique_ptr<QMimeData> data(gallery.mimeDataForDrag(26));
    ASSERT_TRUE(data);
    const auto objects =
        PasteboardManager::objectsFromArchive(data->data(PasteboardManager::objectsType()));
    // The pointer is tested before the size, so an archive that cannot be read fails the check
    // rather than being dereferenced.
    ASSERT_TRUE(objects && objects->size() == 1);
    const auto dropped = std::dynamic_pointer_cast<SimplifyGraphic>(objects->first());
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->colorPaletteGroup(), 2);
    EXPECT_EQ(dropped->simplifyGraphicType(), SimplifyGraphic::Avatar);
    EXPECT_FALSE(dropped->toolDataSnapshot()) << "a dropped copy brings no palette of its own";
    // The gallery tile is marked as such, and the copy made for the drag must lose that mark.
    EXPECT_FALSE(dropped->isInGallery());
}

namespace {

// Puts a freshly built panel on top of the gallery fixture, so panel tests have the four-colour
// palette and the active tool as well.
class SimplifyPanel : public SimplifyGallery {
protected:
    // The preference is removed before the panel is built. toggleGlobalColors writes it to the
    // shared user defaults, so a group opened in one test would otherwise still be open in the
    // next.
    void SetUp() override {
        SimplifyGallery::SetUp();
        Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            QString::fromLatin1(SimplifyToolPropertyViewController::kShowGlobalColorsPref));
        // shared_from_this gives a pointer that shares ownership with the existing controller. A
        // new shared_ptr made from its address would count separately and delete the controller a
        // second time.
        panel = std::make_unique<SimplifyToolPropertyViewController>(
            *tool, std::static_pointer_cast<ToolController>(tools().shared_from_this()));
    }
    // The panel goes first, while the document and canvas it works on still exist. The alert
    // script is cleared because it lives outside the fixture and would answer the alerts of later
    // tests, through references to locals that are gone.
    void TearDown() override {
        panel.reset();
        Platform::Alert::setTestScript({});
        SimplifyGallery::TearDown();
        // The panel's end closes the tool's access; the fixture's own reopens for its checks.
        tool->willEditPropertiesUsingImageController(canvas);
    }
    std::unique_ptr<SimplifyToolPropertyViewController> panel;
};

} // namespace

// 0.299 is 29.9 percent and must read as 29, where rounding would give 30. In the other direction
// 30 is stored as 0.3.
TEST_F(SimplifyPanel, OpacityIsTruncatedToPercentsAndStoredAsAFraction) {
    tool->setSimplifyOpacity(0.299);
    EXPECT_EQ(panel->opacity(), 29);
    panel->setOpacity(30);
    // Compared as floats, so the tiny error of turning a percentage into a fraction does not
    // matter.
    EXPECT_FLOAT_EQ(float(tool->simplifyOpacity()), 0.3f);
    EXPECT_EQ(panel->opacitySlider()->value(), 30);
    panel->setShowOriginal(true);
    EXPECT_TRUE(tool->simplifyShowOriginal());
    EXPECT_EQ(panel->showOriginalButton()->state(), 1);
}

// Setting a well writes the palette at once, while the gallery refresh comes later and once for
// the whole burst. The test counts refreshes after three quick changes, after setting the same
// colour again and after an undo.
TEST_F(SimplifyPanel, ABurstOfPaletteChangesRefreshesTheGalleryOnceAndTheSameColourNotAtAll) {
    SimplifyColorWell* well = panel->paletteColorWell(0);
    ASSERT_TRUE(well);
    EXPECT_EQ(well->color(), kRed.toQColor()) << "the wells show the document's palette";
    // Each colour gets its own undo group, so one undo later goes back from the third colour to
    // the second and not to the red at the start.
    for (const QColor& c : {QColor(10, 20, 30), QColor(40, 50, 60), QColor(70, 80, 90)}) {
        undo().beginUndoGrouping();
        well->setColor(c);
        undo().endUndoGrouping();
    }
    EXPECT_EQ(tool->paletteColor(0).toQColor(), QColor(70, 80, 90));
    EXPECT_EQ(panel->galleryRefreshCount(), 0) << "not before the burst is over";
    ASSERT_TRUE(waitFor([&] { return panel->galleryRefreshCount() >= 1; }));
    // The wait ends as soon as the count reaches one. Running the pending events before the exact
    // check gives a surplus refresh the chance to show up.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->galleryRefreshCount(), 1);
    // Setting the present colour again must add neither a refresh nor an undo step. If it added a
    // step, the undo below would take back that step and leave the well at (70, 80, 90).
    well->setColor(QColor(70, 80, 90));
    QCoreApplication::processEvents();
    // A palette change made elsewhere (an undo) reaches the well.
    undo().undo();
    EXPECT_EQ(well->color(), QColor(40, 50, 60));
    // The count of two is made up of one refresh for the burst and one for the undo.
    ASSERT_TRUE(waitFor([&] { return panel->galleryRefreshCount() == 2; }));
    EXPECT_EQ(panel->galleryRefreshCount(), 2) << "the same colour again changed nothing";
}

TEST_F(SimplifyPanel,
       TheWarningTakesTheLargeBoxAbove120CharactersAndTheWellsWaitForTheComputedPalette) {
    // Both sides of the limit are tried: 121 characters need the large box, while 120 still fit
    // the small one. In each case the other box must be hidden.
    for (const auto& [length, large] : {std::pair{121, true}, std::pair{120, false}}) {
        panel->setWarningText(QString(length, QLatin1Char('x')));
        panel->showFlattenWarning(true);
        EXPECT_EQ(panel->largeWarningBox()->isHidden(), !large) << length;
        EXPECT_EQ(panel->smallWarningBox()->isHidden(), large) << length;
        EXPECT_FALSE(panel->warningArea()->isHidden());
    }
    panel->showFlattenWarning(false);
    EXPECT_TRUE(panel->warningArea()->isHidden());
    // The tool's notice: a blank palette on a document with nothing to show.
    document->docData()->toolData().remove(QStringLiteral("Simplify"));
    tool->refreshNoColorsWarning();
    // Whether the notice shows depends on the content of the document, so the expected value is
    // asked of the tool and the check holds for either answer.
    EXPECT_EQ(panel->warningArea()->isHidden(), tool->documentHasSomethingToSimplify());

    tool->resetDominantColors();
    // The palette may already be computed when the reset returns, so the disabled wells are
    // checked only while the work is still running. In both cases the wells must be enabled at the
    // end.
    if (!tool->hideProgressIndicator()) {
        EXPECT_FALSE(panel->paletteColorWell(2)->isEnabled())
            << "no palette edits while it is computed";
        ASSERT_TRUE(waitFor([&] { return tool->hideProgressIndicator(); }));
    }
    EXPECT_TRUE(panel->paletteColorWell(2)->isEnabled());
}

// The tool gives eight colours, the four of the palette and then their paler versions, and the
// well spreads them over twelve places. Places 0 to 3 hold the palette and 6 to 9 the paler
// colours; place 4 is for transparent, and 5, 10 and 11 stay empty.
TEST_F(SimplifyPanel, TheWellsOfferThePaletteAndItsPalerColoursInTheirTwelvePlaces) {
    SimplifyColorWell* fill = panel->fillColorWell();
    ASSERT_TRUE(fill);
    const QList<Color> colors = tool->colors();
    ASSERT_EQ(colors.size(), 8);
    for (bool transparent : {true, false}) {
        // The list is read again after the option changes, as the option decides what place 4
        // holds.
        fill->setAllowsTransparentOption(transparent);
        const auto entries = fill->overrideColors();
        ASSERT_EQ(entries.size(), 12);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(entries[i], colors[i].toQColor()) << i;
            // The paler colours start at 4 in the tool's list but at 6 in the well, so for i = 2
            // place 8 must hold colour 6.
            EXPECT_EQ(entries[6 + i], colors[4 + i].toQColor()) << i;
        }
        // Without the transparent option the place stays in the list as an empty entry, so the
        // colours after it do not move.
        EXPECT_EQ(entries[4],
                  transparent ? std::optional<QColor>(QColor(Qt::transparent)) : std::nullopt);
        for (int i : {5, 10, 11})
            EXPECT_FALSE(entries[i]) << i;
    }
    EXPECT_LT(colors[4].toQColor().hsvSaturationF(), colors[0].toQColor().hsvSaturationF());
    // A well that was never given a tool still returns all twelve places, each of them empty, so
    // code that reads by index keeps working.
    SimplifyColorWell lone;
    const auto empty = lone.overrideColors();
    EXPECT_EQ(empty.size(), 12);
    EXPECT_EQ(std::count(empty.cbegin(), empty.cend(), std::nullopt), 12)
        << "without a tool no colours";
}

// Resetting the detail level asks first when an object was edited by hand. The test answers no and
// then yes, and checks that the document and the controls agree after each answer.
TEST_F(SimplifyPanel, ADeclinedDetailChangeSpringsBackAndTheObjectColourGroupStartsClosed) {
    document->docData()->setAutoSimplifyDetailLevel(5);
    // The manual edits on this object are what makes the reset ask; the level of 5 set above
    // differs from the default, so a declined reset can be told from an accepted one.
    auto edited = SimplifyGraphic::withSimplification(QRectF(20, 20, 80, 20), 0);
    edited->setHasManualEdits(true);
    canvas->addGraphic(edited);
    bool asked = false;
    // The script answers in place of a user, here with the second button, which declines. It
    // compares the whole message, so another alert would leave asked false.
    Platform::Alert::setTestScript([&](const Platform::Alert& alert) {
        asked = alert.messageText ==
                QLatin1String("Do you want to reset the Simplify objects in this image?");
        return Platform::Alert::Answer{Platform::Alert::kSecondButtonReturn, false};
    });
    panel->resetDefaultDetailLevel();
    EXPECT_TRUE(asked);
    // A refusal must leave the 5 in the document and also put the slider and the field back to it.
    EXPECT_EQ(document->docData()->autoSimplifyDetailLevel(), 5);
    EXPECT_EQ(panel->detailSlider()->value(), 5);
    EXPECT_EQ(panel->detailField()->value(), 5);
    // Now the first button accepts, and the document and the field go to the default level of 8.
    Platform::Alert::setTestScript([&](const Platform::Alert&) {
        return Platform::Alert::Answer{Platform::Alert::kFirstButtonReturn, false};
    });
    panel->resetDefaultDetailLevel();
    EXPECT_EQ(document->docData()->autoSimplifyDetailLevel(), 8);
    EXPECT_EQ(panel->detailField()->value(), 8);

    EXPECT_FALSE(panel->objectColorsShown()) << "without the preference the group is closed";
    panel->toggleGlobalColors();
    EXPECT_TRUE(panel->objectColorsShown());
    // The open state is also written to the preference, the same key the fixture removes before
    // each panel is built.
    EXPECT_TRUE(Platform::UserDefaults::standardUserDefaults().boolForKey(
        QString::fromLatin1(SimplifyToolPropertyViewController::kShowGlobalColorsPref)));
}

// Shows the gallery and the panel in one window under each theme, then judges the grabbed picture
// by its red pixels and by the brightness of its ground.
TEST_F(SimplifyPanel, ThePanelAndTheGalleryDrawInTheLightAndTheDarkTheme) {
    GalleryViewController gallery(&tools(), std::make_unique<SimplifyGalleryManager>());
    auto& themes = KRKThemeManager::sharedInstance();
    // The theme manager is shared by the whole process, so the key is put back at the end. Only
    // EXPECT checks come in between, so a failed one does not skip that.
    const QString before = themes.themeKey();
    panel->toggleGlobalColors();
    panel->showFlattenWarning(true);
    for (const char* theme : {"Light", "Dark"}) {
        themes.setThemeKey(QString::fromLatin1(theme));
        // The theme's palette, as the editor's window takes it, so the dark theme really shows.
        QWidget sidebar;
        sidebar.setPalette(themes.popoverAppearance());
        sidebar.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&sidebar);
        // Adding the views makes the sidebar their parent. The stretch of 1 gives the gallery the
        // height the panel leaves over.
        column->addWidget(gallery.view(), 1);
        column->addWidget(panel->view());
        sidebar.resize(260, 760);
        sidebar.show();
        QCoreApplication::processEvents();
        const QImage shot = sidebar.grab().toImage();
        // The saved picture is only for looking at; the checks below use the grabbed image in
        // memory.
        QDir().mkpath(QStringLiteral(SIMPLIFY_SCREENSHOT_DIR));
        shot.save(QStringLiteral(SIMPLIFY_SCREENSHOT_DIR "/simplify-panel-and-gallery-%1.png")
                      .arg(QString::fromLatin1(theme).toLower()));
        // The first tile and the first palette well show palette colour 1.
        int red = 0;
        // Adds one for each pixel whose three channels all lie within 3 of kRed, which allows for
        // rounding in drawing. More than 1600 such pixels are needed, the area of a 40 by 40
        // square, so a few stray red pixels are not enough.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                red += std::abs(qRed(shot.pixel(x, y)) - kRed.toQColor().red()) <= 3 &&
                       std::abs(qGreen(shot.pixel(x, y)) - kRed.toQColor().green()) <= 3 &&
                       std::abs(qBlue(shot.pixel(x, y)) - kRed.toQColor().blue()) <= 3;
        EXPECT_GT(red, 4 * 400) << theme << ": the red tiles and well";
        // The panel's ground is the theme's: dark in the dark theme, light in the light one.
        const int ground = qGray(shot.pixel(4, shot.height() - 4));
        EXPECT_TRUE(QLatin1String(theme) == QLatin1String("Dark") ? ground < 100 : ground > 180)
            << theme << ": " << ground;
        // Both views are taken out before the sidebar goes out of scope. A QWidget deletes its
        // children, so they would otherwise be destroyed with it and the next theme would use
        // dangling views.
        gallery.view()->setParent(nullptr);
        panel->view()->setParent(nullptr);
    }
    themes.setThemeKey(before);
}

// Follows palette colour 1 from the well to the drawn pixel: at first, after a gallery pick and
// its undo, and after a change of the well and its undo.
TEST_F(SimplifyPanel, APlaceholderOfPaletteColour1IsDrawnInTheColourItsWellGivesIt) {
    auto placed = SimplifyGraphic::placeholder(0, SimplifyGraphic::Image);
    placed->setPoints({QPointF(250, 200), QPointF(50, 50)});
    placed->setFinalized(true);
    canvas->addGraphic(placed);
    // Draws the placeholder afresh on a white picture at each call and reads the middle of its
    // bounds: (50 + 250) / 2 = 150 and (50 + 200) / 2 = 125. A placeholder that drew nothing would
    // give white.
    const auto centre = [&] {
        QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
        DrawingContext context(picture);
        DrawingContext::Scope scope(context);
        placed->drawer()->drawWithContextInfo(
            context.contextInfo(QRectF(0, 0, 400, 300), QRectF(0, 0, 400, 300)));
        return QColor(picture.pixel(150, 125));
    };
    EXPECT_EQ(centre().name(), kRed.toQColor().name());
    // Also after a gallery pick for it was undone.
    canvas->selectGraphicsInRect(QRectF(40, 40, 220, 170), false);
    SimplifyGalleryManager gallery;
    gallery.setDelegate(&tools());
    undo().beginUndoGrouping();
    // Tile 1 is the first shape in group 1, so the placeholder turns green because it changed its
    // group, not because the palette changed.
    gallery.itemClicked(gallery.arrangedObjects()[1]);
    undo().endUndoGrouping();
    EXPECT_EQ(centre().name(), kGreen.toQColor().name());
    undo().undo();
    EXPECT_EQ(centre().name(), kRed.toQColor().name());
    undo().beginUndoGrouping();
    // Here the placeholder itself is not touched. It follows since it refers to the group and
    // takes the colour from the document when it draws.
    panel->paletteColorWell(0)->setColor(QColor(20, 20, 20));
    undo().endUndoGrouping();
    EXPECT_EQ(centre().name(), QColor(20, 20, 20).name());
    undo().undo();
    EXPECT_EQ(centre().name(), kRed.toQColor().name());
}

// The canvas keeps each object's picture until the object reports a change; a placeholder
// reads the palette, the opacity and Show Original from the document, so each of their
// changes, and their undo, must be reported by every placeholder, without an undo step more.
TEST_F(SimplifyPanel,
       APaletteOpacityOrShowOriginalChangeIsReportedByEveryPlaceholderAsNoStepOfItsOwn) {
    // One placeholder follows palette colour 1 and the other belongs to no group. Both have to
    // report each change, even one to a palette colour neither of them uses, such as colour 4
    // below.
    auto grouped = SimplifyGraphic::placeholder(0, SimplifyGraphic::Image);
    grouped->setPoints({QPointF(250, 200), QPointF(50, 50)});
    auto own =
        SimplifyGraphic::placeholder(SimplifyGraphic::kUngrouped, SimplifyGraphic::Rectangle);
    own->setPoints({QPointF(350, 280), QPointF(260, 210)});
    for (const auto& g : {grouped, own}) {
        g->setFinalized(true);
        canvas->addGraphic(g);
    }
    const struct {
        const char* change;
        std::function<void()> make;
        // The palette's colours are undone one at a time; the opacity and Show Original
        // only mark the document edited.
        int steps;
    } cases[] = {
        {"palette colour 1", [&] { panel->paletteColorWell(0)->setColor(QColor(20, 20, 20)); }, 1},
        {"palette colour 4", [&] { panel->paletteColorWell(3)->setColor(QColor(200, 10, 200)); },
         1},
        {"opacity", [&] { panel->setOpacity(30); }, 0},
        {"show original", [&] { panel->setShowOriginal(true); }, 0}};
    for (const auto& c : cases) {
        // Read before the change, and compared only for growth, so a change may be reported more
        // than once without failing the test.
        const quint64 before[] = {Platform::countKeyChanges(*grouped),
                                  Platform::countKeyChanges(*own)};
        const int steps = undo().undoCount();
        // The group is opened for every case. For the opacity and Show Original it stays empty,
        // and an empty group must not count as a step.
        undo().beginUndoGrouping();
        c.make();
        undo().endUndoGrouping();
        EXPECT_GT(Platform::keyChangeCount(*grouped), before[0]) << c.change;
        EXPECT_GT(Platform::keyChangeCount(*own), before[1]) << c.change;
        EXPECT_EQ(undo().undoCount(), steps + c.steps) << c.change;
        // Taken after the change, so the report made by the undo is told apart from the one made
        // by the change itself.
        const quint64 done = Platform::keyChangeCount(*grouped);
        // A case with no step of its own is not undone, because undo would then take back the
        // palette change of an earlier case.
        if (c.steps) {
            undo().undo();
            EXPECT_GT(Platform::keyChangeCount(*grouped), done) << "undoing " << c.change;
            undo().redo();
        }
    }
}

// The text background means something for text kinds only, the shape picker nothing for
// image kinds: the rows follow each new selection and each change of a selected kind, not
// only the panel's opening.
TEST_F(SimplifyPanel, TheTextBackgroundAndTheShapePickerFollowTheSelectionAndItsKinds) {
    // The group starts closed and hides both rows whatever is selected, so it has to be opened
    // before the selection can make a difference.
    panel->toggleGlobalColors();
    auto text = SimplifyGraphic::placeholder(0, SimplifyGraphic::VariableText);
    text->setPoints({QPointF(200, 100), QPointF(20, 20)});
    auto box = SimplifyGraphic::placeholder(0, SimplifyGraphic::Rectangle);
    box->setPoints({QPointF(380, 280), QPointF(250, 200)});
    auto icon = SimplifyGraphic::placeholder(0, SimplifyGraphic::Avatar);
    icon->setPoints({QPointF(200, 280), QPointF(120, 200)});
    for (const auto& g : {text, box, icon}) {
        g->setFinalized(true);
        canvas->addGraphic(g);
    }
    // The text background needs every selected object to be a text kind, while a single image kind
    // is enough to hide the shape picker. So text with a rectangle loses only the first row, and
    // adding the avatar hides both.
    const struct {
        const char* selection;
        QList<Platform::ObjectRef> objects;
        bool textShown;
        bool shapesShown;
    } cases[] = {{"text lines", {text}, true, true},
                 {"a rectangle", {box}, false, true},
                 {"an avatar", {icon}, false, false},
                 {"text lines and a rectangle", {text, box}, false, true},
                 {"all three", {text, box, icon}, false, false}};
    for (const auto& c : cases) {
        // Only the selection changes here; the panel is not told, so the rows must follow by
        // themselves.
        canvas->graphicsArrayController().setSelectedObjects(c.objects);
        EXPECT_EQ(panel->textPropertiesShown(), c.textShown) << c.selection;
        EXPECT_EQ(panel->shapeSwitcherShown(), c.shapesShown) << c.selection;
    }
    // The selected rectangle made text lines by the shape picker: no new selection, yet the
    // text background shows.
    canvas->graphicsArrayController().setSelectedObjects({box});
    // The row has to be hidden at this point, or its showing below would prove nothing about the
    // change of kind.
    ASSERT_FALSE(panel->textPropertiesShown());
    tools().setValue(QVariant::fromValue(qint64(SimplifyGraphic::JustifiedText)),
                     QStringLiteral("simplifyGraphicType"));
    // Makes sure the new kind has reached the selected object, so a failure in the next check is
    // the panel's and not the controller's.
    ASSERT_EQ(box->simplifyGraphicType(), SimplifyGraphic::JustifiedText);
    EXPECT_TRUE(panel->textPropertiesShown()) << "after the kind changed to text lines";
    // Closed, the object-colour group shows neither of its rows.
    panel->toggleGlobalColors();
    EXPECT_FALSE(panel->textPropertiesShown());
    EXPECT_FALSE(panel->objectColorsShown());
}
