// The editor toolbar's share buttons and its action bar, as widgets over a real File output.
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/CaptureTasks.h"
#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/Sharing/OutputManager.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/App/BottomBar.h"
#include "QuorbitEditor/App/EditorToolbar.h"
#include "QuorbitEditor/App/EditorWindow.h"
#include "QuorbitEditor/App/EditorWindowViewController.h"
#include "QuorbitEditor/App/ToolbarItemFactory.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/tests/RecordingTrayManager.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/Library/LibraryViewController.h"
#include "QuorbitEditor/Preferences/OutputsPrefsController.h"
#include "QuorbitEditor/Sharing/OutputProgressNotifier.h"
#include "QuorbitEditor/Sharing/ShareButtonForProgress.h"
#include "QuorbitEditor/Sharing/ShareDestinationToolbarItem.h"
#include "QuorbitEditor/Sharing/SharingManagerEditor.h"
#include "QuorbitEditor/Utilities/FileDataHelper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace TF = ToolbarItemFactory;
namespace SD = ShareDestinationToolbarItem;

namespace {

// The same identifier is used to create the output and to store its profile, so both steps have to
// go through this constant.
const QString kFilePlugin = QStringLiteral("com.korvane.shareplugin.FileSystem");

OutputManager& outputs() {
    return OutputManager::sharedOutputManager();
}

// A File output writing into `folder`, in the editor's own list of outputs.
QString addFileOutput(const QString& name, const QString& folder) {
    // An empty GUID means that no output was made, for instance because the plug-in is not
    // installed. It is handed on as it is, and tests that need the output assert on it first.
    const QString guid = outputs().addOutputWithName(name, kFilePlugin);
    if (guid.isEmpty())
        return {};
    // The folder is set on the profile after the output exists, since addOutputWithName takes only
    // a name and a plug-in. The changed profile is put back under its plug-in before the profiles
    // and their names are saved.
    KRVSharingProfileRef profile = outputs().profileManager().profileForGuid(guid);
    profile->settings.insert(QStringLiteral("folder"), folder);
    outputs().profileManager().setProfile(*profile, kFilePlugin);
    outputs().profileManager().saveProfiles();
    outputs().saveProfileNames();
    return guid;
}

// Accepts an empty GUID, so that Window can clean up after an output that was never created.
void removeOutput(const QString& guid) {
    if (!guid.isEmpty())
        outputs().removeProfileWithGuid(guid);
}

// Lists PNG files only, sorted by name. A folder without any gives an empty list, so a caller has
// to check the size before it takes first().
QStringList picturesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

// The editor window on one 400 × 300 capture, with a File output of its own.
struct Window {
    // Stored toolbar arrangements are removed before the window is built, because inserting an
    // item saves the arrangement. A button added by one test would otherwise turn up in the
    // toolbar of the next and upset its counts and positions.
    Window() {
        for (const QString& toolbar : {TF::kImageEditorToolbar, TF::kLibraryToolbar})
            Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
                EditorToolbar::configurationKey(toolbar));
        guid = addFileOutput(QStringLiteral("Shots"), target.path());
        // The controller is installed before the window is created and is told of the window
        // before the document opens, so that the opened capture has a window to appear in.
        EditorDocumentController::install(&documents);
        window = std::make_unique<EditorWindow>(documents);
        documents.setEditorWindow(window.get());
        path = dir.filePath(QStringLiteral("Capture.vistproj"));
        // writePlainProject answers with an error text, and an empty one means success. EXPECT is
        // used because a constructor cannot return early through ASSERT.
        EXPECT_EQ(writePlainProject(path, QSize(400, 300), QColor(30, 140, 90)), QString());
        documents.openDocumentWithContentsOfURL(path, true, {});
        window->show();
        QApplication::processEvents();
        // From here on the path is the one the open document gives for itself, so the tasks the
        // tests store are filed under the same path the editor looks them up with. Without a
        // document the path written above stays.
        path = window->currentDocument() ? window->currentDocument()->fileURL() : path;
    }
    ~Window() {
        // Teardown runs against the order of the setup: stored tasks go first, then the controller
        // lets go of the window before the window is destroyed, then the controller is uninstalled
        // while it still exists. The output is removed last, when no toolbar shows it any more.
        FileDataHelper::removeFileDataForFileURL(
            path, QString::fromLatin1(FileDataHelper::kCaptureTasksKey));
        documents.setEditorWindow(nullptr);
        window.reset();
        EditorDocumentController::install(nullptr);
        removeOutput(guid);
    }
    ToolbarManager& manager() { return window->editorViewController().toolbarManager(); }
    EditorToolbar& toolbar() { return *manager().toolbar(); }
    // Gives null both when the toolbar has no actions item and when the item's view is of another
    // type, so tests assert on the result before using it.
    ActionsViewController* actions() {
        const EditorToolbarItem* item = toolbar().itemWithIdentifier(TF::kActionsItem);
        return item ? dynamic_cast<ActionsViewController*>(item->view.data()) : nullptr;
    }
    // Only writes the list beside the file; the action bar does not hear of it until
    // updateStateWithURL is called. The ASSERT inside leaves this helper alone, not the test that
    // called it.
    void storeTasks(const QList<std::shared_ptr<ShareDestinationTask>>& tasks) {
        QVariantList list;
        for (const auto& task : tasks)
            list << Platform::toVariant(task);
        ASSERT_TRUE(FileDataHelper::storeFileData(
            list, path, QString::fromLatin1(FileDataHelper::kCaptureTasksKey)));
    }

