// Style values through the tool controller: where a key is answered from, where a written
// value goes, the outline width that follows a transparent or opaque colour, the tool a new
// selection switches to, and one undo step for a colour picker's session.
#include "ToolTestSupport.h"

#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Paths.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Model/KeyValueMarker.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Controls/ThemedColorWell.h"
#include "QuorbitEditor/EditorCanvas/Tools/FavoritesTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/StyleObjectTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolConstants.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolThemeHookup.h"
#include "QuorbitEditor/Themes/FavoriteStyles.h"
#include "QuorbitEditor/Themes/ToolThemeManager.h"

#include <string_view>
#include <vector>

using Platform::Color;
using Platform::ObjectRef;

namespace {

const QString kStrokeColor = QStringLiteral("strokeColor");
const QString kStrokeWidth = QStringLiteral("strokeWidth");

// EXPECT_EQ compares two QVariants by held type and value, so an expected colour has to be wrapped
// as a Platform::Color to match what valueForKey() gives back.
QVariant colour(const Color& c) {
    return QVariant::fromValue(c);
}

// The line runs from its start to 60 right and 30 down, so the default is (20, 20) to (80, 50). A
// second line started at (40, 200) ends at (100, 230) and does not overlap the first.
std::shared_ptr<LineGraphic> line(const Color& c, QPointF at = {20, 20}) {
    auto l = std::make_shared<LineGraphic>(at);
    l->setPoints({at, at + QPointF(60, 30)});
    l->setStrokeColor(c);
    return l;
}

std::shared_ptr<RegularPolygonGraphic> shape(const Color& c) {
    auto s = std::make_shared<RegularPolygonGraphic>(QPointF(100, 100));
    s->updatePointsForRect(QRectF(100, 100, 50, 40));
    s->setStrokeColor(c);
    return s;
}

// Fixture for tests that ask the tool controller about style keys. The tools are shared by all
// canvases, so a style one test leaves in a tool would reach the next; SetUp therefore resets the
// stored styles as well as the canvas.
class StyleRouting : public ToolCanvas {
protected:
    // The base SetUp comes first because it registers the editor's parts and creates the canvas
    // that tools() reaches through.
    void SetUp() override {
        ToolCanvas::SetUp();
        // The stored styles of the two tools these tests draw with go before loadSettings() below;
        // in the other order the tools would read the old styles back in.
        for (const char* key : {"LineToolSettingsKey", "PolygonToolSettingsKey"})
            Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
                QString::fromLatin1(key));
        // Each tool in the shared table reads its settings again, which replaces whatever an
        // earlier test set on the object in memory.
        for (const auto& tool : ToolController::listOfTools())
            tool->loadSettings();
        tools().setToolType(ShapeGraphic::ToolArrow);
    }
    void add(const ObjectRef& object) { canvas->addGraphic(object); }
    // The objects become the selection in one change, as a rubber band makes it.
    void select(const QList<ObjectRef>& objects) {
        // Setting the whole list at once matters: adding objects one by one would pass through a
        // selection of a single object, which switches the active tool and hands that object's
        // style to it.
        canvas->clearSelection();
        canvas->graphicsArrayController().setSelectedObjects(objects);
    }
    // The table keeps ownership, so the raw pointer outlives the temporary shared pointer it is
    // taken from. A type that is not in the table gives nullptr.
    BaseTool* tool(qint64 type) { return ToolController::listOfTools().value(type).get(); }
};

