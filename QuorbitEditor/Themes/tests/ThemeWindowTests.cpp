// The theme windows offscreen: the chooser's menus and delete alert, the import window's name
// check, the theme editor's rows, colours, warning and saves, the style export sheet and the
// split between quick styles and properties.
#include "ThemeTestSupport.h"

#include "Common/VistrelCommon/Controls/StackablePopUpButton.h"
#include "Common/VistrelCommon/Controls/StackablePopUpMenuItem.h"
#include "Libraries/KorvaneKit/KRKColorPicker.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Controls/ThemedColorWell.h"
#include "QuorbitEditor/Themes/PropertyAndStylesSplitView.h"
#include "QuorbitEditor/Themes/QuickStyleExportSheet.h"
#include "QuorbitEditor/Themes/ThemeChooserViewController.h"
#include "QuorbitEditor/Themes/ThemeEditorWindowController.h"
#include "QuorbitEditor/Themes/ThemeImportWindowController.h"
#include "QuorbitEditor/Themes/ToolThemeManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using Platform::Alert;
using Platform::Color;

namespace {

// The store is shared by the whole process and the windows under test write to it too, so a test
// that depends on a key has to remove it first.
Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

// Runs each test against its own temporary theme folder and its own manager. The windows are never
// handed that manager; they find it because setup installs it, so a window must be built after
// setup and be gone before teardown. Locals in a test body meet both conditions.
class ThemeWindows : public ThemeTest {
protected:
    void SetUp() override {
        ThemeTest::SetUp();
        folder = newFolder();
        // The manager is installed before it starts, and the wait lets its first saves finish, so
        // a test body begins with the starting themes in place.
        manager = std::make_unique<ToolThemeManager>(folder);
        ToolThemeManager::install(manager.get());
        manager->start();
        manager->waitUntilSaved();
        // One test ticks the suppression box, which leaves this key set. If it stayed, the
        // overwrite warning would not appear and the tests that expect it would fail.
        defaults().removeObjectForKey(
            QString::fromLatin1(ThemeEditorWindowController::kSuppressWarningKey));
    }
    void TearDown() override {
        // Pending saves finish first, while the folder and manager are still in use. The installed
        // pointer is then cleared, because the fixture destroys the manager soon after and the
        // pointer does not own it.
        manager->waitUntilSaved();
        ToolThemeManager::install(nullptr);
        ThemeTest::TearDown();
    }
    // An editable current theme of that name and colours.
    void makeCurrent(const QString& name, const QList<Color>& colours) {
        auto theme = std::make_shared<ToolTheme>(name, true);
        theme->setColors(colours);
        // Has to follow setColors, because the styles are made from the theme's colours.
        theme->regenerateStyles();
        // ASSERT needs a function that returns void, and a failure leaves only this helper: the
        // calling test still runs on with whatever theme was current before.
        ASSERT_TRUE(manager->addNewTheme(theme));
        manager->waitUntilSaved();
    }
    // Compares with pure red exactly, so a window that marks a bad name in another shade of red
    // would count as not marked.
    static bool isRed(const QLineEdit* field) {
        return field->palette().color(QPalette::Text) == QColor(Qt::red);
    }

    QString folder;
    // Owned here; ToolThemeManager::install gets only the raw pointer.
    std::unique_ptr<ToolThemeManager> manager;
};

// Writes an entry without a title as "-", so the expected lists below show where the gaps between
// groups fall as well as the order of the commands.
QStringList titles(const QList<ThemeChooserViewController::MenuEntry>& entries) {
    QStringList list;
    for (const auto& entry : entries)
        list.append(entry.title.isEmpty() ? QStringLiteral("-") : entry.title);
    return list;
}

} // namespace

