/*
 * Runs the tray through captures, clicks, drops and restarts, and checks its order, selection,
 * archive, alerts, menus and hover. The fixture supplies a temporary library, an installed
 * document controller, a test window and a clock that moves when a test advances it. capture()
 * opens a document through the controller, which puts an entry at the front of the tray; a click
 * then reaches the window through handlers that note the file name. A test writes its archive
 * before it builds a TrayManager, because the items are read back at construction. The tests
 * without the fixture check the geometry, painting and video scrubbing of the views.
 */
#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/MutableArray.h"
#include "Platform/Core/FileReference.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/Controls/DragDroppableCollectionView.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"
#include "QuorbitEditor/Document/ShareMenuProvider.h"
#include "QuorbitEditor/Document/tests/HandArchive.h"
#include "QuorbitEditor/Document/tests/TestEditorWindow.h"
#include "QuorbitEditor/Tray/TrayCollectionView.h"
#include "QuorbitEditor/Tray/TrayItem.h"
#include "QuorbitEditor/Tray/TrayManager.h"
#include "TestSupport/OddFiles.h"
#include "TestSupport/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QUrl>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Platform::Alert;

namespace {

QImage picture(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// Member order matters here: the controller is built on the clock and the tray on both, so the
// clock is declared first and the tray after the two. Destruction runs the other way round, and
// the temporary folders go last, after everything that may still use files in them.
class TrayManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QuorbitDocument::registerAll(); }
    void SetUp() override {
        // The library is a subfolder of libraryParent, so a test can place a file beside the
        // library, still inside the temporary folder, to get one that lies outside it.
        library = libraryParent.file(QStringLiteral("Autosaved Captures.localized"));
        ASSERT_TRUE(QDir().mkpath(library));
        ASSERT_TRUE(AutoSaveDirectoryHelper::setAutoSaveDirectory(library));
        // The controller is installed globally as well as passed to the tray. A test that builds a
        // second controller has to swap this pointer itself and put it back.
        EditorDocumentController::install(&controller);
        controller.setEditorWindow(&window);
        archive = archiveFolder.file(QStringLiteral("TrayContents.bin"));
        // Answers alerts with their first button, so a test that cares about the choice installs
        // its own script.
        Alert::setTestScript([](const Alert&) { return Alert::Answer{Alert::kFirstButtonReturn}; });
        Alert::clearRecordedAlerts();
        // User defaults outlive a single test. The missing-captures test sets this key to true,
        // and without the removal the alert would stay silent in tests that run after it.
        Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            QString::fromLatin1(TrayManager::kSuppressMissingFilesAlertKey));
    }
    void TearDown() override {
        // The tray refers to the controller, so it goes while that controller is still installed.
        tray.reset();
        Alert::setTestScript({});
        EditorDocumentController::install(nullptr);
    }

    // Reads whatever lies at the path in archive at this moment. Call tray.reset() before calling
    // this a second time: the assignment builds the new manager before it destroys the old one, so
    // two would otherwise exist at once on the same archive.
    void makeTray() {
        TrayManager::Services services;
        services.archivePath = archive;
        tray = std::make_unique<TrayManager>(controller, clock, services);
        // The first handler shows a document and the second closes it. Showing also appends the
        // file name to shown, which lets a test check which documents reached the window and in
        // what order.
        tray->setWindowHandlers({[this](const std::shared_ptr<MediaDocument>& document) {
                                     shown.append(QFileInfo(document->fileURL()).fileName());
                                     window.showDocument(document);
                                 },
                                 [this](const std::shared_ptr<MediaDocument>& document) {
                                     controller.closeDocument(document);
                                 }});
    }
    // A capture opened as the helper's are, its project written.
    std::shared_ptr<ImageDocument> capture(QColor colour, int width = 40) {
        const auto info =
            VistrelImageCapture::createWithBitmap(Platform::Bitmap(picture(width, 30, colour)));
        // The result is dereferenced and used as a plain return value, so the check below is an
        // EXPECT: gtest's ASSERT macros return without a value and do not compile in a function
        // that returns one.
        auto document = controller.openDocForImageCapture(*info, false);
        // Waits for both the file and the end of unsaved changes. Tests rename, delete or reopen
        // the file right after this call, and a write still under way could put it back or leave
        // it half done.
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            return QFileInfo::exists(document->fileURL()) &&
                   !document->isDocumentEditedForUnsaved();
        }));
        // Sets a thumbnail of one known colour, so a test can recognise an item by a single pixel
        // after the archive has been read back.
        document->setThumbnail(picture(width, 30, colour));
        return document;
    }
    // Front entry first, in the arranged order that tray indexes refer to.
    QStringList trayFileNames() const {
        QStringList names;
        for (const auto& item : tray->arrangedTrayItems())
            names.append(QFileInfo(item->documentURL()).fileName());
        return names;
    }

    TestSupport::TemporaryFolder libraryParent;
    TestSupport::TemporaryFolder archiveFolder;
    QString library;
    // Read by makeTray(), so a test can point it at another file before building the tray.
    QString archive;
    // Time stands still until advance() is called, so delays of many seconds pass at once and a
    // timer cannot fire by surprise in the middle of a test.
    Platform::ManualClock clock;
    EditorDocumentController controller{clock};
    TestEditorWindow window;
    std::unique_ptr<TrayManager> tray;
    // Grows over the whole test; clear it just before the step whose window calls are to be
    // counted.
    QStringList shown;
};

