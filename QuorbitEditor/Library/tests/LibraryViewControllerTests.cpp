// The library page over a real folder: the filter column's rows and what choosing one
// shows, and a write over a shown item (an autosave) redrawing that item without a reload.
#include "QuorbitEditor/Document/URLTagging.h"
#include "QuorbitEditor/Library/LibraryGridModel.h"
#include "QuorbitEditor/Library/LibraryViewController.h"

#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/VistrelCommon/Files/FileTextAttributes.h"
#include "Common/VistrelCommon/Files/LibraryMetadataHelper.h"
#include "Common/VistrelCommon/Settings/FeatureSwitches.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelCommon/tests/MovieFixture.h"
#include "Libraries/KorvaneKit/AutoSizingTokenField.h"
#include "Libraries/KorvaneKit/KRKSegmentedControl.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Library/LibraryPreviewPanel.h"
#include "QuorbitEditor/Library/TagViewController.h"
#include "TestSupport/QtPrinters.h"
#include "TestSupport/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Makes the test input: a plain 40 by 30 picture on disk, with its tags and application name
// attached to the file afterwards. A failed save, or tags that can't be set, are reported through
// EXPECT, so the test goes on and the path is returned regardless.
QString picture(const QDir& dir, const QString& name, const QStringList& tags,
                const QString& application) {
    const QString path = dir.filePath(name);
    // Every picture made here has the same size and colour, so the tests tell items apart by file
    // name, tags or application and not by content.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // The image format follows from the suffix of the name, so callers must pass one Qt can write,
    // such as ".png".
    EXPECT_TRUE(image.save(path));
    // Metadata can be attached once the file exists, hence after the save. An empty list or an
    // empty application writes nothing at all, which is how the "Untagged" items are made.
    if (!tags.isEmpty()) {
        EXPECT_TRUE(URLTagging::setTags(path, tags));
    }
    if (!application.isEmpty())
        URLVistrelCommon1::setMetadataStringValue(
            path, application, QString::fromLatin1(CaptureMetadata::kApplicationNameAttribute));
    return path;
}

// The filter column's rows, "title (count)" or the bare title where the count is blank;
// the type rows, then the outline's sections and their rows.
QStringList rows(const LibraryViewController& library) {
    QStringList titles;
    // Column 0 holds the title and column 1 the count as text. A count of zero is the text "0" and
    // gives "Videos (0)", while an empty text gives the bare title, so the two cases stay distinct
    // in the comparisons.
    const auto add = [&](const QTreeWidgetItem* row) {
        titles << (row->text(1).isEmpty()
                       ? row->text(0)
                       : QStringLiteral("%1 (%2)").arg(row->text(0), row->text(1)));
    };
    // The order of these two names fixes the order of the result, which the tests compare as one
    // whole list.
    for (const char* name : {"LibraryTypeFilterList", "LibraryOutlineFilterList"}) {
        const auto* list = library.findChild<QTreeWidget*>(QString::fromLatin1(name));
        // A list that isn't found adds no rows, so it shows up as a failed comparison instead of a
        // crash. The items are read, not the painted rows, so the children of a closed section are
        // listed too.
        for (int top = 0; list && top < list->topLevelItemCount(); ++top) {
            add(list->topLevelItem(top));
            for (int child = 0; child < list->topLevelItem(top)->childCount(); ++child)
                add(list->topLevelItem(top)->child(child));
        }
    }
    return titles;
}

// Finds the list by its object name at any depth below the page. The result is null if the name
// changes, and the callers use it without a check.
QTreeWidget* typeList(LibraryViewController& library) {
    return library.findChild<QTreeWidget*>(QStringLiteral("LibraryTypeFilterList"));
}

QTreeWidget* outline(LibraryViewController& library) {
    return library.findChild<QTreeWidget*>(QStringLiteral("LibraryOutlineFilterList"));
}