// The counts in the name leave out the dashes. The list for an editable theme has 11 entries, 3 of
// them dashes, which makes 8; the list for Basic has 9, also with 3 dashes, which makes 6. Edit
// and Delete are the two that come and go.
TEST_F(ThemeWindows, TheChoosersMenuHasEightItemsForAnEditableThemeAndSixOtherwise) {
    ThemeChooserViewController chooser;
    EXPECT_EQ(chooser.themePicker()->itemTitles(),
              (QStringList{QStringLiteral("Basic"), QStringLiteral("Urban")}));
    EXPECT_EQ(chooser.themePicker()->titleOfSelectedItem(), QStringLiteral("Basic"));
    EXPECT_EQ(titles(chooser.actionsMenuEntries()),
              (QStringList{"New Theme...", "Import...", "-", "Duplicate", "-", "Export Theme...",
                           "Export Individual Styles...", "-", "Reset Default Quick Styles"}))
        << "Basic is not editable";
    // The chooser already exists when this theme is added, so the checks that follow also show
    // that an open chooser keeps up with the manager.
    makeCurrent(QStringLiteral("Summer"), {Color::rgb(1, 0.5, 0)});
    EXPECT_EQ(chooser.themePicker()->titleOfSelectedItem(), QStringLiteral("Summer"))
        << "reloaded on the reload notice";
    EXPECT_EQ(titles(chooser.actionsMenuEntries()),
              (QStringList{"New Theme...", "Import...", "-", "Edit...", "Duplicate", "-",
                           "Export Theme...", "Export Individual Styles...", "-",
                           "Reset Default Quick Styles", "Delete..."}));
    // Choosing a theme in the pop-up switches to it.
    chooser.themePicker()->chooseItem(chooser.themePicker()->itemAtIndex(
        int(chooser.themePicker()->itemTitles().indexOf(QStringLiteral("Urban")))));
    // Asks the manager and not the pop-up, since the pop-up's own title could change without the
    // theme being switched.
    EXPECT_EQ(manager->currentThemeName(), QStringLiteral("Urban"));
}

TEST_F(ThemeWindows, DeletingAsksWithTheThemesNameAndOnlyDeleteDeletes) {
    EXPECT_EQ(
        ThemeChooserViewController::deleteWarningText(QStringLiteral("Summer")),
        QStringLiteral(
            "Deleting \"Summer\" will permanently delete this theme and all of its Quick Styles. "
            "Do you want to continue?"));
    makeCurrent(QStringLiteral("Summer"), {Color::rgb(1, 0.5, 0)});
    ThemeChooserViewController chooser;
    // The second button is Cancel, as the button list checked below confirms. The same call is
    // made twice, and only this reply differs.
    answer = Alert::kSecondButtonReturn;
    chooser.deleteTheme();
    ASSERT_EQ(Alert::recordedAlerts().size(), 1);
    const Alert asked = Alert::recordedAlerts().first();
    EXPECT_EQ(asked.buttons, (QStringList{QStringLiteral("Delete"), QStringLiteral("Cancel")}));
    EXPECT_EQ(asked.style, Alert::Style::Critical);
    EXPECT_TRUE(asked.informativeText.isEmpty());
    EXPECT_TRUE(manager->allThemes().contains(QStringLiteral("Summer"))) << "Cancel keeps it";
    answer = Alert::kFirstButtonReturn;
    chooser.deleteTheme();
    manager->waitUntilSaved();
    EXPECT_FALSE(manager->allThemes().contains(QStringLiteral("Summer")));
    EXPECT_FALSE(chooser.themePicker()->itemTitles().contains(QStringLiteral("Summer")));
    // Deleting the current theme leaves none selected by the user, so the selection falls back to
    // Basic.
    EXPECT_EQ(chooser.themePicker()->titleOfSelectedItem(), QStringLiteral("Basic"));
    // Duplicate lists the copy, selected.
    chooser.duplicateTheme();
    // Basic is current here, so it is the theme being copied. The checks ask only that the copy is
    // current and has another name; they do not fix how that name is formed.
    manager->waitUntilSaved();
    EXPECT_EQ(chooser.themePicker()->titleOfSelectedItem(), manager->currentThemeName());
    EXPECT_NE(manager->currentThemeName(), QStringLiteral("Basic"));
}

