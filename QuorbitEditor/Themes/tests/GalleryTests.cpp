// The quick-style galleries: the manager's list with its temporary item, reordering, the
// one-time step-tool rearrangement, drags and drops, the favourites and the cells' menus.
#include "ThemeTestSupport.h"

#include "Platform/Core/Paths.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/MemoryPasteboard.h"
#include "QuorbitEditor/Annotations/CutoutStyle.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Document/PasteboardManager.h"
#include "QuorbitEditor/Document/QuorbitPboardReader.h"
#include "QuorbitEditor/Galleries/CutoutGalleryViewController.h"
#include "QuorbitEditor/Galleries/GalleryCollectionView.h"
#include "QuorbitEditor/Galleries/GalleryManager.h"
#include "QuorbitEditor/Galleries/GalleryViewController.h"
#include "QuorbitEditor/Stamps/StampGalleryItem.h"
#include "QuorbitEditor/Themes/FavoriteStyles.h"
#include "QuorbitEditor/Utilities/VersionCalculator.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QToolButton>

using Platform::Color;

namespace {

// The owner of one gallery's list, as the tool controller is for the quick styles.
class FakeDelegate : public GalleryManagerDelegate {
public:
    QList<GalleryItemRef> loadGallery() override { return stored; }
    // Replaces the whole list and counts the call, so a test can tell that a save happened even
    // when the list came out unchanged.
    void saveGallery(const QList<GalleryItemRef>& items) override {
        stored = items;
        ++saves;
    }
    // A copy, so that a gallery item made from it does not share its object with the current
    // style. Without a current style it is null, and the gallery has no candidate for a temporary
    // item.
    std::shared_ptr<ShapeGraphic> newItemForGallery() override {
        return current ? current->copy() : nullptr;
    }
    std::shared_ptr<ShapeGraphic> currentObject() override { return current; }
    // Records the object and leaves `current` alone, so a test reads from `applied` what a click
    // handed over and in which order.
    void syncPropertiesToObject(const std::shared_ptr<ShapeGraphic>& object) override {
        applied.append(object);
    }
    // With `favorites` on, the predicate does not depend on the tool, so items of different tools
    // are shown together. Otherwise it follows `toolType`, and a test switches tools by changing
    // that field and having the manager read the list again.
    QString predicate() override {
        return favorites ? GalleryPredicate::truePredicate()
                         : GalleryPredicate::formatForToolType(toolType);
    }
    // Three answers: none when the document has no undo support, otherwise whether it is undoing
    // right now. Both "none" and "true" must keep the gallery from making a temporary item, and
    // the tests check each of them.
    std::optional<bool> determineIfDocumentIsCurrentlyUndoing() override {
        if (!undoSupport)
            return std::nullopt;
        return undoing;
    }
    bool isOnFavoritesTool() const override { return favorites; }
    bool allowsQuickStyleReset() const override { return allowsReset; }
    bool currentToolCanBeFavorited() const override { return toolCanBeFavorited; }
    QString toolNameForObject(const ShapeGraphic&) override { return QStringLiteral("Arrow Tool"); }

    // Holds references, not copies: an item changed after a save shows its change here too,
    // without another save.
    QList<GalleryItemRef> stored;
    std::shared_ptr<ShapeGraphic> current;
    QList<std::shared_ptr<ShapeGraphic>> applied;
    int saves = 0;
    // The tool type under which the styles made by arrow() are shown; the fixture's `square` has
    // another type and is filtered out.
    qint64 toolType = 2;
    bool undoSupport = true;
    bool undoing = false;
    bool favorites = false;
    bool allowsReset = true;
    bool toolCanBeFavorited = true;
};

GalleryItemRef itemOf(std::shared_ptr<ShapeGraphic> graphic) {
    return GalleryItem::galleryItemWithGraphic(std::move(graphic));
}

// The common start of the gallery tests: three arrow styles of one tool and a shape style of
// another. The manager is left unbound, because binding reads the list and selects the current
// style, so each test first sets up the delegate as it needs it and then calls setDelegate.
class GalleryTest : public ThemeTest {
protected:
    void SetUp() override {
        ThemeTest::SetUp();
        red = itemOf(arrow(Color::rgb(1, 0, 0)));
        green = itemOf(arrow(Color::rgb(0, 1, 0)));
        blue = itemOf(arrow(Color::rgb(0, 0, 1)));
        square = itemOf(shape(Color::rgb(1, 1, 0), Color::rgb(0, 0, 0)));
        // The shape stands between the arrows so that stored and arranged positions differ: green
        // is at 2 in the stored list but at 1 among the arranged items. A mix-up of the two
        // indexes would show in the tests.
        delegate.stored = {red, square, green, blue};
    }
    // The order of the arranged items as stroke colours, which reads better in a failure than
    // pointers do. It dereferences the object and its stroke colour unchecked, so it is for items
    // that have both.
    QList<QColor> arrangedColours() {
        QList<QColor> colours;
        for (const auto& item : manager.arrangedObjects())
            colours.append(item->docObject()->strokeColor()->toQColor());
        return colours;
    }

    // Declared before the manager, so it is destroyed after it: the manager is given this
    // delegate's address and must not outlive it.
    FakeDelegate delegate;
    GalleryManager manager;
    GalleryItemRef red, green, blue, square;
};

} // namespace

TEST_F(GalleryTest, BindingReadsTheListAndShowsTheToolsItemsSelectingTheCurrentStyle) {
    // Set before binding, as it is the binding itself that looks for the item of the current
    // style. This arrow is a new object equal to green's, so the match has to go by style and not
    // by pointer.
    delegate.current = arrow(Color::rgb(0, 1, 0));
    manager.setDelegate(&delegate);
    EXPECT_TRUE(manager.galleryHasLoaded());
    EXPECT_EQ(manager.content().size(), 4);
    EXPECT_EQ(manager.arrangedObjects(), (QList<GalleryItemRef>{red, green, blue}))
        << "the shape is another tool's";
    // The index counts the arranged items: green is 1 there, although it is 2 in content().
    EXPECT_EQ(manager.selectionIndex(), 1);
    EXPECT_EQ(manager.currentItem(), green);
    // The trailing space belongs to the format string and is compared too. A format that is not
    // understood gives a predicate of the kind Nothing instead of one that lets items through.
    EXPECT_EQ(GalleryPredicate::formatForToolType(2), QStringLiteral("(graphic.toolType == 2) "));
    EXPECT_EQ(GalleryPredicate::fromFormat(QStringLiteral("graphic.name == 'x'")).kind,
              GalleryPredicate::Kind::Nothing);
    // A click applies the style and selects it.
    manager.itemClicked(blue);
    // value(0) gives a null pointer when nothing was applied, so a click without effect fails the
    // comparison instead of indexing an empty list.
    EXPECT_EQ(delegate.applied.value(0), blue->docObject());
    EXPECT_EQ(manager.selectionIndex(), 2);
}