// The outline's row of a tag or application, by title.
QTreeWidgetItem* outlineRow(LibraryViewController& library, const QString& title) {
    // The recursive flag is needed because tags and applications are children of the section rows;
    // without it only the sections would be searched. The match keeps letter case, and the first
    // hit wins if a tag and an application share a title.
    const auto found = outline(library)->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Sends the press and the release directly to the widget, so its handlers have run when this
// returns. The point is in the widget's own coordinates; for a tree that means its viewport, since
// that is what visualItemRect measures in.
void clickAt(QWidget* widget, const QPoint& where) {
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The left button is among the held buttons during the press and no longer during the
        // release, which is how Qt reports a real click.
        QMouseEvent event(type, where, widget->mapToGlobal(where), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

// What a click on the row does, with Ctrl held to add it to the chosen rows.
void clickRow(QTreeWidget* list, QTreeWidgetItem* row, bool adding = false) {
    // A failed assertion here leaves this helper only, not the calling test, so a missing row is
    // reported and the test's later checks still run.
    ASSERT_TRUE(row);
    // Goes through the selection and not through mouse events, so it also works on a page that was
    // never shown and on rows inside a closed section. Choosing "A" and then "B" with adding
    // leaves both selected; without adding, "B" replaces "A".
    list->setCurrentItem(row, 0,
                         adding ? QItemSelectionModel::Select | QItemSelectionModel::Rows
                                : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QStringList shownTitles(LibraryViewController& library) {
    QStringList titles;
    for (const auto& item : library.browser().currentFiles())
        titles << item->imageTitle();
    // Sorted by title, so that a comparison doesn't depend on the current sort order;
    // orderedTitles is the variant for checking the order itself.
    titles.sort();
    return titles;
}

// Waits for a total number of finished loads since the page was made: 1 is the first load, 2 the
// reload after it. More loads than asked for also pass, so a test that needs an exact number must
// compare loadCount itself.
bool loaded(LibraryViewController& library, int count) {
    return TestSupport::waitUntil([&] { return library.loadCount() >= count; }, 20s);
}

// The sort control's button of a sort group, clicked as a person does.
void clickSortButton(LibraryViewController& library, int group) {
    // The sort group's number is also the segment's number, and the button's object name is built
    // from it.
    auto* button = library.sortControl()->findChild<QAbstractButton*>(
        QStringLiteral("KRKSegment%1").arg(group));
    // Asks whether the button would show if its control did, so this works on a page that was
    // never shown, yet still fails for a button switched off by its preference.
    ASSERT_TRUE(button && button->isVisibleTo(library.sortControl())) << group;
    button->click();
}

// The sort buttons shown, in order.
QStringList sortButtons(LibraryViewController& library) {
    QStringList titles;
    // Hidden segments are skipped but keep their index, so a position in the returned list is not
    // a segment number.
    for (int i = 0; i < library.sortControl()->segmentCount(); ++i)
        if (library.sortControl()->isSegmentShown(i))
            titles << library.sortControl()->labelForSegment(i);
    return titles;
}

// Titles of the shown items in the grid's order.
QStringList orderedTitles(LibraryViewController& library) {
    QStringList titles;
    for (const auto& item : library.browser().currentFiles())
        titles << item->imageTitle();
    return titles;
}

TEST(LibraryViewController, FilterRowsCountTagsAndApplicationsAndChooseWhatShows) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    // The expected counts follow from these four files: "A" is on one, two and three, "B" on one
    // alone, the favourites tag on two, and four has no tag. All four carry the same application
    // name.
    picture(folder, QStringLiteral("one.png"), {"A", "B"}, QStringLiteral("Firefox"));
    picture(folder, QStringLiteral("two.png"), {"A", "Vistrel Favorites"},
            QStringLiteral("Firefox"));
    picture(folder, QStringLiteral("three.png"), {"A"}, QStringLiteral("Firefox"));
    picture(folder, QStringLiteral("four.png"), {}, QStringLiteral("Firefox"));
    LibraryViewController library(dir.path());
    library.openLibrary();
    // The rows are counted from what was loaded, so nothing may be read before the first load has
    // ended.
    ASSERT_TRUE(loaded(library, 1));
    // Favourites have their own row, never a tag row; nor has "untagged" in other letters.
    EXPECT_EQ(rows(library),
              QStringList({"All Files (4)", "Images (4)", "Videos (0)", "Animated GIFs (0)",
                           "Favorites (1)", "Applications", "Firefox (4)", "Tags", "Untagged (1)",
                           "A (3)", "B (1)"}));
    // Each step: the row clicked (Ctrl adds it to the chosen tags), what the grid shows.
    const struct {
        // The steps run in order on one library, and each starts from the choice the step before
        // it left. Adding "B" gives the items with both tags only because "A" was chosen just
        // before.
        const char* list;
        QString row;
        bool adding;
        QStringList shown;
    } cases[] = {
        {"outline", "Untagged", false, {"four"}},
        {"outline", "A", false, {"one", "three", "two"}},
        {"outline", "B", true, {"one"}}, // A and B: the items carrying both
        {"types", "Favorites", false, {"two"}},
        {"outline", "B", false, {"one"}},
        {"outline", "Firefox", false, {"four", "one", "three", "two"}}, // the tags are dropped
        {"types", "All Files", false, {"four", "one", "three", "two"}},
    };
    for (const auto& c : cases) {
        const bool inOutline = QByteArray(c.list) == "outline";
        QTreeWidget* list = inOutline ? outline(library) : typeList(library);
        // A title that isn't found gives a null row through value(0), which clickRow reports as a
        // failure.
        clickRow(list, list->findItems(c.row, Qt::MatchExactly | Qt::MatchRecursive).value(0),
                 c.adding);
        // The expected titles are alphabetical because shownTitles sorts them: "one", "three",
        // "two".
        EXPECT_EQ(shownTitles(library), c.shown) << c.row.toStdString();
        // One list holds the choice at a time.
        EXPECT_TRUE((inOutline ? typeList(library) : outline(library))->selectedItems().isEmpty())
            << c.row.toStdString();
    }
    // The last step chose "All Files", so no tag is left in the filter. The application from the
    // step before is still stored, so currentApplication being set doesn't mean that an
    // application row is the selected one.
    EXPECT_TRUE(library.browser().currentTagSet.isEmpty());
    EXPECT_EQ(library.browser().currentApplication, QStringLiteral("Firefox"));
}

TEST(LibraryViewController, ASectionTitleOpensOrClosesItsSectionAndKeepsTheChosenTags) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    picture(folder, QStringLiteral("one.png"), {"A", "B"}, QStringLiteral("Firefox"));
    picture(folder, QStringLiteral("two.png"), {"A"}, {});
    // Both stores must be cleared before the library is made: the filter and sort kept for the
    // session, and the stored open or closed state of the Tags section. Otherwise an earlier test
    // could decide whether the section starts closed.
    LibraryViewController::forgetSavedState();
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
        QStringLiteral("LibraryTagExpandStateKey"));
    LibraryViewController library(dir.path());
    // This test clicks at real positions, so the page needs a size and must be shown for its rows
    // to be laid out.
    library.resize(900, 600);
    library.show();
    library.openLibrary();
    ASSERT_TRUE(loaded(library, 1));
    // Closed at first; a click on its title opens it.
    QTreeWidgetItem* tags = outline(library)->topLevelItem(1);
    // Index 1, since the outline's first section is "Applications".
    ASSERT_EQ(tags->text(0), QStringLiteral("Tags"));
    EXPECT_FALSE(tags->isExpanded());
    // The centre of the row lies on its title and not on the branch arrow, so this checks that the
    // title itself opens the section.
    clickAt(outline(library)->viewport(), outline(library)->visualItemRect(tags).center());
    ASSERT_TRUE(tags->isExpanded());
    clickRow(outline(library), outlineRow(library, QStringLiteral("A")));
    clickRow(outline(library), outlineRow(library, QStringLiteral("B")), true);
    // Only "one" carries both tags; "two" has "A" alone and drops out once "B" is added.
    ASSERT_EQ(shownTitles(library), QStringList({"one"}));
    // A real click on the section's title: it closes, and the two tags still filter.
    const QRect title = outline(library)->visualItemRect(tags);
    clickAt(outline(library)->viewport(), title.center());
    EXPECT_FALSE(tags->isExpanded());
    // The section row must not become the selection, since a selected row stands for a filter
    // choice and would replace the two tags.
    EXPECT_FALSE(tags->isSelected());
    // The filter lives in the browser's tag set and not in the selected rows. That is why it
    // survives when the rows are hidden by closing the section.
    EXPECT_EQ(library.browser().currentTagSet, QSet<QString>({"A", "B"}));
    EXPECT_EQ(shownTitles(library), QStringList({"one"}));
    // The closed section is remembered: a rebuild keeps it closed, its rows unchosen, the
    // filter in force.
    library.rebuildFilterColumn();
    // Looked up again because the column was rebuilt; the item pointer from before the rebuild
    // must not be used any more.
    tags = outline(library)->topLevelItem(1);
    EXPECT_FALSE(tags->isExpanded());
    // No row is selected while the section is closed, yet the next check still sees the filtered
    // items: an empty selection is not the same as no filter.
    EXPECT_TRUE(outline(library)->selectedItems().isEmpty());
    EXPECT_EQ(shownTitles(library), QStringList({"one"}));
    clickAt(outline(library)->viewport(), outline(library)->visualItemRect(tags).center());
    EXPECT_TRUE(tags->isExpanded());
    // Cleared again at the end, since both stores outlive this library and would change what a
    // later test starts with.
    LibraryViewController::forgetSavedState();
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
        QStringLiteral("LibraryTagExpandStateKey"));
}

TEST(LibraryViewController, AnEmptyLibraryHasOnlyTheFixedRows) {
    QTemporaryDir dir;
    LibraryViewController library(dir.path());
    library.openLibrary();
    // An empty folder also counts as one finished load, so this wait ends.
    ASSERT_TRUE(loaded(library, 1));
    // Blank counts, and of the outline only its two sections and "Untagged".
    EXPECT_EQ(rows(library), QStringList({"All Files", "Images", "Videos", "Animated GIFs",
                                          "Favorites", "Applications", "Tags", "Untagged"}));
    EXPECT_TRUE(library.browser().currentFiles().isEmpty());
    // A folder without files is not reported as a filter that found nothing.
    EXPECT_FALSE(library.browser().showsNoResults());
}

TEST(LibraryViewController, AnAutosaveRedrawsItsItemAndANewFileReloadsOnce) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString shot = picture(folder, QStringLiteral("shot.png"), {}, {});
    picture(folder, QStringLiteral("other.png"), {}, {});
    LibraryViewController library(dir.path());
    library.openLibrary();
    ASSERT_TRUE(loaded(library, 1));
    auto* model = qobject_cast<LibraryGridModel*>(library.grid()->model());
    ASSERT_TRUE(model);
    // Connected after the first load, so the list holds only the redraws that come later. It
    // records the first row of a changed range, which is enough for a signal about a single item.
    QList<int> redrawnRows;
    QObject::connect(model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from) { redrawnRows << from.row(); });
    // The same size but another colour, so the file's content really differs from what the grid
    // has read.
    QImage changed(40, 30, QImage::Format_RGB32);
    changed.fill(Qt::red);
    QByteArray png;
    {
        // The buffer writes into png and is closed at the end of this block, before the bytes are
        // used.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        changed.save(&buffer, "PNG");
    }
    // Replaces the content of a file that is already listed, which is what an autosave does. The
    // file's name, and so its place in the library, stays the same.
    ASSERT_TRUE(Platform::FileSystem::writeFileAtomically(shot, png));
    const int row = model->rowOfPath(shot);
    // The redraw comes from noticing the change on disk and not from a call made here, so it has
    // to be waited for.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return redrawnRows.contains(row); }, 20s))
        << "the item is drawn again";
    // A new file reloads; the autosave before it did not.
    picture(folder, QStringLiteral("new.png"), {}, {});
    ASSERT_TRUE(loaded(library, 2));
    // The exact number matters here, since the wait above accepts more. A count of 2 is the first
    // load and the one for new.png, which leaves no load for the rewrite of shot.png.
    EXPECT_EQ(library.loadCount(), 2);
    EXPECT_EQ(shownTitles(library), QStringList({"new", "other", "shot"}));
}