TEST_F(ThemeWindows, TheImportWindowStripsNamesAndRefusesTakenOrEmptyOnes) {
    // Two separate items with equal graphics. The import at the end of the test has to store them
    // as one style, so 2 go in and the new theme holds 1.
    const QList<GalleryItemRef> styles{
        GalleryItem::galleryItemWithGraphic(arrow(Color::rgb(0.1, 0.2, 0.9))),
        GalleryItem::galleryItemWithGraphic(arrow(Color::rgb(0.1, 0.2, 0.9)))};
    ThemeImportWindowController window(styles);
    EXPECT_TRUE(window.styles().first()->isUserCreated());
    EXPECT_TRUE(window.nameField()->isHidden());
    EXPECT_EQ(window.themePicker()->itemTitles().last(), QStringLiteral("New Theme..."));
    window.chooseNewTheme();
    EXPECT_FALSE(window.nameField()->isHidden());
    // One name as typed, the text the field must hold after the check, and whether Import may be
    // pressed. The check rewrites the field itself, so typed and shown can differ.
    struct Case {
        const char* typed;
        const char* shown;
        bool importable;
    };
    // Stripping comes before the test for a taken name. "..Back/ups?" loses its two dots, the
    // slash and the question mark, and the "Backups" that is left is refused. Spaces are not
    // stripped: "Mine: \"1\" <*|>" keeps the one after the 1, and three spaces stay as typed but
    // do not count as a name.
    const Case cases[] = {
        {"", "", false},
        {"   ", "   ", false},
        {"Basic", "Basic", false},
        {"a/b", "ab", true},
        {"..Back/ups?", "Backups", false}, // the backups folder is taken
        {"Mine: \"1\" <*|>", "Mine 1 ", true},
        {"Fresh", "Fresh", true},
    };
    for (const Case& c : cases) {
        // In Qt, setText does not emit textEdited. Calling the check directly makes each case
        // independent of the signal the window listens to.
        window.nameField()->setText(QString::fromUtf8(c.typed));
        window.validateCreateButton();
        EXPECT_EQ(window.nameField()->text(), QString::fromUtf8(c.shown)) << c.typed;
        EXPECT_EQ(window.importButton()->isEnabled(), c.importable) << c.typed;
        EXPECT_EQ(isRed(window.nameField()), !c.importable) << c.typed;
    }
    // Back to an existing theme: the field hides and Import is on whatever it held.
    window.nameField()->setText(QStringLiteral("Basic"));
    window.validateCreateButton();
    window.chooseTheme(QStringLiteral("Urban"));
    EXPECT_TRUE(window.nameField()->isHidden());
    EXPECT_TRUE(window.importButton()->isEnabled());
    // A new theme of the typed name, current, with the styles once and no colours.
    window.chooseTheme(QStringLiteral("New Theme..."));
    window.nameField()->setText(QStringLiteral("Fresh"));
    window.validateCreateButton();
    window.importTheme();
    manager->waitUntilSaved();
    EXPECT_EQ(manager->currentThemeName(), QStringLiteral("Fresh"));
    EXPECT_EQ(manager->currentTheme()->toolStyles().size(), 1);
    EXPECT_TRUE(manager->currentTheme()->colors().isEmpty());
}

TEST_F(ThemeWindows, TheImportWindowAddsToAnExistingThemeWithoutSwitchingWhenItIsCurrent) {
    // Read at run time so that the test does not depend on how many styles Basic starts with.
    // Basic cannot be edited, yet an import may still add to it.
    const int before = int(manager->currentTheme()->toolStyles().size());
    ThemeImportWindowController window(
        {GalleryItem::galleryItemWithGraphic(arrow(Color::rgb(0.3, 0.7, 0.1)))});
    window.chooseTheme(QStringLiteral("Basic"));
    window.importTheme();
    manager->waitUntilSaved();
    EXPECT_EQ(manager->currentThemeName(), QStringLiteral("Basic"));
    EXPECT_EQ(manager->currentTheme()->toolStyles().size(), before + 1);
    // Reads the theme back from its file, which shows that the new style was saved and not just
    // added in memory. This relies on the wait above.
    EXPECT_EQ(ToolTheme::unarchiveThemeAtPath(manager->themeFilePath(QStringLiteral("Basic")))
                  ->toolStyles()
                  .size(),
              before + 1);
}

