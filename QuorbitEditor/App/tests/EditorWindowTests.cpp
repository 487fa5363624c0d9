/*
 * Drives a real EditorWindow through its public calls, its command router and the stored defaults,
 * then checks what the window, the tray and the documents look like afterwards. A Fixture builds
 * the document controller, a recording tray and the window, answers alerts from a script, and
 * counts notifications and main area switches. Most closing and saving results arrive later
 * through the event loop, so tests poll for them with a time limit; the save timing tests move a
 * manual clock instead. Defaults, theme, alert script and installed controller are shared between
 * tests, so what a test changes there has to be put back before the next one starts.
 */
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/App/EditorWindow.h"
#include "QuorbitEditor/App/EditorWindowViewController.h"
#include "QuorbitEditor/App/EditorWindowViews.h"
#include "QuorbitEditor/App/ImageEditorViewController.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/tests/RecordingTrayManager.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/EditorScrollView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/EditorCanvas/Tools/VectorSelectionTool.h"
#include "QuorbitEditor/Effects/EffectPasses.h"
#include "QuorbitEditor/Library/LibraryViewController.h"
#include "QuorbitEditor/ToolProperties/FloatyController.h"
#include "QuorbitEditor/ToolProperties/PropertyAndStylesView.h"
#include "QuorbitEditor/ToolProperties/StyleControls.h"
#include "QuorbitEditor/ToolProperties/ToolPropertyViewController.h"

#include "TestSupport/QtPrinters.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The window classes hold their keys as Latin-1 constants while the defaults are addressed by
// QString, so the three keys are converted once here. Clearing, preparing and checking the
// defaults then all use the same strings.
const QString kSidebarKey = QString::fromLatin1(ImageEditorViewController::kEditorSidebarStateKey);
const QString kShowTrayKey =
    QString::fromLatin1(EditorWindowViewController::kShouldShowRecentTrayKey);
const QString kExpandedKey = QString::fromLatin1(EditorWindow::kHasAutoExpandedRecentTrayKey);

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

// Runs before a window is made and again after it is gone. The store is shared, so a tray or
// sidebar state left by one test would otherwise be what the next window loads. A new key that the
// window stores has to join this list.
void clearWindowDefaults() {
    for (const QString& key : {kSidebarKey, kShowTrayKey, kExpandedKey})
        defaults().removeObjectForKey(key);
}

// An empty string from the writer means success. The check is an EXPECT because gtest's ASSERT
// macros need a function returning void; the path therefore comes back even after a failed write,
// with the failure already recorded.
QString writeProject(const QString& path, QSize size = QSize(200, 100)) {
    EXPECT_EQ(writePlainProject(path, size, Qt::red), QString());
    return path;
}

void edit(EditorWindow& window) {
    addRectangleAsOneStep(window);
}

// For places where there is no condition to poll, such as letting layout settle or showing that
// nothing happens. It always spends the whole time given, so prefer waitUntil when a result can be
// observed.
void processEventsFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The condition is tested before any event is processed, so one that already holds returns at
// once. After that it is tested between slices of at most about 10 ms. A timeout only returns
// false and records nothing, so callers wrap the call in ASSERT_TRUE or act on the result.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Hears every switch of the main area, in order.
struct RecordingWatcher : EditorWindowViewStateWatcher {
    void willSwitchToEditorForDocument(const std::shared_ptr<MediaDocument>& d) override {
        events << "will editor " + name(d);
    }
    void didSwitchToEditorForDocument(const std::shared_ptr<MediaDocument>& d) override {
        events << "did editor " + name(d);
    }
    void willSwitchToLibraryFromDocument(const std::shared_ptr<MediaDocument>& d) override {
        events << "will library " + name(d);
    }
    void didSwitchToLibraryFromDocument(const std::shared_ptr<MediaDocument>& d) override {
        events << "did library " + name(d);
    }
    // Selection counts go into the same list as the switches, so a test can check how they
    // interleave: entering the library from A gives "will library A", "did library A", then
    // "library selection 0".
    void librarySelectionStateDidChangeWithCount(qsizetype count) override {
        events << QStringLiteral("library selection %1").arg(count);
    }
    void traySelectionStateDidChangeWithCount(qsizetype count) override {
        events << QStringLiteral("tray selection %1").arg(count);
    }
    // Only the last extension is dropped, so a file A.vistproj is recorded as "A". A null document
    // becomes "none", which keeps the expected strings readable and avoids a dereference when
    // nothing is open.
    static QString name(const std::shared_ptr<MediaDocument>& d) {
        return d ? QFileInfo(d->fileURL()).completeBaseName() : QStringLiteral("none");
    }
    QStringList events;
};

// The order of construction matters: defaults first, then the controller, the window, the link
// back from controller to window, and the watcher last. Events and notifications therefore start
// counting only once the window is complete, though opening documents afterwards adds to them, so
// tests reset them before the step they measure.
struct Fixture {
    // `prepare` runs before the window is made: what its views read when they load.
    explicit Fixture(Platform::Clock& clock = Platform::Clock::system(),
                     const std::function<void()>& prepare = {})
        : documents(clock) {
        // Clearing comes before `prepare`, so values that `prepare` stores survive until the
        // window reads them. The other way round they would be wiped.
        clearWindowDefaults();
        // The default argument is an empty std::function, and calling one of those throws, hence
        // the test.
        if (prepare)
            prepare();
        EditorDocumentController::install(&documents);
        window = std::make_unique<EditorWindow>(documents, clock);
        // The window takes the controller by reference and the controller gets a plain pointer
        // back. That pointer can only be set once the window exists, and the destructor has to
        // clear it again.
        documents.setEditorWindow(window.get());
        // The script reads `answer` when an alert appears, not when the script is installed, so a
        // test can change the reply between two steps. Each alert's message text is kept, which
        // lets tests count prompts and see which document they named.
        Platform::Alert::setTestScript([this](const Platform::Alert& alert) {
            alerts << alert.messageText;
            return Platform::Alert::Answer{answer, false};
        });
        notification = Platform::NotificationCenter::defaultCenter().addObserver(
            EditorWindow::kDocumentChangedNotification, nullptr,
            [this](const Platform::Notification&) { ++documentChanges; });
        window->editorViewController().stateWatchers().addWatcher(&watcher);
    }
    // Undoes the constructor. The watcher leaves while the window that owns the watcher list is
    // still alive, and the controller loses its pointer before the window is destroyed. The alert
    // script captures this fixture, so it must be replaced before the fixture goes. The defaults
    // are cleared after the window is gone, so nothing it stores while closing stays behind.
    ~Fixture() {
        window->editorViewController().stateWatchers().removeWatcher(&watcher);
        documents.setEditorWindow(nullptr);
        window.reset();
        EditorDocumentController::install(nullptr);
        Platform::Alert::setTestScript({});
        clearWindowDefaults();
    }
    // Writes a new project into the temporary folder and opens it by path. The document is then
    // looked up by the same path, straight after the call and without waiting, so this relies on
    // the controller having registered it by then. Names must differ within one fixture, since the
    // name is the file name.
    std::shared_ptr<MediaDocument> open(const QString& name) {
        const QString path = writeProject(dir.filePath(name + ".vistproj"));
        documents.openDocumentWithContentsOfURL(path, true, {});
        return documents.documentForURL(path);
    }
    // Opens the names so that the tray holds them in this order (each opened one goes first).
    QList<std::shared_ptr<MediaDocument>> openInTrayOrder(const QStringList& names) {
        // Opens from the last name to the first: for A, B, C the order is C, B, A, and as each
        // goes to the front the tray ends as A, B, C. The index is signed so that it can reach -1
        // and end the loop, also for an empty list.
        for (qsizetype i = names.size() - 1; i >= 0; --i)
            open(names[i]);
        // The result is read back from the tray instead of being assumed, so entry i is the
        // document that setDocumentAtIndex(i) is expected to show.
        QList<std::shared_ptr<MediaDocument>> order;
        for (qsizetype i = 0; i < tray.itemCount(); ++i)
            order << tray.documentAt(i);
        return order;
    }
    // Shown and the application's active window: the window's commands are enabled.
    void showAsMain() {
        // Showing alone is not enough: the window commands are validated against the application's
        // active window, so it is activated explicitly and does not depend on the window system
        // giving it focus.
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    QString currentName() const { return RecordingWatcher::name(window->currentDocument()); }

    // Members are destroyed in reverse order. Declared first, the folder outlives the controller
    // and the documents whose files lie in it; the tray comes after `documents` because it is
    // built on a reference to it.
    QTemporaryDir dir;
    EditorDocumentController documents;
    RecordingTrayManager tray{documents};
    std::unique_ptr<EditorWindow> window;
    RecordingWatcher watcher;
    QStringList alerts;
    // Stands for the button pressed in every alert until a test changes it. In the save prompt the
    // second button is Cancel and the third is Don't Save.
    int answer = Platform::Alert::kFirstButtonReturn;
    int documentChanges = 0;
    Platform::ObserverToken notification;
};

} // namespace