// The entries of a menu, separators as "-".
QStringList titlesOf(const QMenu& menu) {
    QStringList titles;
    for (const QAction* action : menu.actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

// Compares the whole title, dots included, and gives null when no entry matches. The first match
// wins.
QAction* entryTitled(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

// Turns each configuration call into one word of a list: the file name for a single document,
// "several" or "none" otherwise. A sequence of selections can then be compared as a list of
// strings.
class RecordingShareMenuProvider : public ShareMenuProvider {
public:
    void configureForDocumentURL(const QString& path) override {
        calls.append(QFileInfo(path).fileName());
    }
    void configureForMultiSelection() override { calls.append(QStringLiteral("several")); }
    void configureForEmptySelection() override { calls.append(QStringLiteral("none")); }
    QStringList calls;
};

void moveMouse(QWidget* viewport, QPoint position, QEvent::Type type = QEvent::MouseMove,
               Qt::MouseButton button = Qt::NoButton) {
    // For a press the set of held buttons contains the pressed one, while for a move or release it
    // is empty, because Qt no longer counts a released button as held.
    QMouseEvent event(type, QPointF(position), QPointF(viewport->mapToGlobal(position)), button,
                      type == QEvent::MouseButtonPress ? Qt::MouseButtons(button)
                                                       : Qt::MouseButtons(Qt::NoButton),
                      Qt::NoModifier);
    // sendEvent() delivers before it returns and does not take ownership, so the event may live on
    // the stack and the view's state can be checked on the next line.
    QApplication::sendEvent(viewport, &event);
}

} // namespace

TEST_F(TrayManagerTest, CapturesComeToTheFrontAndComeBackFromTheArchiveUnopened) {
    makeTray();
    const auto red = capture(Qt::red);
    // A width of 60 instead of 40 makes the canvas sizes differ, so the restored items can be told
    // apart by size as well as by colour.
    const auto blue = capture(Qt::blue, 60);
    ASSERT_EQ(tray->itemCount(), 2);
    // The capture made last sits at index 0 and is the selected one.
    EXPECT_EQ(tray->documentAt(0), blue);
    EXPECT_EQ(tray->selectionIndexes(), QList<int>{0});
    // The write waits 15 seconds after the last change.
    EXPECT_TRUE(tray->archiveWriteIsPending());
    EXPECT_FALSE(QFileInfo::exists(archive));
    // Advancing by exactly the delay is enough: the write happens inside advance(), with no event
    // loop turn needed before the file is checked.
    clock.advance(TrayManager::kArchiveDelay);
    ASSERT_TRUE(QFileInfo::exists(archive));
    const QStringList before = trayFileNames();

    // The next run: another controller with nothing open reads the same items back.
    tray.reset();
    EditorDocumentController::install(nullptr);
    // Declared before the manager that refers to it, so it is destroyed after that manager. The
    // fixture's controller stays alive but uninstalled, and red and blue still hold their
    // documents there.
    EditorDocumentController next{clock};
    EditorDocumentController::install(&next);
    TrayManager::Services services;
    services.archivePath = archive;
    TrayManager again(next, clock, services);
    ASSERT_EQ(again.itemCount(), 2);
    QStringList after;
    for (const auto& item : again.arrangedTrayItems()) {
        after.append(QFileInfo(item->documentURL()).fileName());
        // Restoring must not open any document. The thumbnail, canvas size and bookmark checked
        // here therefore come with the item and not from a loaded project.
        EXPECT_FALSE(item->editorDocLoaded());
        EXPECT_FALSE(item->bookmark().isEmpty());
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(again.itemAt(0)->documentThumbnail().pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(again.itemAt(0)->documentCanvasSize(), QSizeF(60, 30));
    EXPECT_EQ(again.itemAt(1)->documentThumbnail().pixelColor(5, 5), QColor(Qt::red));

    // A file renamed behind the editor is followed; one moved to the trash is not.
    const QString renamed = library + QStringLiteral("/renamed.vistproj");
    ASSERT_TRUE(QFile::rename(again.itemAt(0)->documentURL(), renamed));
    // Nothing is left at the path the item was stored with. True means the file was found again,
    // and documentURL() then gives its new place.
    EXPECT_TRUE(again.itemAt(0)->verifyAndFixDocumentPath());
    EXPECT_EQ(again.itemAt(0)->documentURL(), renamed);
    ASSERT_TRUE(Platform::FileSystem::moveToTrash(renamed));
    // The trashed file may still exist on disk, yet its entry is dropped: two items become one,
    // with one alert.
    again.verifyAllTrayDocumentPaths();
    EXPECT_EQ(again.itemCount(), 1);
    ASSERT_EQ(Alert::recordedAlerts().size(), 1);
    EXPECT_EQ(Alert::recordedAlerts().first().messageText, QStringLiteral("Missing Captures"));
    // The installed pointer must not outlast next, which is local to this test, so the fixture's
    // controller is put back before the end.
    EditorDocumentController::install(nullptr);
    EditorDocumentController::install(&controller);
    (void)red;
}

TEST_F(TrayManagerTest, LegacyItemsAndADamagedArchiveRead) {
    TestSupport::TemporaryFolder elsewhere;
    const QString oldLibrary = elsewhere.file(QStringLiteral("Autosaved Captures.localized"));
    // The old library exists as an empty folder while both project files are written to the
    // current one. The first item's stored path therefore leads to no file.
    ASSERT_TRUE(QDir().mkpath(oldLibrary));
    TestSupport::writeFile(library + QStringLiteral("/old.vistproj"), "project");
    TestSupport::writeFile(library + QStringLiteral("/kept.vistproj"), "project");
    HandArchive hand;
    // Builds an archived NSURL. Uid 0 is the $null object of a keyed archive, so there is no base
    // and NS.relative carries the whole URL. It is percent-encoded because the folder name
    // contains a space.
    auto url = [&](const QString& path) {
        return hand.object(
            QStringLiteral("NSURL"),
            {{QStringLiteral("NS.base"), HandArchive::uid(0)},
             {QStringLiteral("NS.relative"),
              hand.string(QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()))}});
    };
    // An item of version 1.1 with a badge but no canvas size; the size is expected to read as 0 by
    // 0.
    const QVariant v11 = hand.object(
        QStringLiteral("TrayItem"),
        {{QStringLiteral("trayDocumentVersion"), 1.1},
         {QStringLiteral("trayDocumentPath"), url(oldLibrary + QStringLiteral("/old.vistproj"))},
         {QStringLiteral("trayDocumentBadge"), hand.string(QStringLiteral("png"))}});
    // An item of version 1.2 that stores its canvas size as the text "{640, 480}", which has to
    // parse to 640 by 480.
    const QVariant v12 = hand.object(
        QStringLiteral("TrayItem"),
        {{QStringLiteral("trayDocumentVersion"), 1.2},
         {QStringLiteral("trayDocumentPath"), url(library + QStringLiteral("/kept.vistproj"))},
         {QStringLiteral("trayDocumentCanvasSize"), hand.string(QStringLiteral("{640, 480}"))}});
    TestSupport::writeFile(archive, hand.finish(hand.array({v11, v12})));

    makeTray();
    ASSERT_EQ(tray->itemCount(), 2);
    // The item of a library folder that moved finds its file in the library of today.
    EXPECT_EQ(tray->itemAt(0)->documentURL(), library + QStringLiteral("/old.vistproj"));
    EXPECT_EQ(tray->itemAt(0)->documentCanvasSize(), QSizeF(0, 0));
    EXPECT_EQ(tray->itemAt(1)->documentURL(), library + QStringLiteral("/kept.vistproj"));
    EXPECT_EQ(tray->itemAt(1)->documentCanvasSize(), QSizeF(640, 480));
    // Neither hand-made item carries a bookmark, so this one was made while the archive was read.
    EXPECT_FALSE(tray->itemAt(1)->bookmark().isEmpty());
    EXPECT_EQ(tray->itemAt(1)->tooltipForItem(), QStringLiteral("kept.vistproj\n640 x 480"));

    // An archive that does not read: the tray starts empty and the file is kept aside.
    tray.reset();
    // Written after the previous tray is gone, so that tray cannot replace the damaged file with a
    // good one.
    TestSupport::writeFile(archive, "this is no archive");
    makeTray();
    EXPECT_EQ(tray->itemCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(archive));
    // The single file left in the folder is the damaged archive under another name, since nothing
    // exists at the archive path any more.
    EXPECT_EQ(QDir(archiveFolder.path()).entryList(QDir::Files).size(), 1);
    // Writes at once, without waiting for the clock.
    tray->writeOutData();
    EXPECT_TRUE(QFileInfo::exists(archive));
}

// Whatever lies where the archive belongs (a FIFO, a link to a device, a file past the bound,
// a folder) is refused unread: the start goes on with an empty tray, and the next write puts a
// good archive there.
TEST_F(TrayManagerTest, AnArchiveThatIsNoRegularFileNeitherHoldsTheStartNorStaysInTheWay) {
    // One byte over the limit is the smallest file that has to be refused for its size.
    TestSupport::OddFiles odd(archiveFolder.path(), QStringLiteral("TrayContents.bin"),
                              Platform::Limits::kMaxPropertyListBytes + 1);
    for (const auto& file : odd.files()) {
        SCOPED_TRACE(file.kind);
        archive = file.path;
        makeTray();
        EXPECT_EQ(tray->itemCount(), 0);
        tray->writeOutData();
        // QFileInfo::isFile() follows links and would accept a link to a regular file, so the link
        // itself is ruled out separately. The write must replace the odd entry and not write
        // through it.
        EXPECT_TRUE(QFileInfo(archive).isFile() && !QFileInfo(archive).isSymLink());
        EXPECT_GT(QFileInfo(archive).size(), 0);
        // With the check above this allows 1 to 1,048,575 bytes: something was written, and it is
        // as small as the archive of an empty tray should be.
        EXPECT_LT(QFileInfo(archive).size(), 1 << 20);
        tray.reset();
    }
    // Opening a FIFO for reading normally blocks until a writer appears, so a start that tried it
    // would hang. This asks whether the helper had to end such a wait.
    EXPECT_FALSE(odd.fifoWasReleased()) << "the start waited in the FIFO";
}

// Two rounds with 25 archived items and one new capture. At five hours old, the 26th item pushes
// out the oldest and 25 remain. At three hours nothing is dropped, although the tray then holds
// more than 25.
TEST_F(TrayManagerTest, AgingKeepsRecentAndEditedItems) {
    for (const bool recent : {false, true}) {
        Platform::MutableArray items;
        for (int i = 0; i < 25; ++i) {
            auto item = TrayItem::withDelayedLoading(QString());
            item->setLoading(false);
            // The items have no path, so the badge serves as their identity; the last one is "24".
            item->setDocumentBadge(QString::number(i));
            // The last is the oldest: five hours, or three.
            item->setDocumentLastSeenDate(
                QDateTime::currentDateTimeUtc().addSecs(-(recent ? 3 : 5) * 3600 - i));
            items.items.append(Platform::toVariant(item));
        }
        TestSupport::writeFile(archive,
                               Platform::KeyedArchiver::archivedData(QVariant::fromValue(items)));
        makeTray();
        // The capture of the first round is still open and comes back with the archive.
        const qsizetype before = tray->itemCount();
        // A lower bound and not an equality, because the second round may start with more than the
        // 25 archived items.
        ASSERT_GE(before, 25);
        capture(Qt::green);
        EXPECT_EQ(tray->itemCount(), recent ? before + 1 : 25);
        if (!recent) {
            for (const auto& item : tray->arrangedTrayItems()) {
                EXPECT_NE(item->storedBadge(), QStringLiteral("24"));
            }
        }
        tray.reset();
    }
}

TEST_F(TrayManagerTest, ClicksWhileAnOpenIsUnderWayAreServedInOrder) {
    makeTray();
    const auto a = capture(Qt::red);
    const auto b = capture(Qt::green);
    // The tray now holds c at 0, b at 1 and a at 2, since new captures go to the front.
    const auto c = capture(Qt::blue);
    ASSERT_EQ(tray->itemCount(), 3);
    // While the window takes the first document, two more clicks arrive.
    bool clicked = false;
    // Replaces the fixture's handlers, so nothing reaches the test window here. The clicks are
    // made from inside the show handler, which is the moment when a selection is still in
    // progress.
    tray->setWindowHandlers({[&](const std::shared_ptr<MediaDocument>& document) {
                                 shown.append(QFileInfo(document->fileURL()).fileName());
                                 // Without this guard every document shown would queue two more
                                 // clicks and the queue would never empty.
                                 if (!clicked) {
                                     clicked = true;
                                     tray->selectItem(1, {});
                                     tray->selectItem(0, {});
                                     // Both nested calls returned without opening anything; they
                                     // wait until the outer selection is finished.
                                     EXPECT_EQ(tray->pendingSelectionCount(), 2);
                                 }
                             },
                             {}});
    shown.clear();
    tray->selectItem(2, {});
    // The outer call returns after the queue is empty: index 2 shows a, then the waiting clicks on
    // 1 and 0 show b and c. The last click decides the final selection.
    EXPECT_EQ(shown,
              (QStringList{QFileInfo(a->fileURL()).fileName(), QFileInfo(b->fileURL()).fileName(),
                           QFileInfo(c->fileURL()).fileName()}));
    EXPECT_EQ(tray->selectionIndexes(), QList<int>{0});
    EXPECT_FALSE(tray->selectionInProgress());

    // A click beside the entries changes nothing.
    tray->selectItem(7, {});
    EXPECT_EQ(tray->selectionIndexes(), QList<int>{0});
    // Ctrl adds, Shift extends from the anchor.
    tray->selectItem(2, Qt::ControlModifier);
    EXPECT_EQ(tray->selectionIndexes(), (QList<int>{0, 2}));
    // Shift adds its range to what is selected and does not replace it. From {0, 2}, a click on 1
    // spans either 0 to 1 or 1 to 2, and only together with the old selection does that give all
    // three.
    tray->selectItem(1, Qt::ShiftModifier);
    EXPECT_EQ(tray->selectionIndexes(), (QList<int>{0, 1, 2}));
    EXPECT_TRUE(tray->hasMultiSelection());
}

TEST_F(TrayManagerTest, FilesDroppedOpenInFrontAndUnsupportedDropsAreRefused) {
    makeTray();
    QStringList paths;
    for (const char* name : {"A.png", "B.png", "C.png"}) {
        const QString path = libraryParent.file(QString::fromLatin1(name));
        ASSERT_TRUE(picture(10, 10, Qt::red).save(path));
        paths.append(path);
    }
    const QString text = libraryParent.file(QStringLiteral("notes.txt"));
    TestSupport::writeFile(text, "text");

    QMimeData files;
    QList<QUrl> urls;
    for (const QString& path : std::as_const(paths))
        urls.append(QUrl::fromLocalFile(path));
    files.setUrls(urls);
    ASSERT_TRUE(tray->canDropStuff(&files));
    ASSERT_TRUE(tray->dropStuff(&files));
    // The files are inserted at the front one after another, so the last one dropped, C, ends up
    // first and selected.
    EXPECT_EQ(trayFileNames().mid(0, 3), (QStringList{"C.png", "B.png", "A.png"}));
    EXPECT_EQ(tray->selectionIndexes(), QList<int>{0});
    ASSERT_TRUE(window.currentDocument());
    // Dropping A again only selects it.
    QMimeData again;
    again.setUrls({QUrl::fromLocalFile(paths[0])});
    tray->dropStuff(&again);
    // The dropped file is recognised as one already in the tray, so the count stays at three.
    EXPECT_EQ(tray->itemCount(), 3);

    QMimeData unsupported;
    unsupported.setUrls({QUrl::fromLocalFile(text)});
    EXPECT_FALSE(tray->canDropStuff(&unsupported));
    // Carries a URL to a PNG, a kind of file accepted above, next to the editor's own document
    // type. That type alone makes the drop unacceptable, and dropStuff() refuses it too without
    // relying on a prior canDropStuff().
    QMimeData ownDocument;
    ownDocument.setData(QStringLiteral("application/x-vistrel-document"), "doc");
    ownDocument.setUrls({QUrl::fromLocalFile(paths[1])});
    EXPECT_FALSE(tray->canDropStuff(&ownDocument));
    EXPECT_FALSE(tray->dropStuff(&ownDocument));
}

TEST_F(TrayManagerTest, AMissingCaptureIsAnnouncedOnceAndOpenImagesAreWrittenAgain) {
    makeTray();
    // Holding the pointers keeps both documents open, so their contents are still in memory when a
    // file disappears.
    const auto open = capture(Qt::red);
    const auto other = capture(Qt::blue);
    const QString openPath = open->fileURL();
    const QString otherPath = other->fileURL();
    // The open image's file goes: it is written again under its name and keeps its item.
    ASSERT_TRUE(QFile::remove(openPath));
    tray->verifyAllTrayDocumentPaths();
    EXPECT_TRUE(QFileInfo::exists(openPath));
    EXPECT_EQ(tray->itemCount(), 2);
    EXPECT_TRUE(Alert::recordedAlerts().isEmpty());
    // The next manager reads this archive and the clock is not advanced, so the pending write has
    // to be made by hand.
    tray->writeOutData();
    tray.reset();

    // In the next run nothing is open: a file gone behind the editor drops its item, once told.
    EditorDocumentController::install(nullptr);
    {
        EditorDocumentController next{clock};
        EditorDocumentController::install(&next);
        TrayManager::Services services;
        services.archivePath = archive;
        TrayManager again(next, clock, services);
        ASSERT_EQ(again.itemCount(), 2);
        ASSERT_TRUE(QFile::remove(otherPath));
        again.verifyAllTrayDocumentPaths();
        // The first call has already dropped the item, so a second pass finds nothing missing and
        // must not ask again.
        again.verifyAllTrayDocumentPaths();
        EXPECT_EQ(again.itemCount(), 1);
        ASSERT_EQ(Alert::recordedAlerts().size(), 1);
        EXPECT_EQ(Alert::recordedAlerts().first().messageText, QStringLiteral("Missing Captures"));
        EXPECT_TRUE(Alert::recordedAlerts().first().showsSuppressionButton);
        // With the alert suppressed the next one goes silently.
        Platform::UserDefaults::standardUserDefaults().setBool(
            true, QString::fromLatin1(TrayManager::kSuppressMissingFilesAlertKey));
        ASSERT_TRUE(QFile::remove(openPath));
        again.verifyAllTrayDocumentPaths();
        // Suppression silences the message but does not change the outcome: the item still goes.
        // The recorded alerts were not cleared, so a size of 1 means no new one.
        EXPECT_EQ(again.itemCount(), 0);
        EXPECT_EQ(Alert::recordedAlerts().size(), 1);
        EditorDocumentController::install(nullptr);
    }
    // Follows the inner block, so the second controller and its manager are gone before the
    // fixture's controller takes over again.
    EditorDocumentController::install(&controller);
}

TEST(TrayViews, TheBorderIsAtLeast55PointsAndADragNeeds20) {
    const QRect bounds(0, 0, 153, 100);
    const struct {
        QSize image;
        QRect picture;
        QRect border;
    } cases[] = {
        {{20, 10}, {66, 45, 20, 10}, {49, 22, 55, 55}},
        {{133, 80}, {10, 10, 133, 80}, {10, 10, 133, 80}},
        {{55, 55}, {49, 22, 55, 55}, {49, 22, 55, 55}},
        {{133, 21}, {10, 39, 133, 21}, {10, 22, 133, 55}},
    };
    // Both rectangles are centred with halves cut off. For a 20 by 10 image in 153 by 100, x is
    // 133 / 2 = 66 and y is 45; its border grows to 55 by 55 at (49, 22). The minimum applies to
    // each side on its own: 133 by 21 keeps its width and gets a height of 55.
    for (const auto& each : cases) {
        EXPECT_EQ(TrayItemView::imageRect(bounds, each.image), each.picture);
        EXPECT_EQ(TrayItemView::minBorderRect(bounds, each.image), each.border);
    }
    // Film edges lie over a wide picture's edges and outside a narrow one's.
    const struct {
        QSize image;
        int left;
        int right;
    } edges[] = {{{133, 80}, 10, 137}, {{11, 80}, 65, 82}, {{12, 80}, 70, 76}};
    for (const auto& each : edges) {
        // The edges are 6 wide and move outside when the image is narrower than both together. At
        // width 12 the image starts at 70 and the edges lie inside at 70 and 76. At width 11 it
        // starts at 71 and they lie outside at 71 - 6 = 65 and 71 + 11 = 82.
        const auto [left, right] = TrayItemView::filmEdgeRects(bounds, each.image, 6);
        EXPECT_EQ(left.x(), each.left) << each.image.width();
        EXPECT_EQ(right.x(), each.right) << each.image.width();
        EXPECT_EQ(left.height(), TrayItemView::minBorderRect(bounds, each.image).height());
    }
    // 19 points are still a click and exactly 20 count as a drag, so the threshold itself is
    // included.
    EXPECT_FALSE(DragDroppableCollectionView::movedBeyondThreshold({10, 10}, {29, 10}, 20));
    EXPECT_TRUE(DragDroppableCollectionView::movedBeyondThreshold({10, 10}, {30, 10}, 20));
    EXPECT_FALSE(DragDroppableCollectionView::movedBeyondThreshold({10, 10}, {10, 29}, 20));
}

// An entry shows its picture over a checkerboard of 4-point squares, white at the picture's
// top-left corner, where the picture is transparent; an opaque picture shows only itself.
TEST(TrayViews, TransparentPartsOfAnEntryShowTheCheckerboardFromThePicturesCorner) {
    const QRect bounds(0, 0, 153, 100);
    QImage translucent(133, 80, QImage::Format_ARGB32_Premultiplied);
    translucent.fill(Qt::transparent);
    QImage opaque(133, 80, QImage::Format_RGB32);
    opaque.fill(QColor(10, 120, 30));
    for (const QImage& thumbnail : {translucent, opaque}) {
        SCOPED_TRACE(thumbnail.hasAlphaChannel() ? "transparent" : "opaque");
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), thumbnail, Qt::DecorationRole);
        QImage painted(bounds.size(), QImage::Format_RGB32);
        // Black is neither of the two checkerboard colours nor the opaque fill, so a spot the
        // delegate left unpainted fails the comparison.
        painted.fill(Qt::black);
        QPainter painter(&painted);
        QStyleOptionViewItem option;
        option.rect = bounds;
        TrayItemView().paint(&painter, option, model.index(0, 0));
        // Painting has to be finished before the pixels of the image are read.
        painter.end();
        const QRect picture = TrayItemView::imageRect(bounds, thumbnail.size());
        // Inside the squares at the corner, one square to the right, one down, one diagonally.
        const QPoint squares[] = {{1, 1}, {5, 1}, {1, 6}, {6, 6}, {130, 77}};
        // A square is white when its column and row add up to an even number. The point (130, 77)
        // lies in column 130 / 4 = 32 and row 77 / 4 = 19, the sum is 51, so it is grey.
        const QRgb expected[] = {qRgb(255, 255, 255), qRgb(204, 204, 204), qRgb(204, 204, 204),
                                 qRgb(255, 255, 255), qRgb(204, 204, 204)};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(painted.pixel(picture.topLeft() + squares[i]),
                      thumbnail.hasAlphaChannel() ? expected[i] : qRgb(10, 120, 30))
                << squares[i].x() << "," << squares[i].y();
    }
}

TEST_F(TrayManagerTest, TheMenusFollowTheSelectionAndWhereTheFileLies) {
    makeTray();
    const auto inLibrary = capture(Qt::red);
    const QString outside = libraryParent.file(QStringLiteral("Outside.png"));
    ASSERT_TRUE(picture(30, 20, Qt::green).save(outside));
    // The opened file goes to the front: index 0 lies outside the library and index 1 is the
    // capture inside it.
    tray->openFileURLsInTray({outside});
    ASSERT_EQ(tray->itemCount(), 2);
    ASSERT_EQ(QFileInfo(tray->itemAt(0)->documentURL()).fileName(), QStringLiteral("Outside.png"));
    TrayCollectionView view(*tray);

    const QStringList single{"Close", "Close Other Captures", "-",         "Move to Trash",
                             "-",     "Get Info...",          "Duplicate", "-"};
    const struct {
        int row;
        // Only whether this list is empty matters; any text in it makes the loop add row 0 to the
        // selection.
        QStringList selection;
        QStringList entries;
    } menus[] = {
        // A capture in the library, then a picture from elsewhere.
        {1, {}, single + QStringList{"Reveal in Library", "Reveal in Finder"}},
        {0, {}, single + QStringList{"Import to Library", "Reveal in Finder"}},
        // Two selected: the selected entry has the menu of several, each command that the
        // selection allows after its own separator.
        {0,
         {"Ctrl"},
         {"Close Selected", "Close Other Captures", "-", "Move to Trash", "-", "Export Items...",
          "-", "Combine Images..."}},
    };
    for (const auto& each : menus) {
        // Starts each case from row 1 alone. In the second case the menu is asked for row 0 while
        // row 1 is selected, and it must describe the row it was asked for.
        tray->selectItem(1, {});
        if (!each.selection.isEmpty())
            tray->selectItem(0, Qt::ControlModifier);
        // The caller owns the returned menu.
        std::unique_ptr<QMenu> menu(view.contextMenuForRow(each.row));
        ASSERT_TRUE(menu);
        EXPECT_EQ(titlesOf(*menu), each.entries) << each.row;
    }

    // The entries act: revealed in the library and in the file manager, duplicated.
    tray->selectItem(1, {});
    {
        std::unique_ptr<QMenu> menu(view.contextMenuForRow(1));
        entryTitled(*menu, QStringLiteral("Reveal in Library"))->trigger();
        entryTitled(*menu, QStringLiteral("Reveal in Finder"))->trigger();
        EXPECT_TRUE(window.events().contains(QStringLiteral("reveal ") + inLibrary->fileURL()));
        EXPECT_TRUE(
            window.events().contains(QStringLiteral("file manager ") + inLibrary->fileURL()));
        const qsizetype before = tray->itemCount();
        entryTitled(*menu, QStringLiteral("Duplicate"))->trigger();
        // The duplicate arrives in the tray some time after the command returns, so the count is
        // awaited.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return tray->itemCount() == before + 1; }));
    }
    // Get Info hands the entry's own document to the panel, next to the entry; no alert.
    Alert::clearRecordedAlerts();
    std::shared_ptr<MediaDocument> shown;
    QRect shownAt;
    // The presenter is set for the whole class and refers to two local variables, so it has to be
    // removed again before they go out of scope.
    TrayCollectionView::setGetInfoPresenter(
        [&](const std::shared_ptr<MediaDocument>& document, const QRect& rect, QWidget*) {
            shown = document;
            shownAt = rect;
        });
    {
        std::unique_ptr<QMenu> menu(view.contextMenuForRow(0));
        entryTitled(*menu, QStringLiteral("Get Info..."))->trigger();
    }
    TrayCollectionView::setGetInfoPresenter({});
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown, tray->itemAt(0)->document());
    EXPECT_EQ(shownAt, view.visualRect(view.items().index(0)));
    EXPECT_TRUE(Alert::recordedAlerts().isEmpty());
}