TEST_F(ThemeWindows, TheEditorsRowsAddRowAndColours) {
    ThemeEditorWindowController editor;
    // A null theme puts the editor in new-theme mode, where currentTheme() is a fresh theme with a
    // single colour. Passing a theme opens it for editing instead.
    editor.showWithTheme(nullptr);
    EXPECT_TRUE(editor.newThemeMode());
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("New Theme"));
    EXPECT_EQ(editor.createButton()->text(), QStringLiteral("Create"));
    EXPECT_EQ(editor.nameField()->text(), QStringLiteral("Untitled"));
    ASSERT_EQ(editor.currentTheme()->colors().size(), 1) << "one grey colour";
    EXPECT_FALSE(editor.rowShowsDeleteButton(0)) << "a single colour cannot go";
    EXPECT_EQ(editor.previewItems(Color::rgb(1, 0, 0)).size(), 4);
    // A number of colours, the rows it must give, and whether the last row is the one for adding.
    // Below 8 colours there is one extra row, so 7 colours give 8 rows. At 8 the extra row goes,
    // and 9 colours still show all 9 and are not cut to 8.
    struct Case {
        int colours;
        int rows;
        bool addRow;
    };
    for (const Case& c :
         {Case{1, 2, true}, Case{7, 8, true}, Case{8, 8, false}, Case{9, 9, false}}) {
        QList<Color> colours;
        // Dividing by 10 gives every colour its own red part, from 0.0 up to 0.8 for nine colours,
        // so no two in a list are equal.
        for (int i = 0; i < c.colours; ++i)
            colours.append(Color::rgb(i / 10.0, 0.5, 0.5));
        editor.currentTheme()->setColors(colours);
        EXPECT_EQ(editor.numberOfRows(), c.rows) << c.colours;
        EXPECT_EQ(editor.rowIsAddRow(c.rows - 1), c.addRow) << c.colours;
    }
    // A colour already in use is refused with the alert; the row keeps its own.
    editor.currentTheme()->setColors({Color::rgb(1, 0, 0), Color::rgb(0, 0, 1)});
    EXPECT_FALSE(editor.commitColor(1, Color::rgb(1, 0, 0)));
    ASSERT_EQ(Alert::recordedAlerts().size(), 1);
    EXPECT_EQ(Alert::recordedAlerts().first().messageText,
              QStringLiteral("This color is already in use. Please select another color."));
    EXPECT_EQ(editor.currentTheme()->colors()[1], Color::rgb(0, 0, 1));
    EXPECT_TRUE(editor.commitColor(1, Color::rgb(0, 1, 0)));
    EXPECT_EQ(editor.currentTheme()->colors()[1], Color::rgb(0, 1, 0));
    // Two added greys: one is kept on save.
    editor.addColor();
    editor.addColor();
    // addColor appends on every call, while commitColor refuses a repeated colour: 2 colours and 2
    // calls make 4.
    EXPECT_EQ(editor.currentTheme()->colors().size(), 4);
    // The valid rows are 0 to 3, so row 7 must be ignored and must not remove the last colour
    // instead.
    editor.deleteColor(7);
    EXPECT_EQ(editor.currentTheme()->colors().size(), 4) << "a row outside the list";
}