TEST(EditorWindowClosing, TheDocumentCurrentBeforeStaysCurrentOrItsNeighbourTakesOver) {
    struct Row {
        const char* what;
        int current;
        int closed;
        QString expected;
    };
    // Trays hold A, B, C, D at 0 to 3. Closing the current C at 2 moves to B at 1, the one before
    // it; closing the current A at 0 has nothing before it, so B takes over. Closing D while B is
    // current changes nothing, and closing B while D is current leaves D current although its
    // index drops from 3 to 2.
    const QList<Row> rows = {
        {"current at 2 of 4", 2, 2, "B"},
        {"current at 0", 0, 0, "B"},
        {"another after the current", 1, 3, "B"},
        {"another before the current", 3, 1, "D"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row needs its own fixture because the close changes the tray. Leaving the scope
        // also restores the shared state before the next window is made.
        Fixture fixture;
        const auto order = fixture.openInTrayOrder({"A", "B", "C", "D"});
        ASSERT_EQ(order.size(), 4);
        ASSERT_TRUE(fixture.window->setDocumentAtIndex(row.current));
        ASSERT_EQ(fixture.window->currentDocument(), order[row.current]);
        // Opening four documents and switching have already posted changes, so the count starts
        // again here and covers the close alone.
        fixture.documentChanges = 0;
        bool closed = false;
        // The outcome arrives in a callback. A refused close would report false, leave `closed`
        // false and make the wait below time out, so the checks after it run only for a close that
        // went through.
        fixture.window->closeEditorDocument(order[row.closed], [&](bool done) { closed = done; });
        ASSERT_TRUE(waitUntil([&] { return closed; }));
        EXPECT_EQ(fixture.tray.itemCount(), 3);
        EXPECT_EQ(fixture.currentName(), row.expected);
        EXPECT_EQ(fixture.window->windowTitle(), row.expected);
        EXPECT_EQ(fixture.window->imageController()->document(), fixture.window->currentDocument());
        // A change is announced exactly once when the current document itself went and another
        // took over, and not at all when a document behind it was closed.
        EXPECT_EQ(fixture.documentChanges, row.current == row.closed ? 1 : 0);
    }
}

TEST(EditorWindowClosing, TheLastDocumentLeavesTheLibraryShowing) {
    Fixture fixture;
    const auto only = fixture.open("Only");
    ASSERT_FALSE(fixture.window->isLibraryShowing());
    bool closed = false;
    fixture.window->closeEditorDocument(only, [&](bool done) { closed = done; });
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(fixture.tray.itemCount(), 0);
    EXPECT_FALSE(fixture.window->currentDocument());
    EXPECT_TRUE(fixture.window->isLibraryShowing());
    EXPECT_EQ(fixture.window->windowTitle(), "Vistrel Library");
    // With no document there is no canvas controller either: imageController() is null here, and
    // code that runs while the library shows has to allow for that.
    EXPECT_FALSE(fixture.window->imageController());
}

TEST(EditorWindowClosing, AnEditedDocumentBehindIsShownBeforeItsPromptAndCancelKeepsIt) {
    Fixture fixture;
    const auto order = fixture.openInTrayOrder({"A", "B"});
    // B is edited while it is shown, then A is brought forward. The unsaved document is now behind
    // the current one, which is the case under test.
    ASSERT_TRUE(fixture.window->setDocumentAtIndex(1));
    edit(*fixture.window);
    ASSERT_TRUE(fixture.window->setDocumentAtIndex(0));
    fixture.answer = Platform::Alert::kSecondButtonReturn; // Cancel
    bool answered = false;
    // Starts as true so that the false expected below can only come from the callback. `answered`
    // is separate because cancelling still calls back, and waiting on `closed` could not tell a
    // refusal from no reply.
    bool closed = true;
    fixture.window->closeEditorDocument(order[1], [&](bool done) {
        answered = true;
        closed = done;
    });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_FALSE(closed);
    ASSERT_EQ(fixture.alerts.size(), 1);
    EXPECT_TRUE(fixture.alerts.first().contains("B.vistproj"))
        << fixture.alerts.first().toStdString();
    // B stays current after the cancel; the window does not return to A, which was showing when
    // the close was asked for.
    EXPECT_EQ(fixture.currentName(), "B");
    EXPECT_EQ(fixture.tray.itemCount(), 2);
}

TEST(EditorWindowDocuments, NextAndPreviousFollowTheTrayAndStopAtItsEnds) {
    Fixture fixture;
    fixture.openInTrayOrder({"A", "B", "C"});
    ASSERT_TRUE(fixture.window->setDocumentAtIndex(0));
    auto& router = fixture.window->router();
    struct Row {
        const char* action;
        QString expected;
        int notifications;
    };
    // The rows are one walk, not separate cases: each starts where the one before ended, from A to
    // C and back again. Reordering them changes the expected names. At either end the command does
    // nothing and posts nothing.
    const QList<Row> rows = {
        {"nextDocument:", "B", 1},     {"nextDocument:", "C", 1},
        {"nextDocument:", "C", 0}, // the last: nothing
        {"previousDocument:", "B", 1}, {"previousDocument:", "A", 1},
        {"previousDocument:", "A", 0}, // the first: nothing
    };
    for (const Row& row : rows) {
        fixture.documentChanges = 0;
        fixture.watcher.events.clear();
        router.perform(row.action);
        EXPECT_EQ(fixture.currentName(), row.expected) << row.action;
        EXPECT_EQ(fixture.documentChanges, row.notifications) << row.action;
        // The events are compared only for rows that really switch. Each such move gives one
        // "will" and one "did", both naming the new document.
        if (row.notifications) {
            EXPECT_EQ(fixture.watcher.events,
                      QStringList({"will editor " + row.expected, "did editor " + row.expected}));
        }
        // Three documents have indexes 0 to 2, so Next is enabled at 0 and 1 and Previous at 1 and
        // 2. At B, index 1, both are enabled.
        const qsizetype index = fixture.window->indexOfCurrentDocument();
        EXPECT_EQ(router.validate("nextDocument:").enabled, index < 2) << row.action;
        EXPECT_EQ(router.validate("previousDocument:").enabled, index > 0) << row.action;
    }
    // Index 3 is one past the last of three. The call reports false and leaves the current
    // document alone instead of clamping to C.
    EXPECT_FALSE(fixture.window->setDocumentAtIndex(3));
    EXPECT_EQ(fixture.currentName(), "A");
    // Swipes: to the left the next document, to the right the previous, none without a delta.
    const QList<std::pair<double, QString>> swipes = {{-1, "B"}, {0, "B"}, {1, "A"}};
    for (const auto& [deltaX, expected] : swipes) {
        fixture.window->swipeWithDeltaX(deltaX);
        EXPECT_EQ(fixture.currentName(), expected) << deltaX;
    }
}

TEST(EditorWindowDocuments, SwitchingBackFindsTheDocumentsOwnCanvasController) {
    Fixture fixture;
    const auto order = fixture.openInTrayOrder({"A", "B"});
    ASSERT_TRUE(fixture.window->setDocumentAtIndex(0));
    const auto first = fixture.window->imageController();
    ASSERT_TRUE(first);
    ASSERT_TRUE(fixture.window->setDocumentAtIndex(1));
    const auto second = fixture.window->imageController();
    ASSERT_TRUE(second);
    // The two documents must have different controllers, otherwise the check that A gets its first
    // one back would hold trivially.
    EXPECT_NE(first, second);
    EXPECT_EQ(second->document(), order[1]);
    ASSERT_TRUE(fixture.window->setDocumentAtIndex(0));
    EXPECT_EQ(fixture.window->imageController(), first);
    EXPECT_EQ(fixture.window->scrollView()->imageView()->imageController(), first);
    // The effects panel follows the canvas shown.
    EXPECT_EQ(fixture.window->editorViewController()
                  .imageEditor()
                  .effectsController()
                  .effectTarget()
                  .get(),
              static_cast<EffectTargetProtocol*>(first.get()));
}

TEST(EditorWindowDocuments, TheSidebarAndFloatingPanelsGoOnToTheDocumentSwitchedTo) {
    // Both panels and their controls are made once and kept from one document to the next;
    // kept but still bound to the document shown before, they would change that one's objects.
    Fixture fixture;
    // The floating panel and its controls are exercised with the window active, as they would be
    // in use.
    fixture.showAsMain();
    fixture.openInTrayOrder({"A", "B"});
    ImageEditorViewController& editor = fixture.window->editorViewController().imageEditor();
    PropertyAndStylesView& sidebar = editor.propertyAndStylesView();
    // Looks the control up afresh on each call, so it gives the panel's present field and not a
    // remembered one. It is null when no panel shows or when the control under that key is of
    // another type.
    const auto widthField = [&]() -> StyleNumberField* {
        ToolPropertyViewController* panel = sidebar.currentToolPropertyView();
        return panel ? qobject_cast<StyleNumberField*>(
                           panel->controlForKey(QStringLiteral("strokeWidth")))
                     : nullptr;
    };
    // The document at `index` shown with a rectangle of its own selected.
    const auto selectRectangleOf = [&](int index) -> std::shared_ptr<ShapeGraphic> {
        // A null result stands for any step that failed, and the callers assert on it. The
        // rectangle is added before selecting all, and exactly one selected object is required, so
        // the document must have had none before.
        if (!fixture.window->setDocumentAtIndex(index))
            return nullptr;
        addRectangleAsOneStep(*fixture.window);
        fixture.window->imageController()->selectAll();
        const auto selected = fixture.window->imageController()->selectedObjects();
        // The selection is checked first; only then is the panel waited for, because the sidebar
        // may build its controls for the selection after the event loop has run.
        if (selected.size() != 1 || !waitUntil([&] { return widthField() != nullptr; }))
            return nullptr;
        return std::dynamic_pointer_cast<ShapeGraphic>(selected.first());
    };
    // Asks the window for the canvas controller each time, so after a switch it gives the tools of
    // the document now showing. That is what the kept panels are compared with.
    const auto toolsShown = [&] {
        return dynamic_cast<ToolController*>(&fixture.window->imageController()->toolController());
    };
    const auto first = selectRectangleOf(0);
    ASSERT_TRUE(first);
    // Plain pointers to the panel objects as they are for the first document. Comparing them after
    // the switch shows that the same objects were kept, and the later writes through `field` show
    // that they were bound to the new canvas.
    ToolPropertyViewController* panel = sidebar.currentToolPropertyView();
    StyleNumberField* field = widthField();
    FloatyController* floaty = editor.floaty();
    ASSERT_TRUE(floaty);
    const auto second = selectRectangleOf(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(sidebar.currentToolPropertyView(), panel);
    EXPECT_EQ(widthField(), field);
    EXPECT_EQ(editor.floaty(), floaty);
    EXPECT_EQ(panel->toolController().get(), toolsShown());
    EXPECT_EQ(floaty->floatyViewController().toolController().get(), toolsShown());
    const float before = first->strokeWidth();
    // If the field were still bound to the first document, the first rectangle would become 7
    // wider and the second would not. Checking both sides catches that as well as a write that
    // reaches both.
    field->setValue(before + 7);
    EXPECT_EQ(second->strokeWidth(), before + 7);
    EXPECT_EQ(first->strokeWidth(), before);
    auto* floatyWidth = qobject_cast<StyleNumberField*>(
        floaty->floatyViewController().controlForKey(QStringLiteral("strokeWidth")));
    ASSERT_TRUE(floatyWidth);
    // A different offset from the 7 used above, so the value on the second rectangle proves that
    // the floating panel wrote it and is not left over from the sidebar field.
    floatyWidth->setValue(before + 3);
    EXPECT_EQ(second->strokeWidth(), before + 3);
    EXPECT_EQ(first->strokeWidth(), before);
    // While the library shows, the kept floating panel is bound to no canvas; back at a
    // document it serves that one.
    fixture.window->editorViewController().switchToLibrary();
    EXPECT_EQ(editor.floaty(), floaty);
    EXPECT_EQ(floaty->floatyViewController().toolController(), nullptr);
    fixture.window->editorViewController().toggleLibraryEditor();
    ASSERT_TRUE(fixture.window->imageController());
    EXPECT_EQ(floaty->floatyViewController().toolController().get(), toolsShown());
}

TEST(EditorWindowLaunch, AnEmptyTrayOpensAnUntitledDocumentElseTheLastOneShows) {
    {
        // The two cases sit in separate blocks because a fixture installs a shared controller and
        // alert script. The first must be gone before the second is built, or its destructor would
        // remove what the second installed.
        Fixture fixture;
        fixture.window->displayEditorDuringLaunch();
        EXPECT_TRUE(fixture.window->isVisible());
        ASSERT_EQ(fixture.tray.itemCount(), 1);
        const auto untitled = fixture.window->currentDocument();
        ASSERT_TRUE(untitled);
        EXPECT_TRUE(untitled->isUnsavedDoc());
    }
    {
        Fixture fixture;
        fixture.openInTrayOrder({"A", "B", "C"});
        // B at 1 is current before the window is hidden. Launching must bring back B rather than
        // the tray's first item A, and must not add an untitled document, so the count stays 3.
        ASSERT_TRUE(fixture.window->setDocumentAtIndex(1));
        fixture.window->hide();
        fixture.window->displayEditorDuringLaunch();
        EXPECT_TRUE(fixture.window->isVisible());
        EXPECT_EQ(fixture.tray.itemCount(), 3);
        EXPECT_EQ(fixture.currentName(), "B");
    }
}

TEST(EditorWindowTray, OpensByItselfOnceWhenItFirstHoldsTwoDocuments) {
    Fixture fixture;
    // The window has to be active, since the tray command used further down is refused while
    // another window is.
    fixture.showAsMain();
    auto& content = fixture.window->editorViewController();
    fixture.open("A");
    EXPECT_FALSE(content.isRecentsTrayVisible());
    fixture.open("B");
    EXPECT_TRUE(content.isRecentsTrayVisible());
    // The view's height follows the tray manager's, so an opened tray is checked for the room it
    // takes and not only for being marked visible.
    EXPECT_EQ(content.embeddedTrayViewHeight(), RecordingTrayManager::kTrayHeight);
    EXPECT_TRUE(defaults().boolForKey(kShowTrayKey));
    EXPECT_TRUE(defaults().boolForKey(kExpandedKey));
    // The user closes it; more documents leave it closed.
    ASSERT_TRUE(fixture.window->router().perform("toggleTray:"));
    EXPECT_FALSE(content.isRecentsTrayVisible());
    EXPECT_FALSE(defaults().boolForKey(kShowTrayKey));
    fixture.open("C");
    EXPECT_FALSE(content.isRecentsTrayVisible());
    // The tray's selection reaches the watchers.
    fixture.window->traySelectionChangedWithCount(2);
    EXPECT_EQ(fixture.watcher.events.last(), "tray selection 2");
}

TEST(EditorWindowLibrary, TheSwitchHidesTheTrayAndComingBackRestoresIt) {
    Fixture fixture;
    fixture.showAsMain();
    fixture.openInTrayOrder({"A", "B"});
    ASSERT_TRUE(fixture.window->setDocumentAtIndex(0));
    auto& content = fixture.window->editorViewController();
    // Stores the wish for an open tray and has it applied, so the test starts from a known state
    // and does not depend on the tray having opened by itself for the second document.
    defaults().setBool(true, kShowTrayKey);
    content.initializeRecentTrayState();
    ASSERT_TRUE(content.isRecentsTrayVisible());
    fixture.watcher.events.clear();
    fixture.documentChanges = 0;
    // While the editor shows, the library's selection tells nobody.
    content.librarySelectionChangedToCount(4);
    EXPECT_TRUE(fixture.watcher.events.isEmpty());

    ASSERT_TRUE(fixture.window->router().perform("toggleLibraryEditor:"));
    EXPECT_TRUE(fixture.window->isLibraryShowing());
    EXPECT_FALSE(content.isRecentsTrayVisible());
    EXPECT_TRUE(defaults().boolForKey(kShowTrayKey)) << "entering the library stores nothing";
    EXPECT_EQ(fixture.window->windowTitle(), "Vistrel Library");
    EXPECT_EQ(fixture.currentName(), "A") << "the library keeps the current document";
    EXPECT_EQ(fixture.watcher.events,
              QStringList({"will library A", "did library A", "library selection 0"}));
    // Going to the library keeps A as the current document, so nothing is announced. The way back
    // does announce a change, although it shows the same A again.
    EXPECT_EQ(fixture.documentChanges, 0);
    ASSERT_TRUE(content.library());
    EXPECT_TRUE(content.library()->libraryHasLoaded());
    // The command keeps one selector for both directions, and its title names where it leads. The
    // tray command is off meanwhile, as the library has no tray to show.
    EXPECT_EQ(fixture.window->router().validate("toggleLibraryEditor:").title, "Switch to Editor");
    EXPECT_FALSE(fixture.window->router().validate("toggleTray:").enabled);

    fixture.watcher.events.clear();
    ASSERT_TRUE(fixture.window->router().perform("toggleLibraryEditor:"));
    EXPECT_FALSE(fixture.window->isLibraryShowing());
    EXPECT_TRUE(content.isRecentsTrayVisible());
    EXPECT_EQ(fixture.window->windowTitle(), "A");
    EXPECT_EQ(fixture.watcher.events, QStringList({"will editor A", "did editor A"}));
    EXPECT_EQ(fixture.documentChanges, 1);

    // Revealing files with a reload waits for the library's next load.
    fixture.window->revealDocsInLibrary({"/x/one.png"}, true);
    EXPECT_TRUE(fixture.window->isLibraryShowing());
    // The library had loaded before, as checked above. Asking for a reload marks it as not loaded,
    // and the paths are held as a pending selection until that load has taken place.
    EXPECT_FALSE(content.library()->libraryHasLoaded());
    EXPECT_EQ(content.library()->pendingSelection(), QStringList({"/x/one.png"}));
    // A moved library folder: back to the editor, and a new library next time.
    fixture.window->refreshLibraryLocation();
    EXPECT_FALSE(fixture.window->isLibraryShowing());
    // The library controller itself is dropped, not just hidden, so code must not keep using one
    // obtained before the folder moved.
    EXPECT_FALSE(content.library());
}

TEST(EditorWindowLibrary, BackFromTheLibraryAfterTheFileWentShowsANeighbour) {
    Fixture fixture;
    fixture.openInTrayOrder({"A", "B"});
    ASSERT_TRUE(fixture.window->setDocumentAtIndex(1));
    fixture.window->toggleLibraryEditor();
    ASSERT_TRUE(fixture.window->isLibraryShowing());
    // The file of the current document disappears while the library covers the editor. Nothing
    // reacts yet; the switch back is what finds it missing.
    ASSERT_TRUE(QFile::remove(fixture.dir.filePath("B.vistproj")));
    fixture.window->toggleLibraryEditor();
    // The missing document is closed through the event loop, so the count is polled until only A
    // is left before looking at the window.
    ASSERT_TRUE(waitUntil([&] { return fixture.documents.documents().size() == 1; }));
    EXPECT_FALSE(fixture.window->isLibraryShowing());
    EXPECT_EQ(fixture.currentName(), "A");
    EXPECT_EQ(fixture.window->windowTitle(), "A");
}

TEST(EditorWindowSidebar, StatesTable) {
    struct Row {
        const char* what;
        qint64 storedAtLoad;
        // The state stored after loading, then after each toggle.
        QList<qint64> states;
        // Which panel shows after the last step: "properties", "effects" or "".
        QString panel;
    };
    // Read from the rows: 0 shows properties, 1 shows effects, 2 and 3 are the hidden states that
    // lead back to 0 and 1. So 0 goes to 2 and back to 0, and 1 to 3 and back to 1. A window that
    // loads with 2 stores 3 instead, so its first toggle gives 1 and the effects panel. An unknown
    // 7 also loads as 3, hidden.
    const QList<Row> rows = {
        {"properties hidden and shown", 0, {0, 2, 0}, "properties"},
        {"effects hidden and shown", 1, {1, 3, 1}, "effects"},
        {"hidden at load, effects next", 2, {3, 1}, "effects"},
        {"unknown at load hides", 7, {3}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The value goes in through `prepare` because it has to be stored after the fixture clears
        // the defaults and before the window's views read them.
        Fixture fixture(Platform::Clock::system(),
                        [&] { defaults().setInteger(row.storedAtLoad, kSidebarKey); });
        auto& area = fixture.window->editorViewController().imageEditor();
        // Asks for the view so that it is loaded and the stored state has been read before the
        // first check.
        area.view();
        for (qsizetype i = 0; i < row.states.size(); ++i) {
            // The first expected state is the one right after loading, so toggling starts with the
            // second entry.
            if (i > 0)
                area.toggleSidebar();
            EXPECT_EQ(ImageEditorViewController::currentSidebarState(), row.states[i]) << i;
        }
        EXPECT_EQ(area.propertiesPanelIsVisible(), row.panel == "properties");
        EXPECT_EQ(area.effectsPanelIsVisible(), row.panel == "effects");
        // A shown sidebar has a trailing offset of zero or more. A hidden one is moved out by its
        // full width, giving the negative of kSidebarWidth.
        EXPECT_EQ(area.sidebarTrailing() >= 0, !row.panel.isEmpty());
        if (row.panel.isEmpty()) {
            EXPECT_EQ(area.sidebarTrailing(), -ImageEditorViewController::kSidebarWidth);
        }
    }
    // A stored value outside the table: the toggle stores 0 and shows or hides nothing.
    Fixture fixture;
    auto& area = fixture.window->editorViewController().imageEditor();
    area.view();
    ASSERT_TRUE(area.propertiesPanelIsVisible());
    // Written after the view has loaded, so loading cannot correct it first and the toggle itself
    // meets the 9.
    defaults().setInteger(9, kSidebarKey);
    area.toggleSidebar();
    EXPECT_EQ(ImageEditorViewController::currentSidebarState(), 0);
    EXPECT_TRUE(area.propertiesPanelIsVisible());
}

TEST(EditorWindowSidebar, EffectCommandsCheckTheAppliedEffectsAndShowThePanel) {
    // The effects' renderer and passes, as the editor registers them at start-up.
    EffectPasses::registerAll();
    Fixture fixture;
    fixture.window->show();
    fixture.open("A");
    auto& router = fixture.window->router();
    auto& area = fixture.window->editorViewController().imageEditor();
    // With the defaults cleared the sidebar starts with the properties panel, so the switch to the
    // effects panel below is caused by the command.
    ASSERT_TRUE(area.propertiesPanelIsVisible());
    EXPECT_EQ(router.target("toggleShadowEffect:"), "canvas area");
    EXPECT_FALSE(router.validate("toggleShadowEffect:").checked);
    ASSERT_TRUE(router.perform("toggleShadowEffect:"));
    EXPECT_TRUE(router.validate("toggleShadowEffect:").checked);
    // A second effect that was not applied stays unchecked, so the check mark follows each effect
    // by itself and not the mere presence of one.
    EXPECT_FALSE(router.validate("toggleFadeEffect:").checked);
    EXPECT_TRUE(area.effectsPanelIsVisible()) << "applying an effect shows the effects panel";
    EXPECT_FALSE(area.propertiesPanelIsVisible());
    EXPECT_EQ(ImageEditorViewController::currentSidebarState(), 1);
    EXPECT_EQ(ImageEditorViewController::effectClasses().size(), 8);
}

TEST(EditorWindowSidebar, OpeningTheEffectsPanelEndsSmartMove) {
    Fixture fixture;
    fixture.window->show();
    fixture.open("A");
    auto& area = fixture.window->editorViewController().imageEditor();
    ASSERT_TRUE(area.propertiesPanelIsVisible());
    // Casting the address gives null when the type does not match, which the assertion reports;
    // casting the reference would throw.
    auto* tools =
        dynamic_cast<ToolController*>(&fixture.window->imageController()->toolController());
    ASSERT_TRUE(tools);
    // The move tool has to be chosen first, because currentBaseTool() gives the tool in use and
    // the cast below expects the selection tool behind Move.
    tools->setToolType(ShapeGraphic::ToolMove);
    auto* move = dynamic_cast<VectorSelectionTool*>(tools->currentBaseTool());
    ASSERT_TRUE(move);
    // Detection on this thread: no job outlives the fixture.
    move->setShouldCalculateSmartMoveAsynchronously(false);
    move->setSmartMoveEnabled(true);
    // Confirms that smart move was really on before the panel opens, so finding it off afterwards
    // means that opening the panel ended it.
    ASSERT_TRUE(move->smartMoveEnabled());
    area.toggleEffectsPanel();
    ASSERT_TRUE(area.effectsPanelIsVisible());
    EXPECT_FALSE(move->smartMoveEnabled());
    EXPECT_TRUE(move->smartMoveToleranceHidden());
    move->setShouldCalculateSmartMoveAsynchronously(true);
}

TEST(EditorWindowValidation, WindowCommandsTable) {
    Fixture fixture;
    fixture.window->show();
    QApplication::setActiveWindow(fixture.window.get());
    fixture.open("A");
    auto& router = fixture.window->router();
    auto& area = fixture.window->editorViewController().imageEditor();
    ASSERT_TRUE(area.propertiesPanelIsVisible());
    struct Row {
        const char* action;
        bool enabled;
        bool checked;
        QString title;
    };
    // These are the answers with document A open, the properties panel showing and the tray
    // closed. An empty title means the router offers none. Only the sidebar command is checked,
    // because the sidebar is visible.
    const QList<Row> propertiesShown = {
        {"toggleTray:", true, false, "Show Recent Captures"},
        {"toggleLibraryEditor:", true, false, "Switch to Library"},
        {"toggleEffects:", true, false, "Show Effects"},
        {"toggleProperties:", false, false, ""}, // visible: disabled, its title kept
        {"toggleSidebar:", true, true, ""},
        {"combineImages:", false, false, ""},
        {"performCloseDocument:", true, false, ""},
    };
    for (const Row& row : propertiesShown) {
        const auto state = router.validate(row.action);
        EXPECT_EQ(state.enabled, row.enabled) << row.action;
        EXPECT_EQ(state.checked, row.checked) << row.action;
        EXPECT_EQ(state.title, row.title) << row.action;
    }
    // Hiding the sidebar turns the properties row around: the panel no longer shows, so the
    // command becomes enabled and gets the title that offers it.
    ASSERT_TRUE(router.perform("toggleSidebar:"));
    EXPECT_FALSE(router.validate("toggleSidebar:").checked);
    EXPECT_EQ(router.validate("toggleProperties:").title, "Show Properties");
    EXPECT_TRUE(router.validate("toggleProperties:").enabled);

    // Another window is the main one: the window's commands and the canvas's frontmost ones
    // are off.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    for (const char* action : {"toggleTray:", "toggleLibraryEditor:", "toggleEffects:",
                               "toggleSidebar:", "zoomIn:", "paste:"})
        EXPECT_FALSE(router.validate(action).enabled) << action;
    // Activating the window again enables the same commands without any other call, so the answers
    // follow the active window at the moment of asking.
    QApplication::setActiveWindow(fixture.window.get());
    EXPECT_TRUE(router.validate("zoomIn:").enabled);
    EXPECT_TRUE(router.validate("toggleTray:").enabled);
}

TEST(EditorWindowValidation, ZOrderIsOffWithOneObjectAndTheChainKeepsItsOrder) {
    Fixture fixture;
    fixture.window->show();
    QApplication::setActiveWindow(fixture.window.get());
    fixture.open("A");
    auto& router = fixture.window->router();
    // Adds a rectangle as one undo group and then selects it alone. Begin and end must stay paired
    // around the add. Each call puts its shape above the earlier ones.
    const auto addSelected = [&] {
        auto shape = plainRectangle();
        auto* undo = fixture.window->currentDocument()->undoManager();
        undo->beginUndoGrouping();
        fixture.window->imageController()->addGraphic(shape);
        undo->endUndoGrouping();
        fixture.window->imageController()->graphicsArrayController().setSelectedObjects({shape});
    };
    addSelected();
    for (const char* action :
         {"moveGraphicUp:", "moveGraphicToTop:", "moveGraphicDown:", "moveGraphicToBottom:"})
        EXPECT_FALSE(router.validate(action).enabled) << action;
    addSelected(); // the top one of two
    // The selected shape is already the top one of two, so it can go to the bottom but not to the
    // top. The commands look at the position of the selection, not only at the number of objects.
    EXPECT_TRUE(router.validate("moveGraphicToBottom:").enabled);
    EXPECT_FALSE(router.validate("moveGraphicToTop:").enabled);
    // The list is compared in order, and the order decides who gets a command first. A handler
    // added to the chain has to be entered here at its own place.
    EXPECT_EQ(
        router.handlerNames(),
        QStringList({"video editor", "video document", "canvas view", "canvas area", "window",
                     "window controller", "canvas controller", "canvas controller text recognition",
                     "tool controller", "tool controller text commands", "shown document",
                     "document controller", "stamp import", "google drive import"}));
}

TEST(EditorWindowViews, TheToolbarMenuOffersNeitherHidingNorTextOnly) {
    struct Row {
        const char* action;
        int tag;
        bool menuItem;
        const char* theme;
        bool hidden;
        bool enabled;
    };
    // Hidden and enabled are opposite in every row. toggleToolbarShown: is hidden only when asked
    // for as a menu item; for anything else it stays enabled. Display mode 1 depends on the theme:
    // hidden under Dark, offered under Light, while mode 2 is still offered under Dark.
    const QList<Row> rows = {
        {"toggleToolbarShown:", 0, true, "Light", true, false},
        {"toggleToolbarShown:", 0, false, "Light", false, true},
        {"toggleUsingSmallToolbarIcons:", 0, true, "Dark", true, false},
        {"changeToolbarDisplayMode:", 3, true, "Light", true, false},
        {"changeToolbarDisplayMode:", 1, true, "Dark", true, false},
        {"changeToolbarDisplayMode:", 1, true, "Light", false, true},
        {"changeToolbarDisplayMode:", 2, true, "Dark", false, true},
        {"customizeToolbar:", 0, true, "Dark", false, true},
    };
    for (const Row& row : rows) {
        KRKThemeManager::sharedInstance().setThemeKey(row.theme);
        const auto answer = validateToolbarMenuCommand(row.action, row.tag, row.menuItem, true);
        EXPECT_EQ(answer.hidden, row.hidden) << row.action << " " << row.tag << " " << row.theme;
        EXPECT_EQ(answer.enabled, row.enabled) << row.action << " " << row.tag << " " << row.theme;
    }
    // The theme manager is shared and outlives the test, and the last row leaves it on Dark, so
    // Light is set again for the tests that follow.
    KRKThemeManager::sharedInstance().setThemeKey("Light");
}

TEST(EditorWindowViews, AThemeChangeRecoloursWindowTitleAndCanvasBackground) {
    Fixture fixture;
    fixture.window->show();
    fixture.open("Themed");
    auto& theme = KRKThemeManager::sharedInstance();
    EditorImageView* canvas = fixture.window->scrollView()->imageView();
    // Light comes last on purpose for the tests that follow: the shared theme manager is left on
    // it when the loop ends.
    for (const char* key : {"Dark", "Light"}) {
        theme.setThemeKey(key);
        EXPECT_EQ(fixture.window->palette().color(QPalette::Window), theme.mainPanelColor()) << key;
        EXPECT_EQ(fixture.window->titleView()->textColor(), theme.textColor()) << key;
        EXPECT_EQ(canvas->palette().color(QPalette::Dark), theme.canvasBackgroundColor()) << key;
        // Around the canvas, on screen.
        const QImage shot = canvas->grab().toImage();
        // Reading a pixel of a null image is not valid, so a failed grab has to end the test here.
        // The pixel at 1, 1 lies in the corner, where the background and not the picture is
        // painted.
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(QColor(shot.pixel(1, 1)), theme.canvasBackgroundColor()) << key;
    }
    // Guards the check below: if the theme's text were red itself, a title that stayed red would
    // pass.
    ASSERT_NE(theme.color("textColor"), QColor(Qt::red));
    // Whatever recolours the title, it takes the theme's colour back.
    QPalette red = fixture.window->titleView()->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    // No events are processed before the colour is read again, so the title view must restore it
    // during the palette change itself.
    fixture.window->titleView()->setPalette(red);
    EXPECT_EQ(fixture.window->titleView()->textColor(), theme.textColor());
    EXPECT_EQ(fixture.window->titleView()->text(), "Themed");
}

TEST(EditorWindowViews, NoScrollersDuringALiveResize) {
    Fixture fixture;
    fixture.window->resize(700, 500);
    fixture.window->show();
    // At actual size 2000 by 1500 exceeds the 700 by 500 window in both directions, so both scroll
    // bars are needed.
    const QString path = writeProject(fixture.dir.filePath("Large.vistproj"), QSize(2000, 1500));
    fixture.documents.openDocumentWithContentsOfURL(path, true, {});
    EditorScrollView* scroll = fixture.window->scrollView();
    // Lets the resize caused by showing the window come to its end; otherwise the scroll bars
    // could still be hidden from that one when the first check runs.
    processEventsFor(300);
    scroll->imageView()->zoomToActualSize();
    processEventsFor(50);
    ASSERT_TRUE(scroll->horizontalScrollBar()->isVisible());
    ASSERT_TRUE(scroll->verticalScrollBar()->isVisible());
    for (int step = 0; step < 3; ++step) {
        // The widths are 720, 740 and 760, so each step is a real change of size. The 20 ms of
        // events are short enough that the resize still counts as going on when the bars are
        // checked.
        fixture.window->resize(720 + 20 * step, 520);
        processEventsFor(20);
        EXPECT_TRUE(scroll->scrollersHiddenForLiveResize()) << step;
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << step;
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << step;
    }
    // Nobody reports the end of the resize; the scroll view ends it by itself some time after the
    // last size change, so the state is polled.
    ASSERT_TRUE(waitUntil([&] { return !scroll->scrollersHiddenForLiveResize(); }));
    processEventsFor(50);
    scroll->imageView()->zoomToActualSize();
    processEventsFor(50);
    // The policy is checked besides the visibility, since bars that were forced on would be
    // visible too.
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
}

TEST(EditorWindowSaving, ABurstOfChangesIsSavedOnce15SecondsAfterTheLast) {
    // Declared before the fixture so that it outlives the window and controller that hold on to
    // it. Time moves only through advance(), so the exact limits can be checked without waiting.
    Platform::ManualClock clock;
    Fixture fixture(clock);
    fixture.open("A");
    fixture.tray.clearEvents();
    // The calls come at 0, 5 and 10 s and the clock stands at 15 s after the loop. Each call
    // starts the 15 seconds again, so the save is due at 10 + 15 = 25 s. The next advance goes to
    // 24.9 s, and the last 0.1 s reaches the limit exactly.
    for (int i = 0; i < 3; ++i) {
        fixture.window->fireUnsavedDocumentDataSave();
        clock.advance(std::chrono::seconds(5));
    }
    // The third came at 10 s: nothing until 25 s.
    clock.advance(std::chrono::milliseconds(9900));
    EXPECT_FALSE(fixture.tray.events().contains("archived"));
    EXPECT_TRUE(fixture.window->unsavedDocumentDataSaveIsPending());
    clock.advance(std::chrono::milliseconds(100));
    // The count is compared, not just the presence, so three separate saves for the three calls
    // would fail.
    EXPECT_EQ(fixture.tray.events().count("archived"), 1);
    EXPECT_FALSE(fixture.window->unsavedDocumentDataSaveIsPending());
}

TEST(EditorWindowSaving, ContinuousEditingIsStillWrittenWithinAbout15Seconds) {
    Platform::ManualClock clock;
    Fixture fixture(clock);
    Platform::Error error;
    const auto untitled = fixture.documents.openUntitledDocumentAndDisplay(true, &error);
    ASSERT_TRUE(untitled) << error.message.toStdString();
    const QString path = untitled->fileURL();
    // Reads the project into a separate document, so the number comes from the file and not from
    // the objects in memory. It gives -1 when the file cannot be read, which is not the same as a
    // readable file without objects. The explicit qsizetype keeps both returns of one type, as the
    // lambda needs.
    const auto objectsOnDisk = [&] {
        QuorbitDocument::registerAll();
        auto read = std::make_shared<ImageDocument>();
        Platform::Error readError;
        if (!read->initWithContentsOfURL(path, DocumentFileTypes::kProjectType, &readError))
            return qsizetype(-1);
        return read->objects().size();
    };
    const qsizetype before = objectsOnDisk();
    // An edit every 5 seconds; each one would push the window's own save further away.
    int edits = 0;
    // Edits come at 0, 5, 10 and 15 s, four in all. The clock is not moved after the last, so it
    // stops at 15 s. The window's own save has by then been pushed to 30 s and is still pending,
    // so what is on disk was written by the documents' separate save.
    for (int second = 0; second <= 15; second += 5) {
        edit(*fixture.window);
        ++edits;
        fixture.window->fireUnsavedDocumentDataSave();
        if (second < 15)
            clock.advance(std::chrono::seconds(5));
    }
    // The clock only starts the saves; the writing ends through real events, so the file is read
    // when no save is in flight any more.
    ASSERT_TRUE(waitUntil([&] { return fixture.documents.unsavedSavesInFlight() == 0; }));
    const qsizetype written = objectsOnDisk();
    // `before` may be -1 for a file that could not be read. Raising it to 0 means that at least
    // one object must be on disk; merely becoming readable is not enough.
    EXPECT_GT(written, std::max<qsizetype>(before, 0)) << "written by 15 s after the first edit";
    EXPECT_TRUE(fixture.window->unsavedDocumentDataSaveIsPending());
    EXPECT_EQ(edits, 4);
}

TEST(EditorWindowAlerts, UnsupportedSelectionAlertsAndDismissingADialog) {
    Fixture fixture;
    struct Row {
        int answer;
        bool combine;
        bool result;
    };
    const QList<Row> rows = {{Platform::Alert::kFirstButtonReturn, false, true},
                             {Platform::Alert::kSecondButtonReturn, false, false},
                             {Platform::Alert::kFirstButtonReturn, true, true},
                             {Platform::Alert::kSecondButtonReturn, true, false}};
    for (const Row& row : rows) {
        fixture.answer = row.answer;
        // The recorded alerts are shared and would add up over the rows, so they are cleared to
        // let the size of 1 stand for this row's alert alone.
        Platform::Alert::clearRecordedAlerts();
        const bool result =
            row.combine ? fixture.window->shouldContinueCombineImageActionAlert()
                        : fixture.window->shouldContinueImageActionAlertWithInformativeText("Why");
        EXPECT_EQ(result, row.result);
        const auto shown = Platform::Alert::recordedAlerts();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first().messageText, "Your selection contains unsupported files");
        EXPECT_EQ(shown.first().buttons, QStringList({"Continue", "Cancel"}));
        // The combine alert brings its own fixed explanation, while the other shows the caller's
        // text unchanged. Message and buttons are the same for both.
        EXPECT_EQ(shown.first().informativeText,
                  row.combine ? QString("Vistrel cannot combine video or animated GIF files. Would "
                                        "you like to continue and combine only the selected image "
                                        "files?")
                              : QString("Why"));
    }

    fixture.window->show();
    auto* dialog = new QDialog(fixture.window.get());
    dialog->setWindowModality(Qt::WindowModal);
    int result = 0;
    QObject::connect(dialog, &QDialog::finished, [&](int code) { result = code; });
    // open() returns at once, unlike exec(), so the test can go on and dismiss the dialog from
    // outside. The code it ends with arrives through the finished signal.
    dialog->open();
    ASSERT_TRUE(dialog->isVisible());
    fixture.window->dismissAttachedSheet();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(result, EditorWindow::kSheetAbortResponse);
    // Deleted here although the window is its parent: the connected lambda refers to the local
    // `result`, and the dialog should be gone before that is.
    delete dialog;
}