TEST_F(TrayManagerTest, TheShareMenuFollowsTheSelectionAndTheFile) {
    auto share = std::make_shared<RecordingShareMenuProvider>();
    // Set before the tray is built, so the provider is already in place for whatever the tray
    // configures first.
    ShareMenuProvider::setShared(share);
    makeTray();
    const auto a = capture(Qt::red);
    const auto b = capture(Qt::green);
    share->calls.clear();
    tray->selectItem(1, {});
    tray->selectItem(0, Qt::ControlModifier);
    tray->selectItem(0, Qt::ControlModifier);
    // Only the last three calls are compared, as one click may lead to more than one
    // configuration. They trace the clicks: a at index 1 alone, then b added by Ctrl, then the
    // second Ctrl click taking b out again and leaving a.
    ASSERT_GE(share->calls.size(), 3);
    EXPECT_EQ(share->calls.mid(share->calls.size() - 3),
              (QStringList{QFileInfo(a->fileURL()).fileName(), "several",
                           QFileInfo(a->fileURL()).fileName()}));
    // A file that moved rebuilds the menu for its new place.
    share->calls.clear();
    const QString moved = libraryParent.file(QStringLiteral("Moved.vistproj"));
    ASSERT_TRUE(QFile::rename(b->fileURL(), moved));
    tray->updateURLOfTrayItemDocument(b, moved);
    EXPECT_EQ(share->calls, QStringList{"Moved.vistproj"});
    // The shared provider is global and would otherwise go on recording for later tests.
    ShareMenuProvider::setShared(nullptr);
}