TEST_F(ThemeWindows, EachColourIsAWellWhoseChoiceIsTakenWhenItsPopUpClosesOrBeforeASave) {
    ThemeEditorWindowController editor;
    editor.showWithTheme(nullptr);
    editor.currentTheme()->setColors({Color::rgb(1, 0, 0), Color::rgb(0, 0, 1)});
    editor.addColor(); // a grey third row
    // Three colours and the add row.
    ASSERT_EQ(editor.numberOfRows(), 4);
    ASSERT_TRUE(editor.colorWell(0) && editor.colorWell(1) && editor.colorWell(2));
    EXPECT_EQ(editor.colorWell(3), nullptr) << "the add row has no well";
    EXPECT_EQ(editor.colorWell(1)->color(), QColor(0, 0, 255));
    // One for each colour of the theme: the two that were set and the added grey.
    EXPECT_EQ(editor.colorWell(1)->specialCaseColors()->size(), 3)
        << "the theme's colours among the presets";
    EXPECT_EQ(editor.colorWell(1)->focusPolicy(), Qt::StrongFocus) << "reached from the keyboard";
    // Posts the notice a closing picker would send, although no pop-up is open. The editor commits
    // in a later event, so without processEvents the checks after this call would still see the
    // old colour.
    const auto closePopUp = [] {
        Platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kKRKColorPickerPopupDidCloseNotification));
        QCoreApplication::processEvents(); // the commit waits for the pop-up to be gone
    };

    // A pick in the well is the row's colour only once the pop-up (or the picker) closes.
    editor.colorWell(1)->setColor(QColor(0, 255, 0));
    // The well already shows green, but the theme still has blue until the close notice arrives.
    EXPECT_EQ(editor.currentTheme()->colors()[1], Color::rgb(0, 0, 1));
    closePopUp();
    // Compared as QColor, the form in which the pick was made, so the result does not hang on how
    // its parts are turned into a Color.
    EXPECT_EQ(editor.currentTheme()->colors()[1].toQColor(), QColor(0, 255, 0));
    EXPECT_TRUE(editor.colorsChanged());
    // The commit rebuilds the rows, so the well has to be fetched again; a pointer kept from
    // before the commit may belong to a widget that is gone.
    ASSERT_TRUE(editor.colorWell(1));
    EXPECT_EQ(editor.colorWell(1)->color(), QColor(0, 255, 0)) << "the rebuilt row shows it";

    // A colour another row has is refused with the alert, and the well goes back.
    editor.colorWell(2)->setColor(QColor(255, 0, 0));
    // Red belongs to row 0, so row 2 may not take it. The well has to go back to grey along with
    // the theme, because addColor below takes what the wells show and would otherwise meet the
    // refused red again.
    closePopUp();
    ASSERT_EQ(Alert::recordedAlerts().size(), 1);
    EXPECT_EQ(Alert::recordedAlerts().first().messageText,
              ThemeEditorWindowController::duplicateColorMessage());
    EXPECT_EQ(editor.currentTheme()->colors()[2], Color::rgb(0.5, 0.5, 0.5));
    EXPECT_EQ(editor.colorWell(2)->color(), Color::rgb(0.5, 0.5, 0.5).toQColor());

    // Add and Create take what the wells show first, with no pop-up closed.
    editor.colorWell(2)->setColor(QColor(255, 255, 0));
    // Two steps in one call: the yellow waiting in row 2 is committed, then a new colour is
    // appended, which takes the list from 3 to 4. In the other order the rebuilt rows could lose
    // the pick.
    editor.addColor();
    EXPECT_EQ(editor.currentTheme()->colors()[2].toQColor(), QColor(255, 255, 0));
    EXPECT_EQ(editor.currentTheme()->colors().size(), 4);
    // Row 3 is the colour just added. No close notice follows, so the cyan reaches the saved file
    // only if create commits the wells before it saves.
    editor.colorWell(3)->setColor(QColor(0, 255, 255));
    editor.nameField()->setText(QStringLiteral("Wells"));
    ASSERT_TRUE(editor.create());
    manager->waitUntilSaved();
    const auto saved =
        ToolTheme::unarchiveThemeAtPath(manager->themeFilePath(QStringLiteral("Wells")));
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->colors().size(), 4);
    EXPECT_EQ(saved->colors()[3].toQColor(), QColor(0, 255, 255));
}

