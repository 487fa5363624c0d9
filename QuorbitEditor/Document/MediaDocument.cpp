#include "QuorbitEditor/Document/MediaDocument.h"

#include "Platform/Core/PropertyTable.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/FileSavePanel.h"
#include "QuorbitEditor/Document/SafeUndoManager.h"
#include "QuorbitEditor/Document/SavePanel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMutex>

#include <mutex>

namespace {

struct Services {
    QMutex mutex;
    std::function<QString()> autosaveFolder;
    std::function<void()> saveTimerStarter;
    std::function<std::unique_ptr<SavePanel>()> savePanelMaker;
};

Services& services() {
    static Services instance;
    return instance;
}

QString key(const char* name) {
    return QString::fromLatin1(name);
}

void registerDefaultsOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        QVariantMap defaults{
            {key(MediaDocument::kPreviousSaveFileTypeKey), QStringLiteral("public.png")},
            {key(MediaDocument::kPreviousSaveCompressionKey), 1},
            {key(MediaDocument::kPreviousSaveQualityKey), double(0.9f)},
            {key(MediaDocument::kCreateCopyOnSaveKey), true},
        };
        const QString folder = MediaDocument::autosaveFolder();
        if (!folder.isEmpty())
            defaults.insert(key(MediaDocument::kPreviousSaveFolderKey),
                            QFileInfo(folder).absolutePath());
        Platform::UserDefaults::standardUserDefaults().registerDefaults(defaults);
    });
}