TEST_F(StyleRouting, AStyleKeyIsAnsweredFromTheSelectionOrTheActiveTool) {
    const Color red = Color::rgb(1, 0, 0), blue = Color::rgb(0, 0, 1), green = Color::rgb(0, 1, 0);
    // Green is used by no object here, so an answer of green can have come from the tool alone.
    tool(ShapeGraphic::ToolArrow)->setSetting(colour(green), kStrokeColor);
    const auto redLine = line(red), blueLine = line(blue, {40, 200});
    const auto blueShape = shape(blue);
    for (const ObjectRef& o : QList<ObjectRef>{redLine, blueLine, blueShape})
        add(o);
    // The rows share one canvas and run in order. The last row depends on the second: selecting
    // redLine alone replaced the green set above, and the mixed pair in the third row left that
    // red in place.
    struct Row {
        const char* what;
        QList<ObjectRef> selection;
        QVariant expected;
    } rows[] = {
        {"nothing selected: the Arrow tool's setting", {}, colour(green)},
        {"one arrow: its colour", {redLine}, colour(red)},
        {"two arrows of two colours: mixed",
         {redLine, blueLine},
         Platform::markerValue(Platform::KeyValueMarker::MultipleValues)},
        // The arrow selected alone before made its red the Arrow tool's style.
        {"a shape while Arrow is active: the Arrow tool's own", {blueShape}, colour(red)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        select(row.selection);
        // A single shape selected switches the tool; the question is asked with Arrow active.
        tools().setToolTypeCircumventKVO(ShapeGraphic::ToolArrow);
        // With one or more arrows selected the objects answer. With none selected, or with an
        // object of another tool's class, the active tool answers.
        EXPECT_EQ(tools().valueForKey(kStrokeColor), row.expected);
    }
    // Without a colour a colour key reads as opaque black; capability keys come from the tool.
    canvas->clearSelection();
    // This key is answered with nothing selected, so the answer cannot depend on an object.
    EXPECT_EQ(tools().valueForKey(QStringLiteral("allowsOutline")), QVariant(true));
}

// Follows one write of a stroke width of 8 to three places: both selected arrows, the Arrow tool's
// own setting, and a single undo step. The undo steps are counted at the end, so each step in
// between has to leave the undo stack as described.
TEST_F(StyleRouting, AWrittenValueReachesTheSelectedObjectsAndTheirToolOnce) {
    const auto a = line(Color::rgb(1, 0, 0)), b = line(Color::rgb(0, 0, 1), {40, 200});
    add(a);
    add(b);
    select({a, b});
    // Drops whatever adding the two arrows registered, so that the count at the end covers nothing
    // but the style change.
    undo().removeAllActions();
    // Kept to show further down that 8 was a new value for the tool; had it been 8 already, the
    // check of the tool's setting would prove nothing.
    const float before = tool(ShapeGraphic::ToolArrow)->settingForKey(kStrokeWidth).toFloat();
    // SetUp turned grouping by event off, so the test opens the group itself. The changes to both
    // arrows fall inside it and become one step.
    undo().beginUndoGrouping();
    ASSERT_TRUE(tools().setValue(QVariant(float(8)), kStrokeWidth));
    undo().endUndoGrouping();
    EXPECT_EQ(a->strokeWidth(), 8.0f);
    EXPECT_EQ(b->strokeWidth(), 8.0f);
    // Both objects now hold the same width, so the answer is the number and not the marker for
    // multiple values.
    EXPECT_EQ(tools().valueForKey(kStrokeWidth).toFloat(), 8.0f);
    // The objects' tool takes the value (it is the selection's tool).
    EXPECT_EQ(tool(ShapeGraphic::ToolArrow)->settingForKey(kStrokeWidth).toFloat(), 8.0f);
    EXPECT_NE(before, 8.0f);
    // A dash type decides whether an outline applies: bound controls hear of it.
    int capabilityChanges = 0;
    const auto watch =
        tools().observe(QStringLiteral("allowsOutline"), Platform::KeyValueObservingNew,
                        [&](const Platform::KeyValueChange&) { ++capabilityChanges; });
    // The dash change gets a group of its own, so the undo() after it takes back the dash and
    // leaves the width step on the stack.
    undo().beginUndoGrouping();
    tools().setValue(QVariant(qint64(2)), QStringLiteral("lineStyle"));
    undo().endUndoGrouping();
    // Two arrows are selected, yet the observer hears one change: the announcement is made per
    // write and not per object.
    EXPECT_EQ(capabilityChanges, 1);
    undo().undo();
    // The mixed marker written back (an untouched control) changes nothing.
    ASSERT_TRUE(tools().setValue(Platform::markerValue(Platform::KeyValueMarker::MultipleValues),
                                 kStrokeWidth));
    // The write of the marker is accepted, since setValue() returns true, but the width stays at
    // 8. It adds no undo step either, or the count below would be 2.
    EXPECT_EQ(a->strokeWidth(), 8.0f);
    // One step undoes the change on both.
    EXPECT_EQ(undoAll(), 1);
    EXPECT_NE(a->strokeWidth(), 8.0f);
    EXPECT_NE(b->strokeWidth(), 8.0f);
}

// The settings are written straight to the tool while the observers sit on the controller, so the
// test covers the way from a tool's own change to the controls bound to the controller.
TEST_F(StyleRouting, TheCalloutToolAnnouncesWhetherShapeAndOutlineApplyWhenItsBodyOrDashChanges) {
    BaseTool* callout = tool(ShapeGraphic::ToolCallout);
    ASSERT_TRUE(callout);
    QStringList heard;
    // Holds both observer tokens for the whole test, one for each key observed below.
    std::vector<Platform::ObserverToken> watches;
    for (const QString& key : {QStringLiteral("allowsShape"), QStringLiteral("allowsOutline")})
        watches.push_back(
            tools().observe(key, Platform::KeyValueObservingNew,
                            [&heard, key](const Platform::KeyValueChange&) { heard << key; }));
    // The first two keys must be announced. The third, strokeWidth, is the counter-example: it
    // changes the style but not which controls apply.
    for (const char* key : {"bodyStyleNum", "lineStyle", "strokeWidth"}) {
        SCOPED_TRACE(key);
        // Emptied for each key, so an announcement made for the key before cannot satisfy this
        // one.
        heard.clear();
        callout->setSetting(QVariant(qint64(2)), QString::fromLatin1(key));
        // The comparison goes through string_view because == on two const char* would compare
        // addresses. For an announced key the order counts too: allowsShape is heard before
        // allowsOutline.
        EXPECT_EQ(heard, std::string_view(key) == "strokeWidth"
                             ? QStringList()
                             : QStringList({QStringLiteral("allowsShape"),
                                            QStringLiteral("allowsOutline")}));
    }
    // SetUp does not remove this key, so the test does it. The removal comes before
    // loadSettings(), which would otherwise load the values written above again.
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
        QStringLiteral("CalloutToolSettingsKey"));
    callout->loadSettings();
}