TEST_F(TrayManagerTest, ADocumentFromANewerVersionIsClosedAndOnlyACopyStaysOpen) {
    makeTray();
    const auto older = capture(Qt::blue);
    const struct {
        int answer;
        // Counted from the moment the newer document already has its entry. "Copy" removes that
        // entry and adds one for the copy, so the change is 0; "Cancel" only removes it, so the
        // change is -1.
        qsizetype itemsGained;
    } answers[] = {{Alert::kFirstButtonReturn, 0}, {Alert::kFirstButtonReturn + 1, -1}};
    for (const auto& each : answers) {
        const auto newer = capture(Qt::red);
        // Makes the document count as saved by a later version, whatever version the tests run as.
        newer->docData()->setPreviouslyEditedVistrelVersion(QStringLiteral("2099.0"));
        const qsizetype before = tray->itemCount();
        Alert::setTestScript([&](const Alert&) { return Alert::Answer{each.answer}; });
        Alert::clearRecordedAlerts();
        // A new capture is already selected, so the selection first moves to the older document to
        // make the click on the newer one a real change.
        tray->selectItem(tray->indexOf(older), {});
        tray->selectItem(tray->indexOf(newer), {});
        // Asked a moment later, once the document shows.
        EXPECT_TRUE(Alert::recordedAlerts().isEmpty());
        clock.advance(TrayManager::kIncompatibleAlertDelay);
        // The clock covers the delay; the wait lets the event loop run whatever still stands
        // between the delay and the alert.
        ASSERT_TRUE(TestSupport::waitUntil([] { return !Alert::recordedAlerts().isEmpty(); }));
        const Alert shown = Alert::recordedAlerts().first();
        EXPECT_EQ(shown.messageText, QStringLiteral("Incompatible File"));
        EXPECT_EQ(shown.informativeText,
                  QStringLiteral(
                      "You're attempting to open a document created by a newer version of Vistrel. "
                      "We are "
                      "opening a copy of your original. Some elements may not be supported in your "
                      "current version of Vistrel"));
        EXPECT_EQ(shown.buttons, (QStringList{"Copy", "Cancel"}));
        // Whatever the answer the original's entry goes; "Copy" opens a copy in its place.
        EXPECT_EQ(tray->indexOf(newer), TrayManager::kNotFound);
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            return tray->itemCount() == before + each.itemsGained;
        })) << tray->logDescription().toStdString();
    }
    // A document of this version opens without a question.
    Alert::clearRecordedAlerts();
    tray->selectItem(tray->indexOf(older), {});
    // Twice the delay plus one turn of the event loop gives a wrongly scheduled question time to
    // appear before its absence is checked.
    clock.advance(TrayManager::kIncompatibleAlertDelay * 2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Alert::recordedAlerts().isEmpty());
    EXPECT_NE(tray->indexOf(older), TrayManager::kNotFound);
}

