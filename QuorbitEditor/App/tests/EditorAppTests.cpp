/*
 * Runs the editor's parts inside one test process and compares their answers with small tables of
 * inputs and expected results. The window tests build a WindowFixture, open projects written to a
 * temporary folder through its document controller, and then read the outcome from the window, the
 * recording tray or the command router. Menu choices are exercised by action name: the router
 * finds the handler, validates the action and performs it. Much of the state touched is shared by
 * the whole process, such as the alert script, the installed controllers, the user defaults, the
 * theme and the log sink. Tests that change it put it back at their end, so a new test must do the
 * same or it will disturb those that run after it.
 */
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Diagnostics/UsageCounts.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Settings/FeatureSwitches.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/AboutBox/AboutBoxController.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/App/EditorAppDelegate.h"
#include "QuorbitEditor/App/EditorMenus.h"
#include "QuorbitEditor/App/EditorPreferences.h"
#include "QuorbitEditor/App/EditorWindow.h"
#include "QuorbitEditor/App/EditorWindowContext.h"
#include "QuorbitEditor/App/LoggingAssertionHandler.h"
#include "QuorbitEditor/App/VistrelFontManager.h"
#include "QuorbitEditor/App/VistrelThemeManager.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/tests/RecordingTrayManager.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/EditorScrollView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"

#include "TestSupport/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <functional>
#include <thread>

#include <gtest/gtest.h>

using Launch = EditorAppDelegate::LaunchWindow;

// The option and its value arrive as one argument joined by a space, so a bare "-launchWindow"
// selects nothing. An unknown name does not end the search: with "Bogus" followed by "Editor" the
// result is Editor. The text "(null)" in the profile's place counts as no profile, just like
// leaving it out.
TEST(LaunchWindow, ArgumentsTable) {
    struct Row {
        QStringList arguments;
        Launch window;
        QString profile;
    };
    const QList<Row> rows = {
        {{"Vistrel2019"}, Launch::None, {}},
        {{"Vistrel2019", "-launchWindow Editor"}, Launch::Editor, {}},
        {{"Vistrel2019", "-launchWindow CapturePreferences"}, Launch::CapturePreferences, {}},
        {{"Vistrel2019", "-launchWindow SharingPreferences p-1"},
         Launch::SharingPreferences,
         "p-1"},
        {{"Vistrel2019", "-launchWindow SharingPreferences (null)"},
         Launch::SharingPreferences,
         {}},
        {{"Vistrel2019", "-launchWindow SharingPreferences"}, Launch::SharingPreferences, {}},
        {{"Vistrel2019", "-launchWindow CheckForUpdates"}, Launch::CheckForUpdates, {}},
        {{"Vistrel2019", "-launchWindow Other"}, Launch::None, {}},
        {{"Vistrel2019", "-launchWindow"}, Launch::None, {}},
        {{"Vistrel2019", "-launchWindow Bogus", "-launchWindow Editor"}, Launch::Editor, {}},
    };
    for (const Row& row : rows) {
        const auto request = EditorAppDelegate::parseLaunchWindow(row.arguments);
        EXPECT_EQ(int(request.window), int(row.window)) << row.arguments.join('|').toStdString();
        EXPECT_EQ(request.profile, row.profile) << row.arguments.join('|').toStdString();
    }
}

// Nine arguments go in and six come out. The program name, the "-launchWindow" option and the file
// address that names another host are dropped. A local file address becomes a plain path with its
// percent escapes decoded, and a relative name is made absolute against the current folder.
// "d:e.png" is handled as such a relative name, not as an address with the scheme "d".
TEST(LaunchWindow, FilesAreTheArgumentsThatAreNoOptionsAndAddressesAreHandedOnAsGiven) {
    const QStringList files = EditorAppDelegate::filesFromArguments(
        {"Vistrel2019", "/a/b.vistproj", "-launchWindow Editor", "c.png",
         "file:///a/with%20space.png", "com.korvane.vistrel2019://auth?code=1&state=s",
         "https://example.invalid/a.png", "file://otherhost/x.png", "d:e.png"});
    EXPECT_EQ(files,
              QStringList({"/a/b.vistproj", QDir::current().absoluteFilePath("c.png"),
                           "/a/with space.png", "com.korvane.vistrel2019://auth?code=1&state=s",
                           "https://example.invalid/a.png",
                           QDir::current().absoluteFilePath("d:e.png")}));
}

// The "(view only)" suffix depends on the file's permissions on disk, so each row needs a real
// file. An empty one will do, because the document is given just its address and reads no content.
TEST(EditorWindowTitle, NameWithoutProjectExtensionAndViewOnly) {
    QuorbitDocument::registerAll();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Row {
        QString file;
        bool writable;
        QString title;
    };
    const QList<Row> rows = {
        {"Capture.vistproj", true, "Capture"},
        {"Capture.vistproj", false, "Capture (view only)"},
        {"photo.png", true, "photo.png"},
    };
    for (const Row& row : rows) {
        const QString path = dir.filePath(row.file);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        // Running as root ignores permissions: a read-only check needs a file nobody may write.
        file.setPermissions(row.writable ? QFile::ReadOwner | QFile::WriteOwner : QFile::ReadOwner);
        auto document = std::make_shared<ImageDocument>();
        document->setFileURL(path);
        // A file without write permission still reports as writable to root. The view-only title
        // cannot be produced then, so the expectation is skipped for that row instead of failing.
        const bool rootIgnoresModes = !row.writable && QFileInfo(path).isWritable();
        if (!rootIgnoresModes) {
            EXPECT_EQ(EditorWindow::titleForDocument(document.get()), row.title);
        }
        // The first two rows use the same file name, so removing it lets the next row start from a
        // new file with its own permissions.
        QFile::remove(path);
    }
    // Without a document the title falls back to the application's name.
    EXPECT_EQ(EditorWindow::titleForDocument(nullptr), "Vistrel 2019");
}