TEST_F(StyleRouting, AnOutlineColourTakesItsWidthToZeroAndBack) {
    const auto l = line(Color::rgb(0, 0, 0));
    add(l);
    select({l});
    // Each row states its own width but takes over the colour of the row before. The second row
    // thus goes from transparent to red, and the third writes red over red.
    struct Row {
        const char* what;
        float widthBefore;
        Color color;
        float widthAfter;
    } rows[] = {
        {"transparent at 3 gives 0", 3, Color::clear(), 0},
        {"red at 0 gives 4", 0, Color::rgb(1, 0, 0), 4},
        {"red at 2 stays 2", 2, Color::rgb(1, 0, 0), 2},
        {"transparent at 0 stays 0", 0, Color::clear(), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The width is written before the colour because the colour write looks at the width it
        // finds. With 0 in place, red raises it to 4; with 2 in place, red leaves it alone.
        tools().setValue(QVariant(row.widthBefore), kStrokeWidth);
        tools().setValue(colour(row.color), kStrokeColor);
        EXPECT_EQ(l->strokeWidth(), row.widthAfter);
        // The controller must give the adjusted width and not the one last written: in the first
        // row 3 was written and 0 is read.
        EXPECT_EQ(tools().valueForKey(kStrokeWidth).toFloat(), row.widthAfter);
    }
}

TEST_F(StyleRouting, ASingleSelectedObjectSwitchesToItsToolUnlessMoveIsActive) {
    const auto s = shape(Color::rgb(0.2, 0.4, 0.6));
    // A width that no other object in this test is given, so that reading 13 back from a tool
    // shows it came from this shape.
    s->setStrokeWidth(13);
    const auto l = line(Color::rgb(1, 0, 0));
    add(s);
    add(l);
    struct Row {
        const char* what;
        qint64 active;
        QList<ObjectRef> selection;
        qint64 expectedTool;
    } rows[] = {
        {"a shape under Arrow switches to Shape",
         ShapeGraphic::ToolArrow,
         {s},
         ShapeGraphic::ToolShape},
        {"a shape under Move stays Move", ShapeGraphic::ToolMove, {s}, ShapeGraphic::ToolMove},
        {"two objects switch nothing", ShapeGraphic::ToolBlur, {s, l}, ShapeGraphic::ToolBlur},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Clearing first makes the selection below a real change in each row. Without it, the
        // second row would select the shape that the first row had left selected.
        canvas->clearSelection();
        // Puts the row's tool in place by the route that skips the usual change announcements, so
        // the switch under test is the one made by select().
        tools().setToolTypeCircumventKVO(row.active);
        select(row.selection);
        EXPECT_EQ(tools().toolType(), row.expectedTool);
    }
    // The selected shape's style became the Shape tool's style for new shapes.
    EXPECT_EQ(tool(ShapeGraphic::ToolShape)->settingForKey(kStrokeWidth).toFloat(), 13.0f);
    // Under Move the shape's values show, since Move has no properties of its own.
    canvas->clearSelection();
    // The Move tool has to be active before the shape is selected; under another tool the single
    // selection would switch to Shape, and Shape would answer.
    tools().setToolTypeCircumventKVO(ShapeGraphic::ToolMove);
    select({s});
    EXPECT_EQ(tools().valueForKey(kStrokeWidth).toFloat(), 13.0f);
}

// A picker reports many colours before it closes. The test runs the same session twice, without
// and with a selection, to separate a change of the tool's default from a change of the document.
TEST_F(StyleRouting, TenColourChangesInOnePickerSessionAreOneUndoStep) {
    const Color red = Color::rgb(1, 0, 0);
    const auto l = line(red);
    add(l);
    undo().removeAllActions();
    const auto session = [&] {
        // Opens the session. The same call comes again before each change, as a picker sends it.
        tools().colorWellWillChangeColor();
        for (int i = 1; i <= 10; ++i) {
            // A repeated call must not open another group: eleven calls are balanced by the one
            // colorWellDidClose() below, after which the grouping level has to be 0.
            tools().colorWellWillChangeColor();
            // The old value is asked for afresh on each pass, since an equal old and new value is
            // not written. The green part runs from 0.1 to 1.0, so the tenth change ends at rgb(0,
            // 1, 0).
            tools().controlValueChanged(ToolController::contextForKey(kStrokeColor),
                                        tools().valueForKey(kStrokeColor),
                                        colour(Color::rgb(0, i / 10.0, 0)));
        }
        tools().colorWellDidClose();
        // A group left open here would take in later, unrelated edits and make them one step with
        // the colour.
        EXPECT_EQ(undo().groupingLevel(), 0);
        EXPECT_FALSE(undo().groupsByEvent()) << "grouping by event is as it was before";
    };
    // Nothing selected: only the tool's default changes, no step of the document.
    session();
    // No object was changed, so the document has nothing to undo even though the tool's setting
    // went through ten values.
    EXPECT_FALSE(undo().canUndo());
    EXPECT_EQ(tool(ShapeGraphic::ToolArrow)->settingForKey(kStrokeColor),
              colour(Color::rgb(0, 1, 0)));
    // The arrow selected: ten changes, one step.
    select({l});
    session();
    EXPECT_EQ(l->strokeColor(), Color::rgb(0, 1, 0));
    ASSERT_TRUE(undo().canUndo());
    // One undo goes from full green back to red and skips the nine colours in between.
    undo().undo();
    EXPECT_EQ(l->strokeColor(), red);
    EXPECT_FALSE(undo().canUndo());
    // An unchanged value reported by a control is not written.
    tools().controlValueChanged(ToolController::contextForKey(kStrokeColor), colour(red),
                                colour(red));
    EXPECT_FALSE(undo().canUndo());
}

namespace {

// A manager over a folder of its own, installed for one test, with a theme of the given styles.
struct InstalledThemes {
    // The theme gets its styles before the manager gets the theme, and the manager is installed
    // last, so nothing that asks the installed manager can meet a half-filled theme.
    explicit InstalledThemes(const QString& name,
                             const QList<std::shared_ptr<ShapeGraphic>>& styles)
        : folder(Platform::Paths::makeTemporaryDirectory(QStringLiteral("themes"))),
          manager(folder) {
        auto theme = std::make_shared<ToolTheme>(name);
        QList<GalleryItemRef> items;
        for (const auto& style : styles)
            items.append(GalleryItem::galleryItemWithGraphic(style));
        theme->setToolStyles(items);
        manager.setCurrentTheme(theme);
        ToolThemeManager::install(&manager);
    }
    // The destructor body runs before the members are destroyed, so the manager is uninstalled
    // while it still exists.
    ~InstalledThemes() { ToolThemeManager::install(nullptr); }
    // Must stay declared above manager: members are built in order of declaration, and manager is
    // built from this path.
    QString folder;
    // install() is given the address of this member, so the object has to stay where it was built.
    // Tests that end the theme early hold it through a unique_ptr.
    ToolThemeManager manager;
};

} // namespace

// Follows a style through the gallery's whole round: the list and its filter, a click that
// restyles the selection, a new item made from the tool's style, and the list written back to the
// theme on disk.
TEST_F(StyleRouting, TheGalleryShowsOneToolsStylesAndAClickedStyleRestylesTheSelection) {
    auto arrowStyle = line(Color::rgb(0, 0.5, 0));
    arrowStyle->setStrokeWidth(11);
    InstalledThemes installed(QStringLiteral("Basic"), {arrowStyle, shape(Color::rgb(0, 0, 1))});
    auto& themes = installed.manager;
    // Counts the calls the controller makes when a style property changes; the gallery does
    // nothing else.
    struct CountingGallery : GalleryManager {
        void propertyChanged() override { ++changes; }
        int changes = 0;
    } gallery;
    tools().setGalleryManager(&gallery);
    // The list holds the theme's arrow and its shape. Choosing between them is left to the
    // predicate, which names type 2, the Arrow tool.
    EXPECT_EQ(tools().loadGallery().size(), 2);
    EXPECT_EQ(tools().predicate(), QStringLiteral("(graphic.toolType == 2) "));
    const auto selectedLine = line(Color::rgb(1, 0, 0));
    const auto selectedShape = shape(Color::rgb(1, 0, 0));
    add(selectedLine);
    add(selectedShape);
    // Under Move the filter follows the selection's tool.
    tools().setToolType(ShapeGraphic::ToolMove);
    // The active tool is Move, whose type is 6, but the filter still says 2 because the selected
    // line belongs to Arrow.
    select({selectedLine});
    EXPECT_EQ(tools().predicate(), QStringLiteral("(graphic.toolType == 2) "));
    select({selectedLine, selectedShape});
    // Counting starts before the tool switch and the selection below. The single post expected
    // later therefore covers both of those as well as the style click.
    int posted = 0;
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(ToolController::kToolStyleChangedNotification), nullptr,
        [&](const Platform::Notification&) { ++posted; });
    tools().setToolType(ShapeGraphic::ToolArrow);
    // Selected again after the switch, so the outcome does not rest on whether changing the tool
    // kept the selection.
    select({selectedLine, selectedShape});
    tools().syncPropertiesToObject(arrowStyle);
    EXPECT_EQ(selectedLine->strokeWidth(), 11.0f)
        << "a selected object of the style's class takes it";
    EXPECT_EQ(selectedShape->strokeColor(), Color::rgb(1, 0, 0)) << "another class keeps its style";
    EXPECT_EQ(tool(ShapeGraphic::ToolArrow)->settingForKey(kStrokeWidth).toFloat(), 11.0f);
    EXPECT_EQ(posted, 1);
    // A new item is a copy of the style in use; writing the list saves the theme.
    const auto item = tools().newItemForGallery();
    ASSERT_TRUE(item);
    // The item must be another object than the tool's stored style; if they were the same, later
    // changes of the tool's style would change the item in the gallery too.
    EXPECT_NE(item.get(), tool(ShapeGraphic::ToolArrow)->storedObject().get());
    const QString file = themes.themeFilePath(QStringLiteral("Basic"));
    const GalleryItemRef themeItem = themes.currentTheme()->toolStyles()[0];
    auto added = GalleryItem::galleryItemWithGraphic(item);
    added->setIsUserCreated(true);
    tools().saveGallery({themeItem, added});
    // The file may not be complete when saveGallery() returns, so the wait has to come before the
    // theme is read back from disk.
    themes.waitUntilSaved();
    ASSERT_EQ(themes.currentTheme()->toolStyles().size(), 2);
    EXPECT_EQ(themes.currentTheme()->toolStyles()[0], themeItem) << "the theme's item is kept";
    EXPECT_TRUE(themes.currentTheme()->toolStyles()[1]->isUserCreated())
        << "an added style is the user's own";
    // Read from the file and not from the manager, so the count of 2 proves what was written and
    // not what is still in memory.
    const auto saved = ToolTheme::unarchiveThemeAtPath(file);
    ASSERT_TRUE(saved) << "writing the list saves the theme";
    EXPECT_EQ(saved->toolStyles().size(), 2);
    // Under Favorites every item shows.
    tools().setToolType(ShapeGraphic::ToolFavorites);
    EXPECT_EQ(tools().predicate(), QStringLiteral("TRUEPREDICATE"));
    // A style change through the panels tells the gallery.
    const int changes = gallery.changes;
    tools().setToolType(ShapeGraphic::ToolArrow);
    tools().setValue(QVariant(float(3)), kStrokeWidth);
    EXPECT_GT(gallery.changes, changes);
    // The gallery is a local object and the controller holds its address. TearDown switches the
    // tool after this scope has ended, so the pointer must be gone by then.
    tools().setGalleryManager(nullptr);
}

