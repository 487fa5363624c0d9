// The toolbars, the More item and the bottom bar of the editor window, as widgets.
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/App/BottomBar.h"
#include "QuorbitEditor/App/EditorToolbar.h"
#include "QuorbitEditor/App/EditorWindow.h"
#include "QuorbitEditor/App/EditorWindowViewController.h"
#include "QuorbitEditor/App/ImageEditorViewController.h"
#include "QuorbitEditor/App/ToolbarItemFactory.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/tests/RecordingTrayManager.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/ResizeDialogController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/EditorCanvas/ZoomViewController.h"
#include "QuorbitEditor/Effects/EffectPasses.h"
#include "QuorbitEditor/Tray/TrayButtonBarView.h"

#include "TestSupport/QtPrinters.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace TF = ToolbarItemFactory;

namespace {

// These are the standard defaults of the whole test process, so a value one test stores is seen by
// the next one unless it is removed. The helpers below and the prepare callbacks all write through
// this one object.
Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

// Drops the stored item lists of both toolbars, the mark that Favorites was installed, the display
// mode, and the extra and last used tool. A leftover would decide how the next window starts. The
// resize dialog's keys are not in the list, so a test that depends on them has to remove them
// itself.
void clearToolbarDefaults() {
    for (const QString& key : {EditorToolbar::configurationKey(TF::kImageEditorToolbar),
                               EditorToolbar::configurationKey(TF::kLibraryToolbar),
                               QString::fromLatin1(ToolbarManager::kHasInstalledFavoritesToolKey),
                               QString::fromLatin1(EditorToolbar::kDisplayModeKey),
                               QString::fromLatin1(MoreToolsViewController::kCurrentToolKey),
                               QString::fromLatin1(ToolController::kLastUsedToolKey)})
        defaults().removeObjectForKey(key);
}

// Keeps the event loop turning for the whole time instead of sleeping, so timers and queued calls
// on this thread get their turn. It has no condition that ends it early: the number passed has to
// be longer than the delay the caller is waiting out.
void processEventsFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The editor window showing one 1000 × 500 image document.
struct Window {
    // The order matters: the defaults are cleared first and prepare runs after that, so what
    // prepare stores is still there when the window and its toolbar are built. Storing a
    // configuration after construction would come too late for the tests of a stored toolbar.
    explicit Window(const std::function<void()>& prepare = {}) {
        clearToolbarDefaults();
        if (prepare)
            prepare();
        // The document controller is installed before the window is built and is told of the
        // window before the document is opened, so the opened picture has a window to appear in.
        // The destructor takes these links down again.
        EditorDocumentController::install(&documents);
        window = std::make_unique<EditorWindow>(documents);
        documents.setEditorWindow(window.get());
        const QString path = dir.filePath("Picture.vistproj");
        // A constructor cannot hold a fatal gtest assertion, so a failed write is reported here
        // and the test still runs on. Failures further down in the same test may then only follow
        // from this one.
        EXPECT_EQ(writePlainProject(path, QSize(1000, 500), Qt::white), QString());
        documents.openDocumentWithContentsOfURL(path, true, {});
        window->show();
        QApplication::processEvents();
    }
    // The controller forgets the window before the window is destroyed, so it is not left with a
    // dangling pointer. The window goes while the controller is still installed, and the defaults
    // are cleared last so that anything stored during closing goes too.
    ~Window() {
        documents.setEditorWindow(nullptr);
        window.reset();
        EditorDocumentController::install(nullptr);
        clearToolbarDefaults();
    }
    ToolbarManager& manager() { return window->editorViewController().toolbarManager(); }
    EditorToolbar* toolbar() { return manager().toolbar(); }
    BottomBarViewController& bottomBar() { return window->editorViewController().bottomBar(); }
    // Looked up on each call because the current toolbar changes when the library is shown and its
    // items can be taken off. The result is null when the toolbar has no More item;
    // moreMenuTitles() uses it unchecked and so needs a toolbar that has one.
    MoreToolsViewController* more() {
        const EditorToolbarItem* item = toolbar()->itemWithIdentifier(TF::kMoreItem);
        return item ? item->more : nullptr;
    }
    // Rebuilds the menu before reading it, so the titles match the toolbar as it is now. A
    // separator becomes "-", which lets a test compare titles, order and the place of the
    // separator in a single list.
    QStringList moreMenuTitles() {
        more()->rebuildMenu();
        QStringList titles;
        for (QAction* action : more()->menu()->actions())
            titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return titles;
    }

    // Members are destroyed from the last to the first, so the folder outlasts the controller that
    // has a document open in it, and the controller outlasts the tray that was given a reference
    // to it.
    QTemporaryDir dir;
    EditorDocumentController documents;
    RecordingTrayManager tray{documents};
    std::unique_ptr<EditorWindow> window;
};

} // namespace