// The temporary item's life, step by step: each row is what the current style becomes and what
// the gallery then shows.
TEST_F(GalleryTest, TheTemporaryItemIsMadeFollowsMatchesAndIsLockedIn) {
    manager.setDelegate(&delegate);
    // Taken after binding, so the later comparison counts the saves of the temporary item's life
    // and none that binding may have made.
    const int before = delegate.saves;
    struct Step {
        const char* what;
        std::optional<Color> style; // none: the document is undoing a change to pink
        int items;                  // arranged items after the step
        int selected;
        bool temporarySelected;
        bool saved;
    };
    // The steps build on each other and their order matters. The three arrows take 0 to 2, so the
    // temporary item made by the first step stands at 3 and the count stays at 4 from then on. The
    // second step restyles that item and is not saved by itself.
    const Step steps[] = {
        {"an unmatched style makes a temporary item after the tool's items", Color::rgb(1, 0, 1), 4,
         3, true, true},
        {"a second unmatched style changes the same item", Color::rgb(0, 1, 1), 4, 3, true, false},
        {"a matched style selects its item; the temporary one stays", Color::rgb(1, 0, 0), 4, 0,
         false, false},
        {"while undoing nothing is made or changed", std::nullopt, 4, -1, false, false},
    };
    for (const Step& step : steps) {
        const int saves = delegate.saves;
        // A step without a colour is the undo step. It still changes the current style, to a pink
        // that matches no item, so the selection goes to -1 while the list stays as it was.
        delegate.undoing = !step.style;
        delegate.current = arrow(step.style.value_or(Color::rgb(1, 0.5, 0.5)));
        manager.propertyChanged();
        EXPECT_EQ(manager.arrangedObjects().size(), step.items) << step.what;
        EXPECT_EQ(manager.selectionIndex(), step.selected) << step.what;
        // currentItem() is null when nothing is selected, as in the undo step; the && turns that
        // into false before the item is asked for its mark.
        EXPECT_EQ(manager.currentItem() && manager.currentItem()->isNewGalleryItem(),
                  step.temporarySelected)
            << step.what;
        // Compares the count from just before this step, so a save made by an earlier step does
        // not count for this one.
        EXPECT_EQ(delegate.saves > saves, step.saved) << step.what;
    }
    ASSERT_EQ(manager.tempGalleryItems().size(), 1);
    const GalleryItemRef temporary = manager.tempGalleryItems().first();
    // Still the cyan of the second step: the third style matched red and the fourth came while
    // undoing, so neither may have touched the temporary item.
    EXPECT_EQ(temporary->docObject()->strokeColor(), Color::rgb(0, 1, 1))
        << "the last unmatched style";
    EXPECT_TRUE(delegate.stored.contains(temporary)) << "saved with the list";
    // Locked in: permanent, in its place, selected, saved.
    delegate.undoing = false;
    // Makes the temporary item's own style current again, so that it is selected before it is
    // locked in; the undo step had left nothing selected.
    delegate.current = arrow(Color::rgb(0, 1, 1));
    manager.propertyChanged();
    manager.lockInItem(temporary);
    // Locking in clears the mark on the same object and keeps its position, so the reference taken
    // above stays valid for the checks that follow.
    EXPECT_FALSE(temporary->isNewGalleryItem());
    EXPECT_TRUE(manager.tempGalleryItems().isEmpty());
    EXPECT_EQ(manager.arrangedObjects().indexOf(temporary), 3);
    EXPECT_EQ(manager.selectionIndex(), 3);
    EXPECT_GT(delegate.saves, before);
    // Removed: gone from the list and the store.
    manager.removeItem(temporary);
    EXPECT_FALSE(delegate.stored.contains(temporary));
    // Read back from the store, a temporary item is temporary again.
    auto stored = itemOf(arrow(Color::rgb(0.2, 0.2, 0.2)));
    // The mark travels with the item. This one is put into the store behind the manager's back,
    // and reading the list again must find it as temporary by that mark alone.
    stored->setIsNewGalleryItem(true);
    delegate.stored.append(stored);
    manager.readGalleryFromDisk();
    EXPECT_EQ(manager.tempGalleryItems(), QList<GalleryItemRef>{stored});
}

TEST_F(GalleryTest, NoTemporaryItemWithoutUndoSupportOrWithoutACandidate) {
    // Set before binding, so no part of the test runs with undo support. The magenta style matches
    // none of the arrows and would otherwise lead to a temporary item.
    delegate.undoSupport = false;
    delegate.current = arrow(Color::rgb(1, 0, 1));
    manager.setDelegate(&delegate);
    manager.propertyChanged();
    EXPECT_TRUE(manager.tempGalleryItems().isEmpty());
    EXPECT_EQ(manager.arrangedObjects().size(), 3);
    // Nothing matches and nothing was made, so there is no selection, where the temporary item
    // would have been selected at 3.
    EXPECT_EQ(manager.selectionIndex(), -1);
}

