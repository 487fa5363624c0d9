#include "QuorbitEditor/App/EditorAppDelegate.h"
#include "QuorbitEditor/App/EditorWindow.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "Platform/Core/NotificationCenter.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/App/VistrelFontManager.h"
#include "QuorbitEditor/App/VistrelThemeManager.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Graphics/Bitmap.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/TrayManagerStandIn.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/EditorScrollView.h"
#include "Platform/Model/UndoManager.h"

#include "TestSupport/QtPrinters.h"

#include <QDir>
#include <functional>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <QApplication>

#include <gtest/gtest.h>

using Launch = EditorAppDelegate::LaunchWindow;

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
        {{"Vistrel2019", "-launchWindow SharingPreferences p-1"}, Launch::SharingPreferences, "p-1"},
        {{"Vistrel2019", "-launchWindow SharingPreferences (null)"}, Launch::SharingPreferences, {}},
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

TEST(LaunchWindow, FilesAreTheArgumentsThatAreNoOptions) {
    const QStringList files = EditorAppDelegate::filesFromArguments(
        {"Vistrel2019", "/a/b.vistproj", "-launchWindow Editor", "c.png"});
    EXPECT_EQ(files, QStringList({"/a/b.vistproj", QDir::current().absoluteFilePath("c.png")}));
}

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
        const bool rootIgnoresModes = !row.writable && QFileInfo(path).isWritable();
        if (!rootIgnoresModes) {
            EXPECT_EQ(EditorWindow::titleForDocument(document.get()), row.title);
        }
        QFile::remove(path);
    }
    EXPECT_EQ(EditorWindow::titleForDocument(nullptr), "Vistrel 2019");
}

namespace {

QString writeProject(const QString& path, const QColor& colour) {
    QuorbitDocument::registerAll();
    auto document = std::make_shared<ImageDocument>();
    QImage image(QSize(200, 100), QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(200, 100)));
    document->setCanvasSize(QSizeF(200, 100));
    Platform::Error error;
    EXPECT_TRUE(document->writeToURL(path, DocumentFileTypes::kProjectType, &error))
        << error.message.toStdString();
    return path;
}

std::shared_ptr<ShapeGraphic> rectangle() {
    auto shape = std::make_shared<ShapeGraphic>();
    shape->setStrokeWidth(0);
    shape->updatePointsForRect(QRectF(10, 10, 30, 20));
    return shape;
}

// One user step: the change inside its own undo group, as an input event makes it.
void edit(EditorWindow& window) {
    auto* undo = window.currentDocument()->undoManager();
    undo->beginUndoGrouping();
    window.imageController()->addGraphic(rectangle());
    undo->endUndoGrouping();
}

struct WindowFixture {
    WindowFixture() {
        EditorDocumentController::install(&documents);
        window = std::make_unique<EditorWindow>(documents);
        documents.setEditorWindow(window.get());
        Platform::Alert::setTestScript([](const Platform::Alert&) { return Platform::Alert::Answer{}; });
    }
    ~WindowFixture() {
        documents.setEditorWindow(nullptr);
        window.reset();
        EditorDocumentController::install(nullptr);
        Platform::Alert::setTestScript({});
    }
    void open(const QString& path) { documents.openDocumentWithContentsOfURL(path, true, {}); }

    EditorDocumentController documents;
    TrayManagerStandIn tray{documents};
    std::unique_ptr<EditorWindow> window;
};

} // namespace

TEST(EditorWindowDocuments, SwitchingGoesRoundTheListAndShowsEachCanvas) {
    QTemporaryDir dir;
    WindowFixture fixture;
    const QStringList names = {"A", "B", "C"};
    for (const QString& name : names)
        fixture.open(writeProject(dir.filePath(name + ".vistproj"), Qt::red));
    ASSERT_EQ(fixture.documents.documents().size(), 3);
    const QString start = fixture.window->windowTitle();
    struct Row {
        int step;
        int expectedOffset;
    };
    // From the document shown: forward, forward, forward (wraps), back, back.
    const QList<Row> rows = {{1, 1}, {1, 2}, {1, 0}, {-1, 2}, {-1, 1}};
    const int first = int(names.indexOf(start));
    ASSERT_GE(first, 0);
    const auto& list = fixture.documents.documents();
    for (const Row& row : rows) {
        fixture.window->switchDocument(row.step);
        const auto shown = fixture.window->currentDocument();
        ASSERT_TRUE(shown);
        const qsizetype index = list.indexOf(shown);
        const qsizetype startIndex =
            list.indexOf(fixture.documents.documentForURL(dir.filePath(start + ".vistproj")));
        EXPECT_EQ(index, (startIndex + row.expectedOffset) % 3);
        EXPECT_EQ(fixture.window->windowTitle(), EditorWindow::titleForDocument(shown.get()));
        ASSERT_TRUE(fixture.window->imageController());
        EXPECT_EQ(fixture.window->imageController()->document(), shown);
    }
}