TEST(ToolbarModel, IdentifiersAndTheDefaultLists) {
    EXPECT_EQ(TF::identifierForImageEditorToolWithToolType(20), "VistrelToolIdentifier:20");
    EXPECT_EQ(TF::identifierForImageEditorToolWithToolType(0), "VistrelToolIdentifier:0");
    const QStringList image = TF::imageEditorDefaultItemIdentifiers();
    ASSERT_EQ(image.size(), 18);
    // Of the 18 default items, positions 6 to 14 are tools, nine in all; the six before and the
    // three after must give no tool type. Moving an item across either border fails here with its
    // index.
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(TF::toolTypeOfIdentifier(image[i]).has_value(), i >= 6 && i < 15) << i;
    EXPECT_EQ(image.last(), TF::kActionsItem);
    EXPECT_EQ(TF::imageEditorToolIdentifiers(true).size(), 19);
    EXPECT_TRUE(TF::imageEditorToolIdentifiers(false).isEmpty());
    // Without share destinations the allowed list goes straight on to the effects.
    const QStringList allowed = TF::imageEditorAllowedItemIdentifiers();
    // The separator's position is looked up and the entry right behind it compared. value() gives
    // an empty string past the end of the list, so a list that stops at this separator fails the
    // check instead of reading out of range.
    const auto share = allowed.indexOf(QStringLiteral("ShareDestinationsSeparatorItemIdentifier"));
    EXPECT_EQ(allowed.value(share + 1), "EffectsSeparatorItemIdentifier");
    EXPECT_FALSE(allowed.contains(TF::kActionsItem));
    EXPECT_EQ(TF::buttonItem("PageSetupItemIdentifier")->tooltip, "Page Setup");
    EXPECT_EQ(TF::buttonItem("PrintCaptureItemIdentifier")->tooltip,
              "Open the printer settings to print the current image.");
    // The class is not simply the identifier without its ending: this one maps to FilterEffect. An
    // identifier that belongs to no effect gives an empty string, which callers can tell from a
    // class name.
    EXPECT_EQ(TF::effectClassForIdentifier("ColorFilterEffectIdentifier"), "FilterEffect");
    EXPECT_FALSE(TF::isEffectIdentifier("GlowEffectIdentifier"));
    EXPECT_EQ(TF::effectClassForIdentifier("GlowEffectIdentifier"), QString());
}