    // The order of these members matters. The tray manager holds on to `documents`, which
    // therefore comes before it, and the temporary folders come first so that they are deleted
    // after everything that may still use files in them.
    QTemporaryDir dir, target;
    QString guid, path;
    EditorDocumentController documents;
    RecordingTrayManager tray{documents};
    std::unique_ptr<EditorWindow> window;
};

} // namespace

TEST(ShareToolbar, AnIdentifierBuildsTheButtonOfTheOutputItNamesAndNothingElse) {
    Window w;
    ASSERT_FALSE(w.guid.isEmpty())
        << "the File plug-in is not in " << OutputManager::pluginInstallPath().toStdString();
    // The identifier is a fixed prefix, then the kind of destination, then the GUID or the service
    // title. The two expectations below spell out both forms, because saved toolbar arrangements
    // contain these strings.
    const QString identifier = SD::identiferForShareDestinationWithGUID(w.guid);
    EXPECT_EQ(identifier, QStringLiteral("SharingItemIdentifierSharingGUID") + w.guid);
    EXPECT_EQ(SD::identiferForShareDestinationWithServiceTitle(QStringLiteral("Mail")),
              QStringLiteral("SharingItemIdentifierSharingServiceMail"));
    struct Row {
        QString identifier;
        bool builds;
    };
    // The rows take the valid identifier apart piece by piece: the prefix alone, a GUID without
    // its kind, the kind without a GUID, a GUID no output has, and the whole without its prefix.
    // Each must build nothing rather than an empty button.
    const QList<Row> rows = {
        {identifier, true},
        {QStringLiteral("SharingItemIdentifier"), false},
        {QStringLiteral("SharingItemIdentifier") + w.guid, false},
        {QStringLiteral("SharingItemIdentifierSharingGUID"), false},
        {QStringLiteral("SharingItemIdentifierSharingGUIDno-such-output"), false},
        // Linux desktops offer no sharing services.
        {QStringLiteral("SharingItemIdentifierSharingServiceMail"), false},
        {QStringLiteral("SharingGUID") + w.guid, false},
    };
    for (const Row& row : rows) {
        // The flag must make no difference to whether an item is built, so every identifier is
        // tried with both values.
        for (const bool intoToolbar : {true, false}) {
            const auto item = w.manager().itemForIdentifier(row.identifier, intoToolbar);
            // An item without a view counts as not built, so the test holds whether the factory
            // answers with null or with an empty item.
            const bool built = item && item->view;
            EXPECT_EQ(built, row.builds)
                << qPrintable(row.identifier) << " into toolbar " << intoToolbar;
            if (built) {
                EXPECT_EQ(item->label, QStringLiteral("Shots"));
                // Only the part of the tool tip before " - " is compared, since what follows is
                // not the output's name.
                EXPECT_EQ(qobject_cast<QToolButton*>(item->view.data())
                              ->toolTip()
                              .section(QStringLiteral(" - "), 0, 0),
                          QStringLiteral("Shots"));
                // This item is never inserted into a toolbar, so the test disposes of the view
                // itself.
                delete item->view.data();
            }
        }
    }
    // The palette offers the output among the share destinations of pictures and movies.
    for (const QString& toolbar : {TF::kImageEditorToolbar, TF::kVideoEditorToolbar}) {
        const QStringList allowed = TF::allowedItemIdentifiers(toolbar);
        // indexOf gives -1 for a missing heading, and heading + 1 would then quietly point at the
        // first entry, hence the ASSERT below. value() gives an empty string if the heading is the
        // last entry, so that case fails the comparison without reading past the end.
        const qsizetype heading =
            allowed.indexOf(QStringLiteral("ShareDestinationsSeparatorItemIdentifier"));
        ASSERT_GE(heading, 0);
        EXPECT_EQ(allowed.value(heading + 1), identifier) << qPrintable(toolbar);
    }
    // The library's toolbar is the exception: the same output exists, yet it is not offered there.
    EXPECT_FALSE(TF::allowedItemIdentifiers(TF::kLibraryToolbar).contains(identifier));
}