TEST_F(ThemeWindows, ANewThemeGetsAFreeNameAndItsColoursStyles) {
    // The content is plain text and no theme archive, so it is the file's presence in the folder
    // that makes the name unavailable.
    ASSERT_TRUE(write(QDir(folder).filePath(QStringLiteral("Untitled")), "taken"));
    ThemeEditorWindowController editor;
    QString told;
    editor.setDidChangeTheme([&](const QString& name) { told = name; });
    editor.showWithTheme(nullptr);
    EXPECT_NE(editor.nameField()->text(), QStringLiteral("Untitled")) << "numbered";
    EXPECT_TRUE(editor.createButton()->isEnabled());
    // "/" goes with the other nine: "a/b" saves as "ab".
    editor.nameField()->setText(QStringLiteral("a/b"));
    editor.validateName();
    EXPECT_EQ(editor.nameField()->text(), QStringLiteral("ab"));
    editor.nameField()->setText(QStringLiteral("  "));
    editor.validateName();
    EXPECT_FALSE(editor.createButton()->isEnabled()) << "spaces name the themes folder";
    EXPECT_TRUE(isRed(editor.nameField()));
    editor.nameField()->setText(QStringLiteral("Basic"));
    editor.validateName();
    EXPECT_FALSE(editor.createButton()->isEnabled());
    // The name has to be typed and checked again, since the refused "Basic" left Create disabled.
    editor.nameField()->setText(QStringLiteral("a/b"));
    editor.validateName();
    editor.currentTheme()->setColors(
        {Color::rgb(1, 0, 0), Color::rgb(0, 0.5, 0), Color::rgb(0, 0, 1)});
    ASSERT_TRUE(editor.create());
    manager->waitUntilSaved();
    EXPECT_TRUE(Alert::recordedAlerts().isEmpty()) << "no warning for a new theme";
    // The callback gets the name as saved, without the slash, and not the text that was typed.
    EXPECT_EQ(told, QStringLiteral("ab"));
    EXPECT_EQ(manager->currentThemeName(), QStringLiteral("ab"));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("ab"))));
    // Gathers the stroke colours of the arrow styles, tool type 2, skipping graphics without a
    // stroke. Only red and blue are looked for: the green part of 0.5 is 127.5 on a scale of 255,
    // so a check for it would depend on rounding.
    QSet<QRgb> arrowColours;
    for (const GalleryItemRef& item : manager->currentTheme()->toolStyles())
        if (item->toolType() == 2 && item->docObject()->strokeColor())
            arrowColours.insert(item->docObject()->strokeColor()->toQColor().rgb());
    EXPECT_TRUE(arrowColours.contains(QColor(255, 0, 0).rgb()));
    EXPECT_TRUE(arrowColours.contains(QColor(0, 0, 255).rgb()));
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("onboardingThemingQuickStylePref")));
}