// The Favorites tool has no style of its own kind: it keeps a copy of the chosen favourite and
// passes questions and drawing on to the tool that owns that class. The test walks through no
// favourite, two of the same class, one of another class, and then drawing.
TEST_F(StyleRouting, TheFavoritesToolDrawsWithTheChosenFavouriteThroughItsOwningTool) {
    auto& store = FavoriteStylesManager::shared();
    // The chosen favourite, as the Favorites gallery leaves it: the only entry, selected.
    struct Chooser {
        FavoriteStylesManager& store;
        void setSelectedItemObject(const std::shared_ptr<ShapeGraphic>& graphic) {
            // Toggling a style that is in the store removes it, so taking the first entry each
            // time empties the list. Toggling one that is absent, as below, adds it.
            while (!store.favoriteStyles().isEmpty())
                store.toggleFavoriteStyle(store.favoriteStyles().first());
            // With nullptr the store stays empty, which is the state of having no favourite
            // chosen.
            if (!graphic)
                return;
            store.toggleFavoriteStyle(GalleryItem::galleryItemWithGraphic(graphic));
            // The store was just emptied, so the new entry is the only one and has index 0.
            store.setSelectedItemIndex(0);
        }
    } favourites{store};
    auto* favoritesTool = static_cast<FavoritesTool*>(tool(ShapeGraphic::ToolFavorites));
    ASSERT_TRUE(favoritesTool);
    // The store is shared, so it is emptied first; a favourite left from elsewhere would make the
    // four checks below fail.
    favourites.setSelectedItemObject(nullptr);
    EXPECT_FALSE(favoritesTool->storedObject());
    EXPECT_FALSE(favoritesTool->owningTool());
    EXPECT_FALSE(favoritesTool->allowsOutline());
    EXPECT_FALSE(favoritesTool->createShapeGraphicAtPoint({10, 10}));
    // An arrow favourite: the Arrow tool owns it and its answers are the Arrow tool's.
    auto first = line(Color::rgb(0, 0, 1));
    first->setStrokeWidth(9);
    favourites.setSelectedItemObject(first);
    // Holding the shared pointer keeps the object alive, so a later equal pointer means the same
    // object and not a new one at a reused address.
    const auto kept = favoritesTool->storedObject();
    ASSERT_TRUE(kept);
    EXPECT_NE(kept.get(), first.get()) << "a private copy";
    EXPECT_EQ(favoritesTool->owningTool(), tool(ShapeGraphic::ToolArrow));
    // A second arrow favourite keeps the same object.
    favourites.setSelectedItemObject(line(Color::rgb(1, 1, 0)));
    // The second favourite is of the same class, so its style goes into the existing copy. For a
    // shape, below, the copy has to be replaced because its class differs.
    EXPECT_EQ(favoritesTool->storedObject(), kept);
    // A shape favourite changes the object's class and the owning tool.
    favourites.setSelectedItemObject(shape(Color::rgb(0, 1, 0)));
    EXPECT_EQ(favoritesTool->storedObject()->className(), QStringLiteral("RegularPolygonGraphic"));
    EXPECT_EQ(favoritesTool->owningTool(), tool(ShapeGraphic::ToolShape));
    // Drawing: the owning tool makes the object in the favourite's style and keeps that style.
    favourites.setSelectedItemObject(first);
    // Cleared just before drawing, so the Favorites events counted below come from this drawing
    // alone.
    DataCollector::sharedDataCollector().clearRecordedEvents();
    const auto made = favoritesTool->createShapeGraphicAtPoint({20, 20});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->className(), QStringLiteral("LineGraphic"));
    EXPECT_EQ(made->strokeWidth(), 9.0f);
    EXPECT_EQ(tool(ShapeGraphic::ToolArrow)->settingForKey(kStrokeWidth).toFloat(), 9.0f);
    made->setPoints({{20, 20}, {80, 60}});
    // The second point lies 60 right and 40 down, well over the Arrow tool's threshold of 2, so
    // the object is kept.
    EXPECT_TRUE(favoritesTool->finalize(made, false));
    // Now the ends are 1 apart, under the threshold of 2, so finalizing the same object refuses
    // it.
    made->setPoints({{20, 20}, {21, 20}});
    EXPECT_FALSE(favoritesTool->finalize(made, false)) << "the Arrow tool's threshold applies";
    int favouriteCounts = 0;
    for (const auto& event : DataCollector::sharedDataCollector().recordedEvents())
        favouriteCounts += event.key == QLatin1String("Favorites");
    // finalize() ran twice on one object, yet at most one use of a favourite may be recorded; none
    // is accepted too.
    EXPECT_LE(favouriteCounts, 1);
    // Both the favourites store and the Arrow tool's stored style outlive this test, so each is
    // emptied here.
    favourites.setSelectedItemObject(nullptr);
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
        QStringLiteral("LineToolSettingsKey"));
}