TEST(ShareToolbar, AnOutputsButtonSharesTheShownCaptureAndWaitsWhileSeveralAreSelected) {
    Window w;
    ASSERT_FALSE(w.guid.isEmpty());
    const QString identifier = SD::identiferForShareDestinationWithGUID(w.guid);
    // Inserted by hand, as a user would add it from the palette. The constructor of Window cleared
    // the stored arrangement, so the button cannot have been there before.
    w.toolbar().insertItemWithItemIdentifier(identifier, 2);
    ASSERT_GE(w.toolbar().indexOfItemWithIdentifier(identifier), 0);
    auto* button =
        qobject_cast<QToolButton*>(w.toolbar().itemWithIdentifier(identifier)->view.data());
    ASSERT_NE(button, nullptr);
    // The configuration keeps the item for the next start.
    EXPECT_TRUE(Platform::UserDefaults::standardUserDefaults()
                    .objectForKey(EditorToolbar::configurationKey(TF::kImageEditorToolbar))
                    .toMap()
                    .value(QStringLiteral("TB Item Identifiers"))
                    .toStringList()
                    .contains(identifier));

    struct Row {
        QList<qsizetype> selection;
        bool enabled;
    };
    // Two selected captures disable the button, one enables it, and none enables it as well, since
    // the shown capture can still be shared. The empty selection comes last so that the click
    // below meets an enabled button.
    for (const Row& row : {Row{{0, 1}, false}, Row{{0}, true}, Row{{}, true}}) {
        w.tray.setSelection(row.selection);
        // The button's state is worked out during validation, so it is asked for after each change
        // of the selection.
        w.toolbar().validateVisibleItems();
        EXPECT_EQ(button->isEnabled(), row.enabled) << row.selection.size() << " selected";
    }
    // The click only starts the share; the picture arrives later, so the folder is watched for up
    // to 20 seconds. Asking for exactly one file also shows that the click shared once.
    button->click();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return picturesIn(w.target.path()).size() == 1; },
                                       std::chrono::seconds(20)));
    const QImage shared(QDir(w.target.path()).filePath(picturesIn(w.target.path()).first()));
    // Size and colour together identify the capture: 400 × 300 with the fill given in Window's
    // constructor, read at (200, 150), the middle of the picture.
    EXPECT_EQ(shared.size(), QSize(400, 300));
    EXPECT_EQ(shared.pixelColor(200, 150).rgb(), QColor(30, 140, 90).rgb());
}