// The target index counts the arranged items as they stand before the move. Red to 3 in {r, g, b}
// therefore means after blue: with red taken out the list is {g, b} and red goes in at 2. Moving
// red to 1 means before green, where it already is.
TEST_F(GalleryTest, ReorderingDropsBeforeTheIndexAndSaves) {
    manager.setDelegate(&delegate);
    struct Case {
        const char* what;
        GalleryItemRef item;
        int index;
        QList<QColor> order;
    };
    const QColor r(255, 0, 0), g(0, 255, 0), b(0, 0, 255);
    const Case cases[] = {
        {"first after the last becomes the last", red, 3, {g, b, r}},
        {"just after itself changes nothing", red, 1, {r, g, b}},
        {"onto itself changes nothing", green, 1, {r, g, b}},
        {"the last before the first", blue, 0, {b, r, g}},
        {"the first before the third", red, 2, {g, r, b}},
    };
    for (const Case& c : cases) {
        // Each case starts from the same stored list, because the move before it has saved its own
        // order into the delegate.
        delegate.stored = {red, square, green, blue};
        manager.readGalleryFromDisk();
        const int saves = delegate.saves;
        manager.moveObjectToArrangedObjectIndex(c.item, c.index);
        EXPECT_EQ(arrangedColours(), c.order) << c.what;
        // Exactly one save per move, also for the moves that leave the order as it was.
        EXPECT_EQ(delegate.saves, saves + 1) << c.what;
        // The move works on arranged indexes but saves the full list, so the shape that is not
        // shown must still be in it afterwards.
        EXPECT_EQ(delegate.stored.size(), 4) << "the other tool's item stays: " << c.what;
    }
}

// The rearrangement runs while binding: it puts the shape style in front of the arrows when the
// last launched version is old enough, and then sets a flag. With no recorded version it neither
// moves anything nor sets the flag.
TEST_F(GalleryTest, TheStepToolRearrangementRunsOnceForOlderVersions) {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString versionKey = QString::fromLatin1(VersionCalculator::kLastLaunchedVersionKey);
    const QString flag = QString::fromLatin1(GalleryManager::kRearrangedForStepToolKey);
    struct Case {
        const char* version; // null: none recorded
        bool moved;
    };
    // The two versions tell a comparison by number from one by text: as text "2.10.0" sorts before
    // "2.2.9", but as a version it is the newer one and must not trigger the move.
    for (const Case& c : {Case{"2.2.9", true}, Case{"2.10.0", false}, Case{nullptr, false}}) {
        // The first case sets the flag, so it is cleared for each case; otherwise the later ones
        // would find it set and their check of it would fail.
        defaults.removeObjectForKey(flag);
        if (c.version)
            defaults.setObject(QString::fromLatin1(c.version), versionKey);
        else
            defaults.removeObjectForKey(versionKey);
        delegate.stored = {red, green, square};
        // The same delegate is bound again in each round, and the binding must read the new list
        // and look at the defaults afresh.
        manager.setDelegate(&delegate);
        const QList<GalleryItemRef> expected = c.moved ? QList<GalleryItemRef>{square, red, green}
                                                       : QList<GalleryItemRef>{red, green, square};
        EXPECT_EQ(manager.content(), expected) << (c.version ? c.version : "none");
        EXPECT_EQ(defaults.boolForKey(flag), c.moved) << (c.version ? c.version : "none");
    }
    // The standard defaults are shared by the tests of this process, so both keys are removed to
    // leave later tests as if no version had been recorded.
    defaults.removeObjectForKey(versionKey);
    defaults.removeObjectForKey(flag);
}

TEST_F(GalleryTest, DragsCarryTheGallerysOwnIdAndCanvasObjectsOnlyForDraggableStyles) {
    manager.setDelegate(&delegate);
    // Index 0 is the first arranged item, red. The caller owns the returned data, hence the
    // unique_ptr.
    std::unique_ptr<QMimeData> arrowDrag(manager.mimeDataForDrag(0));
    ASSERT_TRUE(arrowDrag);
    EXPECT_TRUE(arrowDrag->hasFormat(GalleryManager::dragMimeType()));
    ASSERT_TRUE(arrowDrag->hasFormat(PasteboardManager::objectsType()));
    EXPECT_EQ(PasteboardManager::objectsType(), QStringLiteral("application/x-vistrel-objects"));
    const auto objects =
        PasteboardManager::objectsFromArchive(arrowDrag->data(PasteboardManager::objectsType()));
    ASSERT_TRUE(objects && objects->size() == 1);
    EXPECT_EQ((*objects)[0]->className(), QStringLiteral("LineGraphic"));
    // The canvas reads them as it reads copied objects; data that no longer decodes places nothing.
    Platform::MemoryPasteboard dropped;
    // The type is declared before its data is set, and the data is then replaced under the same
    // declaration for the second read below.
    dropped.declareTypes({PasteboardManager::objectsType()}, {});
    dropped.setData(arrowDrag->data(PasteboardManager::objectsType()),
                    PasteboardManager::objectsType());
    QuorbitPboardReader reader;
    const auto read = reader.objectsFromPasteboard(dropped);
    ASSERT_TRUE(read && read->size() == 1);
    // The first 40 bytes are an archive cut short. The reader must then return no list at all,
    // which a caller can tell apart from a list that is empty.
    dropped.setData(arrowDrag->data(PasteboardManager::objectsType()).left(40),
                    PasteboardManager::objectsType());
    EXPECT_FALSE(reader.objectsFromPasteboard(dropped));
    // Drops: only this gallery's drags with an id it gave out.
    EXPECT_EQ(manager.itemForDrop(arrowDrag.get(), true), red);
    // The second argument says whether the drag came from this program. With false even an id that
    // is valid here is refused, as an id means something only to the gallery that gave it out.
    EXPECT_FALSE(manager.itemForDrop(arrowDrag.get(), false))
        << "the same data from another program";
    QMimeData forged;
    // This id reads as a number, so it must be refused because the gallery does not know it, while
    // the text set next is no number at all.
    forged.setData(GalleryManager::dragMimeType(), "140737488355328");
    EXPECT_FALSE(manager.itemForDrop(&forged, true)) << "an id never given out";
    forged.setData(GalleryManager::dragMimeType(), "not a number");
    EXPECT_FALSE(manager.itemForDrop(&forged, true));
    // Bound to the same delegate and so showing the very same items, yet it refuses the drag: the
    // ids belong to the manager that made them, not to the items.
    GalleryManager other;
    other.setDelegate(&delegate);
    EXPECT_FALSE(other.itemForDrop(arrowDrag.get(), true)) << "another gallery's id";
    // A text style's drag: a text object without text, and the gallery's own object emptied too.
    auto text = std::make_shared<TextGraphic>();
    auto textItem = itemOf(text);
    delegate.stored = {textItem};
    // The tool type is taken from the object itself, so the predicate lets the text style through
    // and it becomes the arranged item at 0.
    delegate.toolType = text->toolType();
    manager.readGalleryFromDisk();
    std::unique_ptr<QMimeData> textDrag(manager.mimeDataForDrag(0));
    ASSERT_TRUE(textDrag && textDrag->hasFormat(PasteboardManager::objectsType()));
    const auto texts =
        PasteboardManager::objectsFromArchive(textDrag->data(PasteboardManager::objectsType()));
    ASSERT_TRUE(texts && texts->size() == 1);
    // The cast is unchecked and relies on the archive holding one text object, the only style the
    // gallery had.
    EXPECT_TRUE(
        std::static_pointer_cast<TextGraphic>((*texts)[0])->currentText().string().isEmpty());
    // `text` is the object inside the gallery's item, so this looks at the original and not at the
    // copy read back from the archive.
    EXPECT_TRUE(text->currentText().string().isEmpty());
    // A style that may not go onto the canvas (a pen style) carries the id only.
    delegate.toolType = 4;
    auto pen = std::make_shared<LineGraphic>();
    // The object and the delegate need the same tool type here: without it the item would be
    // filtered out and there would be nothing to drag.
    pen->setToolType(4);
    delegate.stored = {itemOf(pen)};
    manager.readGalleryFromDisk();
    // Checked before the drag because index 0 is used next; an empty gallery would otherwise look
    // like a failure of the drag.
    ASSERT_EQ(manager.arrangedObjects().size(), 1);
    std::unique_ptr<QMimeData> penDrag(manager.mimeDataForDrag(0));
    ASSERT_TRUE(penDrag);
    EXPECT_TRUE(penDrag->hasFormat(GalleryManager::dragMimeType()));
    EXPECT_FALSE(penDrag->hasFormat(PasteboardManager::objectsType()));
}