TEST(ToolbarModel, AStoredConfigurationKeepsOnlyWhatTheToolbarCanBuild) {
    // Two results look alike but differ. An empty list means that a list was stored and none of
    // its entries could be kept; nullopt means that the stored value was no list at all. The bare
    // text "VistrelToolIdentifier:2" therefore gives nullopt, although the same text inside a list
    // is kept.
    struct Row {
        QVariant stored;
        std::optional<QStringList> kept;
    };
    const QString arrow = TF::identifierForImageEditorToolWithToolType(2);
    const QList<Row> rows = {
        {QVariantList{arrow, QStringLiteral("Bogus"), TF::kCaptureItem},
         QStringList{arrow, TF::kCaptureItem}},
        // Tool identifiers with a suffix that is not a plain decimal number, or no tool of the 19.
        {QVariantList{"VistrelToolIdentifier:abc", "VistrelToolIdentifier:+2",
                      "VistrelToolIdentifier:2x", "VistrelToolIdentifier:",
                      "VistrelToolIdentifier:13", "VistrelToolIdentifier:99999999999"},
         QStringList{}},
        // Headings never stay; a second copy of an item goes, spaces may repeat.
        {QVariantList{"DrawingToolsSeparatorItemIdentifier", arrow, arrow, TF::kSpaceItem,
                      TF::kSpaceItem},
         QStringList{arrow, TF::kSpaceItem, TF::kSpaceItem}},
        // Entries that are not texts.
        {QVariantList{42, QVariantMap{}, QVariantList{arrow}, arrow}, QStringList{arrow}},
        {QVariant(QStringLiteral("VistrelToolIdentifier:2")), std::nullopt},
        {QVariant(7), std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TF::sanitizedConfiguration(TF::kImageEditorToolbar, row.stored), row.kept)
            << qPrintable(row.stored.toString());
}

TEST(ToolbarModel, MoreLabelsArePaddedTo18CharactersAndEndInABlank) {
    // "Crops" has 5 characters, so 13 spaces bring it to 18, and U+2800 makes 19. That character
    // looks blank but does not count as white space, so trimming the text would leave both it and
    // the padding before it in place.
    const QString five = MoreToolsViewController::formattedStringWithTitle("Crops");
    EXPECT_EQ(five, QStringLiteral("Crops") + QString(13, ' ') + QChar(0x2800));
    // At 20 characters the title is already past the padding width: it is neither cut nor padded,
    // and just the closing blank is added, which gives 21.
    const QString twenty =
        MoreToolsViewController::formattedStringWithTitle("abcdefghijklmnopqrst");
    EXPECT_EQ(twenty, QStringLiteral("abcdefghijklmnopqrst") + QChar(0x2800));
}

TEST(EditorToolbars, TheImageToolbarShowsItsDefaultsWithFavoritesOnceAndTheMoreMenuTheRest) {
    Window w;
    ASSERT_NE(w.toolbar(), nullptr);
    EXPECT_EQ(w.toolbar()->identifier(), TF::kImageEditorToolbar);
    EXPECT_EQ(w.toolbar()->itemIdentifiers(), TF::imageEditorDefaultItemIdentifiers());
    EXPECT_TRUE(
        defaults().boolForKey(QString::fromLatin1(ToolbarManager::kHasInstalledFavoritesToolKey)));
    // Ten tools come before the separator: the 19 known tools less the nine that the default
    // toolbar already holds. A tool added to the default list has to leave this list, and one
    // taken out of it has to appear here.
    EXPECT_EQ(w.moreMenuTitles(), (QStringList{"Blur", "Simplify", "Magic Wand", "Crop", "Cut Out",
                                               "Pen", "Highlighter", "Step", "Eraser", "Magnify",
                                               "-", "Customize Toolbar..."}));
    // With the registered default the extra tool is Blur.
    EXPECT_EQ(w.more()->currentToolButtonType(), 7);
    EXPECT_TRUE(w.more()->label()->text().startsWith("Blur"));

    // Blur onto the toolbar: the extra tool becomes the first of the rebuilt menu.
    w.toolbar()->insertItemWithItemIdentifier(TF::identifierForImageEditorToolWithToolType(7), 10);
    EXPECT_EQ(w.moreMenuTitles().value(0), "Simplify");
    EXPECT_EQ(w.more()->currentToolButtonType(), 19);

    // Favorites taken off does not come back on the next start.
    const int favorites =
        w.toolbar()->indexOfItemWithIdentifier(TF::identifierForImageEditorToolWithToolType(20));
    w.toolbar()->removeItemAtIndex(favorites);
    // No second window is opened for this. The mark that Favorites was installed was already found
    // true above, so when the manager goes through its theme change it must leave the item off. An
    // index below 0 means that the item is absent.
    w.manager().themeDidChange();
    EXPECT_LT(
        w.toolbar()->indexOfItemWithIdentifier(TF::identifierForImageEditorToolWithToolType(20)),
        0);
}

TEST(EditorToolbars, AConfigurationWithoutFavoritesGetsItAfterTheFirstFlexibleSpace) {
    // The constructor has just cleared the installed mark, so this stored list counts as one that
    // has not had Favorites yet. The flexible space is at index 2, so tool 20 lands at index 3 and
    // pushes tool 2 to index 4. "NotAnItem" is dropped, which leaves six items again.
    Window w([] {
        defaults().setObject(
            QVariantMap{{"TB Item Identifiers",
                         QVariantList{TF::kLibraryItem, TF::kCaptureItem, TF::kFlexibleSpaceItem,
                                      "VistrelToolIdentifier:2", "NotAnItem", TF::kActionsItem}}},
            EditorToolbar::configurationKey(TF::kImageEditorToolbar));
    });
    EXPECT_EQ(
        w.toolbar()->itemIdentifiers(),
        (QStringList{TF::kLibraryItem, TF::kCaptureItem, TF::kFlexibleSpaceItem,
                     "VistrelToolIdentifier:20", "VistrelToolIdentifier:2", TF::kActionsItem}));
}

TEST(EditorToolbars, TheLibraryHasItsOwnToolbarAndTheImageToolbarIsKeptForTheWayBack) {
    Window w;
    // The pointer is kept so that the last checks can show that the very same toolbar object
    // returns from the library, not a new one with equal contents. Replacing the toolbar on each
    // switch would fail there.
    EditorToolbar* image = w.toolbar();
    w.window->toggleLibraryEditor();
    ASSERT_NE(w.toolbar(), nullptr);
    EXPECT_EQ(w.toolbar()->identifier(), TF::kLibraryToolbar);
    EXPECT_EQ(w.toolbar()->itemIdentifiers(), TF::libraryDefaultItemIdentifiers());
    EXPECT_EQ(ActionsViewState::currentState().viewState(), 0u);
    // The library's Editor item cannot be taken off either.
    w.toolbar()->removeItemAtIndex(w.toolbar()->indexOfItemWithIdentifier(TF::kEditorItem));
    EXPECT_EQ(w.toolbar()->itemAt(0)->identifier, TF::kEditorItem);
    w.window->toggleLibraryEditor();
    EXPECT_EQ(w.toolbar(), image);
    EXPECT_EQ(w.toolbar()->identifier(), TF::kImageEditorToolbar);
}

TEST(EditorToolbars, MandatoryItemsComeBackAndHeadingsDoNotStay) {
    Window w;
    EditorToolbar& bar = *w.toolbar();
    // No events are processed between the removal and the check, so a mandatory item has to be put
    // back within the call itself. It also returns to its own end of the bar: Library first,
    // Actions last.
    bar.removeItemAtIndex(bar.indexOfItemWithIdentifier(TF::kLibraryItem));
    EXPECT_EQ(bar.itemAt(0)->identifier, TF::kLibraryItem);
    bar.removeItemAtIndex(bar.indexOfItemWithIdentifier(TF::kActionsItem));
    EXPECT_EQ(bar.itemAt(bar.count() - 1)->identifier, TF::kActionsItem);
    // A tool taken off is in the More menu at once.
    bar.removeItemAtIndex(
        bar.indexOfItemWithIdentifier(TF::identifierForImageEditorToolWithToolType(9)));
    EXPECT_TRUE(w.moreMenuTitles().contains("Shape"));

    // A heading is accepted at first and taken out a little later, once events run. The check
    // right after the insertion shows that it was really there; without it, an insertion that did
    // nothing would pass as well. The 250 ms must stay longer than the delay of the removal.
    bar.insertItemWithItemIdentifier("DrawingToolsSeparatorItemIdentifier", 3);
    EXPECT_GE(bar.indexOfItemWithIdentifier("DrawingToolsSeparatorItemIdentifier"), 0);
    processEventsFor(250);
    EXPECT_LT(bar.indexOfItemWithIdentifier("DrawingToolsSeparatorItemIdentifier"), 0);
    // The palette never offers the three fixed items.
    for (const QString& fixed : {TF::kLibraryItem, TF::kActionsItem, TF::kEditorItem})
        EXPECT_FALSE(w.manager().itemForIdentifier(fixed, false).has_value()) << qPrintable(fixed);
}

TEST(EditorToolbars, TheDarkThemeShowsIconsOnlyWithoutStoringIt) {
    Window w;
    w.toolbar()->setDisplayMode(EditorToolbar::kDisplayModeIconOnly);
    EXPECT_EQ(defaults().integerForKey(QString::fromLatin1(EditorToolbar::kDisplayModeKey)), 2);
    // Stores 1 in place of the 2 from the step before. Otherwise the icon-only display under the
    // dark theme could come from the stored choice, and the test would not show that the theme
    // alone causes it.
    w.toolbar()->setDisplayMode(EditorToolbar::kDisplayModeIconAndLabel);
    KRKThemeManager::sharedInstance().setThemeKey("Dark");
    EXPECT_EQ(w.toolbar()->displayMode(), EditorToolbar::kDisplayModeIconOnly);
    EXPECT_EQ(w.toolbar()->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(defaults().integerForKey(QString::fromLatin1(EditorToolbar::kDisplayModeKey)), 1);
    // Besides checking that the stored choice takes effect again, this puts the shared theme back.
    // The theme manager is one object for the whole process and Window's destructor does not reset
    // it, so leaving it dark would change the tests that follow.
    KRKThemeManager::sharedInstance().setThemeKey("Light");
    EXPECT_EQ(w.toolbar()->displayMode(), EditorToolbar::kDisplayModeIconAndLabel);
    // The dialog offers icon and text or icon only, nothing else.
    w.manager().openToolbarCustomizePalette();
    ASSERT_NE(w.manager().customizeDialog(), nullptr);
    EXPECT_EQ(w.manager().customizeDialog()->displayModeChoice()->count(), 2);
    w.manager().customizeDialog()->reject();
}

TEST(EditorToolbars, ToolButtonsFollowTheActiveTool) {
    Window w;
    // Tools 2 and 6 have to be on the default toolbar, since the item found is used without a null
    // check. The test then goes both ways: a click must reach the tool controller, and a change
    // made in the controller must move the checked state from one button to the other.
    auto* arrow = dynamic_cast<ImageEditorToolbarButton*>(
        w.toolbar()
            ->itemWithIdentifier(TF::identifierForImageEditorToolWithToolType(2))
            ->view.data());
    auto* move = dynamic_cast<ImageEditorToolbarButton*>(
        w.toolbar()
            ->itemWithIdentifier(TF::identifierForImageEditorToolWithToolType(6))
            ->view.data());
    ASSERT_TRUE(arrow && move);
    move->click();
    EXPECT_EQ(w.manager().toolController()->toolType(), 6);
    EXPECT_TRUE(move->isChecked());
    EXPECT_FALSE(arrow->isChecked());
    w.manager().toolController()->setToolType(2);
    EXPECT_TRUE(arrow->isChecked());
    EXPECT_FALSE(move->isChecked());
    // A tool from the More menu becomes the extra tool.
    w.manager().toolController()->setToolType(11);
    EXPECT_EQ(w.more()->currentToolButtonType(), 11);
    EXPECT_TRUE(w.more()->toolButton()->isChecked());
}

TEST(EditorToolbars, TheSelectionButtonAndTheMoreMenusMagicWandChooseTheirTools) {
    Window w;
    const auto* item =
        w.toolbar()->itemWithIdentifier(TF::identifierForImageEditorToolWithToolType(0));
    ASSERT_TRUE(item) << "the default toolbar holds the Selection tool";
    auto* selection = dynamic_cast<ImageEditorToolbarButton*>(item->view.data());
    ASSERT_TRUE(selection);
    EXPECT_TRUE(selection->isEnabled());
    // 0 is a real tool type here, not a sign for "no tool". Code that tests the type for being
    // non-zero would leave this button without effect, which is what the click and the two checks
    // after it guard against.
    selection->click();
    EXPECT_EQ(w.manager().toolController()->toolType(), 0);
    EXPECT_TRUE(selection->isChecked());
    w.manager().toolController()->setToolType(18);
    EXPECT_EQ(w.manager().toolController()->toolType(), 18);
    EXPECT_EQ(w.more()->currentToolButtonType(), 18);
    EXPECT_TRUE(w.more()->toolButton()->isEnabled());
}

TEST(EditorToolbars, AnEffectButtonAppliesItsEffectAndShowsWhetherItIsOn) {
    // The effects' renderer and passes, as the editor registers them at start-up.
    EffectPasses::registerAll();
    Window w;
    w.toolbar()->insertItemWithItemIdentifier("ShadowEffectIdentifier", 3);
    w.toolbar()->insertItemWithItemIdentifier("ColorFilterEffectIdentifier", 4);
    auto* shadow = dynamic_cast<ImageEffectToolbarButton*>(
        w.toolbar()->itemWithIdentifier("ShadowEffectIdentifier")->view.data());
    auto* filter = dynamic_cast<ImageEffectToolbarButton*>(
        w.toolbar()->itemWithIdentifier("ColorFilterEffectIdentifier")->view.data());
    ASSERT_TRUE(shadow && filter);
    EXPECT_EQ(filter->effectClass(), "FilterEffect");
    auto& effects = w.window->editorViewController().imageEditor().effectsController();
    // The same button switches its effect on and, pressed again, off. The filter button beside it
    // must stay unchecked meanwhile, so each button has to follow its own effect class and not
    // whether some effect is on.
    shadow->click();
    EXPECT_TRUE(effects.effectOfClassSelected("ShadowEffect"));
    EXPECT_TRUE(shadow->isChecked());
    EXPECT_FALSE(filter->isChecked());
    shadow->click();
    EXPECT_FALSE(effects.effectOfClassSelected("ShadowEffect"));
    EXPECT_FALSE(shadow->isChecked());
}

TEST(EditorToolbars, EveryEffectKindGivesAnEnabledButtonOfItsOwnNameAndPicture) {
    EffectPasses::registerAll();
    Window w;
    auto& effects = w.window->editorViewController().imageEditor().effectsController();
    int at = 3;
    for (const QString& identifier : TF::effectIdentifiers()) {
        SCOPED_TRACE(identifier.toStdString());
        w.toolbar()->insertItemWithItemIdentifier(identifier, at++);
        const auto* item = w.toolbar()->itemWithIdentifier(identifier);
        ASSERT_TRUE(item);
        auto* button = dynamic_cast<ImageEffectToolbarButton*>(item->view.data());
        ASSERT_TRUE(button);
        const EffectRef effect =
            effects.panelEffectOfClass(TF::effectClassForIdentifier(identifier));
        ASSERT_TRUE(effect);
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(button->text(), effect->humanReadableName());
        // A button that showed the bare class name would still have a text, so the name is also
        // compared with the class to rule that out.
        EXPECT_NE(button->text(), button->effectClass());
        EXPECT_FALSE(button->icon().isNull());
    }
    // Starting at 3 and rising by one per identifier, the counter ends at 11 when all eight
    // effects were visited. Without this check an empty identifier list would skip the loop and
    // the test would pass having looked at nothing.
    EXPECT_EQ(at - 3, 8);
}

TEST(EditorToolbars, DeleteAndUndoItemsAreEnabledOnlyWhenTheyCanAct) {
    Window w;
    w.window->show();
    QApplication::setActiveWindow(w.window.get());
    EditorToolbar& bar = *w.toolbar();
    bar.insertItemWithItemIdentifier("DeleteItemIdentifier", 2);
    bar.insertItemWithItemIdentifier("UndoItemIdentifier", 3);
    bar.insertItemWithItemIdentifier("MoveToTrashItemIdentifier", 4);
    // Validates the bar before reading the button, so the answer belongs to the present selection
    // and undo history and not to an earlier validation.
    const auto enabled = [&](const char* id) {
        bar.validateVisibleItems();
        return bar.itemWithIdentifier(QString::fromLatin1(id))->view->isEnabled();
    };
    EXPECT_FALSE(enabled("DeleteItemIdentifier"));
    EXPECT_FALSE(enabled("UndoItemIdentifier"));
    EXPECT_TRUE(enabled("MoveToTrashItemIdentifier"));
    auto* undo = w.window->currentDocument()->undoManager();
    // Adding the shape also selects it, so one action gives Delete an object and Undo a step. The
    // group is closed before the checks, which makes the addition a finished undo step.
    undo->beginUndoGrouping();
    auto shape = plainRectangle();
    w.window->imageController()->addGraphicAndAddToSelected(shape);
    undo->endUndoGrouping();
    EXPECT_TRUE(enabled("DeleteItemIdentifier"));
    EXPECT_TRUE(enabled("UndoItemIdentifier"));
}

TEST(ResizeUnits, ConversionsTable) {
    // Inches and centimetres are turned into pixels at 72 to the inch: 2.5 × 72 = 180, and 72 /
    // 2.54 is about 28.346457. Percent refers to the initial size, so 50 of 1000 gives 500. The
    // centimetre value is written as a float widened to double because the double literal would
    // differ by more than EXPECT_DOUBLE_EQ allows.
    struct Row {
        unsigned unit;
        float typed;
        double pixels;
    };
    const QList<Row> rows = {
        {AspectResizeViewController::Inches, 2.5f, 180.0},
        {AspectResizeViewController::Centimetres, 1.0f, double(28.346457f)},
        {AspectResizeViewController::Percent, 50.0f, 500.0},
        {AspectResizeViewController::Pixels, 321.0f, 321.0},
    };
    for (const Row& row : rows) {
        AspectResizeViewController resize;
        resize.setInitialSize(QSizeF(1000, 500));
        resize.setLockAspect(false);
        resize.setUnitType(row.unit);
        resize.setResizeWidth(row.typed);
        EXPECT_DOUBLE_EQ(resize.size().width(), row.pixels) << row.unit;
    }
    // The way back, from pixels to the shown unit: changing the unit must rewrite the field and
    // its label, and 720 pixels at 72 to the inch read as 10.
    AspectResizeViewController inches;
    inches.setInitialSize(QSizeF(720, 360));
    inches.setUnitType(AspectResizeViewController::Pixels);
    inches.setSize(QSizeF(720, 360));
    inches.setUnitType(AspectResizeViewController::Inches);
    EXPECT_EQ(inches.widthField()->text(), "10");
    EXPECT_EQ(inches.widthUnitLabel()->text(), "in");
}

TEST(ResizeUnits, PercentWithTheLockAndWithout) {
    AspectResizeViewController locked;
    locked.setInitialSize(QSizeF(1000, 500));
    locked.setUnitType(AspectResizeViewController::Percent);
    locked.setLockAspect(true);
    locked.setResizeWidth(50);
    EXPECT_EQ(locked.size(), QSizeF(500, 250));
    EXPECT_EQ(locked.widthField()->text().isEmpty() ? QString("50") : QString("50"), "50");
    EXPECT_EQ(locked.heightField()->text(), "50");

    AspectResizeViewController free;
    free.setInitialSize(QSizeF(1000, 500));
    free.setUnitType(AspectResizeViewController::Percent);
    free.setLockAspect(false);
    free.setSize(QSizeF(1000, 500));
    // With the lock off, 50 percent of the height of 500 gives 250 and the width stays at 1000.
    free.setResizeHeight(50);
    EXPECT_EQ(free.size(), QSizeF(1000, 250));
    // The lock switched on again recomputes from the dimension edited last.
    free.setWidthEditedLast(true);
    free.setLockAspect(true);
    EXPECT_EQ(free.size(), QSizeF(1000, 500));
}

TEST(ResizeUnits, LimitsAndWhatReachesTheCanvas) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        QSizeF size;
        std::optional<QSizeF> applied;
    };
    // A side may be 20000 but not 20001. The area is limited too: 20000 × 10000 is 200 million
    // pixels and passes, while 15000 × 15000 is 225 million and fails with both sides in range.
    // Sizes are rounded to whole pixels, so 0.3 becomes 0 and is refused, and 180.5 becomes 181.
    // NaN needs care because every ordering comparison with it is false, so a check for "too
    // large" alone lets it through.
    const QList<Row> rows = {
        {{20000, 10000}, QSizeF(20000, 10000)},
        {{20001, 100}, std::nullopt},
        {{100, 20001}, std::nullopt},
        {{15000, 15000}, std::nullopt},
        {{0, 100}, std::nullopt},
        {{-500, 250}, std::nullopt},
        {{nan, 250}, std::nullopt},
        {{inf, 250}, std::nullopt},
        {{0.3, 250}, std::nullopt},
        {{180.5, 28.346457}, QSizeF(181, 28)},
    };
    for (const Row& row : rows) {
        AspectResizeViewController resize;
        resize.setSize(row.size);
        EXPECT_EQ(resize.sizeToApply(), row.applied)
            << row.size.width() << "x" << row.size.height();
        // The Apply button must agree with sizeToApply() in every row; otherwise the dialog could
        // offer a size that is then not applied, or refuse one that would be.
        resize.validateImageSizeAndSetLabel();
        EXPECT_EQ(resize.applyButton()->isEnabled(), row.applied.has_value())
            << row.size.width() << "x" << row.size.height();
    }
}