// Every cell of the grid gets a picture: an image file its own, a movie its first frame.
TEST(LibraryViewController, TheGridShowsAPictureForImagesAndTheFirstFrameForMovies) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    picture(folder, QStringLiteral("shot.png"), {}, {});
    // The movie is one plain colour, different from the picture's, so the middle of a cell tells
    // whether it shows its own file.
    ASSERT_TRUE(writeTestMovie(folder.filePath(QStringLiteral("clip.mp4")), QSize(64, 48), 5,
                               QColor(200, 30, 30)));
    LibraryViewController library(dir.path());
    library.openLibrary();
    ASSERT_TRUE(loaded(library, 1));
    auto* model = qobject_cast<LibraryGridModel*>(library.grid()->model());
    ASSERT_TRUE(model);
    const struct Case {
        const char* file;
        QColor colour;
    } cases[] = {{"shot.png", Qt::darkCyan}, {"clip.mp4", QColor(200, 30, 30)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const int row = model->rowOfPath(folder.filePath(QString::fromLatin1(c.file)));
        // A row below zero would mean that the file isn't listed; waiting for its picture would
        // then just run into the time limit.
        ASSERT_GE(row, 0);
        QImage shown;
        // The cell's picture may arrive after the load has ended, and until then the model returns
        // a null image. Each round lets pending events run and then asks the model again.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                QApplication::processEvents();
                shown = model->data(model->index(row), Qt::DecorationRole).value<QImage>();
                return !shown.isNull();
            },
            20s))
            << "the cell stays blank";
        // The middle pixel is taken so that a border or margin around the picture can't affect the
        // result.
        const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        // The three channel differences are added up and may reach 40 together, because encoding a
        // movie shifts its colours a little. For (200, 30, 30) a pixel of (190, 38, 36) gives 10 +
        // 8 + 6 = 24 and passes; the dark cyan of the other file is far outside.
        EXPECT_LE(std::abs(middle.red() - c.colour.red()) +
                      std::abs(middle.green() - c.colour.green()) +
                      std::abs(middle.blue() - c.colour.blue()),
                  40)
            << middle.name().toStdString();
    }
#ifdef VISTREL_SCREENSHOT_DIR
    // Built only when the directory macro is defined. It writes one picture of the grid per theme
    // for a person to look at and adds no checks to the test.
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    library.view()->resize(520, 300);
    library.view()->show();
    for (const char* theme : {"Light", "Dark"}) {
        KRKThemeManager::sharedInstance().setThemeKey(QString::fromLatin1(theme));
        // Several rounds, because handling one event can queue further ones, such as a repaint
        // after the new theme is applied.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        library.view()->grab().save(
            QStringLiteral(VISTREL_SCREENSHOT_DIR "/library-grid-movie-%1.png")
                .arg(QString::fromLatin1(theme).toLower()));
    }
    // The theme manager is shared by the whole process, so the theme is set back for the tests
    // that follow.
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Light"));
#endif
}