TEST(EditorWindowTitles, EveryProjectExtensionGoesAndAnUnsavedNameLosesItsOwn) {
    QuorbitDocument::registerAll();
    struct Row {
        QString path;
        QString title;
    };
    // The extension is removed wherever it stands: "My.vistproj copy.vistproj" loses it twice and
    // becomes "My copy". Other extensions stay, and an empty path gives an empty title instead of
    // a placeholder.
    const QList<Row> rows = {
        {"/tmp/My.vistproj copy.vistproj", "My copy"},
        {"/tmp/Shot.png", "Shot.png"},
        {"", ""},
    };
    for (const Row& row : rows) {
        ImageDocument document;
        document.setFileURL(row.path);
        EXPECT_EQ(EditorWindowViewController::titleForDocument(document), row.title)
            << row.path.toStdString();
    }
    ImageDocument saved;
    saved.setFileURL("/tmp/Shot.vistproj");
    // Here the display name is kept with its extension, unlike in titleForDocument, which would
    // remove it. The two functions are not interchangeable.
    EXPECT_EQ(EditorWindow::windowTitleForDocumentDisplayName(saved, "Shot.vistproj"),
              "Shot.vistproj");
}

TEST(EditorWindowTitles, ASaveUnderAnotherNameRetitlesTheWindow) {
    Fixture fixture;
    const auto document = std::dynamic_pointer_cast<ImageDocument>(fixture.open("Before"));
    ASSERT_TRUE(document);
    ASSERT_EQ(fixture.window->windowTitle(), "Before");
    const QString renamed = fixture.dir.filePath("After.vistproj");
    document->setFileURL(renamed);
    // Changing the URL is followed by the hook that documents use to reach the window. It is
    // checked before the call, since it is a settable function that exists only once the editor
    // has installed it.
    const auto update = ImageDocument::editorHooks().updateEditorWindowTitle;
    ASSERT_TRUE(update);
    update(*document);
    EXPECT_EQ(fixture.window->windowTitle(), "After");
    EXPECT_EQ(fixture.window->windowFilePath(), renamed);
    EXPECT_EQ(fixture.window->titleView()->text(), "After");
}