TEST(EditorWindowDocuments, RevertRestoresTheSavedStateAndQuitWritesAnEditedProject) {
    QTemporaryDir dir;
    const QString path = writeProject(dir.filePath("Edited.vistproj"), Qt::blue);
    {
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
        EXPECT_NE(reverted, document);
        EXPECT_EQ(reverted->objects().size(), 0);
        EXPECT_FALSE(reverted->isDocumentEdited());
        EXPECT_EQ(fixture.documents.documents().size(), 1);
        EXPECT_EQ(fixture.window->windowTitle(), "Edited");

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
        {"revertDocumentToSaved:", "window", true},
        {"nextDocument:", "window", false}, // one document
        {"undo:", "window", true},
        {"redo:", "window", false},
        {"openDocument:", "document controller", true},
        {"setToolTypeWithTaggedSender:9", "tool controller", true},
        {"setToolTypeWithTaggedSender:13", "tool controller", false}, // no such tool
        {"selectAllTools:", "", false},
    };
    QApplication::processEvents();
    // A document that never stored a zoom opens at 100 %, not at the largest zoom.
    EXPECT_EQ(fixture.window->scrollView()->imageView()->zoomLevel(), 1.0);
    for (const Row& row : rows) {
        EXPECT_EQ(router.target(row.action), QString::fromLatin1(row.target)) << row.action;
        EXPECT_EQ(router.validate(row.action).enabled, row.enabled) << row.action;
    }
    EXPECT_EQ(router.handlerNames(), QStringList({"canvas view", "window", "canvas controller",
                                                  "tool controller", "document controller"}));
    // The Tools menu's items check the active tool.
    ASSERT_TRUE(router.perform("setToolTypeWithTaggedSender:9"));
    EXPECT_TRUE(router.validate("setToolTypeWithTaggedSender:9").checked);
    EXPECT_FALSE(router.validate("setToolTypeWithTaggedSender:2").checked);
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
    fixture.open(writeProject(dir.filePath("Untrayed.vistproj"), Qt::green));
    fixture.tray.startListeningForDocumentChanges();
    ASSERT_EQ(fixture.documents.documents().size(), 4);
    ASSERT_EQ(fixture.tray.items().size(), 3);

    struct Row {
        QString name;
        qsizetype index;
    };
    // Each opened document goes to the top of the tray.
    const QList<Row> rows = {{"C", 0}, {"B", 1}, {"A", 2}, {"Untrayed", TrayManagerProtocol::kNotFound}};
    for (const Row& row : rows) {
        const auto document = fixture.documents.documentForURL(dir.filePath(row.name + ".vistproj"));
        ASSERT_TRUE(document) << row.name.toStdString();
        EXPECT_EQ(fixture.window->indexOfDocument(document), row.index) << row.name.toStdString();
        fixture.window->showDocument(document);
        EXPECT_EQ(fixture.window->indexOfCurrentDocument(), row.index) << row.name.toStdString();
    }
    EXPECT_EQ(fixture.window->indexOfDocument(nullptr), TrayManagerProtocol::kNotFound);
}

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

    fixture.open(writeProject(dir.filePath("Second.vistproj"), Qt::blue));
    fixture.open(writeProject(dir.filePath("Third.vistproj"), Qt::green));
    struct Row {
        QString what;
        std::function<void()> act;
        int notifications;
    };
    const auto sameAgain = [&] { fixture.window->showDocument(fixture.window->currentDocument()); };
    const QList<Row> rows = {
        {"next", [&] { fixture.window->switchDocument(1); }, 1},
        {"next, wrapping", [&] { fixture.window->switchDocument(1); }, 1},
        {"previous", [&] { fixture.window->switchDocument(-1); }, 1},
        {"the document already shown", sameAgain, 0},
    };
    for (const Row& row : rows) {
        posted = 0;
        row.act();
        EXPECT_EQ(posted, row.notifications) << row.what.toStdString();
    }
}

TEST(EditorTheme, TheStoredNumberPicksTheThemeAndAnUnknownOneKeepsIt) {
    struct Row {
        QString before;
        qint64 stored;
        QString after;
    };
    const QList<Row> rows = {
        {"Dark", 0, "Light"},
        {"Light", 1, "Dark"},
        {"Dark", 2, "Dark"},
        {"Light", 2, "Light"},
        {"Dark", -1, "Dark"},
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
    defaults.removeObjectForKey(key);
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Light"));
}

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
    manager.setSingleGraphicSelected(true);
    EXPECT_FALSE(manager.validateUserInterfaceItem());
}