TEST_F(TrayManagerTest, TheEntryUnderThePointerShowsACloseButtonThatClosesOnlyTheEntry) {
    makeTray();
    const auto a = capture(Qt::red);
    const auto b = capture(Qt::green);
    TrayCollectionView view(*tray);
    view.resize(600, TrayManager::kTrayHeight);
    view.show();
    // Lays the entries out at once. visualRect() below depends on the layout, and no event loop
    // has run since show().
    view.doItemsLayout();
    QWidget* viewport = view.viewport();
    const QRect first = view.visualRect(view.items().index(0));
    const QRect second = view.visualRect(view.items().index(1));
    ASSERT_TRUE(first.isValid() && second.isValid());
    EXPECT_EQ(view.hoveredRow(), -1);
    moveMouse(viewport, second.center());
    EXPECT_EQ(view.hoveredRow(), 1);
    // Between entries the hover stays; at most one entry is hovered.
    moveMouse(viewport, first.center());
    EXPECT_EQ(view.hoveredRow(), 0);
    EXPECT_FALSE(
        view.items().data(view.items().index(1), TrayCollectionViewItem::HoveredRole).toBool());

    // The button's place depends on the size of the thumbnail as well as on the entry's rectangle,
    // because it sits on the corner of the border around the picture.
    const QRect button =
        TrayItemView::closeButtonRect(first, TrayItemView::thumbnailSize(view.items().index(0)));
    const QRect border =
        TrayItemView::minBorderRect(first, TrayItemView::thumbnailSize(view.items().index(0)));
    // For an even width n, QRect::center() gives left + n / 2 - 1, so one point is added each way
    // to reach the true middle. The button is thus centred on the border's top-left corner.
    EXPECT_EQ(button.center() + QPoint(1, 1), border.topLeft());
    const QString path = b->fileURL();
    // The pointer has to move onto the entry first: a close button works only while its entry is
    // hovered.
    moveMouse(viewport, button.center());
    moveMouse(viewport, button.center(), QEvent::MouseButtonPress, Qt::LeftButton);
    moveMouse(viewport, button.center(), QEvent::MouseButtonRelease, Qt::LeftButton);
    ASSERT_EQ(tray->itemCount(), 1);
    EXPECT_EQ(tray->itemAt(0)->documentURL(), a->fileURL());
    // Closing takes the entry out of the tray and leaves the file on disk.
    EXPECT_TRUE(QFileInfo::exists(path));
    // The entry that slid under the pointer becomes the hovered one.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return view.hoveredRow() == 0; }));
    // A press on the close button of an entry the pointer has left does nothing.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(viewport, &leave);
    EXPECT_EQ(view.hoveredRow(), -1);
    // The same press as before, at the same place, but with no move after the pointer left. No
    // entry is hovered, so the remaining one must survive.
    moveMouse(viewport, button.center(), QEvent::MouseButtonPress, Qt::LeftButton);
    moveMouse(viewport, button.center(), QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_EQ(tray->itemCount(), 1);
}

// A file rewritten behind the editor (an updated translation copy): its entry takes the fresh
// document in the same place, and the window shows it only when that entry was the one shown.
TEST_F(TrayManagerTest, ARefreshedDocumentTakesItsEntrysPlaceAndIsShownWhenItsEntryWas) {
    makeTray();
    const auto red = capture(Qt::red);
    const auto blue = capture(Qt::blue);
    const auto green = capture(Qt::green);
    // The order is green at 0, blue at 1 and red at 2.
    ASSERT_EQ(tray->itemCount(), 3);
    ASSERT_TRUE(tray->selectTrayItem(1, true));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return tray->lastSelectedTrayIndex() == 1; }));
    ASSERT_EQ(window.currentDocument(), blue);
    const QStringList order = trayFileNames();
    shown.clear();

    Platform::Error error;
    // Reads the file into a second document object with the same URL. The tray can match it to an
    // entry by its file, not by comparing pointers.
    const auto freshBlue =
        controller.makeDocumentWithContentsOfURL(blue->fileURL(), QString(), &error);
    ASSERT_TRUE(freshBlue) << error.description().toStdString();
    tray->refreshDocument(freshBlue);
    EXPECT_EQ(trayFileNames(), order);
    EXPECT_EQ(tray->documentAt(1), freshBlue);
    EXPECT_EQ(tray->selectionIndexes(), QList<int>{1});
    EXPECT_EQ(tray->lastSelectedTrayIndex(), 1);
    EXPECT_EQ(window.currentDocument(), freshBlue);
    // Exactly one call to the show handler, counted from the clear above: the window was handed
    // the new object once.
    EXPECT_EQ(shown, QStringList{QFileInfo(blue->fileURL()).fileName()});

    // An entry not shown keeps its place and the window keeps its document.
    const auto freshRed =
        controller.makeDocumentWithContentsOfURL(red->fileURL(), QString(), &error);
    ASSERT_TRUE(freshRed);
    tray->refreshDocument(freshRed);
    EXPECT_EQ(trayFileNames(), order);
    EXPECT_EQ(tray->documentAt(2), freshRed);
    EXPECT_EQ(tray->selectionIndexes(), QList<int>{1});
    EXPECT_EQ(window.currentDocument(), freshBlue);
    // Still the single name from the first refresh, so replacing red, which was not shown, never
    // reached the window.
    EXPECT_EQ(shown.size(), 1);
    (void)green;
}