TEST(ShareToolbar, TheShownToolbarFollowsARenamedOrRemovedOutput) {
    Window w;
    ASSERT_FALSE(w.guid.isEmpty());
    const QString identifier = SD::identiferForShareDestinationWithGUID(w.guid);
    w.toolbar().insertItemWithItemIdentifier(identifier, 2);
    // Counted after the insertion, so that count - 1 at the end means that this one item left and
    // nothing else did.
    const int count = w.toolbar().count();
    auto& center = Platform::NotificationCenter::defaultCenter();
    const QString renamed =
        QString::fromLatin1(OutputsPrefsController::kProfileRenamedNotification);
    const QString removed = QString::fromLatin1(OutputManager::kProfileRemovedNotification);
    // News of another output changes nothing.
    center.post(renamed, nullptr, {{"profileGuid", "another"}, {"profileName", "Elsewhere"}});
    center.post(removed, nullptr, {{"profileGuid", "another"}});
    EXPECT_EQ(w.toolbar().count(), count);
    EXPECT_EQ(w.toolbar().itemWithIdentifier(identifier)->label, QStringLiteral("Shots"));

    // Only the notification is posted; the output itself is still called "Shots". The new label
    // therefore has to come from the notification's profileName and not from a fresh look at the
    // profile.
    center.post(renamed, nullptr, {{"profileGuid", w.guid}, {"profileName", "Team Shots"}});
    // Looked up again instead of kept from before, so the test holds whether the toolbar changes
    // the item or replaces it.
    const EditorToolbarItem* item = w.toolbar().itemWithIdentifier(identifier);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->label, QStringLiteral("Team Shots"));
    EXPECT_EQ(qobject_cast<QToolButton*>(item->view.data())->text(), QStringLiteral("Team Shots"));
    center.post(removed, nullptr, {{"profileGuid", w.guid}});
    // A negative index means that the item is gone. The output itself still exists at this point
    // and is removed by Window's destructor.
    EXPECT_LT(w.toolbar().indexOfItemWithIdentifier(identifier), 0);
    EXPECT_EQ(w.toolbar().count(), count - 1);
}

TEST(ActionsBar, FinishRunsThePendingTasksInOrderOnceAndCancelDropsThem) {
    Window w;
    ActionsViewController* bar = w.actions();
    ASSERT_NE(bar, nullptr);
    // Page 0 is what the bar shows when no tasks wait, page 1 the one with Finish and Cancel. The
    // tests tell the bar's state from this index.
    EXPECT_EQ(bar->tabView()->currentIndex(), 0);
    CaptureArchive::registerAll();

    // Two tasks recorded as they run: in the order stored, each once.
    w.storeTasks(
        {ShareDestinationTask::taskWithShareGUID(QStringLiteral("output-a"), QStringLiteral("A")),
         ShareDestinationTask::taskWithShareService(QStringLiteral("Mail"))});
    ActionsViewState::currentState().updateStateWithURL(w.path);
    EXPECT_EQ(bar->tabView()->currentIndex(), 1) << "Finish and Cancel while tasks wait";
    QStringList ran;
    const auto record = [&](const std::shared_ptr<const ShareDestinationTask>& task,
                            const QString& path) {
        ran << task->shareGUID().value_or(task->shareServiceTitle()) + QStringLiteral("@") +
                   QFileInfo(path).fileName();
    };
    // Called twice on purpose: the first run has to take the tasks away, so the second finds none
    // and `ran` ends with two entries, not four.
    ActionsViewController::finishLocalCaptureTasksForDocument(w.path, record);
    ActionsViewController::finishLocalCaptureTasksForDocument(w.path, record);
    EXPECT_EQ(ran, (QStringList{"output-a@Capture.vistproj", "Mail@Capture.vistproj"}));
    // No updateStateWithURL came in between, so running the tasks has to bring the bar back to its
    // first page on its own.
    EXPECT_EQ(bar->tabView()->currentIndex(), 0);

    // An empty list is nothing pending.
    w.storeTasks({});
    ActionsViewState::currentState().updateStateWithURL(w.path);
    EXPECT_EQ(bar->tabView()->currentIndex(), 0);

    // Cancel forgets them without sharing.
    w.storeTasks({ShareDestinationTask::taskWithShareGUID(w.guid, QStringLiteral("Shots"))});
    ActionsViewState::currentState().updateStateWithURL(w.path);
    ASSERT_EQ(bar->tabView()->currentIndex(), 1);
    bar->cancelButton()->click();
    EXPECT_EQ(bar->tabView()->currentIndex(), 0);
    // The answer must be empty, meaning no stored entry at all. Going back to page 0 alone would
    // not show that the tasks were forgotten, as they could return the next time the state is
    // updated.
    EXPECT_FALSE(FileDataHelper::getFileDataForFileURL(
        w.path, QString::fromLatin1(FileDataHelper::kCaptureTasksKey)));
    // Gives a share that was wrongly queued by Cancel the chance to start before the folder is
    // checked.
    QApplication::processEvents();
    EXPECT_TRUE(picturesIn(w.target.path()).isEmpty());

    // The Finish button shares to the output the capture's preset named.
    w.storeTasks({ShareDestinationTask::taskWithShareGUID(w.guid, QStringLiteral("Shots"))});
    ActionsViewState::currentState().updateStateWithURL(w.path);
    ASSERT_EQ(bar->tabView()->currentIndex(), 1);
    // This time no recorder is passed, so the button takes the real way through the File output.
    // The folder was still empty after Cancel, so the one picture that appears belongs to this
    // click.
    bar->finishButton()->click();
    EXPECT_EQ(bar->tabView()->currentIndex(), 0);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return picturesIn(w.target.path()).size() == 1; },
                                       std::chrono::seconds(20)));
    EXPECT_EQ(QImage(QDir(w.target.path()).filePath(picturesIn(w.target.path()).first())).size(),
              QSize(400, 300));
}