namespace {

// Hands the path back so that the call can stand directly inside open(). An empty string from
// writePlainProject means success. The check is an EXPECT because gtest's ASSERT macros return
// without a value and do not compile in a function that returns one.
QString writeProject(const QString& path, const QColor& colour) {
    EXPECT_EQ(writePlainProject(path, QSize(200, 100), colour), QString());
    return path;
}

// Leaves the shown document edited, with one more object and one undo step. Tests count on this: a
// single undo afterwards has to bring the document back to its unedited content.
void edit(EditorWindow& window) {
    addRectangleAsOneStep(window);
}

// A document controller, a tray and an editor window wired together as the window tests need them.
// The set-up order matters, because the controller and the window refer to each other and the
// controller is also installed for the whole process.
struct WindowFixture {
    WindowFixture() {
        // The controller is installed before the window is built and learns of the window
        // afterwards, since the window's constructor already needs the controller.
        EditorDocumentController::install(&documents);
        window = std::make_unique<EditorWindow>(documents);
        documents.setEditorWindow(window.get());
        // Answers alerts with a default Answer, so a test that meets one does not depend on a
        // person clicking a button. A test that needs a particular button sets its own script.
        Platform::Alert::setTestScript(
            [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
    }
    // Takes the wiring apart in reverse. The controller must forget the window before the window
    // is destroyed, and must be uninstalled while it still exists, or a pointer to a dead object
    // would stay behind. The script is cleared last, so an alert raised during the teardown is
    // still answered.
    ~WindowFixture() {
        documents.setEditorWindow(nullptr);
        window.reset();
        EditorDocumentController::install(nullptr);
        Platform::Alert::setTestScript({});
    }
    // The opened document becomes the window's current one, and tests read it from there straight
    // afterwards.
    void open(const QString& path) { documents.openDocumentWithContentsOfURL(path, true, {}); }

    // Declared before the tray because the tray is constructed with a reference to it. Members are
    // destroyed in reverse order, so the controller also outlives the tray.
    EditorDocumentController documents;
    RecordingTrayManager tray{documents};
    std::unique_ptr<EditorWindow> window;
};

} // namespace

// Documents enter the tray at the top, so opening A, B and C gives the order C, B, A, and index 0
// is C. The steps then visit the indexes 1, 2, 2, 1, 0, 0: a step past either end leaves the shown
// document where it is and does not wrap round.
TEST(EditorWindowDocuments, SwitchingFollowsTheTrayAndShowsEachCanvas) {
    QTemporaryDir dir;
    WindowFixture fixture;
    const QStringList names = {"A", "B", "C"};
    for (const QString& name : names)
        fixture.open(writeProject(dir.filePath(name + ".vistproj"), Qt::red));
    ASSERT_EQ(fixture.documents.documents().size(), 3);
    ASSERT_TRUE(fixture.window->setDocumentAtIndex(0));
    struct Row {
        int step;
        qsizetype expectedIndex;
    };
    // Forward to the last item and past it (stays), back to the first and past it (stays).
    const QList<Row> rows = {{1, 1}, {1, 2}, {1, 2}, {-1, 1}, {-1, 0}, {-1, 0}};
    for (const Row& row : rows) {
        fixture.window->switchDocument(row.step);
        const auto shown = fixture.window->currentDocument();
        ASSERT_TRUE(shown);
        EXPECT_EQ(fixture.tray.indexOf(shown), row.expectedIndex);
        EXPECT_EQ(fixture.window->windowTitle(), EditorWindow::titleForDocument(shown.get()));
        ASSERT_TRUE(fixture.window->imageController());
        // The canvas has to belong to the document on show. Checking the title alone would miss a
        // window that renamed itself but kept the previous canvas.
        EXPECT_EQ(fixture.window->imageController()->document(), shown);
    }
}

TEST(EditorWindowDocuments, RevertRestoresTheSavedStateAndQuitWritesAnEditedProject) {
    QTemporaryDir dir;
    const QString path = writeProject(dir.filePath("Edited.vistproj"), Qt::blue);
    {
        // The inner block destroys the window and the controller before the project is read again,
        // so what is read below comes from the file and not from a document still open.
        WindowFixture fixture;
        fixture.open(path);
        auto document = std::dynamic_pointer_cast<ImageDocument>(fixture.window->currentDocument());
        ASSERT_TRUE(document);
        edit(*fixture.window);
        ASSERT_EQ(document->objects().size(), 1);
        ASSERT_TRUE(document->isDocumentEdited());
        fixture.window->revertDocumentToSaved();
        auto reverted = std::dynamic_pointer_cast<ImageDocument>(fixture.window->currentDocument());
        ASSERT_TRUE(reverted);
        // Reverting replaces the document object instead of resetting it, so a pointer taken
        // before the revert refers to the discarded one. Holding the old document here also keeps
        // its address from being reused, which makes the comparison reliable.
        EXPECT_NE(reverted, document);
        EXPECT_EQ(reverted->objects().size(), 0);
        EXPECT_FALSE(reverted->isDocumentEdited());
        // The replacement takes the old document's place in the list. A revert that merely opened
        // the file again would give two documents.
        EXPECT_EQ(fixture.documents.documents().size(), 1);
        EXPECT_EQ(fixture.window->windowTitle(), "Edited");

        // The revert dropped the first rectangle, so this second edit is the single object
        // expected in the file. Zero objects there would mean that nothing was written at quit,
        // and two that the reverted edit came back.
        edit(*fixture.window);
        EditorAppDelegate::writeEditedDocuments(fixture.documents);
    }
    QuorbitDocument::registerAll();
    auto read = std::make_shared<ImageDocument>();
    Platform::Error error;
    ASSERT_TRUE(read->initWithContentsOfURL(path, DocumentFileTypes::kProjectType, &error))
        << error.message.toStdString();
    EXPECT_EQ(read->objects().size(), 1);
}

// What code asks of "the current editor" is the window's: its canvas, that canvas's (real)
// tool controller, and the document it shows, following each switch.
TEST(EditorWindowDocuments, TheEditorContextAnswersTheShownCanvasToolControllerAndDocument) {
    QTemporaryDir dir;
    WindowFixture fixture;
    // Declared after the fixture and therefore destroyed before it, so the context that refers to
    // the window is withdrawn while the window still exists.
    EditorContext::Scope scope(std::make_shared<EditorWindowContext>(*fixture.window));
    for (const QString& name : {QStringLiteral("A"), QStringLiteral("B")})
        fixture.open(writeProject(dir.filePath(name + ".vistproj"), Qt::red));
    // The walk returns to index 0 after visiting 1, which catches an answer remembered from the
    // first visit or left over from the previous canvas.
    for (const int index : {0, 1, 0}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(fixture.window->setDocumentAtIndex(index));
        auto& context = EditorContext::current();
        ASSERT_TRUE(fixture.window->imageController());
        EXPECT_EQ(context.currentWindow(), fixture.window.get());
        EXPECT_EQ(context.currentImageController(), fixture.window->imageController());
        EXPECT_EQ(context.currentDocument(), fixture.window->currentDocument());
        const std::shared_ptr<ToolController> tools = ToolController::currentToolController();
        ASSERT_TRUE(tools) << "the canvas's tool controller is the real one";
        // The canvas gives its tool controller as a reference to the protocol type. The cast
        // brings both sides to that base type, so the addresses compared are those of the same
        // subobject.
        EXPECT_EQ(static_cast<ToolControllerProtocol*>(tools.get()),
                  &fixture.window->imageController()->toolController());
    }
}

// Finding a handler and enabling a command are separate results, so each row names both. A command
// can have a target and still be disabled, as "paste:" does, while an action nobody handles gives
// an empty target and is disabled too. The number after the colon is part of the action text, so
// one handler answers for several tools.
TEST(EditorWindowDocuments, CommandsAreValidatedByTheHandlerThatTakesThem) {
    QTemporaryDir dir;
    WindowFixture fixture;
    fixture.window->show();
    fixture.open(writeProject(dir.filePath("One.vistproj"), Qt::red));
    edit(*fixture.window);
    auto& router = fixture.window->router();
    struct Row {
        const char* action;
        const char* target;
        bool enabled;
    };
    const QList<Row> rows = {
        {"zoomIn:", "canvas view", true},
        {"moveGraphicUp:", "canvas controller", false}, // one object: no z-order
        {"moveGraphicToBottom:", "canvas controller", false},
        {"paste:", "canvas controller", false},
        // No recognition installed in this window: answered, and disabled.
        {"grabText:", "canvas controller text recognition", false},
        {"editText:", "canvas controller text recognition", false},
        {"revertDocumentToSaved:", "window", true},
        {"nextDocument:", "window", false}, // one document
        {"undo:", "window", true},
        {"redo:", "window", false},
        {"openDocument:", "document controller", true},
        {"setToolTypeWithTaggedSender:9", "tool controller", true},
        {"setToolTypeWithTaggedSender:13", "tool controller", false}, // no such tool
        {"selectAllTools:", "", false},
    };
    // Lets the pending show and layout events run first, because the zoom checked next belongs to
    // a window that has been laid out.
    QApplication::processEvents();
    // A document that never stored a zoom opens at 100 %, not at the largest zoom.
    EXPECT_EQ(fixture.window->scrollView()->imageView()->zoomLevel(), 1.0);
    for (const Row& row : rows) {
        EXPECT_EQ(router.target(row.action), QString::fromLatin1(row.target)) << row.action;
        EXPECT_EQ(router.validate(row.action).enabled, row.enabled) << row.action;
    }
    // Compared as a list, so the order counts as well as the names. Adding, removing or moving a
    // handler in the window has to be matched here.
    EXPECT_EQ(
        router.handlerNames(),
        QStringList({"video editor", "video document", "canvas view", "canvas area", "window",
                     "window controller", "canvas controller", "canvas controller text recognition",
                     "tool controller", "tool controller text commands", "shown document",
                     "document controller", "stamp import", "google drive import"}));
    EXPECT_EQ(router.target("saveDocumentAs:"), QStringLiteral("shown document"));
    EXPECT_EQ(router.target("importFromGoogleDrive:"), QStringLiteral("google drive import"));
    EXPECT_TRUE(router.validate("importFromGoogleDrive:").enabled);
    EXPECT_EQ(router.target("printDocument:"), QStringLiteral("shown document"));
    // The Tools menu's items check the active tool.
    ASSERT_TRUE(router.perform("setToolTypeWithTaggedSender:9"));
    EXPECT_TRUE(router.validate("setToolTypeWithTaggedSender:9").checked);
    EXPECT_FALSE(router.validate("setToolTypeWithTaggedSender:2").checked);
    // The rectangle was the one undo step, so a single undo leaves nothing to undo and something
    // to redo. This also shows that choosing a tool above added no step of its own.
    ASSERT_TRUE(router.perform("undo:"));
    EXPECT_FALSE(router.validate("undo:").enabled);
    EXPECT_TRUE(router.validate("redo:").enabled);
}

TEST(EditorWindowDocuments, TheIndexOfADocumentIsItsTrayPlaceAndNotFoundWithoutAnItem) {
    QTemporaryDir dir;
    WindowFixture fixture;
    for (const QString& name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        fixture.open(writeProject(dir.filePath(name + ".vistproj"), Qt::red));
    // A document the tray never saw: it stopped following the list before it was added.
    fixture.tray.stopListeningForDocumentChanges();
    // Listening again does not make the tray catch up on what it missed. The controller therefore
    // has four documents while the tray has three items, and this document stays without a place.
    fixture.open(writeProject(dir.filePath("Untrayed.vistproj"), Qt::green));
    fixture.tray.startListeningForDocumentChanges();
    ASSERT_EQ(fixture.documents.documents().size(), 4);
    ASSERT_EQ(fixture.tray.items().size(), 3);

    struct Row {
        QString name;
        qsizetype index;
    };
    // Each opened document goes to the top of the tray.
    const QList<Row> rows = {
        {"C", 0}, {"B", 1}, {"A", 2}, {"Untrayed", TrayManagerProtocol::kNotFound}};
    for (const Row& row : rows) {
        const auto document =
            fixture.documents.documentForURL(dir.filePath(row.name + ".vistproj"));
        ASSERT_TRUE(document) << row.name.toStdString();
        EXPECT_EQ(fixture.window->indexOfDocument(document), row.index) << row.name.toStdString();
        // A document without a tray item can still be shown. The window then reports kNotFound as
        // its current index, so code that uses this index must be ready for that value.
        fixture.window->showDocument(document);
        EXPECT_EQ(fixture.window->indexOfCurrentDocument(), row.index) << row.name.toStdString();
    }
    // A null document gets the same answer as one that has no item.
    EXPECT_EQ(fixture.window->indexOfDocument(nullptr), TrayManagerProtocol::kNotFound);
}

// Observers may do work on each notification, so a request that changes nothing must stay silent,
// both at the end of the tray and when the current document is shown again.
TEST(EditorWindowDocuments, EachSwitchPostsOneDocumentChangedNotification) {
    QTemporaryDir dir;
    WindowFixture fixture;
    fixture.open(writeProject(dir.filePath("Only.vistproj"), Qt::red));
    int posted = 0;
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        EditorWindow::kDocumentChangedNotification, nullptr,
        [&](const Platform::Notification&) { ++posted; });
    // With one document there is nothing to switch to.
    fixture.window->switchDocument(1);
    EXPECT_EQ(posted, 0);

    // Opening these two may post notifications as well. They are not counted, because the counter
    // is set to zero before each row. The rows then start from the third document, which is at
    // index 0 of three.
    fixture.open(writeProject(dir.filePath("Second.vistproj"), Qt::blue));
    fixture.open(writeProject(dir.filePath("Third.vistproj"), Qt::green));
    struct Row {
        QString what;
        std::function<void()> act;
        int notifications;
    };
    // Looks up the current document when the row runs, not when the table is built. The rows
    // before it switch documents, so a document captured here would no longer be the one on show.
    const auto sameAgain = [&] { fixture.window->showDocument(fixture.window->currentDocument()); };
    const QList<Row> rows = {
        {"next", [&] { fixture.window->switchDocument(1); }, 1},
        {"next, the last", [&] { fixture.window->switchDocument(1); }, 1},
        {"next past the last", [&] { fixture.window->switchDocument(1); }, 0},
        {"previous", [&] { fixture.window->switchDocument(-1); }, 1},
        {"the document already shown", sameAgain, 0},
    };
    for (const Row& row : rows) {
        posted = 0;
        row.act();
        EXPECT_EQ(posted, row.notifications) << row.what.toStdString();
    }
}

// Stored 0 means Light and 1 means Dark. The number 2 is tried from both themes: if it fell back
// to a fixed theme, one of those two rows would fail. The rows for 0 and 1 start from the opposite
// theme, so applying nothing would fail as well.
TEST(EditorTheme, TheStoredNumberPicksTheThemeAndAnUnknownOneKeepsIt) {
    struct Row {
        QString before;
        qint64 stored;
        QString after;
    };
    const QList<Row> rows = {
        {"Dark", 0, "Light"},  {"Light", 1, "Dark"}, {"Dark", 2, "Dark"},
        {"Light", 2, "Light"}, {"Dark", -1, "Dark"},
    };
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString key = QStringLiteral("editorThemeMode402");
    for (const Row& row : rows) {
        KRKThemeManager::sharedInstance().setThemeKey(row.before);
        defaults.setInteger(row.stored, key);
        VistrelThemeManager::applyCurrentTheme();
        EXPECT_EQ(KRKThemeManager::sharedInstance().themeKey(), row.after)
            << row.before.toStdString() << " " << row.stored;
    }
    // The stored mode and the theme manager are shared by the process, so the key is removed and
    // Light is set again for the tests that follow.
    defaults.removeObjectForKey(key);
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Light"));
}

// The manager enables its commands when exactly one graphic is selected and the canvas permits
// text changes. It asks the canvas through a callback, so the four combinations can be tried
// without a window.
TEST(EditorFontManager, FontCommandsNeedOneSelectedObjectThatTakesText) {
    struct Row {
        bool single;
        bool textAllowed;
        bool enabled;
    };
    // Two objects selected (not single) disable every font command whatever the canvas says.
    const QList<Row> rows = {
        {false, false, false},
        {false, true, false},
        {true, false, false},
        {true, true, true},
    };
    for (const Row& row : rows) {
        VistrelFontManager manager([&] { return row.textAllowed; });
        manager.setSingleGraphicSelected(row.single);
        EXPECT_EQ(manager.validateUserInterfaceItem(), row.enabled)
            << row.single << " " << row.textAllowed;
    }
}

TEST(EditorFontManager, TheWindowAllowsNoTextChangeWithoutAnImageDocument) {
    WindowFixture fixture;
    EXPECT_FALSE(fixture.window->textModificationsAllowed());
    VistrelFontManager manager([&] { return fixture.window->textModificationsAllowed(); });
    // Sets the selection half of the condition to true, so the refusal below can come only from
    // the window's answer.
    manager.setSingleGraphicSelected(true);
    EXPECT_FALSE(manager.validateUserInterfaceItem());
}

TEST(EditorFontManager, TheFontMenusBoldAndItalicMarksFollowTheSelectionAndToggleItsFont) {
    QTemporaryDir dir;
    WindowFixture fixture;
    fixture.open(writeProject(dir.filePath("Texts.vistproj"), Qt::red));
    const auto canvas = fixture.window->imageController();
    ASSERT_TRUE(canvas);
    VistrelFontManager manager([&] { return fixture.window->textModificationsAllowed(); });
    VistrelFontManager::install(&manager);
    auto& router = fixture.window->router();
    router.addHandler(manager.commands(*fixture.window));
    // The order of the calls matters: the words take their attributes from the graphic's own
    // properties, so the font name and size have to be set before the text is made. Each text is
    // also put on the canvas, as the selection works on objects that are there.
    const auto text = [&](const char* font) {
        auto object = std::make_shared<TextGraphic>(QPointF(20, 20));
        object->setFontName(QString::fromLatin1(font));
        object->setFontSize(18);
        // A text without words leaves the canvas once deselected.
        object->setCurrentText(Platform::AttributedString(
            QStringLiteral("Words"), object->currentTextAttributesFromGraphicProperties()));
        canvas->addGraphic(object);
        return object;
    };
    const auto bold = text("Liberation Sans-Bold");
    const auto plain = text("Liberation Sans");
    const auto shape = plainRectangle();
    canvas->addGraphic(shape);
    const QString boldAction = QString::fromLatin1(VistrelFontManager::kBoldAction);
    const QString italicAction = QString::fromLatin1(VistrelFontManager::kItalicAction);
    // The mark and the enabled state are independent. A bold text selected with a rectangle still
    // shows Bold as marked, because the rectangle has no font to disagree, yet the command is
    // disabled for two objects. Bold and plain texts together leave it unmarked.
    struct Row {
        QList<Platform::ObjectRef> selection;
        bool enabled, boldMarked;
    };
    // Two objects take no font command; an object without text marks neither trait.
    const QList<Row> rows = {
        {{bold}, true, true},         {{plain}, true, false},  {{bold, plain}, false, false},
        {{bold, shape}, false, true}, {{shape}, false, false},
    };
    for (const Row& row : rows) {
        // Empties the selection first, since adding a graphic extends what is selected and the
        // previous row's objects would otherwise count too.
        canvas->removeGraphicsFromSelection(canvas->selectedObjects());
        for (const auto& object : row.selection)
            canvas->addGraphicToSelection(object);
        const auto b = router.validate(boldAction);
        const auto i = router.validate(italicAction);
        EXPECT_EQ(b.enabled, row.enabled) << row.selection.size();
        EXPECT_EQ(b.checked, row.boldMarked) << row.selection.size();
        EXPECT_FALSE(i.checked) << row.selection.size();
    }
    EXPECT_FALSE(manager.selectedFont().multiple);

    // Bold on the plain text, then Italic, then Bold again (now marked, so it comes off).
    canvas->removeGraphicsFromSelection(canvas->selectedObjects());
    canvas->addGraphicToSelection(plain);
    struct Step {
        QString action;
        const char* font;
    };
    // Each step adds or removes one trait and keeps the other: Liberation Sans becomes Bold, then
    // BoldItalic, then Italic once Bold is taken off. The last step works only if the mark was
    // updated after the earlier ones.
    const QList<Step> steps = {{boldAction, "Liberation Sans-Bold"},
                               {italicAction, "Liberation Sans-BoldItalic"},
                               {boldAction, "Liberation Sans-Italic"}};
    auto* undo = fixture.window->currentDocument()->undoManager();
    // The pending event turn closes the undo group left open by adding the texts. Clearing the
    // actions after that leaves a history that will hold just the font changes made below.
    QCoreApplication::processEvents();
    undo->removeAllActions();
    for (const Step& step : steps) {
        ASSERT_TRUE(router.perform(step.action)) << step.action.toStdString();
        // The event's undo group ends with its turn of the event loop.
        QCoreApplication::processEvents();
        EXPECT_EQ(plain->fontName(), QLatin1String(step.font));
        // The marks follow the new font at once: the next choice toggles from them.
        const bool bolded = QString::fromLatin1(step.font).contains(QLatin1String("Bold"));
        EXPECT_EQ(router.validate(boldAction).checked, bolded) << step.font;
        EXPECT_EQ(router.validate(italicAction).checked,
                  QString::fromLatin1(step.font).contains(QLatin1String("Italic")));
    }
    EXPECT_EQ(plain->fontSize(), 18);
    // Each change is one step back.
    undo->undo();
    // One undo goes from Italic back to BoldItalic. Had the three changes been gathered in one
    // group, the text would have returned to the plain font.
    EXPECT_EQ(plain->fontName(), QLatin1String("Liberation Sans-BoldItalic"));
    EXPECT_TRUE(router.validate(boldAction).checked) << "the marks follow an undo";
    // The installed manager is a local object, so the pointer to it must be cleared before the
    // test returns.
    VistrelFontManager::install(nullptr);
}

// Checks the menu table against the router and against the menu bar that was built. A new item
// needs a handler, a key no other item uses, and a key that cannot be mistaken for typing.
TEST(EditorMenus, EveryItemHasAHandlerAndAKeyThatCannotTypeText) {
    QTemporaryDir dir;
    WindowFixture fixture;
    // The canvas view answers its commands while it shows a document.
    fixture.open(writeProject(dir.filePath("Shown.vistproj"), Qt::red));
    auto& router = fixture.window->router();
    // The window's own router does not answer the application, preferences and font commands, so
    // their handlers are added here. Without them the items that use those actions would be
    // reported as having no handler.
    router.addHandler(EditorAppDelegate::applicationCommands(*fixture.window, {}));
    EditorPreferences preferences({nullptr, {}, fixture.window.get()});
    router.addHandler(preferences.commands(*fixture.window));
    VistrelFontManager fonts([] { return true; });
    router.addHandler(fonts.commands(*fixture.window));
    QHash<QKeySequence, QString> owners;
    for (const EditorMenuItem& item : EditorMenus::items()) {
        if (item.isSeparator())
            continue;
        const QString action = QString::fromLatin1(item.action);
        EXPECT_FALSE(router.target(action).isEmpty()) << item.action << " has no handler";
        for (const QKeySequence& key : item.shortcuts()) {
            // The checks below read the first key combination alone, so a shortcut made of several
            // strokes is refused before them.
            ASSERT_EQ(key.count(), 1) << item.action;
            const QKeyCombination combination = key[0];
            const bool functionKey =
                combination.key() >= Qt::Key_F1 && combination.key() <= Qt::Key_F35;
            // Shift is left out on purpose of the test: Shift with a letter still types that
            // letter. Ctrl, Alt or Meta is needed unless the key is one of F1 to F35.
            const bool modified = combination.keyboardModifiers() &
                                  (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            EXPECT_TRUE(functionKey || modified)
                << item.action << ": " << key.toString().toStdString() << " would type into a text";
            EXPECT_FALSE(owners.contains(key))
                << key.toString().toStdString() << " is " << owners.value(key).toStdString()
                << " and " << item.action;
            owners.insert(key, action);
        }
    }
    // The menu bar is the table: its menus, items, titles and keys, in order.
    QStringList shown;
    QStringList table;
    // A submenu's items stand where the submenu does.
    std::function<void(QMenu*)> list = [&](QMenu* menu) {
        // Descends into submenus through the same function object, which is why it is a
        // std::function captured by reference. The entry that opens a submenu adds no row itself;
        // its items are listed under the submenu's object name.
        for (QAction* action : menu->actions()) {
            if (action->menu()) {
                list(action->menu());
                continue;
            }
            shown.append(menu->objectName() + "|" + (action->isSeparator() ? "-" : action->text()) +
                         "|" + QKeySequence::listToString(action->shortcuts()));
        }
    };
    // The Share menu is built from the outputs, right after File; the rest is the table.
    const QList<QAction*> menus = fixture.window->menuBar()->actions();
    ASSERT_GT(menus.size(), 1);
    ASSERT_TRUE(menus.at(1)->menu());
    EXPECT_EQ(menus.at(1)->menu()->objectName(), QStringLiteral("Share"));
    for (QAction* menuAction : menus) {
        ASSERT_TRUE(menuAction->menu());
        if (menuAction->menu()->objectName() != QLatin1String("Share"))
            list(menuAction->menu());
    }
    // An item whose handler titles it by state (Show/Hide) shows that title.
    for (const EditorMenuItem& item : EditorMenus::items()) {
        QString title = item.isSeparator() ? QStringLiteral("-") : QString::fromLatin1(item.title);
        if (!item.isSeparator()) {
            // A handler may supply a title that depends on state. It replaces the table's title
            // when it is not empty, so both lists describe the window as it is now.
            const QString validated = router.validate(QString::fromLatin1(item.action)).title;
            if (!validated.isEmpty())
                title = validated;
        }
        table.append(QString::fromLatin1(item.menu) + "|" + title + "|" +
                     QKeySequence::listToString(item.shortcuts()));
    }
    EXPECT_EQ(shown, table);
}

TEST(DebugMenu, ExportImageDocAsPNGWritesTheShownImageDocumentToTheDesktop) {
    QTemporaryDir dir;
    WindowFixture fixture;
    // The folder holding this file must contain nothing else, because its listing is compared as a
    // whole at the end, hidden files included. A leftover from an earlier run is removed so that
    // the image read back must come from this export.
    const QString target = URLVistrelDirectories::URLToVistrelTestPNG();
    QFile::remove(target);
    // With no document open the query answers false, and the export itself also refuses instead of
    // relying on the caller to ask first.
    EXPECT_FALSE(EditorAppDelegate::canExportImageDocAsPNG(fixture.documents));
    EXPECT_FALSE(EditorAppDelegate::exportImageDocAsPNG(fixture.documents));
    fixture.open(writeProject(dir.filePath("Shown.vistproj"), Qt::red));
    ASSERT_TRUE(EditorAppDelegate::canExportImageDocAsPNG(fixture.documents));
    ASSERT_TRUE(EditorAppDelegate::exportImageDocAsPNG(fixture.documents));
    const QImage written(target);
    ASSERT_FALSE(written.isNull());
    // The project was filled with red, so a red pixel in the middle shows that the document's
    // content was drawn and not just an empty image of some size.
    EXPECT_EQ(QColor(written.pixel(written.width() / 2, written.height() / 2)), QColor(Qt::red));
    // Only the PNG is left in the folder: it was written in one step.
    EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("VistrelTest.png")});
    QFile::remove(target);
}

TEST(ApplicationCommands, FullScreenMinimiseAndShowEditorFollowTheWindow) {
    WindowFixture fixture;
    EditorWindow& window = *fixture.window;
    int shownEditor = 0;
    window.router().addHandler(
        EditorAppDelegate::applicationCommands(window, [&] { ++shownEditor; }));
    auto& router = window.router();
    struct Row {
        QString state;
        std::function<void()> enter;
        bool fullScreenEnabled;
        QString fullScreenTitle;
        bool showEditorEnabled;
    };
    // The rows share one window and run in this order, each entering its state from the one
    // before. Show Editor is enabled while the window is hidden or minimised and disabled once it
    // is in front. Full screen needs a window that is not hidden, and its title names what the
    // next choice will do.
    const QList<Row> rows = {
        {"hidden", [&] { window.hide(); }, false, "Enter Full Screen", true},
        {"shown and active",
         [&] {
             window.showNormal();
             QApplication::setActiveWindow(&window);
         },
         true, "Enter Full Screen", false},
        {"minimised", [&] { window.showMinimized(); }, true, "Enter Full Screen", true},
        {"full screen",
         [&] {
             window.showFullScreen();
             QApplication::setActiveWindow(&window);
         },
         true, "Exit Full Screen", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state.toStdString());
        row.enter();
        QApplication::processEvents();
        const auto fullScreen = router.validate("enterFullScreen:");
        EXPECT_EQ(fullScreen.enabled, row.fullScreenEnabled);
        EXPECT_EQ(fullScreen.title, row.fullScreenTitle);
        EXPECT_EQ(router.validate("showEditor:").enabled, row.showEditorEnabled);
    }

    // The last row left the window in full screen, so it is brought back to normal first. The same
    // action then enters and leaves full screen, going by the window's state at the time.
    window.showNormal();
    QApplication::processEvents();
    ASSERT_TRUE(router.perform("enterFullScreen:"));
    EXPECT_TRUE(window.isFullScreen());
    ASSERT_TRUE(router.perform("enterFullScreen:"));
    EXPECT_FALSE(window.isFullScreen());
    // Hiding the application minimises its window.
    ASSERT_TRUE(router.perform("hide:"));
    EXPECT_TRUE(window.isMinimized());
    ASSERT_TRUE(router.perform("showEditor:"));
    // The rows above only validated the command, so the callback has run exactly once, from the
    // perform just before.
    EXPECT_EQ(shownEditor, 1);
    ASSERT_TRUE(router.perform("showVistrelAboutBox:"));
    ASSERT_TRUE(AboutBoxController::sharedController());
    EXPECT_TRUE(AboutBoxController::sharedController()->isVisible());
    // The About box belongs to a shared controller and would otherwise stay open after this test.
    AboutBoxController::sharedController()->close();
}

TEST(LoggingAssertionHandler, AFailedAssertionIsLoggedWhereAHandlerIsInstalled) {
    QStringList logged;
    // Setting a sink returns the one it replaces, which is kept to be put back. The new sink
    // writes into a local list, so it must not stay in place after the test.
    const auto previous = Platform::Log::setSink([&](const QString& line) { logged.append(line); });
    LoggingAssertionHandler handler;
    LoggingAssertionHandler::installOnCurrentThread(&handler);
    bool wentOn = false;
    // The condition is false by design. Execution must go on to the next statement, and the
    // message text must not reach the log.
    VISTREL_ASSERT(1 + 1 == 3, "arithmetic");
    wentOn = true;
    handler.handleFailureInMethod("zoomIn:", "<EditorImageView>", "EditorImageView.cpp", 42,
                                  "not logged");
    LoggingAssertionHandler::installOnCurrentThread(nullptr);
    Platform::Log::setSink(previous);
    EXPECT_TRUE(wentOn);
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged.at(0).startsWith("NSCAssert Failure: Function ("));
    // The number after "#" is left open here because it moves whenever lines are added above the
    // assertion. The second entry can be compared in full, since its file name and number are
    // passed in by hand.
    EXPECT_TRUE(logged.at(0).contains("EditorAppTests.cpp#"));
    EXPECT_FALSE(logged.at(0).contains("arithmetic"));
    EXPECT_EQ(
        logged.at(1),
        "NSAssert Failure: Method zoomIn: for object <EditorImageView> in EditorImageView.cpp#42");
    // Another thread has no handler of its own.
    LoggingAssertionHandler* other = &handler;
    // The variable starts out pointing to the handler, so a null afterwards must have been stored
    // by the other thread. Joining at once makes sure the write is finished before the value is
    // read.
    std::thread([&] { other = LoggingAssertionHandler::currentHandler(); }).join();
    EXPECT_EQ(other, nullptr);
}