QStringList menuTitles(const QMenu& menu) {
    QStringList titles;
    // A separator becomes "-", so that the grouping of the menu is compared together with its
    // titles.
    for (const QAction* action : menu.actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

TEST(LibraryViewController, TheItemMenuFollowsTheSelection) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString a = picture(folder, QStringLiteral("a.png"), {}, {});
    const QString b = picture(folder, QStringLiteral("b.png"), {}, {});
    LibraryViewController library(dir.path());
    library.openLibrary();
    ASSERT_TRUE(loaded(library, 1));
    auto* model = qobject_cast<LibraryGridModel*>(library.grid()->model());
    // Without the editor's Share menu there is no Share row.
    {
        // The menu belongs to the caller, so the unique_ptr frees it at the end of each block,
        // before the next one is built.
        std::unique_ptr<QMenu> menu(library.contextMenuForItem(model->rowOfPath(a)));
        EXPECT_EQ(menuTitles(*menu),
                  QStringList({"Edit Item...", "-", "Move to Trash", "-", "Get Info...",
                               "Rename...", "Duplicate", "-", "Export...", "-", "Reveal in Finder",
                               "-", "Copy", "-", "Tags..."}));
        // Nothing was selected before, so building the menu for an item outside the selection also
        // selects that item.
        EXPECT_EQ(library.selectedPaths(), QStringList({a}));
    }
    // A right click inside a multiple selection keeps it: no Copy, no Share, Combine instead.
    QStringList shared;
    // The builder belongs to the class and not to one library, and it captures the local list by
    // reference. It must therefore be taken out again before this test ends.
    LibraryViewController::setShareMenuBuilder([&](QMenu& menu, const QString& path) {
        shared << path;
        menu.addAction(QStringLiteral("Output"));
    });
    library.selectItemWithURLs({a, b});
    {
        std::unique_ptr<QMenu> menu(library.contextMenuForItem(model->rowOfPath(b)));
        const QStringList titles = menuTitles(*menu);
        // With two items selected, the titles that act on the selection change to their plural
        // form, and the full list of the single item no longer applies.
        EXPECT_TRUE(titles.contains("Edit Items...") && titles.contains("Export Items...") &&
                    titles.contains("Combine Images..."));
        EXPECT_FALSE(titles.contains("Copy") || titles.contains("Share"));
        EXPECT_EQ(library.selectedPaths().size(), 2);
    }
    library.selectItemWithURLs({b});
    {
        std::unique_ptr<QMenu> menu(library.contextMenuForItem(model->rowOfPath(b)));
        EXPECT_TRUE(menuTitles(*menu).contains("Share"));
        // Exactly one path, so the builder ran for the single selection and was not called for the
        // menu of the two items.
        EXPECT_EQ(shared, QStringList({b}));
    }
    // An empty builder brings back the state without a Share row and drops the reference to the
    // local list.
    LibraryViewController::setShareMenuBuilder({});

    // Duplicate: a " copy" beside the original, listed at once.
    library.duplicateItems();
    const QString copy = folder.filePath(QStringLiteral("b copy.png"));
    // The copy reaches the grid only after the library has noticed it, so its title is waited for
    // before the files are checked.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return shownTitles(library).contains(QStringLiteral("b copy")); }, 20s));
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_TRUE(QFile::exists(b));
}

TEST(LibraryViewController, OneStarOfASelectionSetsAllAndTurnsOffWhateverTheCase) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    QStringList paths;
    for (int i = 0; i < 5; ++i)
        paths << picture(folder, QStringLiteral("shot %1.png").arg(i), {}, {});
    // This file already has the favourites tag in lower case and a second tag. It stays outside
    // the selection, so the click below must leave it alone.
    const QString other =
        picture(folder, QStringLiteral("other.png"), {"vistrel favorites", "Keep"}, {});
    LibraryViewController library(dir.path());
    library.resize(1000, 700);
    library.show();
    library.openLibrary();
    ASSERT_TRUE(loaded(library, 1));
    library.selectItemWithURLs(paths);
    // The selection has to be complete before the click; with fewer items selected the star would
    // set fewer files.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return library.selectedPaths().size() == 5; }, 20s));
    // Lets the pending layout finish, so that the cell's rectangle below is the one the click will
    // meet.
    QApplication::processEvents();
    // A click on the star of one selected cell.
    auto* model = qobject_cast<LibraryGridModel*>(library.grid()->model());
    const QModelIndex index = model->index(model->rowOfPath(paths[2]));
    // The star's place is computed by the delegate's own function from the cell's rectangle and
    // the thumbnail size, so the test follows a change of the layout. The result is in viewport
    // coordinates.
    const QPoint star =
        LibraryCellDelegate::starRect(library.grid()->visualRect(index), model->thumbnailSide())
            .center();
    // A press without a release: the star acts on the press already.
    QMouseEvent press(QEvent::MouseButtonPress, star, library.grid()->viewport()->mapToGlobal(star),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(library.grid()->viewport(), &press);
    // The third cell was clicked, yet all five files get the tag, because that cell is part of the
    // selection.
    for (const QString& path : paths)
        EXPECT_EQ(URLTagging::tags(path), QStringList({"Vistrel Favorites"})) << path.toStdString();
    // The type row counts the favourites at once, "vistrel favorites" among them.
    EXPECT_TRUE(rows(library).contains(QStringLiteral("Favorites (6)")))
        << rows(library).join(", ").toStdString();
    // Off: the favourites tag goes in the letter case it has, other tags stay.
    EXPECT_FALSE(library.toggleFavoriteForItemURL(other));
    // The toggle returned false, which stands for "no longer a favourite". It acted on the given
    // file and not on the selection, so the five files keep their tag.
    EXPECT_EQ(URLTagging::tags(other), QStringList({"Keep"}));
    // Five selected files and "other" made 6; taking "other" out leaves 5.
    EXPECT_TRUE(rows(library).contains(QStringLiteral("Favorites (5)")))
        << rows(library).join(", ").toStdString();
}

TEST(LibraryViewController, DeletingATagTakesThatNameOffEveryFileAfterTheSheet) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString one = picture(folder, QStringLiteral("one.png"), {"Receipts", "Work"}, {});
    const QString two = picture(folder, QStringLiteral("two.png"), {"Receipts"}, {});
    // Found by the tag's filter (case ignored), but only the exact name is taken off.
    const QString three = picture(folder, QStringLiteral("three.png"), {"receipts"}, {});
    LibraryViewController library(dir.path());
    library.openLibrary();
    ASSERT_TRUE(loaded(library, 1));
    // A tag row counts what choosing it shows: letter case ignored.
    ASSERT_TRUE(rows(library).contains(QStringLiteral("Receipts (3)")))
        << rows(library).join(", ").toStdString();
    // "Untagged" is a fixed row and not a tag, so there is nothing to remove for it.
    EXPECT_TRUE(library.tagsToRemove(QStringLiteral("Untagged")).isEmpty());
    // With no tag row chosen yet, the result is just the tag that was asked for.
    EXPECT_EQ(library.tagsToRemove(QStringLiteral("Receipts")), QStringList({"Receipts"}));
    // Several chosen tag rows are all removed ("Untagged" among them is not a tag).
    clickRow(outline(library), outlineRow(library, QStringLiteral("Receipts")));
    clickRow(outline(library), outlineRow(library, QStringLiteral("Work")), true);
    clickRow(outline(library), outlineRow(library, QStringLiteral("Untagged")), true);
    // The row asked for is one of the chosen ones, so the whole choice is returned and not "Work"
    // alone. "Untagged" is chosen too but is left out.
    EXPECT_EQ(library.tagsToRemove(QStringLiteral("Work")), QStringList({"Receipts", "Work"}));

    // Cancel comes first because it must leave the files as they are; the second pass then deletes
    // from the same unchanged files.
    for (const int answer :
         {Platform::Alert::kSecondButtonReturn, Platform::Alert::kFirstButtonReturn}) {
        // Emptied in each pass, so that the count of one below covers this pass alone.
        Platform::Alert::clearRecordedAlerts();
        // Answers the sheet in place of a person, so that removeTags doesn't wait for a click. The
        // answer is copied into the script, which keeps it valid until the script is taken out.
        Platform::Alert::setTestScript([answer](const Platform::Alert&) {
            return Platform::Alert::Answer{answer, false};
        });
        // Choosing this row alone drops the three rows chosen before. Otherwise "Work" would be
        // part of the choice and would be deleted too.
        clickRow(outline(library), outlineRow(library, QStringLiteral("Receipts")));
        library.removeTags(library.tagsToRemove(QStringLiteral("Receipts")));
        // Taken out before the checks, so that a failed assertion can't leave the script in place
        // for later tests.
        Platform::Alert::setTestScript({});
        ASSERT_EQ(Platform::Alert::recordedAlerts().size(), 1);
        const Platform::Alert sheet = Platform::Alert::recordedAlerts().first();
        EXPECT_EQ(sheet.messageText, QStringLiteral("Do you want to delete the tag \"Receipts\"?"));
        EXPECT_EQ(sheet.informativeText, QStringLiteral("You can't undo this action."));
        EXPECT_EQ(sheet.buttons, QStringList({"Delete Tag", "Cancel"}));
        // The second button is "Cancel", as the list of buttons just compared shows.
        if (answer == Platform::Alert::kSecondButtonReturn) {
            EXPECT_EQ(URLTagging::tags(one), QStringList({"Receipts", "Work"}))
                << "Cancel changes nothing";
            // The checks below describe the state after a deletion and would fail here.
            continue;
        }
        // Only the deleted tag leaves the file; its other tag stays.
        EXPECT_EQ(URLTagging::tags(one), QStringList({"Work"}));
        EXPECT_TRUE(URLTagging::tags(two).isEmpty());
        EXPECT_EQ(URLTagging::tags(three), QStringList({"receipts"}));
        // The chosen tag no longer exists after the deletion, so the choice falls back to "All
        // Files" and the grid shows all three pictures again.
        ASSERT_EQ(typeList(library)->selectedItems().size(), 1);
        EXPECT_EQ(typeList(library)->selectedItems().first()->text(0), QStringLiteral("All Files"));
        EXPECT_EQ(shownTitles(library).size(), 3);
    }
}