// Favourites.

namespace {

// Adds a folder of its own for the favourites file. Tests make several stores over the same path
// one after another, which stands for the editor being closed and started again.
class FavouritesTest : public GalleryTest {
protected:
    // The selected index is kept in the user defaults and not in the favourites file, so a new
    // folder alone would not reset it; an index left by an earlier test would select something in
    // this one.
    void SetUp() override {
        GalleryTest::SetUp();
        folder = newFolder();
        Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            QString::fromLatin1(FavoriteStylesManager::kLastSelectedStyleKey));
    }
    // A path only: the file does not exist until a store saves, so the first store of a test
    // starts with an empty list.
    QString file() const { return QDir(folder).filePath(QStringLiteral("FavoriteStyles")); }
    QList<GalleryItemRef> listOf(const FavoriteStylesManager& favourites) {
        return favourites.favoriteStyles();
    }
    QString folder;
};

} // namespace

TEST_F(FavouritesTest, TogglingAddsBeforeATrailingTemporaryItemAndRemovesByEquality) {
    FavoriteStylesManager favourites(file());
    EXPECT_TRUE(favourites.favoriteStyles().isEmpty());
    EXPECT_FALSE(favourites.selectedItem());
    // Returns whether the style is a favourite afterwards, and on adding sets the mark on the item
    // that was passed in.
    EXPECT_TRUE(favourites.toggleFavoriteStyle(red));
    EXPECT_TRUE(red->isFavorite());
    // Saving does not finish within the toggle, so the test waits before it looks for the file.
    favourites.waitUntilSaved();
    EXPECT_TRUE(QFile::exists(file())) << "the first toggle creates the file";
    auto temporary = itemOf(arrow(Color::rgb(0.5, 0.5, 0.5)));
    temporary->setIsNewGalleryItem(true);
    favourites.toggleFavoriteStyle(green);
    favourites.toggleFavoriteStyle(temporary);
    favourites.toggleFavoriteStyle(blue);
    // Blue was added last but stands before the temporary item, which keeps the end of the list:
    // {red, green, T} plus blue gives {red, green, blue, T}.
    EXPECT_EQ(listOf(favourites), (QList<GalleryItemRef>{red, green, blue, temporary}))
        << "[A, B, T] + C";
    // An equal style removes the stored entry; the caller's mark is left as it is.
    auto equalToGreen = itemOf(arrow(Color::rgb(0, 1, 0)));
    // The mark is set by hand on an item the store has never seen. Toggling still removes green,
    // so it finds its entry by equal style, and the mark left on this item shows that only the
    // stored entry was dealt with.
    equalToGreen->setIsFavorite(true);
    EXPECT_FALSE(favourites.toggleFavoriteStyle(equalToGreen));
    EXPECT_EQ(listOf(favourites), (QList<GalleryItemRef>{red, blue, temporary}));
    EXPECT_TRUE(equalToGreen->isFavorite());
    // Read back by a new store, in order.
    favourites.waitUntilSaved();
    // Reads the same file while the first store is still alive, which is why the wait above has to
    // come first.
    FavoriteStylesManager again(file());
    ASSERT_EQ(again.favoriteStyles().size(), 3);
    // The items read back are new objects, so they are compared by style; a comparison of the
    // references would fail.
    EXPECT_TRUE(again.favoriteStyles()[1]->isEqualToGalleryItem(*blue));
    EXPECT_EQ(again.favoriteStylesTheme()->name(), QStringLiteral("Favorites"));
}