TEST_F(ThemeWindows, EditingWarnsBeforeOverwritingStylesAndARenameAloneOnlyRenames) {
    makeCurrent(QStringLiteral("Blue"), {Color::rgb(0, 0, 1), Color::rgb(0, 1, 1)});
    ThemeEditorWindowController editor;
    // A rename: no warning, the same styles.
    editor.showWithTheme(manager->currentTheme());
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Edit Theme"));
    EXPECT_EQ(editor.createButton()->text(), QStringLiteral("Save"));
    // "Blue" already exists as a theme, and the check would refuse it for a new one; the theme
    // being edited must not collide with itself.
    editor.validateName();
    EXPECT_TRUE(editor.createButton()->isEnabled()) << "its own name is allowed";
    // Used twice: the list must be equal after the rename and different after the colour change is
    // saved.
    const QList<GalleryItemRef> before = manager->currentTheme()->toolStyles();
    editor.nameField()->setText(QStringLiteral("Navy"));
    editor.validateName();
    ASSERT_TRUE(editor.create());
    manager->waitUntilSaved();
    EXPECT_TRUE(Alert::recordedAlerts().isEmpty());
    EXPECT_EQ(manager->currentThemeName(), QStringLiteral("Navy"));
    EXPECT_EQ(manager->currentTheme()->toolStyles(), before) << "not regenerated";
    // A colour change asks; Cancel keeps the window open and stores nothing.
    editor.showWithTheme(manager->currentTheme());
    ASSERT_TRUE(editor.commitColor(1, Color::rgb(1, 0, 1)));
    answer = Alert::kSecondButtonReturn;
    EXPECT_FALSE(editor.create());
    ASSERT_EQ(Alert::recordedAlerts().size(), 1);
    const Alert warning = Alert::recordedAlerts().first();
    EXPECT_EQ(warning.messageText, QStringLiteral("Overwrite Styles"));
    EXPECT_EQ(warning.informativeText,
              QStringLiteral("Editing the theme may overwrite some of your existing styles. "
                             "Are you sure you want to save the current changes?"));
    EXPECT_EQ(warning.buttons, (QStringList{QStringLiteral("Continue"), QStringLiteral("Cancel")}));
    EXPECT_TRUE(warning.showsSuppressionButton);
    // commitColor changed only the editor's own theme. The manager keeps cyan until a save goes
    // through.
    EXPECT_EQ(manager->currentTheme()->colors()[1], Color::rgb(0, 1, 1));
    EXPECT_FALSE(defaults().boolForKey(
        QString::fromLatin1(ThemeEditorWindowController::kSuppressWarningKey)));
    // Continue with the box ticked: stored, regenerated, and the next save does not ask.
    Platform::Alert::setTestScript([](const Alert&) {
        // The second value is the ticked suppression box, which the fixture's handler leaves out.
        // This handler replaces that one, so setting `answer` has no effect for the rest of the
        // test.
        return Alert::Answer{Alert::kFirstButtonReturn, true};
    });
    // The window is not shown again and the colour is not picked again: the cancelled save left
    // the edit in place, and this call stores that same colour.
    ASSERT_TRUE(editor.create());
    manager->waitUntilSaved();
    EXPECT_TRUE(defaults().boolForKey(
        QString::fromLatin1(ThemeEditorWindowController::kSuppressWarningKey)));
    EXPECT_EQ(manager->currentTheme()->colors()[1], Color::rgb(1, 0, 1));
    EXPECT_NE(manager->currentTheme()->toolStyles(), before);
    // Drops the warnings already recorded, so the empty record checked below speaks for the next
    // save alone.
    Platform::Alert::clearRecordedAlerts();
    editor.showWithTheme(manager->currentTheme());
    ASSERT_TRUE(editor.commitColor(0, Color::rgb(0.2, 0.2, 0.8)));
    ASSERT_TRUE(editor.create());
    EXPECT_TRUE(Alert::recordedAlerts().isEmpty()) << "the warning is suppressed";
    // Cancelling the editor leaves the theme as it was.
    editor.showWithTheme(manager->currentTheme());
    ASSERT_TRUE(editor.commitColor(0, Color::rgb(0.9, 0.9, 0.1)));
    editor.cancel();
    // The value from the last save, not the yellow committed just before cancel.
    EXPECT_EQ(manager->currentTheme()->colors()[0], Color::rgb(0.2, 0.2, 0.8));
}