TEST(ActionsBar, TheShareButtonFillsWithProgressAndOffersCancelOnlyWhenTheShareCanStop) {
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    ShareButtonForProgress button;
    button.resize(100, 24);
    // The callback captures this variable by reference, so changing it later changes the button's
    // answer without another call to setCanCancel.
    bool cancellable = true;
    button.setCanCancel([&] { return cancellable; });
    EXPECT_FALSE(button.isSharing());
    // Progress is sent through the notification center and not through setProgress, which shows
    // that the button listens by itself; nothing here connects it to a notifier.
    const auto post = [](const char* name, double value) {
        Platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(name), nullptr,
            {{QString::fromLatin1(OutputProgressNotifier::kProgressKey), value}});
    };
    // Draws the button afresh and reads one pixel at half its height of 24. With a width of 100, x
    // is also the percentage, so 20 and 80 lie well inside the two halves.
    const auto colourAt = [&](int x) { return button.grab().toImage().pixelColor(x, 12).rgb(); };

    // A progress of 0.5 puts the edge at x = 50: the pixel at 20 is in the part done, the one at
    // 80 in the part still to come.
    post(OutputProgressNotifier::kProgressUpdate, 0.5);
    EXPECT_TRUE(button.isSharing());
    EXPECT_EQ(button.text(), QStringLiteral("Share"));
    // The left half in the button's own blue, the right half in the panel's colour.
    EXPECT_EQ(colourAt(20), theme.vistrelBlueColor().rgb());
    EXPECT_EQ(colourAt(80), theme.mainPanelColor().rgb());

    // The event is sent straight to the button, so the result does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.text(), QStringLiteral("Cancel"));
    EXPECT_EQ(colourAt(20), QColor(Qt::gray).rgb()) << "the part done turns grey under the pointer";
    cancellable = false;
    // The next progress value makes the button ask again whether it can cancel. No leave event was
    // sent, so the pointer still counts as being over it and only the changed answer can bring
    // "Share" back.
    button.setProgress(0.6);
    EXPECT_EQ(button.text(), QStringLiteral("Share"))
        << "a share that cannot stop offers no Cancel";

    struct Row {
        const char* name;
        double value;
    };
    // Completion carries -1 and failure -2, but both must leave the button in the same state of
    // rest, with progress() at -1.
    for (const Row& row : {Row{OutputProgressNotifier::kProgressComplete, -1},
                           Row{OutputProgressNotifier::kProgressFailed, -2}}) {
        // Starts a new share for each row, so that the end being tested has something to end.
        post(OutputProgressNotifier::kProgressUpdate, 0.3);
        ASSERT_TRUE(button.isSharing());
        post(row.name, row.value);
        EXPECT_FALSE(button.isSharing()) << row.name;
        EXPECT_EQ(button.progress(), -1);
        EXPECT_EQ(button.text(), QStringLiteral("Share"));
        // At 0.3 the pixel at x = 80 lies outside the part done, so finding it blue shows that the
        // whole button has its normal look again.
        EXPECT_EQ(colourAt(80), theme.vistrelBlueColor().rgb()) << row.name;
    }
}