TEST(EditorWindowSidebar, TheCanvasRefitsWhenTheSidebarComesAndGoes) {
    Fixture fixture;
    fixture.window->resize(1000, 700);
    fixture.showAsMain();
    // The picture is 3 to 1 and the window 1000 by 700, so the width limits the fit. With a tall
    // picture the height would decide, and hiding the sidebar would change nothing.
    const QString path = writeProject(fixture.dir.filePath("Wide.vistproj"), QSize(3000, 1000));
    fixture.documents.openDocumentWithContentsOfURL(path, true, {});
    auto document = std::dynamic_pointer_cast<ImageDocument>(fixture.window->currentDocument());
    ASSERT_TRUE(document);
    document->setShouldAutoZoomToFit(true);
    EditorImageView* view = fixture.window->scrollView()->imageView();
    // Once the window has its size and its live resize has ended, the canvas fits.
    ASSERT_TRUE(waitUntil([&] {
        // The condition also does work: on each poll outside a live resize it asks for a new fit,
        // until the zoom drops below 1. A single call could come too early, before the window has
        // its final size.
        if (!view->inLiveResize())
            view->zoomFitAndAdjustFrame();
        return view->zoomLevel() < 1.0;
    }));
    processEventsFor(200);
    const double withSidebar = view->zoomLevel();
    auto& area = fixture.window->editorViewController().imageEditor();
    area.toggleSidebar();
    // No zoom call is made after the toggle, so the canvas has to refit by itself. The margin of
    // 0.01 keeps rounding from passing as a refit.
    ASSERT_TRUE(waitUntil([&] { return view->zoomLevel() > withSidebar + 0.01; }));
    // The canvas is wide: the width freed by the sidebar decides the new fit.
    EXPECT_NEAR(
        view->zoomLevel() / withSidebar,
        double(fixture.window->scrollView()->width()) /
            (fixture.window->scrollView()->width() - ImageEditorViewController::kSidebarWidth),
        0.05);
    area.toggleSidebar();
    // Showing the sidebar again must bring back the earlier zoom nearly exactly, so the refit
    // works in both directions and does not drift.
    ASSERT_TRUE(waitUntil([&] { return std::abs(view->zoomLevel() - withSidebar) < 0.005; }));
}