QString resolved(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

MediaDocument::MediaDocument() {
    registerDefaultsOnce();
    setUndoManager(std::make_unique<SafeUndoManager>());
}

MediaDocument::~MediaDocument() = default;

bool MediaDocument::isKindOfClass(const QString& name) const {
    return name == QLatin1String("MediaDocument") || Platform::Document::isKindOfClass(name);
}

const Platform::PropertyTable& MediaDocument::propertyTable() const {
    static const Platform::PropertyTable table =
        Platform::PropertyTable(Platform::Document::propertyTable())
            .add(QStringLiteral("editedState"), &MediaDocument::editedState,
                 &MediaDocument::setEditedState)
            .setNotifiesItself(QStringLiteral("editedState"))
            .add(QStringLiteral("zoomValue"), &MediaDocument::zoomValue,
                 &MediaDocument::setZoomValue);
    return table;
}

void MediaDocument::setEditedState(bool edited) {
    if (edited == m_editedState)
        return;
    changeValueForKey(QStringLiteral("editedState"), [&] { m_editedState = edited; });
}

QString MediaDocument::sharingUTIType() const {
    return DocumentFileTypes::defaultPasteDragUTType();
}

QString MediaDocument::trayBadgeStringForFileURL(const QString&) const {
    return {};
}

bool MediaDocument::isDocumentEdited() const {
    return !isUnsavedDoc() && Platform::Document::isDocumentEdited();
}

QString MediaDocument::autosavingFileType() const {
    return QString::fromLatin1(DocumentFileTypes::kProjectType);
}

bool MediaDocument::hasUnautosavedChanges() const {
    return isDocumentEdited();
}

bool MediaDocument::isDocumentEditedForUnsaved() const {
    return Platform::Document::isDocumentEdited();
}

bool MediaDocument::isInAutosaveFolder() const {
    const QString folder = autosaveFolder();
    if (fileURL().isEmpty() || folder.isEmpty())
        return false;
    return resolved(QFileInfo(fileURL()).absolutePath()) == resolved(folder);
}

bool MediaDocument::fileTypeIsReadOnly() const {
    if (fileURL().isEmpty())
        return false;
    const QString type = Platform::TypeIdentifiers::typeForExtension(QFileInfo(fileURL()).suffix());
    return type == QLatin1String("public.heic") || type == QLatin1String("public.heif");
}

bool MediaDocument::isInViewingMode() const {
    return fileTypeIsReadOnly();
}

bool MediaDocument::canSaveDocument() const {
    const bool locked =
        !fileURL().isEmpty() && QFileInfo::exists(fileURL()) && !QFileInfo(fileURL()).isWritable();
    if (locked || fileTypeIsReadOnly())
        return false;
    if (isUnsavedDoc())
        return true;
    return Platform::Document::isDocumentEdited();
}

bool MediaDocument::validateUserInterfaceItem(const QString& action) const {
    if (action == QLatin1String("revertDocumentToSaved:"))
        return isDocumentEdited();
    if (action == QLatin1String("saveDocument:"))
        return canSaveDocument();
    return true;
}

bool MediaDocument::validateToolbarItem(const QString& action) const {
    if (action == QLatin1String("saveDocument:"))
        return canSaveDocument();
    return true;
}

QString MediaDocument::trayBadgeString() const {
    return trayBadgeStringForFileURL(QString());
}

bool MediaDocument::prepareSavePanel(SavePanel& panel) {
    panel.setAllowedFileTypes(writableTypesForSave());
    if (isUnsavedDoc()) {
        panel.setDirectoryURL(Platform::UserDefaults::standardUserDefaults().stringForKey(
            key(kPreviousSaveFolderKey)));
        m_ignoreAutosave = true;
    } else if (!fileURL().isEmpty()) {
        panel.setDirectoryURL(QFileInfo(fileURL()).absolutePath());
    }
    return true;
}

void MediaDocument::setSavePanelMaker(std::function<std::unique_ptr<SavePanel>()> maker) {
    QMutexLocker lock(&services().mutex);
    services().savePanelMaker = std::move(maker);
}

std::unique_ptr<SavePanel> MediaDocument::makeSavePanel() {
    std::function<std::unique_ptr<SavePanel>()> maker;
    {
        QMutexLocker lock(&services().mutex);
        maker = services().savePanelMaker;
    }
    if (maker)
        return maker();
    return std::make_unique<FileSavePanel>(QApplication::activeWindow());
}

void MediaDocument::saveDocumentAs() {
    std::unique_ptr<SavePanel> panel = makeSavePanel();
    if (!panel)
        return;
    prepareSavePanel(*panel);
    panel->setNameFieldStringValue(QFileInfo(displayName()).completeBaseName());
    if (!panel->runModal())
        return;
    QString path = panel->url();
    QString type = Platform::TypeIdentifiers::typeForExtension(QFileInfo(path).suffix());
    const QStringList writable = writableTypesForSave();
    if (!writable.contains(type)) {
        // A name whose extension is no format offered gets the chosen format's.
        type = writable.contains(m_savePanelSaveType) ? m_savePanelSaveType : writable.value(0);
        const QString extension = Platform::TypeIdentifiers::preferredExtension(type);
        if (!extension.isEmpty())
            path += QLatin1Char('.') + extension;
    }
    saveToURL(path, type, SaveOperationSaveAs, [](const Platform::Error& error) {
        if (error.isNull())
            return;
        Platform::Alert alert;
        alert.messageText = error.message;
        alert.informativeText = error.recoverySuggestion;
        alert.style = Platform::Alert::Style::Critical;
        alert.runModal();
    });
}

void MediaDocument::panelDidChangeToDirectoryURL(SavePanel& panel, const QString& folder) {
    Platform::UserDefaults& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString stored = defaults.stringForKey(key(kPreviousSaveFolderKey));
    const QString autosave = autosaveFolder();
    if (isUnsavedDoc() && m_ignoreAutosave && !autosave.isEmpty() && !stored.isEmpty() &&
        resolved(folder) == resolved(autosave) && resolved(folder) != resolved(stored)) {
        m_ignoreAutosave = false;
        panel.setDirectoryURL(stored);
        return;
    }
    defaults.setObject(folder, key(kPreviousSaveFolderKey));
}

void MediaDocument::markThumbnailDirty() {
    m_thumbnailTimer.cancel();
    Platform::Clock& clock = m_clock ? *m_clock : Platform::Clock::system();
    // The timer belongs to the document: it cannot fire for a document that is gone.
    m_thumbnailTimer = clock.schedule(std::chrono::seconds(1), [this] { thumbnailTimerFire(); });
}

void MediaDocument::setAutosaveFolderProvider(std::function<QString()> provider) {
    QMutexLocker lock(&services().mutex);
    services().autosaveFolder = std::move(provider);
}

QString MediaDocument::autosaveFolder() {
    std::function<QString()> provider;
    {
        QMutexLocker lock(&services().mutex);
        provider = services().autosaveFolder;
    }
    return provider ? provider() : QString();
}

void MediaDocument::setUnsavedSaveTimerStarter(std::function<void()> starter) {
    QMutexLocker lock(&services().mutex);
    services().saveTimerStarter = std::move(starter);
}

void MediaDocument::startUnsavedSaveTimer() {
    std::function<void()> starter;
    {
        QMutexLocker lock(&services().mutex);
        starter = services().saveTimerStarter;
    }
    if (starter)
        starter();
}

std::unique_ptr<QMenu> MediaDocument::trayMenu() const {
    return nullptr;
}