TEST(EditorWindowDocuments, AnImageDocumentsTrayMenuOffersDuplicateWithoutAKey) {
    ImageDocument document;
    // The caller owns the returned menu, which is built for a document that was neither opened nor
    // shown. The entry carries its action name as data, apart from the visible title.
    const std::unique_ptr<QMenu> menu = document.trayMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* duplicate = menu->actions().first();
    EXPECT_EQ(duplicate->text(), "Duplicate");
    EXPECT_EQ(duplicate->data().toString(), "duplicateDocument");
    EXPECT_TRUE(duplicate->shortcut().isEmpty());
    EXPECT_TRUE(duplicate->isEnabled());
}

// "Unable to Launch Vistrel": its Help button opens the help of the helper programs.
TEST(EditorLaunch, TheUnableToLaunchAlertsHelpButtonOpensTheHelperProgramsHelp) {
    QList<QUrl> opened;
    // The second callback records the address and reports success in place of opening a browser.
    // It refers to a local list, so the shared launcher has to be replaced again before the test
    // ends.
    HelpLauncher::setShared(HelpLauncher([] { return true; },
                                         [&](const QUrl& url) {
                                             opened << url;
                                             return true;
                                         },
                                         QString()));
    // Recorded alerts pile up across the process. Clearing them here lets the count below stand
    // for this launch alone.
    Platform::Alert::clearRecordedAlerts();
    Platform::Alert::setTestScript([](const Platform::Alert&) {
        Platform::Alert::Answer answer;
        // The answer is given by position. Help is the third of Restart, Quit and Help, so
        // reordering the buttons would make this script choose another one.
        answer.response = Platform::Alert::kThirdButtonReturn;
        return answer;
    });
    CaptureHelperLauncher::showUnableToLaunch();
    Platform::Alert::setTestScript({});
    HelpLauncher::setShared(HelpLauncher());
    ASSERT_EQ(Platform::Alert::recordedAlerts().size(), 1);
    const Platform::Alert alert = Platform::Alert::recordedAlerts().first();
    EXPECT_EQ(alert.messageText, QStringLiteral("Unable to Launch Vistrel"));
    EXPECT_EQ(alert.buttons, (QStringList{"Restart", "Quit", "Help"}));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().toString().contains(QStringLiteral("Helper_Apps")))
        << opened.first().toString().toStdString();
}