TEST_F(ThemeWindows, TheExportSheetKeepsEachToolsChoiceAndEndsWithItsCodes) {
    const auto a1 = GalleryItem::galleryItemWithGraphic(arrow(Color::rgb(1, 0, 0)));
    const auto a2 = GalleryItem::galleryItemWithGraphic(arrow(Color::rgb(0, 1, 0)));
    const auto a3 = GalleryItem::galleryItemWithGraphic(arrow(Color::rgb(0, 0, 1)));
    const auto s1 =
        GalleryItem::galleryItemWithGraphic(shape(Color::rgb(1, 1, 0), Color::rgb(0, 0, 0)));
    // The shape sits between the arrows, so the sheet has to filter by tool and still keep the
    // given order: a1, s1, a2, a3 becomes a1, a2, a3.
    const QList<GalleryItemRef> all{a1, s1, a2, a3};
    {
        QuickStyleExportSheet sheet(all);
        EXPECT_EQ(sheet.toolType(), 2) << "opens on the Arrow styles";
        EXPECT_EQ(sheet.arrangedObjects(), (QList<GalleryItemRef>{a1, a2, a3}));
        EXPECT_TRUE(sheet.selection().isEmpty());
        sheet.exportThese();
        EXPECT_EQ(sheet.endCode(), 0) << "nothing chosen: the sheet stays open";
        sheet.setSelection({a1, a3});
        sheet.setToolType(s1->toolType());
        EXPECT_EQ(sheet.arrangedObjects(), QList<GalleryItemRef>{s1});
        sheet.setSelection({s1});
        sheet.setToolType(2);
        EXPECT_EQ(sheet.selection(), (QList<GalleryItemRef>{a1, a3})) << "kept per tool";
        sheet.exportThese();
        EXPECT_EQ(sheet.endCode(), QuickStyleExportSheet::kExportSelected);
        // Collects the choices of both tools, although only the arrows are on show at this point.
        // They are compared as sets, which leaves their order open.
        const QList<GalleryItemRef> chosen = sheet.selectedStyles();
        EXPECT_EQ(QSet<GalleryItemRef>(chosen.begin(), chosen.end()),
                  (QSet<GalleryItemRef>{a1, a3, s1}));
    }
    // The export flow: the writer gets what the sheet chose; exportFinished once on every path.
    struct Path {
        const char* what;
        std::function<void(QuickStyleExportSheet&)> end;
        // How many styles the writer must receive. -1 means that it must not be called at all,
        // which 0 could not tell apart from a call with an empty list.
        qsizetype written;
    };
    const Path paths[] = {
        {"Export Selected",
         [&](QuickStyleExportSheet& s) {
             s.setSelection({a2});
             s.exportThese();
         },
         1},
        {"Export All", [](QuickStyleExportSheet& s) { s.exportAll(); }, 4},
        {"Cancel", [](QuickStyleExportSheet& s) { s.cancel(); }, -1},
        {"closed", [](QuickStyleExportSheet& s) { s.reject(); }, -1},
    };
    for (const Path& path : paths) {
        int finished = 0;
        qsizetype written = -1;
        // A QPointer becomes null if the sheet is deleted while the flow ends, so the delete at
        // the bottom of the loop then gets null and does nothing.
        QPointer<QuickStyleExportSheet> sheet = QuickStyleExport::begin(
            all, nullptr, [&] { ++finished; },
            [&](const QList<GalleryItemRef>& styles) { written = styles.size(); });
        ASSERT_TRUE(sheet);
        path.end(*sheet);
        // Lets queued work run before counting, so that a second, late call of the finish callback
        // would show up as well.
        QApplication::processEvents();
        EXPECT_EQ(finished, 1) << path.what;
        EXPECT_EQ(written, path.written) << path.what;
        delete sheet.data();
    }
}

TEST_F(ThemeWindows, TheSplitOpens275HighAndStaysShutWithoutAGallery) {
    const QString key = QString::fromLatin1(PropertyAndStylesSplitView::kExpandedSizeKey);
    // Removed first, so that a height stored by an earlier run cannot pass for the default.
    defaults().removeObjectForKey(key);
    PropertyAndStylesSplitView split;
    split.addWidget(new QLabel(QStringLiteral("styles")));
    split.addWidget(new QLabel(QStringLiteral("properties")));
    split.resize(300, 800);
    EXPECT_FLOAT_EQ(defaults().floatForKey(key), 275.0f);
    EXPECT_EQ(split.topTitle(), QStringLiteral("Quick Styles"));
    EXPECT_EQ(split.bottomTitle(), QStringLiteral("Tool Properties"));
    split.updateSplitViewPosition(true);
    EXPECT_EQ(split.lastPosition(), 275.0);
    // Without a gallery no drag opens the pane, and the stored height stays.
    split.updateSplitViewPosition(false);
    // The result 0 keeps the pane shut, and it must not be stored: the 275 has to survive so that
    // the pane can open at its old height when a gallery returns.
    EXPECT_EQ(split.constrainSplitPosition(320), 0.0);
    EXPECT_FLOAT_EQ(defaults().floatForKey(key), 275.0f);
    // With one, each drag is stored at once.
    split.updateSplitViewPosition(true);
    EXPECT_EQ(split.constrainSplitPosition(320), 320.0);
    EXPECT_FLOAT_EQ(defaults().floatForKey(key), 320.0f);
    // The defaults outlive the test, and the 320 would otherwise stay behind as the height for
    // whatever opens a split next.
    defaults().removeObjectForKey(key);
}