TEST(EditorWindowClosing, ClosingTheWindowReviewsTheEditedDocumentsFirst) {
    Fixture fixture;
    fixture.showAsMain();
    int quits = 0;
    fixture.window->setQuitHandler([&] { ++quits; });
    fixture.openInTrayOrder({"A", "B"});
    // Only B is edited, and it is put behind A again. So closing the window may ask once, and must
    // bring B forward to do it.
    ASSERT_TRUE(fixture.window->setDocumentAtIndex(1));
    edit(*fixture.window);
    ASSERT_TRUE(fixture.window->setDocumentAtIndex(0));
    fixture.tray.clearEvents();

    // Cancel in the save prompt: nothing closes, the window stays, the tray listens again.
    fixture.answer = Platform::Alert::kSecondButtonReturn;
    fixture.window->close();
    processEventsFor(50);
    ASSERT_EQ(fixture.alerts.size(), 1);
    EXPECT_EQ(fixture.currentName(), "B") << "the prompt shows the document it is about";
    EXPECT_EQ(fixture.documents.documents().size(), 2);
    EXPECT_TRUE(fixture.window->isVisible());
    EXPECT_TRUE(fixture.tray.isListening());
    EXPECT_EQ(quits, 0);

    // Don't Save: every document closes, the tray drops its blank items and is archived.
    fixture.answer = Platform::Alert::kThirdButtonReturn;
    // The same close is tried again after the cancel, which also shows that the first attempt left
    // nothing behind that blocks a second one.
    fixture.window->close();
    ASSERT_TRUE(waitUntil([&] { return quits == 1; }));
    EXPECT_TRUE(fixture.documents.documents().isEmpty());
    EXPECT_FALSE(fixture.window->isVisible());
    // Both events are checked for presence before their order is compared. indexOf gives -1 for a
    // missing entry, so the comparison alone would pass if the blank items had never been removed.
    EXPECT_TRUE(fixture.tray.events().contains("remove blank"));
    EXPECT_TRUE(fixture.tray.events().contains("archived"));
    EXPECT_LT(fixture.tray.events().indexOf("remove blank"),
              fixture.tray.events().indexOf("archived"));
}