TEST(LibraryExport, TheBottomBarsExportButtonStaysDownWhileItsDialogIsOpen) {
    ASSERT_TRUE(AutoSaveDirectoryHelper::createAutoSaveDirectory());
    // The picture is saved in the automatic save folder before the window exists, so that the
    // library has one known file to select.
    const QString picture =
        QDir(AutoSaveDirectoryHelper::autoSaveDirectory()).filePath(QStringLiteral("Held.png"));
    {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(picture));
    }
    Window w;
    w.window->toggleLibraryEditor();
    LibraryViewController* library = w.window->editorViewController().library();
    ASSERT_NE(library, nullptr);
    // The selection is repeated on every try instead of made once, because it can only take hold
    // when the library has listed the picture.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            library->selectItemWithURLs({picture});
            QApplication::processEvents();
            return library->selectedPaths().size() == 1;
        },
        std::chrono::seconds(20)));
    QToolButton* button = w.window->editorViewController().bottomBar().exportButton();
    ASSERT_TRUE(button->isVisible() && button->isEnabled());
    // Stays without a value as long as no dialog has been seen, which keeps "no dialog opened"
    // apart from "the button was not down".
    std::optional<bool> downWhileOpen;
    QTimer poll;
    // click() below does not return while the dialog is open, so the look at the button has to
    // come from a timer that fires in the dialog's own event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            downWhileOpen = button->isDown();
            // Closes the dialog without exporting. Without this, click() would never return and
            // the test would hang.
            static_cast<QDialog*>(dialog)->reject();
        }
    });
    poll.start(20);
    button->click();
    // The timer stops as soon as click() returns, so a dialog that opened only afterwards would go
    // unseen and fail the check below.
    poll.stop();
    ASSERT_TRUE(downWhileOpen.has_value()) << "no export dialog";
    EXPECT_TRUE(*downWhileOpen);
    EXPECT_FALSE(button->isDown());
    QFile::remove(picture);
}

TEST(ActionsBar, ACaptureWhosePresetSharesOffersFinishOnceItsFileIsWritten) {
    Window w;
    ActionsViewController* bar = w.actions();
    ASSERT_NE(bar, nullptr);
    CaptureArchive::registerAll();
    // At 80 × 60 this capture differs in size from the 400 × 300 one that Window opens, so the
    // shared file shows which of the two was sent.
    QImage image(80, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkYellow);
    const auto capture =
        VistrelImageCapture::createWithBitmap(Platform::Bitmap(image, QSizeF(80, 60)));
    // The tasks travel with the capture here, not through storeTasks, so the editor itself has to
    // store them and switch the bar.
    capture->setCaptureTasks(
        {ShareDestinationTask::taskWithShareGUID(w.guid, QStringLiteral("Shots"))});
    const auto document = w.documents.openDocForImageCapture(*capture, true);
    ASSERT_TRUE(document);
    // The tasks are kept with the file after the editor showed the capture.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return bar->tabView()->currentIndex() == 1; },
                                       std::chrono::seconds(20)))
        << "the bar never offered Finish";
    // The new document has a path of its own. It is kept for the cleanup at the end, because
    // Window's destructor clears only the tasks filed under its own path.
    const QString path = document->fileURL();
    bar->finishButton()->click();
    EXPECT_EQ(bar->tabView()->currentIndex(), 0);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return picturesIn(w.target.path()).size() == 1; },
                                       std::chrono::seconds(20)));
    EXPECT_EQ(QImage(QDir(w.target.path()).filePath(picturesIn(w.target.path()).first())).size(),
              QSize(80, 60));
    FileDataHelper::removeFileDataForFileURL(path,
                                             QString::fromLatin1(FileDataHelper::kCaptureTasksKey));
}