TEST_F(FavouritesTest, MovingDropsBeforeTheTargetAndKeepsATemporaryItemLast) {
    auto temporary = itemOf(arrow(Color::rgb(0.5, 0.5, 0.5)));
    temporary->setIsNewGalleryItem(true);
    struct Case {
        const char* what;
        QList<GalleryItemRef> start;
        GalleryItemRef item;
        int target;
        QList<GalleryItemRef> end;
    };
    // The target counts the list before the item is taken out: A to 2 in {A, B, C} means before C
    // and gives {B, A, C}, and A to 1 means before B, where it already stands. A target past the
    // end, such as 5 of 3, moves nothing, and neither does a temporary item or a style that is not
    // in the list.
    const Case cases[] = {
        {"A to 2", {red, green, blue}, red, 2, {green, red, blue}},
        {"A to 3", {red, green, blue}, red, 3, {green, blue, red}},
        {"A to 1", {red, green, blue}, red, 1, {red, green, blue}},
        {"B to 5", {red, green, blue}, green, 5, {red, green, blue}},
        {"A to 2 before T", {red, green, temporary}, red, 2, {green, red, temporary}},
        {"T to 0", {red, green, temporary}, temporary, 0, {red, green, temporary}},
        {"not a favourite", {red, green}, blue, 0, {red, green}},
    };
    for (const Case& c : cases) {
        // Without the file each store starts empty, so the toggles below add every item. The items
        // still carry their marks from earlier cases, which works because toggling goes by the
        // store's list and not by the mark.
        QFile::remove(file());
        FavoriteStylesManager favourites(file());
        for (const auto& item : c.start)
            favourites.toggleFavoriteStyle(item);
        favourites.moveStyle(c.item, c.target);
        EXPECT_EQ(listOf(favourites), c.end) << c.what;
    }
    // The selected entry follows its move, and its index is stored.
    QFile::remove(file());
    FavoriteStylesManager favourites(file());
    for (const auto& item : {red, green, temporary})
        favourites.toggleFavoriteStyle(item);
    // Index 1 is green. Moving red to 2 gives {green, red, T}, so the selection must follow green
    // down to 0, in the store and in the defaults.
    favourites.setSelectedItemIndex(1);
    favourites.moveStyle(red, 2);
    EXPECT_EQ(favourites.selectedItem(), green);
    EXPECT_EQ(Platform::UserDefaults::standardUserDefaults().integerForKey(
                  QString::fromLatin1(FavoriteStylesManager::kLastSelectedStyleKey)),
              0);
}

TEST_F(FavouritesTest, AStoredIndexBeyondTheListSelectsNothing) {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(FavoriteStylesManager::kLastSelectedStyleKey);
    {
        // The scope ends this store before the next ones read its file and the index it left in
        // the defaults.
        FavoriteStylesManager favourites(file());
        favourites.toggleFavoriteStyle(red);
        favourites.toggleFavoriteStyle(green);
        // Two favourites have the indexes 0 and 1, so 2 is refused and the selection stays at -1,
        // as nothing had been selected yet.
        favourites.setSelectedItemIndex(2);
        EXPECT_EQ(favourites.selectedItemIndex(), -1) << "an index at the count changes nothing";
        favourites.setSelectedItemIndex(1);
        favourites.waitUntilSaved();
    }
    // Just past the end, far past it and negative: the list still loads in full each time, and
    // only the selection is dropped.
    for (qint64 stored : {2, 7, -3}) {
        defaults.setInteger(stored, key);
        FavoriteStylesManager favourites(file());
        EXPECT_EQ(favourites.favoriteStyles().size(), 2);
        EXPECT_FALSE(favourites.selectedItem()) << stored;
    }
    // The counterpart of the loop: with the same file an index inside the list is taken up when
    // the store starts.
    defaults.setInteger(1, key);
    FavoriteStylesManager favourites(file());
    EXPECT_EQ(favourites.selectedItemIndex(), 1);
    // A damaged file: an empty list, and the file is kept until the next save replaces it.
    ASSERT_TRUE(write(file(), "bplist00 not an archive"));
    FavoriteStylesManager damaged(file());
    EXPECT_TRUE(damaged.favoriteStyles().isEmpty());
    EXPECT_EQ(bytesOf(file()), QByteArray("bplist00 not an archive"));
}

TEST_F(FavouritesTest, TheFavouritesGalleryShowsTheSharedListAndAClickChoosesTheFavourite) {
    // Made before the gallery that works on it, so it is destroyed after the gallery.
    FavoriteStylesManager favourites(file());
    for (const auto& item : {red, square})
        favourites.toggleFavoriteStyle(item);
    // Opens the delegate's predicate to items of every tool, so the arrow and the shape are shown
    // together.
    delegate.favorites = true;
    FavoritesGalleryManager gallery(favourites);
    gallery.setDelegate(&delegate);
    EXPECT_EQ(gallery.arrangedObjects(), (QList<GalleryItemRef>{red, square}));
    // The gallery's save must not reach the delegate, whose saveGallery would replace the stored
    // quick styles with the favourites.
    const int saves = delegate.saves;
    gallery.saveGallery();
    EXPECT_EQ(delegate.saves, saves) << "the theme's styles stay untouched";
    // The click selects the entry in the shared store, not just in this gallery, and hands its
    // object to the delegate as any gallery does.
    gallery.itemClicked(square);
    EXPECT_EQ(favourites.selectedItem(), square);
    EXPECT_EQ(delegate.applied.last(), square->docObject());
    EXPECT_TRUE(gallery.ignoresPropertyChanges()) << "in the click's own pass";
    gallery.propertyChanged();
    EXPECT_EQ(favourites.favoriteStyles().size(), 2)
        << "no temporary item from the click's own change";
    // Changes are ignored only until the click's pass through the event loop is over, so the
    // events have to run before the gallery listens again.
    QCoreApplication::processEvents();
    EXPECT_FALSE(gallery.ignoresPropertyChanges());
    // An unmatched style afterwards: a temporary favourite at the end.
    delegate.current = arrow(Color::rgb(0.3, 0.3, 0.3));
    // The same call that did nothing during the click now adds an item: grey matches neither
    // favourite, so a third entry appears, marked as temporary.
    gallery.propertyChanged();
    ASSERT_EQ(favourites.favoriteStyles().size(), 3);
    EXPECT_TRUE(favourites.favoriteStyles().last()->isNewGalleryItem());
}