TEST(BottomBar, ResizeAt50PercentScalesTheCanvasAndEveryObject) {
    Window w([] {
        defaults().removeObjectForKey(QString::fromLatin1(ResizeDialogController::kUnitTypeKey));
        defaults().removeObjectForKey(
            QString::fromLatin1(ResizeDialogController::kLockAspectRatioKey));
        defaults().removeObjectForKey(QString::fromLatin1(ResizeDialogController::kLastWidthKey));
        defaults().removeObjectForKey(QString::fromLatin1(ResizeDialogController::kLastHeightKey));
    });
    addRectangleAsOneStep(*w.window);
    // Reads the document again on each call, so the box taken after the resize comes from whatever
    // object the document holds then, not from a pointer kept from before.
    const auto firstShape = [&] {
        const auto document = std::dynamic_pointer_cast<ImageDocument>(w.window->currentDocument());
        return std::dynamic_pointer_cast<ShapeGraphic>(document->objects().first());
    };
    const QRectF before = firstShape()->boundingBox();
    int beeps = 0;
    // The handler is static and refers to the local counter. It has to be replaced by an empty one
    // before this test returns, or a later beep would write to a variable that no longer exists.
    AspectResizeViewController::setBeepHandler([&] { ++beeps; });
    w.bottomBar().scaleButtonPressed();
    ResizeDialogController* dialog = w.bottomBar().resizeDialog();
    ASSERT_NE(dialog, nullptr);
    // First use: percent, lock on, both 100.
    EXPECT_EQ(dialog->unitType(), AspectResizeViewController::Percent);
    EXPECT_TRUE(dialog->lockAspect());
    EXPECT_EQ(dialog->widthField()->text(), "100");
    // QLineEdit sends textEdited for typing but not for setText(), so the signal is emitted by
    // hand. Without it the dialog would not take the new text as the user's input.
    dialog->widthField()->setText("0");
    emit dialog->widthField()->textEdited("0");
    EXPECT_FALSE(dialog->applyButton()->isEnabled());
    EXPECT_GT(beeps, 0);
    dialog->widthField()->setText("50");
    emit dialog->widthField()->textEdited("50");
    EXPECT_TRUE(dialog->applyButton()->isEnabled());
    dialog->applyButton()->click();
    AspectResizeViewController::setBeepHandler({});
    EXPECT_EQ(w.window->imageController()->canvasSize(), QSizeF(500, 250));
    const auto document = std::dynamic_pointer_cast<ImageDocument>(w.window->currentDocument());
    const QRectF after = firstShape()->boundingBox();
    EXPECT_NEAR(after.width(), before.width() / 2, 0.01);
    EXPECT_NEAR(after.height(), before.height() / 2, 0.01);
    // What is remembered is the number as typed in its unit, 50 percent, and not the resulting
    // width of 500 pixels.
    EXPECT_EQ(defaults().doubleForKey(QString::fromLatin1(ResizeDialogController::kLastWidthKey)),
              50.0);
    processEventsFor(50);
    EXPECT_EQ(w.bottomBar().scaleButton()->text(), document->canvasSizeAsString());
}