TEST(ActionsBar, ItsButtonsAreEnabledExactlyWhenTheirCommandsAct) {
    Window w;
    ActionsViewController* bar = w.actions();
    ASSERT_NE(bar, nullptr);
    ActionsViewState& state = ActionsViewState::currentState();
    // The large and the small Copy All button have to agree in every state, so both are checked
    // against the same value.
    const auto expectCopyAndShare = [&](bool copy, bool share, const char* what) {
        EXPECT_EQ(bar->copyAllButton()->isEnabled(), copy) << what;
        EXPECT_EQ(bar->smallCopyAllButton()->isEnabled(), copy) << what;
        EXPECT_EQ(bar->shareButton()->isEnabled(), share) << what;
    };
    // The flags as the library's and the tray's selections set them, each followed at once.
    struct Row {
        const char* what;
        bool library;
        qsizetype count;
        bool copy, share;
    };
    // In the library, any number of cells from one up can be copied but only a single one shared,
    // so three give copy without share. In the tray both need exactly one item, so two disable
    // both. The rows run on from one another, which also tests the way back from disabled to
    // enabled.
    const QList<Row> rows = {
        {"nothing chosen in the library", true, 0, false, false},
        {"one library cell", true, 1, true, true},
        {"three library cells copy but share one at a time", true, 3, true, false},
        {"one tray item", false, 1, true, true},
        {"two tray items", false, 2, false, false},
        {"no tray item", false, 0, false, false},
        {"one tray item again", false, 1, true, true},
    };
    // validateVisibleItems is not called in this loop: a change of selection has to reach the
    // buttons directly.
    for (const Row& row : rows) {
        if (row.library)
            w.manager().librarySelectionStateDidChangeWithCount(row.count);
        else
            w.manager().traySelectionStateDidChangeWithCount(row.count);
        expectCopyAndShare(row.copy, row.share, row.what);
    }
    // The last row left both flags on, so this switches off sharing alone.
    state.setShareEnabled(false);
    EXPECT_FALSE(bar->shareButton()->isEnabled());
    // A running share is cancelled by the same button: it stays enabled while it runs.
    bar->shareButton()->setProgress(0.3);
    // With a progress of 0.3 the running share outweighs the disabled flag. Once the progress is
    // back at -1, the flag counts again and the next validation disables the button.
    w.toolbar().validateVisibleItems();
    EXPECT_TRUE(bar->shareButton()->isEnabled());
    bar->shareButton()->setProgress(-1);
    w.toolbar().validateVisibleItems();
    EXPECT_FALSE(bar->shareButton()->isEnabled());

    // Finish and Cancel act only while the shown file has tasks waiting.
    CaptureArchive::registerAll();
    w.storeTasks({ShareDestinationTask::taskWithShareService(QStringLiteral("Mail"))});
    state.updateStateWithURL(w.path);
    ASSERT_EQ(bar->tabView()->currentIndex(), 1);
    EXPECT_TRUE(bar->finishButton()->isEnabled());
    EXPECT_TRUE(bar->cancelButton()->isEnabled());
    bar->cancelButton()->click();
    EXPECT_EQ(bar->tabView()->currentIndex(), 0);
    // The buttons are now on the hidden page, but they have to be disabled as well, not merely out
    // of sight.
    EXPECT_FALSE(bar->finishButton()->isEnabled());
    EXPECT_FALSE(bar->cancelButton()->isEnabled());
}