TEST(EditorWindowClosing, TheCloseCommandClosesTheSelectedItemsWhenTheCurrentOneIsAmongThem) {
    struct Row {
        const char* what;
        QList<qsizetype> selection;
        QStringList left;
        QString current;
    };
    // A is current in each row.
    const QList<Row> rows = {
        {"A and B selected", {0, 1}, {"C"}, "C"},
        {"B and C selected, A not among them", {1, 2}, {"B", "C"}, "B"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Fixture fixture;
        fixture.showAsMain();
        fixture.openInTrayOrder({"A", "B", "C"});
        ASSERT_TRUE(fixture.window->setDocumentAtIndex(0));
        fixture.tray.setSelection(row.selection);
        ASSERT_TRUE(fixture.window->router().perform("performCloseDocument:"));
        // The items may close one after another, so the tray is polled until it has the expected
        // number before its contents are read.
        ASSERT_TRUE(waitUntil([&] { return fixture.tray.itemCount() == row.left.size(); }));
        QStringList left;
        for (qsizetype i = 0; i < fixture.tray.itemCount(); ++i)
            left << RecordingWatcher::name(fixture.tray.documentAt(i));
        EXPECT_EQ(left, row.left);
        EXPECT_EQ(fixture.currentName(), row.current);
    }
}