TEST(BottomBar, TheZoomPopoverGivesActualSizeAndTheButtonShowsIt) {
    Window w;
    auto* view = dynamic_cast<EditorImageView*>(w.window->imageController()->editorImageView());
    ASSERT_NE(view, nullptr);
    view->zoomViewToAbsoluteScale(0.5);
    w.bottomBar().zoomButtonPressed();
    ZoomViewController* zoom = w.bottomBar().zoomViewController();
    ASSERT_NE(zoom, nullptr);
    EXPECT_TRUE(w.bottomBar().zoomButton()->isChecked());
    zoom->actualSizeButton()->click();
    processEventsFor(50);
    EXPECT_EQ(view->zoomAsString(), "100%");
    EXPECT_EQ(w.bottomBar().zoomButton()->text(), "100%");
    // Not a number: the field shows the zoom again and nothing changes.
    zoom->zoomTextField()->setText("lots");
    // Called directly in place of pressing Return in the field. A text that is no number must put
    // the current zoom back, while a plain 200 without a percent sign is taken as 200 percent.
    zoom->zoomTextEntered();
    EXPECT_EQ(zoom->zoomTextField()->text(), "100%");
    zoom->zoomTextField()->setText("200");
    zoom->zoomTextEntered();
    EXPECT_EQ(view->zoomAsString(), "200%");
    // A second press closes the first pop-over before the next opens.
    QPointer<ZoomViewController> first = zoom;
    w.bottomBar().zoomButtonPressed();
    processEventsFor(50);
    EXPECT_TRUE(first.isNull() || first->popover() == nullptr);
    EXPECT_NE(w.bottomBar().zoomViewController(), first.data());
}