TEST_F(StyleRouting, AThemeChangeMakesTheThemesFirstStyleTheDefaultOfATool) {
    auto themed = line(Color::rgb(0.1, 0.2, 0.3));
    themed->setStrokeWidth(13);
    // Held by pointer so that the test can end the theme before its own end and then refresh the
    // tools without it.
    auto installed = std::make_unique<InstalledThemes>(
        QStringLiteral("Urban"), QList<std::shared_ptr<ShapeGraphic>>{themed});
    const auto l = line(Color::rgb(1, 0, 0));
    add(l);
    select({l});
    // Makes the tools take up the theme installed above. It also drops the selection, which is why
    // a line is selected beforehand.
    tools().refreshToolDefaults();
    EXPECT_TRUE(canvas->selectedObjects().isEmpty());
    // No style stored: the theme's answers, also for a new arrow.
    EXPECT_EQ(tool(ShapeGraphic::ToolArrow)->settingForKey(kStrokeWidth).toFloat(), 13.0f);
    // The line starts with the theme's 13 without any style having been stored for the tool.
    EXPECT_EQ(tool(ShapeGraphic::ToolArrow)->createShapeGraphicAtPoint({5, 5})->strokeWidth(),
              13.0f);
    // A style of the user's own is kept over the theme's.
    tool(ShapeGraphic::ToolArrow)->setSetting(QVariant(float(2)), kStrokeWidth);
    // The refresh runs again with a stored width of 2 in place. Since 13 would be the theme's
    // answer, reading 2 shows that the stored style goes first.
    tools().refreshToolDefaults();
    EXPECT_EQ(tool(ShapeGraphic::ToolArrow)->settingForKey(kStrokeWidth).toFloat(), 2.0f);
    // The order matters: first the theme goes, then the stored style, and the refresh comes last
    // so that the shared tools keep neither of them for the next test.
    installed.reset();
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
        QStringLiteral("LineToolSettingsKey"));
    tools().refreshToolDefaults();
}