TEST(LibraryViewController, TheTagPopoverWritesWhatItHoldsWhenItCloses) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    // One file has the favourites tag and the other has none, to show that the pop-over neither
    // lists that tag nor loses it when it writes.
    const QString a = picture(folder, QStringLiteral("a.png"), {"Vistrel Favorites"}, {});
    const QString b = picture(folder, QStringLiteral("b.png"), {}, {});
    LibraryViewController library(dir.path());
    library.resize(900, 600);
    library.show();
    library.openLibrary();
    ASSERT_TRUE(loaded(library, 1));
    library.selectItemWithURLs({a, b});
    // A reload the watcher started may hold the selection until it ends.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return library.selectedPaths().size() == 2; }, 20s));
    // Declared after the library that is its parent, so it is destroyed first and detaches itself.
    // In the other order the parent would try to delete an object on the stack.
    QWidget button(&library);
    library.showTaggingPopupOnBottomBar(&button);
    ASSERT_TRUE(library.tagViewController());
    EXPECT_EQ(library.tagViewController()->title(), QStringLiteral("Assigning tags to 2 items"));
    EXPECT_TRUE(library.tagViewController()->tokenField()->tokens().isEmpty())
        << "favourites never show";
    // Typed, not yet ended with Return, when the pop-over closes.
    library.tagViewController()->tokenField()->setEditingText(QStringLiteral("Receipts"));
    // Closing is what writes the tags; no other call saves the text that was typed.
    library.popover()->close();
    // The controller goes away some time after the close, and the files are read only then.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !library.tagViewController(); }, 20s));
    // The new tag is added behind the tags each file already has, so "a" ends with two tags and
    // "b" with one.
    EXPECT_EQ(URLTagging::tags(a), QStringList({"Vistrel Favorites", "Receipts"}));
    EXPECT_EQ(URLTagging::tags(b), QStringList({"Receipts"}));
    EXPECT_TRUE(rows(library).contains(QStringLiteral("Receipts (2)")))
        << rows(library).join(", ").toStdString();
    // Nothing selected: the bottom bar's button opens nothing.
    library.selectItemWithURLs({});
    library.showTaggingPopupOnBottomBar(&button);
    EXPECT_FALSE(library.tagViewController());
}

} // namespace

namespace {

TEST(LibraryViewController,
     ALaterLibraryOfTheSessionRestoresFilterAndSortUntilTheStateIsForgotten) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    picture(folder, QStringLiteral("b.png"), {"Receipts"}, {});
    picture(folder, QStringLiteral("a.png"), {}, {});
    LibraryViewController::forgetSavedState();
    {
        // The inner block destroys this library before the next one is made, so the filter and
        // sort can only come back through the saved state.
        LibraryViewController library(dir.path());
        library.openLibrary();
        ASSERT_TRUE(loaded(library, 1));
        clickRow(outline(library), outlineRow(library, QStringLiteral("Receipts")));
        clickSortButton(library, CaptureBrowserController::Name);
        EXPECT_EQ(shownTitles(library), QStringList({"b"}));
    }
    // Each call makes a fresh library, waits for its load and reads three things: the sort group,
    // the title of the chosen row and the shown files. The values are copied out, so they stay
    // valid when the library is destroyed on return.
    const auto state = [&] {
        LibraryViewController library(dir.path());
        library.openLibrary();
        // EXPECT and not ASSERT, because an assertion that returns early can't be used in a
        // function with a result.
        EXPECT_TRUE(loaded(library, 1));
        const QList<QTreeWidgetItem*> chosen =
            typeList(library)->selectedItems() + outline(library)->selectedItems();
        // The title is empty unless exactly one row is selected across both lists, so "no row
        // chosen" and "several chosen" look the same here.
        return std::tuple(library.browser().sortGroup(),
                          chosen.size() == 1 ? chosen.first()->text(0) : QString(),
                          shownTitles(library));
    };
    // The Tags section is closed: no row shows the restored tag, which still filters.
    EXPECT_EQ(state(),
              std::tuple(quint32(CaptureBrowserController::Name), QString(), QStringList({"b"})));
    // What the editor does when it quits: the next library shows all files by date.
    LibraryViewController::forgetSavedState();
    // The titles are sorted by shownTitles, so this shows that both files are back; the sort by
    // date is proved by the group alone.
    EXPECT_EQ(state(), std::tuple(quint32(CaptureBrowserController::DateModified),
                                  QStringLiteral("All Files"), QStringList({"a", "b"})));
}

} // namespace