TEST(EditorToolbarOverflow, TheActionsItemIsTheLastToLeaveANarrowingWindow) {
    Window w;
    EditorToolbar& toolbar = w.toolbar();
    ActionsViewController* bar = w.actions();
    ASSERT_NE(bar, nullptr);
    // The window may end up wider than asked, for instance because of a minimum width, so any
    // greater width is accepted too. The wait gives up after five seconds without failing, which
    // is why later checks go by the toolbar's real width.
    const auto atWidth = [&](int width) {
        w.window->resize(width, 700);
        TestSupport::waitUntil(
            [&] { return std::abs(w.window->width() - width) <= 1 || w.window->width() > width; },
            std::chrono::seconds(5));
        QApplication::processEvents();
    };
    // The starting point: at this width every item has room, so whatever is hidden later is due to
    // the narrowing.
    atWidth(2400);
    EXPECT_TRUE(toolbar.overflowedItemIdentifiers().isEmpty())
        << toolbar.overflowedItemIdentifiers().join(", ").toStdString();
    EXPECT_FALSE(toolbar.overflowButton()->isVisible());

    QStringList before;
    // The widths only go down, so an item hidden at one step must still be hidden at the next.
    // `before` carries the previous step's list for that comparison.
    for (const int width : {1000, 800, 600, 450, 350}) {
        atWidth(width);
        SCOPED_TRACE(testing::Message()
                     << "window " << w.window->width() << ", toolbar " << toolbar.width());
        const QStringList hidden = toolbar.overflowedItemIdentifiers();
        EXPECT_FALSE(hidden.contains(TF::kActionsItem));
        EXPECT_TRUE(bar->isVisible());
        // A visible widget can still stick out of the toolbar, so its rectangle has to lie wholly
        // inside.
        EXPECT_TRUE(toolbar.rect().contains(bar->geometry())) << "the bar is cut off";
        // QToolBar's own overflow, which starts from the end, never comes into play.
        if (auto* own = toolbar.findChild<QWidget*>(QStringLiteral("qt_toolbarext_button"))) {
            EXPECT_FALSE(own->isVisible());
        }
        for (const QString& identifier : before)
            EXPECT_TRUE(hidden.contains(identifier))
                << identifier.toStdString() << " came back while narrowing";
        // Hiding is demanded only below 700 pixels of real toolbar width; above that it is allowed
        // but not required.
        if (toolbar.width() < 700) {
            EXPECT_FALSE(hidden.isEmpty());
        }
        EXPECT_EQ(toolbar.overflowButton()->isVisible(), !hidden.isEmpty());
        // Of equal priority, the right-most leave first: what is hidden is the end before the bar.
        bool tail = false;
        // Once an item is gone, each one after it must be gone too. Shown, shown, hidden, hidden
        // passes, while shown, hidden, shown fails at the third. The actions item is skipped
        // because it stays whatever its place.
        for (int i = 0; i < toolbar.count(); ++i) {
            const EditorToolbarItem* item = toolbar.itemAt(i);
            if (item->identifier == TF::kActionsItem)
                continue;
            const bool gone = !item->action->isVisible();
            EXPECT_TRUE(gone || !tail)
                << item->identifier.toStdString() << " stayed right of a hidden item";
            tail = tail || gone;
        }
        before = hidden;
    }
    // The menu checks below go through the items hidden at the narrowest width and would pass
    // without testing anything if there were none.
    ASSERT_FALSE(before.isEmpty());

    // The overflow menu offers the hidden buttons, and its entry clicks the button.
    QMenu* menu = toolbar.overflowButton()->menu();
    // Sent by hand so that the menu fills itself as it does before opening, without a popup
    // appearing on the desktop.
    emit menu->aboutToShow();
    QStringList titles;
    for (QAction* entry : menu->actions())
        titles << entry->text();
    EXPECT_FALSE(titles.isEmpty());
    for (const QString& identifier : before) {
        const EditorToolbarItem* item = toolbar.itemWithIdentifier(identifier);
        auto* button = item ? qobject_cast<QAbstractButton*>(item->view.data()) : nullptr;
        // An entry is expected only for views that are buttons and have a label to show; other
        // hidden items are passed over.
        if (button && !item->label.isEmpty()) {
            EXPECT_TRUE(titles.contains(item->label)) << item->label.toStdString();
        }
    }

    // Widening again has to bring back every item, so hiding must not remove anything for good.
    atWidth(2400);
    EXPECT_TRUE(toolbar.overflowedItemIdentifiers().isEmpty());
    EXPECT_FALSE(toolbar.overflowButton()->isVisible());
}