// The count of a start beside an older version needs both the user's consent and the stored mark.
// Only the first case has both, so it alone expects 1 under "Environment", while the Crop event is
// expected wherever consent was given.
TEST(EditorAnalytics, TheStartCountsIntoTheKeptCountsOnlyWithConsentAndALaunchBesideAnOlderOnce) {
    struct Case {
        const char* what;
        bool send;
        bool besideOlder;
        bool counted; // "Launched Previous Version", and the run's events on disk
    } cases[] = {
        {"allowed, after a start beside an older version", true, true, true},
        {"allowed, no older version", true, false, false},
        {"not allowed, after a start beside an older version", false, true, false},
    };
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    DataCollector& collector = DataCollector::sharedDataCollector();
    // One string serves twice: as the key of the mark in the user defaults and as the name of the
    // event in the counts.
    const QString previous = QStringLiteral("Launched Previous Version");
    // As the editor's start configures the release switches.
    shared.setValue(true, QLatin1String(KRVFeatureSwitchingAnalyticsOnDevKey));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counts are kept in a file, so it is removed before each case. Otherwise the first
        // case's events would be added to those of the second.
        QFile::remove(UsageCounts::defaultPath());
        shared.setBool(c.send, QStringLiteral("sendTallyfinchData"));
        defaults.setBool(c.besideOlder, previous);
        collector.clearRecordedEvents();
        EditorAppDelegate::startAnalytics();
        // A client is there after the start even without consent, so its presence says nothing
        // about whether events are kept.
        ASSERT_NE(collector.analyticsClient(), nullptr);
        collector.incrementKey(QStringLiteral("Crop Used"), QStringLiteral("Editor"));
        EditorAppDelegate::stopAnalytics();
        // Created after the stop, so it reads what the run left behind and not counts still held
        // by the running client.
        const UsageCounts counts;
        EXPECT_EQ(counts.countFor(QStringLiteral("Environment"), previous), c.counted ? 1 : 0);
        EXPECT_EQ(counts.countFor(QStringLiteral("Editor"), QStringLiteral("Crop Used")),
                  c.send ? 1 : 0);
        // Counted once: the mark is gone after an allowed start, kept for one otherwise.
        EXPECT_EQ(defaults.boolForKey(previous), c.besideOlder && !c.send);
    }
    // The collector and both settings stores outlive this test, so the client, the consent, the
    // mark and the switch override are all reset here.
    collector.setAnalyticsClient(nullptr);
    collector.setUsageDataAllowed(true);
    shared.setBool(true, QStringLiteral("sendTallyfinchData"));
    defaults.removeObjectForKey(previous);
    shared.removeFeatureSwitchOverrides();
}
