#include "QuorbitEditor/App/EditorAppDelegate.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/App/VistrelFontManager.h"
#include "QuorbitEditor/App/VistrelThemeManager.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/App/EditorWindow.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Document/TrayManagerStandIn.h"
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"
#include "QuorbitEditor/Tools/ToolController.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

void registerEditorDefaults() {
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                           QStringLiteral("/Korvane/Vistrel 2019/Videos");
    Platform::UserDefaults::standardUserDefaults().registerDefaults({
        {QStringLiteral("alwaysUseLastSizeForNew"), false},
        {QStringLiteral("lastUsedNewWidth"), 500},
        {QStringLiteral("lastUsedNewHeight"), 440},
        {QStringLiteral("pasteDragFileType"), QStringLiteral("public.png")},
        {QStringLiteral("editorThemeMode402"), 0},
        {QStringLiteral("automaticallyExpandCanvas"), true},
        {QStringLiteral("showFloaty"), true},
        {QStringLiteral("Google_Drive_Account_List"), QVariantList()},
        {QStringLiteral("vistrelCachesFolder"), caches},
    });
}

bool createDirectoryAtPath(const QString& path) {
    QFileInfo info(path);
    if (!info.exists())
        QDir().mkpath(path);
    return QFileInfo(path).isDir();
}

} // namespace

EditorAppDelegate::LaunchRequest EditorAppDelegate::parseLaunchWindow(const QStringList& arguments) {
    LaunchRequest request;
    for (const QString& argument : arguments) {
        const QStringList parts = argument.split(QLatin1Char(' '));
        if (parts.size() < 2 || parts.at(0) != QLatin1String("-launchWindow"))
            continue;
        const QString& value = parts.at(1);
        if (value == QLatin1String("Editor"))
            request.window = LaunchWindow::Editor;
        else if (value == QLatin1String("CapturePreferences"))
            request.window = LaunchWindow::CapturePreferences;
        else if (value == QLatin1String("SharingPreferences")) {
            request.window = LaunchWindow::SharingPreferences;
            request.profile = parts.size() > 2 && parts.at(2) != QLatin1String("(null)")
                                  ? parts.at(2)
                                  : QString();
        } else if (value == QLatin1String("CheckForUpdates"))
            request.window = LaunchWindow::CheckForUpdates;
        else
            continue;
        return request;
    }
    return request;
}

QStringList EditorAppDelegate::filesFromArguments(const QStringList& arguments) {
    QStringList files;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')))
            continue;
        files.append(QFileInfo(argument).absoluteFilePath());
    }
    return files;
}

EditorAppDelegate::EditorAppDelegate() = default;

EditorAppDelegate::~EditorAppDelegate() {
    if (VistrelFontManager::sharedFontManager() == m_fontManager.get())
        VistrelFontManager::install(nullptr);
    if (m_documents) {
        m_documents->setEditorWindow(nullptr);
        EditorDocumentController::install(nullptr);
    }
}

bool EditorAppDelegate::launch(const QStringList& arguments) {
    registerEditorDefaults();
    QuorbitAnnotations::registerAll();
    QuorbitDocument::registerAll();
    QuorbitEditorCanvas::registerAll();
    ToolController::install();

    const QString appSupport =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/Korvane");
    if (!createDirectoryAtPath(appSupport))
        Platform::log("Error creating ~/Application Support/Korvane");
    PreferencesUpgraderStandIn::upgradeLegacyPreferences();
    PreferencesUpgraderStandIn::migratePrefsToLatestMajorVersion();

    Platform::Error error;
    if (!AutoSaveDirectoryHelper::validateAutoSaveDirectory(&error)) {
        QApplication::beep();
        Platform::log("validateAutoSaveDirectory failed with error:%@", error.message);
        Platform::Alert alert;
        alert.messageText = error.message;
        alert.informativeText = error.recoverySuggestion;
        alert.runModal();
        return false;
    }
    const QString caches =
        Platform::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("vistrelCachesFolder"));
    if (!caches.isEmpty())
        createDirectoryAtPath(caches);
    CaptureHelperLauncherStandIn::launchVistrelCaptureHelper();
    VistrelThemeManager::applyCurrentTheme();

    m_documents = std::make_unique<EditorDocumentController>();
    EditorDocumentController::install(m_documents.get());
    m_documents->setUp();
    m_tray = std::make_unique<TrayManagerStandIn>(*m_documents);
    m_window = std::make_unique<EditorWindow>(*m_documents);
    m_documents->setEditorWindow(m_window.get());
    m_fontManager = std::make_unique<VistrelFontManager>(
        [window = m_window.get()] { return window->textModificationsAllowed(); });
    VistrelFontManager::install(m_fontManager.get());
    m_instance.serve([this](const QStringList& paths) {
        openFiles(paths);
        m_window->activateEditorWindow();
    });

    // A first start opens the editor window; the preference windows and the update check
    // belong to parts not built yet, so those requests show the editor too.
    (void)parseLaunchWindow(arguments);
    m_window->show();
    openFiles(filesFromArguments(arguments));
    return true;
}

void EditorAppDelegate::openFiles(const QStringList& paths) {
    for (const QString& path : paths)
        m_documents->openDocumentWithContentsOfURL(path, true, {});
}

void EditorAppDelegate::willTerminate() {
    if (m_documents)
        writeEditedDocuments(*m_documents);
}

void EditorAppDelegate::writeEditedDocuments(EditorDocumentController& documents) {
    documents.saveAllDocuments();
    documents.saveUnsavedDocumentsOnSeparateThread(false);
}