// A stamp is kept among the favourites by its file: read back with its path, category, name
// and mark; one whose file has gone, or whose stored path is unusable, is left out with a log
// line, and the quick styles beside them stay.
TEST_F(FavouritesTest, StampsAreKeptByTheirFilesAndEntriesThatCannotBeUsedAreSkipped) {
    const QString stamps = newFolder();
    // Writes a real image file and returns its path, as a stamp is read back through its file. The
    // 30 by 20 size returns below as the size of the stamp's canvas object.
    const auto png = [&](const QString& name, const QColor& colour) {
        QImage image(30, 20, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = QDir(stamps).filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    };
    const QString kept = png(QStringLiteral("Kept One.png"), Qt::cyan);
    const QString gone = png(QStringLiteral("gone.png"), Qt::magenta);
    {
        FavoriteStylesManager favourites(file());
        // Four entries, one for each outcome: a stamp that stays, a quick style, a stamp whose
        // file is deleted before the next start, and one with a relative path. All four can be
        // added; the sorting out happens when the list is read.
        for (const GalleryItemRef& item :
             {GalleryItemRef(
                  std::make_shared<StampGalleryItem>(kept, QStringLiteral("Arrows"), false)),
              red,
              GalleryItemRef(
                  std::make_shared<StampGalleryItem>(gone, QStringLiteral("Arrows"), false)),
              GalleryItemRef(std::make_shared<StampGalleryItem>(QStringLiteral("relative.png"),
                                                                QStringLiteral("Arrows"), false))})
            EXPECT_TRUE(favourites.toggleFavoriteStyle(item));
        // Equal by path: another item of the same file takes the favourite off.
        EXPECT_TRUE(
            favourites.isFavorite(StampGalleryItem(kept, QStringLiteral("Elsewhere"), false)));
        // The list must be on disk before the image is deleted, so that the deleted stamp really
        // is among the stored entries.
        favourites.waitUntilSaved();
    }
    ASSERT_TRUE(QFile::remove(gone));

    // Started before the second store, as the messages are logged while that store reads its file.
    TestSupport::LogCapture log;
    FavoriteStylesManager again(file());
    // Four entries went in and two come out; the others being skipped must not cost the entries
    // around them.
    ASSERT_EQ(again.favoriteStyles().size(), 2) << log.messages().join('\n').toStdString();
    // The entry has to come back as a stamp and not as a plain gallery item; the cast gives null
    // otherwise and the test stops before it uses the result.
    const auto stamp = std::dynamic_pointer_cast<StampGalleryItem>(again.favoriteStyles()[0]);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->filePathOnDisk(), kept);
    EXPECT_EQ(stamp->categorySubpath(), QStringLiteral("Arrows"));
    // The name comes from the file name without its extension, with the space kept.
    EXPECT_EQ(stamp->name(), QStringLiteral("Kept One"));
    EXPECT_TRUE(stamp->isFavorite());
    EXPECT_FALSE(stamp->isFolder());
    ASSERT_TRUE(stamp->docObject()) << "its canvas object, for the Favorites tool";
    EXPECT_EQ(stamp->docObject()->boundingBox().size(), QSizeF(30, 20));
    EXPECT_TRUE(again.favoriteStyles()[1]->isEqualToGalleryItem(*red));
    EXPECT_TRUE(log.contains(
        QStringLiteral("The favourite stamp %1 no longer exists and was removed").arg(gone)))
        << log.messages().join('\n').toStdString();
    EXPECT_TRUE(
        log.contains(QStringLiteral("A stored stamp without a readable image path was skipped")));

    // Taken off through an equal item; the next start has only the quick style.
    EXPECT_FALSE(again.toggleFavoriteStyle(
        std::make_shared<StampGalleryItem>(kept, QStringLiteral("Arrows"), false)));
    // The removal is written like an addition, so the third store may read the file only after
    // this wait.
    again.waitUntilSaved();
    FavoriteStylesManager third(file());
    ASSERT_EQ(third.favoriteStyles().size(), 1);
    EXPECT_TRUE(third.favoriteStyles()[0]->isEqualToGalleryItem(*red));
}

// Cells and menus.

namespace {

// A gallery of two sections, the second under a title, as a search that also finds items of
// other folders shows them.
class SectionedGallery : public GalleryManager {
public:
    QList<GalleryItemRef> arrangedObjects() override { return items; }
    // `split` is the number of items in the first section, and a negative value means one section.
    // With 7 items and a split of 5 the sections hold 5 and 2.
    int numberOfSections() override { return split >= 0 ? 2 : 1; }
    int itemsInSection(int section) override {
        return split < 0 ? int(items.size()) : section == 0 ? split : int(items.size()) - split;
    }
    QString titleOfSection(int section) override {
        return section == 1 ? QStringLiteral("Other Categories") : QString();
    }
    // Records the click and does nothing else, so the gallery needs no delegate, and the selection
    // checked after the click does not come from this method.
    void itemClicked(const GalleryItemRef& item) override { clicked.append(item); }

    QList<GalleryItemRef> items;
    int split = -1;
    QList<GalleryItemRef> clicked;
};

} // namespace

// The second section starts on a line of its own below a full-width, 20-point header; the
// cells keep the grid's pitch, and a header never takes a click, a selection or a drag. A
// gallery of one section keeps the fixed grid.
TEST_F(GalleryTest, ASecondSectionStandsBelowAFullWidthHeader) {
    SectionedGallery gallery;
    for (int i = 0; i < 7; ++i)
        gallery.items.append(itemOf(arrow(Color::rgb(i / 7.0, 0, 0))));
    GalleryCollectionView view;
    // Room for four cells of 60 with 10 to spare, so item 4 starts the second line and item 5
    // would stand beside it if there were no second section.
    view.resize(4 * 60 + 10, 400);
    view.setGalleryManager(&gallery);
    view.show();
    // Geometry, clicks and the grabbed image below need a window that is really shown and laid
    // out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QSize grid = view.gridSize();
    EXPECT_EQ(grid, QSize(60, 60));
    // Taken while there is one section, to compare the grid's pitch with after the split. Items 0
    // and 4 are one line apart.
    const QRect firstBefore = view.cellRect(0), fifthBefore = view.cellRect(4);
    EXPECT_TRUE(view.headerRect().isNull());

    // The first section now fills one line and puts item 4 alone on the next. Items 5 and 6 must
    // go below the header, although the line of item 4 still has room.
    gallery.split = 5;
    view.reloadData();
    QCoreApplication::processEvents();
    const QRect header = view.headerRect();
    EXPECT_EQ(header.height(), GalleryCollectionView::kHeaderHeight);
    EXPECT_GE(header.width(), view.viewport()->width() - 2 * view.spacing())
        << "the header spans the view";
    // Compares the distance between the cells and not their positions, so the check is about the
    // pitch alone.
    EXPECT_EQ(view.cellRect(4).topLeft() - view.cellRect(0).topLeft(),
              fifthBefore.topLeft() - firstBefore.topLeft())
        << "the first section keeps the grid's pitch";
    EXPECT_GE(header.top(), view.cellRect(4).bottom())
        << "below the last line of the first section";
    EXPECT_EQ(view.cellRect(5).left(), view.cellRect(0).left())
        << "the second section starts its own line";
    EXPECT_GE(view.cellRect(5).top(), header.bottom());
    EXPECT_EQ(view.cellRect(6).left() - view.cellRect(5).left(), 60);

    // A click lands on the item drawn there, past the header row.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.cellRect(6).center());
    ASSERT_EQ(gallery.clicked.size(), 1);
    EXPECT_EQ(gallery.clicked[0], gallery.items[6]);
    // The index runs through both sections and the header is not counted, so the second item of
    // the second section is 6.
    EXPECT_EQ(gallery.selectionIndex(), 6);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, header.center());
    EXPECT_EQ(gallery.clicked.size(), 1) << "the header is no item";
    // Ten pixels left of the centre is in the cell's left half, which means a drop before that
    // item, so the result is its own index.
    EXPECT_EQ(view.dropIndexAt(view.cellRect(5).center() - QPoint(10, 0)), 5);

    const QImage shot = view.viewport()->grab().toImage();
    // Counts the pixels in the header's left half that differ from one near its right end, where
    // the title does not reach. That finds the title without depending on a font or a colour.
    int ink = 0;
    for (int x = header.left(); x < header.left() + header.width() / 2; ++x)
        for (int y = header.top(); y <= header.bottom(); ++y)
            ink += QColor(shot.pixel(x, y)) !=
                   QColor(shot.pixel(header.right() - 1, header.center().y()));
    EXPECT_GT(ink, 20) << "the title is drawn";

    gallery.split = -1;
    view.reloadData();
    EXPECT_EQ(view.gridSize(), QSize(60, 60)) << "one section: the fixed grid again";
    EXPECT_TRUE(view.headerRect().isNull());
}