// Where the pointer is across a video entry picks the movie time: the duration's value scaled
// and truncated (never rounded up to a later frame), never past the end, on the duration's own
// timescale.
TEST(TrayVideoPreview, ThePointersShareOfTheEntryWidthPicksThatShareOfTheDuration) {
    using Platform::Media::MediaTime;
    struct Case {
        // In units of the timescale, which is 600 for each case, so a value of 600 lasts one
        // second.
        std::int64_t durationValue;
        float fraction;
        std::int64_t expected;
    };
    const Case cases[] = {
        {600, 0.0f, 0},    {600, 0.5f, 300},
        {600, 1.0f, 600},  {1001, 0.999f, 999}, // 999.999 truncates
        {600, 1.25f, 600},                      // the pointer beyond the right edge shows the end
        {600, -0.1f, 0},
    };
    for (const Case& c : cases) {
        const MediaTime duration = MediaTime::make(c.durationValue, 600);
        const MediaTime time = TrayCollectionView::scrubTimeForFraction(duration, c.fraction);
        // The share is held between 0 and 1 before it counts: 1.25 gives 600 and -0.1 gives 0. The
        // result stays in the duration's units, so 0.5 of 600 is 300 without any conversion.
        EXPECT_EQ(time.value, c.expected) << c.durationValue << " at " << c.fraction;
        EXPECT_EQ(time.timescale, duration.timescale);
        EXPECT_EQ(time.flags, duration.flags);
    }
}