namespace {

TEST(LibraryViewController, SpacePreviewsTheSelectionAndFollowsItWhileOpen) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString a = picture(folder, QStringLiteral("a.png"), {}, {});
    const QString b = folder.filePath(QStringLiteral("b.png"));
    // Larger than the preview's picture area, so the size check below sees a picture that had to
    // be scaled down.
    QImage large(1600, 900, QImage::Format_RGB32);
    large.fill(Qt::magenta);
    ASSERT_TRUE(large.save(b));
    LibraryViewController library(dir.path());
    library.resize(900, 600);
    library.show();
    library.openLibrary();
    ASSERT_TRUE(loaded(library, 1));
    library.selectItemWithURLs({b});
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return library.selectedPaths() == QStringList{b}; }, 20s));
    // The key goes directly to the grid, so the test doesn't depend on which window has the focus.
    // Space carries its text as well, as a typed key would.
    const auto press = [&](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier,
                        key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QApplication::sendEvent(library.grid(), &event);
    };
    press(Qt::Key_Space);
    // The panel exists once Space has been pressed. It isn't destroyed when it is hidden later,
    // which is why the last check can still ask it.
    ASSERT_TRUE(library.previewPanel());
    EXPECT_TRUE(library.previewPanel()->isVisible());
    EXPECT_EQ(library.previewPanel()->shownPath(), b);
    // Fitted into the window, the picture's shape kept.
    EXPECT_EQ(library.previewPanel()->pictureSize(), QSize(720, 405));
    EXPECT_EQ(library.previewPanel()->caption(), QStringLiteral("b.png"));
    library.selectItemWithURLs({a});
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return library.selectedPaths() == QStringList{a}; }, 20s));
    EXPECT_EQ(library.previewPanel()->shownPath(), a) << "follows the selection";
    // The second press closes the preview, although the selection has changed since it was opened.
    press(Qt::Key_Space);
    EXPECT_FALSE(library.previewPanel()->isVisible());
}

} // namespace

namespace {

TEST(LibraryViewController, BehindTheLibrarySwitchTheItemsAreAListTheArrowsWalk) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    picture(folder, QStringLiteral("a.png"), {}, {});
    picture(folder, QStringLiteral("b.png"), {}, {});
    picture(folder, QStringLiteral("c.png"), {}, {});
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    // The switch has to be on before the library is made, since the view mode is settled then and
    // not looked up again.
    shared.setValue(true, QString::fromLatin1(KRVFeatureSwitchingMojaveLibraryKey));
    LibraryViewController library(dir.path());
    // Removed directly after the library is made, so that a failure further down can't leave the
    // switch on for other tests. This library stays a list all the same.
    shared.removeFeatureSwitchOverrides();
    library.resize(900, 600);
    library.show();
    library.openLibrary();
    ASSERT_TRUE(loaded(library, 1));
    EXPECT_EQ(library.grid()->viewMode(), QListView::ListMode);
    auto* model = qobject_cast<LibraryGridModel*>(library.grid()->model());
    ASSERT_TRUE(model->listMode());
    // The middle one of three items, so that both Down and Up have a row to go to.
    const QString first = model->itemAt(1)->fileURL();
    library.selectItemWithURLs({first});
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return library.selectedPaths() == QStringList{first}; }, 20s));
    QApplication::processEvents();
    const QRect row = library.grid()->visualRect(model->index(1));
    EXPECT_EQ(row.height(), LibraryCellDelegate::kListRowHeight);
    // The page is 900 wide and the filter column takes a part of that. More than 600 is far beyond
    // the width of a single grid cell and shows that the row fills the list.
    EXPECT_GT(row.width(), 600) << "a row spans the list";
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(library.grid(), &down);
    // Down moves from row 1 to row 2 and replaces the selection instead of extending it; Up then
    // goes back to row 1.
    EXPECT_EQ(library.selectedPaths(), QStringList{model->itemAt(2)->fileURL()});
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(library.grid(), &up);
    EXPECT_EQ(library.selectedPaths(), QStringList{first});
    // And the switch off: the grid.
    LibraryViewController grid(dir.path());
    // This page was made after the override was removed, so it has the normal grid while the first
    // one is still a list.
    EXPECT_EQ(grid.grid()->viewMode(), QListView::IconMode);
}

} // namespace

namespace {

TEST(LibraryViewController, FilesDroppedInAreImportedAndSelectedOnceTheyAreListed) {
    QTemporaryDir library;
    QTemporaryDir outside;
    // The auto-save directory is pointed at the library's folder, where the imported file is
    // expected below.
    ASSERT_TRUE(AutoSaveDirectoryHelper::setAutoSaveDirectory(library.path()));
    // Kept in a second folder, so that the file can reach the library only by being imported.
    const QString dropped =
        picture(QDir(outside.path()), QStringLiteral("From elsewhere.png"), {}, {});
    LibraryViewController view(library.path());
    view.openLibrary();
    ASSERT_TRUE(loaded(view, 1));
    // The grid takes drops at all (a static list view turns them off).
    EXPECT_TRUE(view.grid()->viewport()->acceptDrops());
    QMimeData data;
    // A local file and a web address in one drop: the drop is accepted for the file, and the
    // address adds no item.
    data.setUrls(
        {QUrl::fromLocalFile(dropped), QUrl(QStringLiteral("https://example.test/picture.png"))});
    ASSERT_TRUE(view.collectionViewCanDrop(&data));
    ASSERT_TRUE(view.collectionViewDrop(&data));
    // The selection can be made only once the new file is listed, which happens after the drop
    // call has returned.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return view.selectedPaths().size() == 1; }, 20s));
    const QString imported = view.selectedPaths().first();
    // Only the folder is compared, so the import is free to choose the file's name.
    EXPECT_EQ(QFileInfo(imported).path(), QFileInfo(library.path()).absoluteFilePath());
    EXPECT_TRUE(QFile::exists(dropped)) << "the original stays where it was";
    // Only addresses, none of them a file: nothing to take.
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.test/picture.png"))});
    EXPECT_FALSE(view.collectionViewCanDrop(&remote));
}

} // namespace

namespace {

// A project of one colour; false when it was not written.
bool writeProject(const QString& path, const QColor& colour) {
    // The document gets one background image that fills its canvas. The bitmap has 40 by 30 pixels
    // for a size of 40 by 30, so rendering it at its own scale gives a picture of the same size,
    // which the drag test relies on.
    auto document = std::make_shared<ImageDocument>();
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(40, 30)));
    document->setCanvasSize(QSizeF(40, 30));
    Platform::Error error;
    return document->writeToURL(path, DocumentFileTypes::kProjectType, &error);
}