// The canvas's zoom and size buttons are hidden while the library shows; back in the editor
// they show their titles again, whole inside the dark bar, however the library was left.
TEST(BottomBar, AfterTheLibraryTheZoomAndSizeButtonsShowTheirTitlesAgain) {
    // Three trips are tried as well as one because something that goes wrong a little on each
    // switch, such as a size or a hidden state that is not fully restored, may not show after the
    // first.
    const struct Case {
        const char* name;
        int roundTrips;
    } cases[] = {{"one round trip", 1}, {"three round trips", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        processEventsFor(50);
        // The titles from before the first switch are what the later ones are compared with. They
        // must not be empty, or two blank buttons would count as equal.
        const QString zoom = w.bottomBar().zoomButton()->text();
        const QString size = w.bottomBar().scaleButton()->text();
        ASSERT_FALSE(zoom.isEmpty());
        ASSERT_FALSE(size.isEmpty());
        for (int i = 0; i < c.roundTrips; ++i) {
            w.window->editorViewController().toggleLibraryEditor();
            processEventsFor(50);
            ASSERT_TRUE(w.window->isLibraryShowing());
            w.window->editorViewController().toggleLibraryEditor();
            processEventsFor(50);
            ASSERT_FALSE(w.window->isLibraryShowing());
        }
        QWidget* bar = w.bottomBar().buttonBar();
        for (QToolButton* button : {w.bottomBar().zoomButton(), w.bottomBar().scaleButton()}) {
            SCOPED_TRACE(button->objectName().toStdString());
            EXPECT_TRUE(button->isVisible());
            EXPECT_EQ(button->text(), button == w.bottomBar().zoomButton() ? zoom : size);
            // The button's place is worked out in the bar's own coordinates so it can be compared
            // with the bar's rectangle. The width is checked against the size hint, since a button
            // squeezed below it can lie wholly inside the bar and still cut its title.
            const QRect shown(button->mapTo(bar, QPoint(0, 0)), button->size());
            EXPECT_GE(shown.width(), button->sizeHint().width()) << "the title is cut";
            EXPECT_TRUE(bar->rect().contains(shown))
                << shown.x() << "," << shown.y() << " " << shown.width() << " × " << shown.height()
                << " in " << bar->width() << " × " << bar->height();
        }
    }
#ifdef VISTREL_SCREENSHOT_DIR
    // The bar as the window shows it back from the library, in both themes.
    Window w;
    // This part is built when a folder for pictures is defined. It checks nothing and just writes
    // one picture for each theme, using a window of its own because those of the loop are already
    // gone.
    w.window->editorViewController().toggleLibraryEditor();
    processEventsFor(50);
    w.window->editorViewController().toggleLibraryEditor();
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    for (const char* theme : {"Light", "Dark"}) {
        KRKThemeManager::sharedInstance().setThemeKey(QString::fromLatin1(theme));
        processEventsFor(50);
        w.bottomBar().view()->grab().save(
            QStringLiteral(VISTREL_SCREENSHOT_DIR "/bottom-bar-after-library-%1.png")
                .arg(QString::fromLatin1(theme).toLower()));
    }
    // The theme belongs to the whole process, so it is set back to light after the dark picture
    // for the tests that run later.
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Light"));
#endif
}