TEST_F(GalleryTest, CellMenusFollowTheToolAndTheItem) {
    manager.setDelegate(&delegate);
    // An entry without a title is a separator and is written as "-", so a whole menu can be
    // compared as one list of strings.
    auto titles = [](const QList<GalleryCollectionViewItem::MenuEntry>& entries) {
        QStringList list;
        for (const auto& entry : entries)
            list.append(entry.title.isEmpty() ? QStringLiteral("-") : entry.title);
        return list;
    };
    auto temporary = itemOf(arrow(Color::rgb(0.5, 0.5, 0.5)));
    temporary->setIsNewGalleryItem(true);
    auto effect = itemOf(arrow(Color::rgb(0.1, 0.5, 0.5)));
    effect->setIsEffect(true);
    // The mark is set directly, without a store of favourites, as the menu, the star and the
    // tooltip all go by the item.
    red->setIsFavorite(true);
    struct Case {
        const char* what;
        bool favoritesTool;
        bool allowsReset;
        GalleryItemRef item;
        QStringList menu;
    };
    // The reset entry follows allowsReset, and the delete entry is left out on the Favorites tool.
    // The separator comes with the favourites entry, except for an effect, which has the separator
    // but no favourites entry. A temporary item offers "Add to Favorites" on the Favorites tool
    // but not on the others.
    const Case cases[] = {
        {"a style",
         false,
         true,
         green,
         {"Reset Default Quick Styles", "-", "Add to Favorites", "Delete Quick Style"}},
        {"a favourite",
         false,
         true,
         red,
         {"Reset Default Quick Styles", "-", "Remove from Favorites", "Delete Quick Style"}},
        {"a temporary item",
         false,
         true,
         temporary,
         {"Reset Default Quick Styles", "Delete Quick Style"}},
        {"on the Favorites tool", true, false, green, {"-", "Add to Favorites"}},
        {"a temporary item on the Favorites tool",
         true,
         false,
         temporary,
         {"-", "Add to Favorites"}},
        {"on the Simplify tool",
         false,
         false,
         green,
         {"-", "Add to Favorites", "Delete Quick Style"}},
        {"a quick effect",
         false,
         true,
         effect,
         {"Reset Default Quick Effects", "-", "Delete Quick Effect"}},
    };
    for (const Case& c : cases) {
        // Set before the cell is made, as the menu depends on what the delegate answers for the
        // current tool.
        delegate.favorites = c.favoritesTool;
        delegate.allowsReset = c.allowsReset;
        EXPECT_EQ(titles(GalleryCollectionViewItem(&manager, c.item, false).menuEntries()), c.menu)
            << c.what;
    }
    delegate.favorites = true;
    EXPECT_TRUE(GalleryCollectionViewItem::backgroundMenuEntries(&manager).isEmpty());
    delegate.favorites = false;
    // The last case left allowsReset on, so with the Favorites tool off the background offers the
    // reset and nothing else.
    EXPECT_EQ(titles(GalleryCollectionViewItem::backgroundMenuEntries(&manager)),
              QStringList{QStringLiteral("Reset Default Quick Styles")});
    // The star: a favourite always, another style only while selected, never a temporary item.
    EXPECT_TRUE(GalleryCollectionViewItem(&manager, red, false).showFavoriteIcon());
    EXPECT_FALSE(GalleryCollectionViewItem(&manager, green, false).showFavoriteIcon());
    EXPECT_TRUE(GalleryCollectionViewItem(&manager, green, true).showFavoriteIcon());
    EXPECT_FALSE(GalleryCollectionViewItem(&manager, temporary, true).showFavoriteIcon());
    // A favourite's tooltip starts with its tool's name on a line of its own.
    EXPECT_TRUE(GalleryCollectionViewItem(&manager, red, false)
                    .processedToolTip()
                    .startsWith(QStringLiteral("Arrow Tool\n")));
    EXPECT_FALSE(GalleryCollectionViewItem(&manager, green, false)
                     .processedToolTip()
                     .startsWith(QStringLiteral("Arrow Tool")));
}