TEST(LibraryViewController, DragsOfUpTo24ProjectsOfferRenderedImagesMoreOfferTheProjects) {
    // The document types must be registered before any project is written or read.
    QuorbitDocument::registerAll();
    QTemporaryDir dir;
    const QDir folder(dir.path());
    QStringList projects;
    // One more than the 24 that are still rendered, so that both sides of the limit are tested
    // with the same files.
    for (int i = 0; i < 25; ++i) {
        // The number is padded to two digits, "board 00" to "board 24", so that the order by name
        // equals the order by number.
        projects << folder.filePath(
            QStringLiteral("board %1.vistproj").arg(i, 2, 10, QLatin1Char('0')));
        // The hue grows by 14 per project, up to 24 × 14 = 336, which stays within the range of 0
        // to 359 and gives each project a colour of its own.
        ASSERT_TRUE(writeProject(projects.last(), QColor::fromHsv(i * 14, 200, 220)));
    }
    LibraryViewController library(dir.path());
    library.openLibrary();
    ASSERT_TRUE(loaded(library, 1));
    const QStringList twentyFour = projects.mid(0, 24);
    library.selectItemWithURLs(twentyFour);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return library.selectedPaths().size() == 24; }, 20s));
    const auto rendered = library.filesForPasteboard();
    // The result is optional: an empty one means that no drag can start, which is not the same as
    // an empty list of files.
    ASSERT_TRUE(rendered);
    ASSERT_EQ(rendered->size(), 24);
    // A set, so that files from the same folder count once; its size then tells whether the drag
    // used a single folder.
    QSet<QString> folders;
    for (const QString& file : *rendered) {
        folders.insert(QFileInfo(file).path());
        EXPECT_TRUE(file.endsWith(QStringLiteral(".png"))) << file.toStdString();
        EXPECT_EQ(QImage(file).size(), QSize(40, 30)) << file.toStdString();
        // The rendered files lie outside the library, which would otherwise list them as new
        // items.
        EXPECT_FALSE(file.startsWith(dir.path()));
    }
    EXPECT_EQ(folders.size(), 1) << "one folder per drag";
    // A second drag gets a folder of its own.
    EXPECT_NE(QFileInfo(library.filesForPasteboard()->first()).path(), *folders.begin());

    library.selectItemWithURLs(projects);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return library.selectedPaths().size() == 25; }, 20s));
    const auto asIs = library.filesForPasteboard();
    ASSERT_TRUE(asIs);
    // Compared as sets because the order of the files in a drag doesn't matter. These are the
    // projects' own paths, with nothing rendered.
    EXPECT_EQ(QSet<QString>(asIs->begin(), asIs->end()),
              QSet<QString>(projects.begin(), projects.end()));

    // A project that does not read: no drag, never a stale file.
    QFile broken(projects.first());
    // Overwritten in place, so the path stays listed and selectable. This project was rendered for
    // the first drag, so an image of its old content has existed.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a project");
    broken.close();
    library.selectItemWithURLs({projects.first()});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return library.selectedPaths().size() == 1; }, 20s));
    EXPECT_FALSE(library.filesForPasteboard());
}

} // namespace

namespace {

TEST(LibraryViewController, SortButtonsKeepADirectionEachAndShowWhatTheirPreferencesSay) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    // Sizes a < c < b; b is the newest and a the oldest.
    const auto noisy = [&](const char* name, int side) {
        // The pattern keeps the PNG from shrinking to almost nothing, as a plain colour would, so
        // that the file size really grows with the side: 20, 80 and 300 pixels.
        QImage image(side, side, QImage::Format_RGB32);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
        ASSERT_TRUE(image.save(folder.filePath(QString::fromLatin1(name))));
    };
    noisy("a.png", 20);
    noisy("c.png", 80);
    noisy("b.png", 300);
    // Read once, so that all three ages are measured from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    // Seconds before now. The order by age (a, c, b from the oldest) is the reverse of the order
    // of saving for none of the sorts tested by name, so "b", "c", "a" can come only from the
    // date.
    const std::pair<const char*, int> ages[] = {{"a.png", 300}, {"c.png", 200}, {"b.png", 100}};
    for (const auto& [name, seconds] : ages) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        // Opened for reading and writing, which leaves the content alone; changing a file's time
        // through QFile needs it open.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(now.addSecs(-seconds), QFileDevice::FileModificationTime));
    }
    LibraryViewController::forgetSavedState();
    Platform::UserDefaults& prefs = Platform::UserDefaults::standardUserDefaults();
    // Without stored values the library falls back to its default buttons, which the first checks
    // below describe.
    for (const char* name :
         {LibraryViewController::kCaptureDateSortControlPref,
          LibraryViewController::kNameSortControlPref, LibraryViewController::kSizeSortControlPref,
          LibraryViewController::kLanguageSortControlPref})
        prefs.removeObjectForKey(QString::fromLatin1(name));
    LibraryViewController library(dir.path());
    library.openLibrary();
    ASSERT_TRUE(loaded(library, 1));
    EXPECT_EQ(sortButtons(library), QStringList({"Date Modified", "Date Created", "Name", "Size"}));
    // The starting order is by modification date with the newest first, and the arrow points down
    // for it.
    EXPECT_EQ(orderedTitles(library), QStringList({"b", "c", "a"}));
    EXPECT_TRUE(library.sortControl()->sortArrowState());

    // Each click: the group the control chose, the order and the arrow it shows.
    struct Step {
        // The group doubles as the segment's index, so it serves both to click the button and to
        // check the selected segment.
        int group;
        QStringList order;
        bool arrowDown;
    };
    // The steps build on each other, since each button remembers its direction. "Name" is turned
    // in the second step and must still be turned in the fourth, after "Size" was used in between.
    const Step steps[] = {
        {CaptureBrowserController::Name, {"a", "b", "c"}, false}, // a new button starts A to Z
        {CaptureBrowserController::Name, {"c", "b", "a"}, true},  // a second click turns it
        {CaptureBrowserController::Size, {"a", "c", "b"}, false}, // smallest first
        {CaptureBrowserController::Name, {"c", "b", "a"}, true},  // Name kept its direction
        {CaptureBrowserController::DateModified, {"b", "c", "a"}, true},
        {CaptureBrowserController::DateModified, {"a", "c", "b"}, false},
    };
    for (const Step& step : steps) {
        clickSortButton(library, step.group);
        EXPECT_EQ(library.sortControl()->selectedSegment(), step.group);
        EXPECT_EQ(library.browser().sortGroup(), quint32(step.group));
        EXPECT_EQ(orderedTitles(library), step.order) << step.group;
        EXPECT_EQ(library.sortControl()->sortArrowState(), step.arrowDown) << step.group;
    }

    // The control's menu switches a button off through its preference; the button the grid
    // was sorted by going away sorts by the first button again.
    clickSortButton(library, CaptureBrowserController::Size);
    // Passed as the owner of the menu's actions, so it has to live until the last of them has been
    // triggered.
    QObject owner;
    const QList<QAction*> menu = library.sortControl()->configurationActions(&owner);
    QStringList entries;
    for (QAction* action : menu)
        entries << QStringLiteral("%1%2").arg(
            action->text(), action->isChecked() ? QStringLiteral(" on") : QString());
    // "Date Modified" has no entry, so it can't be switched off and is there to fall back on.
    // "Language" is off by default.
    EXPECT_EQ(entries, QStringList({"Date Created on", "Name on", "Size on", "Language"}));
    // Index 2 is "Size", the group the grid is sorted by at this moment, so switching it off also
    // forces a new sort.
    menu[2]->trigger();
    EXPECT_FALSE(
        prefs.boolForKey(QString::fromLatin1(LibraryViewController::kSizeSortControlPref)));
    EXPECT_EQ(sortButtons(library), QStringList({"Date Modified", "Date Created", "Name"}));
    EXPECT_EQ(library.browser().sortGroup(), quint32(CaptureBrowserController::DateModified));
    EXPECT_EQ(library.sortControl()->selectedSegment(), 0);
    // The same actions stay usable after a button has gone; index 3 is "Language", which was off
    // and is now switched on.
    menu[3]->trigger();
    EXPECT_EQ(sortButtons(library),
              QStringList({"Date Modified", "Date Created", "Name", "Language"}));
    // A library made later shows the same buttons.
    LibraryViewController later(dir.path());
    // The buttons come from the stored preferences when the page is made, so this library doesn't
    // have to be opened first.
    EXPECT_EQ(sortButtons(later),
              QStringList({"Date Modified", "Date Created", "Name", "Language"}));
    // These two were changed through the menu and are stored beyond this test; removing them
    // brings the defaults back.
    for (const char* name : {LibraryViewController::kSizeSortControlPref,
                             LibraryViewController::kLanguageSortControlPref})
        prefs.removeObjectForKey(QString::fromLatin1(name));
}

} // namespace