TEST_F(StyleRouting, TheColourWellsOfferTheCurrentThemesColours) {
    auto installed = std::make_unique<InstalledThemes>(QStringLiteral("Urban"),
                                                       QList<std::shared_ptr<ShapeGraphic>>{});
    // The theme was built without styles, so its two colours are all it has to offer.
    installed->manager.currentTheme()->setColors({Color::rgb(1, 0, 0), Color::rgb(0, 0, 1)});
    // Gives the colour wells their source of theme colours; it is in place before the well below
    // is built.
    ToolThemeHookup::install();
    ThemedColorWell well;
    QList<QColor> offered;
    // An entry can be empty, so each is tested before it is read.
    for (const auto& entry : well.overrideColors())
        if (entry)
            offered.append(*entry);
    // Platform colours run from 0 to 1 and QColor's integers from 0 to 255, so rgb(1, 0, 0) has to
    // arrive as (255, 0, 0).
    EXPECT_TRUE(offered.contains(QColor(255, 0, 0))) << "the theme's first colour";
    EXPECT_TRUE(offered.contains(QColor(0, 0, 255))) << "the theme's second colour";
    installed.reset();
    // The provider is set on the class and not on one well, so it would stay in place after this
    // test if it were not replaced by an empty one.
    ThemedColorWell::setThemeColorsProvider({});
    tools().refreshToolDefaults();
}