TEST_F(GalleryTest, ThePanelBindsItsManagerAndTheMessagePanelKeepsItsPadding) {
    delegate.current = arrow(Color::rgb(0, 0, 1));
    // Notes which manager the panel announces, and must outlive the panel, since the panel's end
    // reports a null manager to it.
    struct Recording : FakeDelegate {
        void setGalleryManager(GalleryManager* manager) override { bound = manager; }
        GalleryManager* bound = nullptr;
    } owner;
    owner.stored = delegate.stored;
    owner.current = delegate.current;
    {
        // The panel takes over the manager, so the pointers compared below are valid only inside
        // this scope.
        GalleryViewController panel(&owner, std::make_unique<GalleryManager>());
        EXPECT_EQ(owner.bound, panel.galleryManager());
        EXPECT_EQ(panel.galleryManager()->delegate(), &owner);
        EXPECT_EQ(panel.collectionView()->galleryManager(), panel.galleryManager());
        // Three rows for four stored items: the view shows the arranged items, and blue is the
        // last of them at 2.
        EXPECT_EQ(panel.collectionView()->model()->rowCount(), 3);
        EXPECT_EQ(panel.galleryManager()->selectionIndex(), 2);
    }
    EXPECT_FALSE(owner.bound) << "a panel that goes unbinds its manager";
    MessageViewController message(QStringLiteral("Moved areas fill from their edges."), 10);
    EXPECT_EQ(message.padding(), QMargins(10, 10, 10, 10));
    // A new text must not reset the margins, so the padding is read again after the change.
    message.setMessage(QStringLiteral("Another"));
    EXPECT_EQ(message.messageLabel()->text(), QStringLiteral("Another"));
    EXPECT_EQ(message.padding(), QMargins(10, 10, 10, 10));
}

namespace {

TEST_F(GalleryTest, TheCutOutPanelsEightButtonsChooseTheirStylesAndShowTheTools) {
    // Keeps the chosen styles in order, so the tests can check both the latest choice and how many
    // there were.
    struct Recording : FakeDelegate {
        void cutoutStyleSelected(const std::shared_ptr<CutoutStyle>& style) override {
            chosen.append(style);
        }
        QList<std::shared_ptr<CutoutStyle>> chosen;
    } owner;
    CutoutGalleryViewController panel(&owner);
    ASSERT_EQ(panel.cutoutButtons().size(), 8);
    EXPECT_EQ(panel.galleryManager(), nullptr) << "no gallery";
    // Lists every button that is on, so a second one left on by mistake shows up in the
    // comparison.
    const auto onButtons = [&] {
        QStringList on;
        for (const QAbstractButton* button : panel.cutoutButtons())
            if (button->isChecked())
                on << button->objectName();
        return on;
    };
    EXPECT_TRUE(onButtons().isEmpty());
    struct Case {
        const char* button;
        quint64 direction;
        quint64 edge;
        qint64 gap;
    };
    // In the order of the tags: four horizontal styles, then the same four edges vertically. A cut
    // without an edge has no gap, and the others have one of 20.
    const Case cases[] = {
        {"hNoGap", CutoutStyle::Horizontal, CutoutStyle::NoEdge, 0},
        {"hTornGap", CutoutStyle::Horizontal, CutoutStyle::TornPaper, 20},
        {"hSawGap", CutoutStyle::Horizontal, CutoutStyle::Shark, 20},
        {"hSineGap", CutoutStyle::Horizontal, CutoutStyle::Wave, 20},
        {"vNoGap", CutoutStyle::Vertical, CutoutStyle::NoEdge, 0},
        {"vTornGap", CutoutStyle::Vertical, CutoutStyle::TornPaper, 20},
        {"vSawGap", CutoutStyle::Vertical, CutoutStyle::Shark, 20},
        {"vSineGap", CutoutStyle::Vertical, CutoutStyle::Wave, 20},
    };
    // A click on each: that button alone is on, and the tool controller gets its style.
    for (int tag = 0; tag < 8; ++tag) {
        QAbstractButton* button = panel.cutoutButtons()[tag];
        EXPECT_EQ(button->objectName(), QString::fromLatin1(cases[tag].button));
        EXPECT_EQ(button->property(CutoutGalleryViewController::kTagProperty).toInt(), tag);
        button->click();
        EXPECT_EQ(onButtons(), QStringList{QString::fromLatin1(cases[tag].button)});
        // One choice per click: the style of button 3 is the fourth one chosen, so neither a
        // missing nor a doubled call goes unnoticed.
        ASSERT_EQ(owner.chosen.size(), tag + 1);
        EXPECT_EQ(owner.chosen.last()->direction(), cases[tag].direction) << cases[tag].button;
        EXPECT_EQ(owner.chosen.last()->effectStyle(), cases[tag].edge) << cases[tag].button;
        EXPECT_EQ(owner.chosen.last()->cutoutGap(), cases[tag].gap) << cases[tag].button;
    }
    // A click would normally switch off a button that is on. Here it stays on and the style is
    // chosen again, which makes nine choices after the eight clicks of the loop.
    panel.cutoutButtons()[7]->click();
    EXPECT_EQ(onButtons(), QStringList{QStringLiteral("vSineGap")})
        << "a click on the button that is on keeps it on";
    EXPECT_EQ(owner.chosen.size(), 9);

    // The tool's style shows: the pattern size is not compared.
    CutoutStyle verticalSaw(CutoutStyle::Vertical, CutoutStyle::Shark, 20);
    // Another pattern size than the button's style has. The button must still light up, since
    // direction, edge and gap agree.
    verticalSaw.setSize(30);
    panel.updateForCutoutStyle(&verticalSaw);
    EXPECT_EQ(onButtons(), QStringList{QStringLiteral("vSawGap")});
    // Direction and edge are those of hSineGap, but the gap is 7 and not 20, so it matches no
    // button. Neither this style nor a null one clears the button that is on.
    const CutoutStyle own(CutoutStyle::Horizontal, CutoutStyle::Wave, 7);
    panel.updateForCutoutStyle(&own);
    panel.updateForCutoutStyle(nullptr);
    EXPECT_EQ(onButtons(), QStringList{QStringLiteral("vSawGap")})
        << "a style of none of the buttons changes nothing";

    // Anything but one of the buttons, or no tool controller, chooses nothing.
    QObject stranger;
    panel.cutoutStyleSelected(&stranger);
    QToolButton stray;
    // The buttons carry the tags 0 to 7, so 9 names no style, and the object before it is not a
    // button at all.
    stray.setProperty(CutoutGalleryViewController::kTagProperty, 9);
    panel.cutoutStyleSelected(&stray);
    panel.setToolController(nullptr);
    // With no tool controller the choice cannot be handed on. The click has already toggled
    // hTornGap, so the panel must go back to vSawGap to keep showing the style in force.
    panel.cutoutButtons()[1]->click();
    EXPECT_EQ(onButtons(), QStringList{QStringLiteral("vSawGap")})
        << "the clicked button's toggle is undone";
    EXPECT_EQ(owner.chosen.size(), 9);
}

} // namespace