namespace {

// Pixels of `image` within `rect` near `colour`.
int pixelsNear(const QImage& image, const QRect& rect, const QColor& colour, int tolerance = 14) {
    int count = 0;
    // The right and bottom edges of a QRect belong to it, hence the "<=": a 16 by 16 rectangle at
    // 0 runs from 0 to 15. The rectangle must lie within the image.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            // Each channel is compared by itself and the result counts as 0 or 1. With the
            // tolerance of 14, a red of 210 is near 220 while 200 is not, whatever the other
            // channels are.
            count += std::abs(p.red() - colour.red()) <= tolerance &&
                     std::abs(p.green() - colour.green()) <= tolerance &&
                     std::abs(p.blue() - colour.blue()) <= tolerance;
        }
    return count;
}

TEST(LibraryViewController, FilterRowsShowTintedMarksApplicationIconsAndCountBadges) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    picture(folder, QStringLiteral("one.png"), {}, QStringLiteral("Firefox"));
    picture(folder, QStringLiteral("two.png"), {}, QStringLiteral("Mailer"));
    {
        // The shared table holds an icon for Firefox only.
        QImage red(32, 32, QImage::Format_ARGB32);
        red.fill(QColor(220, 30, 30));
        QByteArray tiff;
        QBuffer buffer(&tiff);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(red.save(&buffer, "TIFF"));
        // Read, extended and saved again, so that the other entries of the stored table are kept;
        // the table of application icons is replaced as a whole.
        QVariantMap root = LibraryMetadataHelper::libraryRootDictionary();
        root.insert(QString::fromLatin1(LibraryMetadataHelper::kApplicationImageDictionaryKey),
                    QVariantMap{{QStringLiteral("Firefox"), tiff}});
        LibraryMetadataHelper::saveLibraryMetadata(root);
    }
    // Opens the Applications section through its stored state, which has to be set before the
    // library is made.
    Platform::UserDefaults::standardUserDefaults().setBool(
        true, QStringLiteral("LibraryApplicationExpandStateKey"));
    LibraryViewController library(dir.path());
    library.resize(900, 600);
    library.openLibrary();
    ASSERT_TRUE(loaded(library, 1));
    // Taken from the current theme, so the checks hold for whichever theme is active.
    const QColor ink = KRKThemeManager::sharedInstance().textColor();
    // Every type row and both section rows: the mark in the text colour, white when chosen.
    QList<QTreeWidgetItem*> marked;
    for (int i = 0; i < typeList(library)->topLevelItemCount(); ++i)
        marked << typeList(library)->topLevelItem(i);
    marked << outline(library)->topLevelItem(0) << outline(library)->topLevelItem(1);
    for (QTreeWidgetItem* row : marked) {
        const QIcon icon = row->icon(0);
        ASSERT_FALSE(icon.isNull()) << row->text(0).toStdString();
        // The same icon is asked for its normal and its selected picture, since the mark changes
        // its colour with the state of the row.
        const QImage normal = icon.pixmap(QSize(16, 16), QIcon::Normal).toImage();
        const QImage chosen = icon.pixmap(QSize(16, 16), QIcon::Selected).toImage();
        // The marks are thin shapes with soft edges, so a wide tolerance and a handful of matching
        // pixels are enough to show the colour.
        EXPECT_GT(pixelsNear(normal, normal.rect(), ink, 40), 5) << row->text(0).toStdString();
        EXPECT_GT(pixelsNear(chosen, chosen.rect(), Qt::white, 40), 5)
            << row->text(0).toStdString();
    }
    // Application rows: the stored icon in its own colours, none without one.
    const QImage firefox =
        outlineRow(library, QStringLiteral("Firefox"))->icon(0).pixmap(QSize(16, 16)).toImage();
    // The stored icon is one plain colour, so most of the 16 by 16 = 256 pixels should match; more
    // than 100 leaves room for a margin.
    EXPECT_GT(pixelsNear(firefox, firefox.rect(), QColor(220, 30, 30)), 100);
    EXPECT_TRUE(outlineRow(library, QStringLiteral("Mailer"))->icon(0).isNull());

    // The counts are badges: a rounded patch of the half-opaque text colour under each figure;
    // "Videos" (0) has one too, an empty count none.
    library.show();
    QTreeWidget* types = typeList(library);
    const QImage drawn = types->viewport()->grab().toImage();
    const QColor base = types->palette().color(QPalette::Base);
    // Half-opaque text colour over the list's background is the mean of the two: a text value of 0
    // on a background of 255 gives 127.
    const QColor badge((ink.red() + base.red()) / 2, (ink.green() + base.green()) / 2,
                       (ink.blue() + base.blue()) / 2);
    const QRect images =
        types->visualItemRect(types->topLevelItem(CaptureBrowserController::Images));
    // The count column crossed with the Images row, so that neither the title nor another row's
    // badge is counted.
    const QRect countColumn(types->header()->sectionPosition(1), images.top(),
                            types->header()->sectionSize(1), images.height());
    EXPECT_GT(pixelsNear(drawn, countColumn, badge), 60) << "the Images badge";
    EXPECT_EQ(types->topLevelItem(CaptureBrowserController::Images)->text(1), QStringLiteral("2"));
    // The section state and the icon table are stored outside this library, so both are cleared
    // for later tests.
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
        QStringLiteral("LibraryApplicationExpandStateKey"));
    LibraryMetadataHelper::saveLibraryMetadata({});
}

} // namespace