// Several constants carry a text other than their name. For vertical alignment the texts are one
// underscore apart, so swapping two constants would still compile and would read the wrong key.
TEST(ToolConstantsTable, NamesWhoseTextDiffersFromTheirNameKeepTheirOwnText) {
    // The pair holds a reference, so the rows compare the constants' own strings and make no
    // copies.
    const std::pair<const QString&, const char*> rows[] = {
        {ToolConstants::verticalTextAlignment(), "verticalAlignment"},
        {ToolConstants::verticalAlignment(), "_verticalAlignment"},
        {ToolConstants::horizontalAlignment(), "_horizontalAlignment"},
        {ToolConstants::horizontalTextAlignment(), "horizontalTextAlignment"},
        {ToolConstants::simplifyShapeProperty(), "simplifyGraphicType"},
        {ToolConstants::simplifyTextBackgroundColorProperty(), "backgroundTextColor"},
        {ToolConstants::strokeColorProperty(), "strokeColor"},
    };
    for (const auto& [value, text] : rows)
        EXPECT_EQ(value, QString::fromLatin1(text));
    EXPECT_EQ(ToolConstants::defaultDetailLevel(), 8);
    // Every call answers the same text.
    EXPECT_EQ(&ToolConstants::fontSize(), &ToolConstants::fontSize());
}

} // namespace
