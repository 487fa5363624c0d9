/*
 * Keeps the tray's list, its selection and its archive on disk in step with the open documents.
 * The document controller reports documents that come and go, and selecting an entry works the
 * other way: its file is opened through the controller and the document is handed to the window.
 * One selection is served at a time; requests made meanwhile wait in m_pendingSelections until
 * finishSelection releases them. Most changes to the list schedule a delayed write of the archive,
 * and a repeating timer copies the state of loaded documents into their entries.
 */
#include "QuorbitEditor/Tray/TrayManager.h"

#include "Common/CaptureInfo/ArchivedURL.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Archive/MutableArray.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Model/ArrayController.h"
#include "QuorbitEditor/Combine/CombineImages.h"
#include "QuorbitEditor/Combine/CombineWindowController.h"
#include "QuorbitEditor/Controls/MultiSelect.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Document/ShareMenuProvider.h"
#include "QuorbitEditor/Import/LibraryFileImporter.h"
#include "QuorbitEditor/Tray/DeleteWarningDialog.h"
#include "QuorbitEditor/Tray/TrayItem.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {

// Gives null for a null reference and for an object of another class, which the callers filter
// out.
std::shared_ptr<TrayItem> asItem(const Platform::ObjectRef& object) {
    return std::dynamic_pointer_cast<TrayItem>(object);
}

// The project extension is accepted without a type lookup. For other files the extension must have
// a known type that the editor supports; the file's contents are not read.
bool isEditorDocumentFile(const QString& path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("vistproj"))
        return true;
    const QString type = Platform::TypeIdentifiers::typeForExtension(extension);
    return !type.isEmpty() && DocumentFileTypes::isSupportedUTType(type);
}

bool isImageFile(const QString& path) {
    const QString type =
        Platform::TypeIdentifiers::typeForExtension(QFileInfo(path).suffix().toLower());
    return !type.isEmpty() &&
           Platform::TypeIdentifiers::conformsTo(type, QStringLiteral("public.image"));
}

} // namespace

void TrayManager::registerArchiveClasses() {
    // The static's initializer runs once per process, so a second manager does not register the
    // classes again.
    static const bool registered = [] {
        TrayItem::registerArchiveClass();
        ArchivedURL::registerArchiveClass();
        return true;
    }();
    (void)registered;
}

TrayManager::TrayManager(EditorDocumentController& controller, Platform::Clock& clock,
                         Services services)
    : m_controller(controller), m_clock(clock), m_services(std::move(services)),
      m_arrayController(std::make_shared<Platform::ArrayController>()) {
    // The classes must be registered before loadTrayData, which decodes both of them.
    registerArchiveClasses();
    m_arrayController->setAvoidsEmptySelection(true);
    m_arrayController->setSelectsInsertedObjects(false);
    m_arrayController->setPreservesSelection(true);
    m_controller.setTrayManager(this);
    // Documents open by now get their entries from loadTrayData itself; the ones opened later
    // arrive through the listener started next.
    loadTrayData();
    startListeningForDocumentChanges();
    // Loaded items follow their documents' thumbnails, sizes and edited flags.
    m_refreshTimer = m_clock.schedule(
        std::chrono::seconds(1), [this] { refreshLoadedItems(); }, true);
}

TrayManager::~TrayManager() {
    stopListeningForDocumentChanges();
    // Another manager may have registered itself since, and its pointer must not be cleared.
    if (m_controller.trayManager() == this)
        m_controller.setTrayManager(nullptr);
}

// A path given by the services wins over the shared folder. An empty result means there is no
// archive: loading starts with an empty list and writeOutData returns without writing.
QString TrayManager::archivePath() const {
    if (!m_services.archivePath.isEmpty())
        return m_services.archivePath;
    const QString folder = URLVistrelDirectories::vistrelSharedGroupContainerURL();
    return folder.isEmpty() ? QString()
                            : QDir(folder).filePath(QString::fromLatin1(kArchiveFileName));
}

// ---- persistence

void TrayManager::loadTrayData() {
    QList<Platform::ObjectRef> items;
    const QString path = archivePath();
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        Platform::Error error;
        std::optional<QVariant> root;
        // Whatever is there (a FIFO, a link to a device) is refused unread, so the start
        // never waits on it.
        if (const auto data = Platform::FileSystem::readRegularFile(
                path, Platform::Limits::kMaxPropertyListBytes, &error)) {
            Platform::KeyedUnarchiver::Options options;
            // Nothing but plain platform values and the two classes added here may be decoded, so
            // the archive cannot have objects of other classes created.
            options.allowedClasses = Platform::KeyedUnarchiver::platformValueClasses();
            options.allowedClasses << QString::fromLatin1(TrayItem::kClassName)
                                   << QString::fromLatin1(ArchivedURL::kClassName);
            root = Platform::KeyedUnarchiver::unarchivedObject(*data, options, &error);
        }
        // Two shapes of root are accepted, the mutable array that writeOutData writes and a plain
        // list. Anything else resets the root and is handled like an archive that could not be
        // read.
        QVariantList list;
        if (root && root->canConvert<Platform::MutableArray>())
            list = root->value<Platform::MutableArray>().items;
        else if (root && root->metaType().id() == QMetaType::QVariantList)
            list = root->toList();
        else
            root.reset();
        if (!root) {
            // The next write replaces it; what it held stays aside for whoever wants it.
            Platform::log("The tray archive %@ cannot be read: %@", path, error.description());
            Platform::FileSystem::moveAsideDamaged(path);
        }
        // Elements that are not tray items are dropped without failing the rest of the list.
        for (const QVariant& value : std::as_const(list))
            if (auto item = std::dynamic_pointer_cast<TrayItem>(Platform::objectFromVariant(value)))
                items.append(item);
    }
    m_arrayController->setContent(items);
    emit itemsChanged();
    // Runs after the archived entries are in place, so a document whose file is already listed
    // joins that entry instead of getting a second one. New entries go to the front, unselected.
    for (const auto& document : m_controller.documents())
        if (document && QFileInfo::exists(document->fileURL()))
            documentAdded(document, false, 0);
}

void TrayManager::writeOutData() {
    // The method is also called directly, and a write still pending would then only repeat this
    // one.
    m_archiveTimer.cancel();
    const QString path = archivePath();
    if (path.isEmpty())
        return;
    Platform::MutableArray list;
    for (const auto& item : arrangedTrayItems()) {
        // Brings the entry's stored state up to date first, because the badge and the reference
        // are archived from the item's own fields.
        item->updateSelf();
        list.items.append(Platform::toVariant(item));
    }
    Platform::Error error;
    const QByteArray data =
        Platform::KeyedArchiver::archivedData(QVariant::fromValue(list), &error);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Empty data means that archiving failed. The write is then not tried, and the previous
    // archive stays as it is.
    if (data.isEmpty() || !Platform::FileSystem::writeFileAtomically(path, data, &error))
        Platform::log("The tray archive %@ could not be written: %@", path, error.description());
}

void TrayManager::fireArchiveTimerAsNeeded() {
    // The list is gathered when the timer runs, not now, so changes made in the meantime are part
    // of the same write.
    m_archiveTimer = m_clock.schedule(kArchiveDelay, [this] { writeOutData(); });
}

// ---- the document controller's listener

void TrayManager::startListeningForDocumentChanges() {
    // The flag lets start and stop be called repeatedly without adding or removing the listener
    // twice.
    if (m_listening)
        return;
    m_listening = true;
    m_controller.addDocumentAddRemoveListener(this);
}

void TrayManager::stopListeningForDocumentChanges() {
    if (!m_listening)
        return;
    m_listening = false;
    m_controller.removeDocumentAddRemoveListener(this);
}

void TrayManager::documentAdded(const std::shared_ptr<MediaDocument>& document, bool shouldSelect,
                                qsizetype index) {
    if (!document)
        return;
    // An index outside the list means the front, not the nearest end: with 3 entries, 3 appends
    // but 4 becomes 0. This must come before insertItem, which would clamp 4 to 3.
    if (index < 0 || index > itemCount())
        index = 0;
    // The entry shows the document's picture as soon as it is drawn.
    if (document->thumbnail().isNull())
        document->markThumbnailDirty();
    std::shared_ptr<TrayItem> item = trayItemForDocument(document);
    if (item) {
        // An entry that was waiting for its document adopts it here. The loading flag goes first,
        // because setEditorDoc takes no state from the document while it is set.
        if (!item->editorDocLoaded()) {
            item->setLoading(false);
            item->setEditorDoc(document);
        }
    } else {
        item = TrayItem::withDocument(document);
        insertItem(item, index);
        fireArchiveTimerAsNeeded();
        // Only a new entry can push the tray over its limit, so aging is done in this branch
        // alone.
        ageTrayItemsAndRemoveThem();
    }
    if (shouldSelect)
        selectTrayItem(item, true);
}

void TrayManager::documentRemoved(const std::shared_ptr<MediaDocument>& document) {
    const auto item = trayItemForDocument(document);
    if (!item)
        return;
    // Takes the document's last state while it can still be read, and lets go of the image
    // controller.
    item->prepareToClose();
    removeItem(item);
    fireArchiveTimerAsNeeded();
}

// ---- queries

QList<std::shared_ptr<TrayItem>> TrayManager::arrangedTrayItems() const {
    // The result is a separate list, which lets closeAllItemsExcept, removeBlankItems and
    // verifyAllTrayDocumentPaths take entries out of the tray while they walk it.
    QList<std::shared_ptr<TrayItem>> items;
    for (const auto& object : m_arrayController->arrangedObjects())
        if (auto item = asItem(object))
            items.append(item);
    return items;
}

// An index outside the list gives null, so callers pass click positions and stored indexes without
// checking the range first.
std::shared_ptr<TrayItem> TrayManager::itemAt(qsizetype index) const {
    const auto objects = m_arrayController->arrangedObjects();
    return index >= 0 && index < objects.size() ? asItem(objects[index]) : nullptr;
}

qsizetype TrayManager::itemCount() const {
    return m_arrayController->count();
}

qsizetype TrayManager::selectionIndex() const {
    const QList<int> selection = m_arrayController->selectionIndexes();
    return selection.isEmpty() ? kNotFound : selection.first();
}

QList<int> TrayManager::selectionIndexes() const {
    return m_arrayController->selectionIndexes();
}

QList<std::shared_ptr<TrayItem>> TrayManager::selectedItems() const {
    QList<std::shared_ptr<TrayItem>> items;
    for (const auto& object : m_arrayController->selectedObjects())
        if (auto item = asItem(object))
            items.append(item);
    return items;
}

qsizetype TrayManager::selectionCount() const {
    return m_arrayController->selectionIndexes().size();
}

bool TrayManager::isItemSelected(const std::shared_ptr<TrayItem>& item) const {
    return item && selectedItems().contains(item);
}

QStringList TrayManager::selectedURLs() const {
    QStringList paths;
    for (const auto& item : selectedItems())
        if (!item->documentURL().isEmpty())
            paths.append(item->documentURL());
    return paths;
}

QStringList TrayManager::selectedImageURLs() const {
    QStringList paths;
    for (const QString& path : selectedURLs())
        if (isImageFile(path) || QFileInfo(path).suffix() == QLatin1String("vistproj"))
            paths.append(path);
    return paths;
}

bool TrayManager::isNonImageSelected() const {
    for (const auto& item : selectedItems())
        if (item->isVideo() || DocumentFileTypes::isSupportedAnimatedGIF(item->documentURL()))
            return true;
    return false;
}

qsizetype TrayManager::indexOf(const std::shared_ptr<MediaDocument>& document) const {
    return indexOfItem(trayItemForDocument(document));
}

qsizetype TrayManager::indexOfItem(const std::shared_ptr<TrayItem>& item) const {
    if (!item)
        return kNotFound;
    const auto objects = m_arrayController->arrangedObjects();
    for (qsizetype i = 0; i < objects.size(); ++i)
        if (objects[i] == item)
            return i;
    return kNotFound;
}

std::shared_ptr<TrayItem>
TrayManager::trayItemForDocument(const std::shared_ptr<MediaDocument>& document) const {
    if (!document)
        return nullptr;
    // Two passes, so that the entry holding this very document wins over one earlier in the tray
    // that merely has the same file. The second pass finds entries that are not loaded, by their
    // path.
    const auto items = arrangedTrayItems();
    for (const auto& item : items)
        if (item->document() == document)
            return item;
    for (const auto& item : items)
        if (item->compareTrayItemDocumentToDoc(document))
            return item;
    return nullptr;
}

// An empty path matches nothing; otherwise it would find the first entry that has no file.
std::shared_ptr<TrayItem> TrayManager::trayItemForURL(const QString& path) const {
    for (const auto& item : arrangedTrayItems())
        if (!path.isEmpty() && item->documentURL() == path)
            return item;
    return nullptr;
}

std::shared_ptr<MediaDocument> TrayManager::documentAt(qsizetype index) const {
    const auto item = itemAt(index);
    return item ? item->document() : nullptr;
}

bool TrayManager::shouldEnableCombineImages() const {
    // Counts the images, not the selected entries: ten images and one movie still allow combining,
    // eleven images do not.
    const qsizetype images = selectedImageURLs().size();
    return images >= 2 && images <= 10;
}

bool TrayManager::shouldEnableBatchExport() const {
    return selectedImageURLs().size() > 1;
}

QString TrayManager::logDescription() const {
    QStringList items;
    for (const auto& item : arrangedTrayItems())
        items.append(item->description());
    return QStringLiteral("(%1)").arg(items.join(QStringLiteral(", ")));
}

std::shared_ptr<Platform::Object> TrayManager::associatedImageController(qsizetype index) const {
    const auto item = itemAt(index);
    return item ? item->associatedImageController() : nullptr;
}

void TrayManager::setAssociatedImageController(qsizetype index,
                                               std::shared_ptr<Platform::Object> controller) {
    if (const auto item = itemAt(index))
        item->setAssociatedImageController(std::move(controller));
}

// ---- changing the list

void TrayManager::insertItem(const std::shared_ptr<TrayItem>& item, qsizetype index) {
    m_arrayController->insertObject(item, int(std::clamp<qsizetype>(index, 0, itemCount())));
    emit itemsChanged();
}

void TrayManager::removeItem(const std::shared_ptr<TrayItem>& item) {
    if (!item)
        return;
    const qsizetype at = indexOfItem(item);
    if (at == kNotFound)
        return;
    // Keeps the shown index on its entry as the list shrinks. With 5 shown, removing entry 2 makes
    // it 4 and removing entry 7 leaves 5. Removing the shown entry itself moves it to the one
    // before, and 0 stays 0.
    if (m_lastSelectedIndex != kNotFound && m_lastSelectedIndex >= at && m_lastSelectedIndex > 0)
        --m_lastSelectedIndex;
    m_arrayController->removeObjectAtArrangedObjectIndex(int(at));
    // The first of these items is the anchor of the next Shift click, so a removed entry must not
    // stay among them.
    m_mostRecentCommandItems.removeAll(item);
    emit itemsChanged();
    // Removing an entry shifts the indexes behind it, so views that follow the selection have to
    // read it again even if the removed entry was not selected.
    emit selectionIndexesChanged();
}

void TrayManager::setSelection(const QList<int>& indexes) {
    m_arrayController->setSelectionIndexes(indexes);
    emit selectionIndexesChanged();
}

void TrayManager::ageTrayItemsAndRemoveThem() {
    if (itemCount() <= kMaxOptimalTrayCount)
        return;
    auto items = arrangedTrayItems();
    // The entries seen longest ago come first, and the stable sort keeps tray order among equal
    // dates.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return a->documentLastSeenDate() < b->documentLastSeenDate();
    });
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const auto& item : std::as_const(items)) {
        if (itemCount() <= kMaxOptimalTrayCount)
            break;
        // The limit is a soft one. Entries seen within kAgingInterval stay, as do documents with
        // unsaved changes below, even if the tray remains longer than kMaxOptimalTrayCount.
        if (item->documentLastSeenDate().secsTo(now) < kAgingInterval.count())
            continue;
        const auto document = item->document();
        if (document && document->isDocumentEditedForUnsaved())
            continue;
        // An open document is closed through the window instead of just losing its entry, which
        // would leave it open with nothing in the tray to show it.
        if (document && m_window.closeDocument)
            m_window.closeDocument(document);
        else
            removeItem(item);
    }
}

void TrayManager::updateURLOfTrayItemDocument(const std::shared_ptr<MediaDocument>& document,
                                              const QString& path) {
    if (const auto item = trayItemForDocument(document)) {
        item->setDocumentURL(path);
        emit itemsChanged();
        // Written at once and not after the usual delay, so the archive refers to the new file
        // from here on.
        writeOutData();
    }
    if (!path.isEmpty())
        ShareMenuProvider::shared().configureForDocumentURL(path);
}

void TrayManager::removeTrayItemForDocument(const std::shared_ptr<MediaDocument>& document) {
    removeItem(trayItemForDocument(document));
}

void TrayManager::openFileURLsInTray(const QStringList& paths) {
    QList<std::shared_ptr<TrayItem>> fresh;
    for (const QString& path : paths) {
        // Files already in the tray, files the editor does not handle, and folders are passed over
        // without an error.
        if (trayItemForURL(path) || !isEditorDocumentFile(path) || !QFileInfo(path).isFile())
            continue;
        auto item = TrayItem::withDelayedLoading(QFileInfo(path).absoluteFilePath());
        // Inserting at 0 and prepending keep both lists in the same order: a, b, c become c, b, a.
        // The first of the fresh items is thus the front entry, made from the last new path.
        insertItem(item, 0);
        fresh.prepend(item);
    }
    // With nothing new to add, the entry of the last path is brought up instead, so opening a file
    // the tray already holds shows it.
    if (fresh.isEmpty()) {
        if (!paths.isEmpty())
            if (const auto item = trayItemForURL(paths.last()))
                selectTrayItem(item, true);
        return;
    }
    fireArchiveTimerAsNeeded();
    // The first opens at once; the others wait, drawn from their files, until clicked.
    for (const auto& item : std::as_const(fresh)) {
        // This has to precede the selection below: while an item is loading, setEditorDoc does not
        // take the document's state, and verification skips the item.
        item->loadBookmark();
        item->setLoading(false);
    }
    selectTrayItem(fresh.first(), true);
}

void TrayManager::refreshDocument(const std::shared_ptr<MediaDocument>& document) {
    if (!document)
        return;
    const qsizetype shown = m_lastSelectedIndex;
    qsizetype at = indexOf(document);
    // A document that is not in the tray goes in just before the last entry: with 5 entries at
    // index 4. With fewer than two entries it goes to the front.
    if (at == kNotFound)
        at = itemCount() >= 2 ? itemCount() - 1 : 0;
    documentRemoved(document);
    verifyAllTrayDocumentPaths();
    // Verification may have removed entries. If 3 are left and the place was 4, it becomes 3, the
    // end; without this, documentAdded would treat 4 as out of range and use the front.
    at = qMin(at, itemCount());
    documentAdded(document, false, at);
    // Selection and window are set again only if the refreshed document was the one shown, at the
    // same place.
    if (shown != kNotFound && shown == at) {
        setSelection({int(at)});
        notifySelectionChanged();
        if (m_window.setDocument)
            m_window.setDocument(document);
        // removeItem lowered the index while the entry was out of the list, so it is put back to
        // the value saved at the start.
        m_lastSelectedIndex = shown;
    }
}

void TrayManager::closeTrayItem(const std::shared_ptr<TrayItem>& item) {
    if (!item)
        return;
    // With an open document this method does not take the entry out itself. The entry goes when
    // the document's removal is reported, so a close that does not happen leaves it in the tray.
    if (const auto document = item->document(); document && m_window.closeDocument)
        m_window.closeDocument(document);
    else
        removeItem(item);
    fireArchiveTimerAsNeeded();
}

void TrayManager::closeSelectedItemsForItem(const std::shared_ptr<TrayItem>& item) {
    // The selection is copied before the first close, since each removal changes it. An entry
    // outside the selection is closed alone and the selected ones stay.
    const QList<std::shared_ptr<TrayItem>> closing =
        isItemSelected(item) ? selectedItems() : QList<std::shared_ptr<TrayItem>>{item};
    for (const auto& each : closing)
        closeTrayItem(each);
}

void TrayManager::closeSelectedItemsForDocument(const std::shared_ptr<MediaDocument>& document) {
    // A document without an entry has no selection to close along with it, so it goes to the
    // window directly.
    if (const auto item = trayItemForDocument(document))
        closeSelectedItemsForItem(item);
    else if (document && m_window.closeDocument)
        m_window.closeDocument(document);
}

void TrayManager::closeAllItemsExcept(const std::shared_ptr<TrayItem>& keep) {
    for (const auto& item : arrangedTrayItems())
        if (item != keep)
            closeTrayItem(item);
}

void TrayManager::removeItemIfBlank(const std::shared_ptr<TrayItem>& item) {
    const auto document = item ? item->document() : nullptr;
    // A document with changes not yet written is the user's work, blank or not: it is kept.
    if (!document || !m_controller.isBlankDocument(document) ||
        document->isDocumentEditedForUnsaved() ||
        !AutoSaveDirectoryHelper::isAutosavedVistProj(document->fileURL()))
        return;
    const QString path = document->fileURL();
    removeItem(item);
    Platform::FileSystem::moveToTrash(path);
}

void TrayManager::removeBlankItems() {
    for (const auto& item : arrangedTrayItems())
        removeItemIfBlank(item);
}

bool TrayManager::isTrayItemMissing(const std::shared_ptr<TrayItem>& item) {
    // A new document has no file until its first change is written, under a name held for
    // it: it is not missing, and writing it here would write an untouched document.
    if (const auto document = item->document();
        document && AutoSaveDirectoryHelper::isNameHeld(document->fileURL()))
        return false;
    // Verification alone does not settle it, because a loading item passes without a look at the
    // disk; a known path must therefore also exist.
    if (item->verifyAndFixDocumentPath() &&
        (item->documentURL().isEmpty() || QFileInfo::exists(item->documentURL())))
        return false;
    // An open image whose file went is written again into the library under its name.
    if (const auto image = std::dynamic_pointer_cast<ImageDocument>(item->document())) {
        // Only the last extension is dropped, so "Shot 1.2.png" is written again as "Shot
        // 1.2.vistproj".
        const QString name = QFileInfo(image->fileURL()).completeBaseName();
        const QString folder = AutoSaveDirectoryHelper::autoSaveDirectory();
        if (!name.isEmpty() && !folder.isEmpty()) {
            // Set before writing, as writeUnsavedFile is given no path of its own.
            image->setFileURL(QDir(folder).filePath(name + QStringLiteral(".vistproj")));
            Platform::Error error;
            if (image->writeUnsavedFile(&error)) {
                // The new reference can be made only now that the file exists. If the write fails,
                // the entry is reported missing after all.
                item->updateSelf();
                return false;
            }
            Platform::log("The capture %@ could not be written again: %@", image->fileURL(),
                          error.description());
        }
    }
    return true;
}

void TrayManager::verifyAllTrayDocumentPaths() {
    bool removed = false;
    for (const auto& item : arrangedTrayItems()) {
        // A loading entry is left alone because its reference has not been made yet.
        if (item->isLoading() || !isTrayItemMissing(item))
            continue;
        if (const auto document = item->document(); document && m_window.closeDocument)
            m_window.closeDocument(document);
        // If closing the document has already taken the entry out, removeItem finds nothing and
        // returns.
        removeItem(item);
        removed = true;
    }
    // One alert covers all entries removed in this pass, however many there were.
    if (removed) {
        fireArchiveTimerAsNeeded();
        displayMissingFilesAlert();
    }
}

void TrayManager::displayMissingFilesAlert() {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(kSuppressMissingFilesAlertKey);
    // This silences the message alone; the callers have already removed the entries.
    if (defaults.boolForKey(key))
        return;
    m_lastSelectedIndex = kNotFound;
    bool suppress = false;
    // An installed service replaces the modal alert and returns whether to leave out future ones,
    // the same answer the alert's suppression button gives.
    if (m_services.showMissingFilesAlert) {
        suppress = m_services.showMissingFilesAlert();
    } else {
        Platform::Alert alert;
        alert.messageText = tr("Missing Captures");
        alert.informativeText =
            tr("Vistrel detected that one or more capture file(s) have been deleted from your "
               "system. The missing files will be removed from the tray.");
        alert.buttons = {tr("OK")};
        alert.showsSuppressionButton = true;
        alert.runModal();
        suppress = alert.suppressed;
    }
    defaults.setBool(suppress, key);
}

void TrayManager::trashItem(const std::shared_ptr<TrayItem>& item) {
    // An entry outside the selection is trashed alone. A selected entry, or none, stands for the
    // whole selection.
    if (item && !isItemSelected(item))
        trashItems({item});
    else
        trashItems(selectedItems());
}

void TrayManager::moveSelectionToTrash() {
    trashItems(selectedItems());
}

void TrayManager::trashItems(const QList<std::shared_ptr<TrayItem>>& items) {
    if (items.isEmpty())
        return;
    bool edited = false;
    // One edited entry is enough for the warning to speak of unsaved changes; the question is
    // asked once for the whole set, before anything is closed.
    for (const auto& item : items)
        edited = edited || item->documentEdited();
    const bool confirmed = m_services.confirmDelete
                               ? m_services.confirmDelete(items.size(), edited)
                               : DeleteWarningDialog(items.size(), edited).runModal();
    if (!confirmed)
        return;
    for (const auto& item : items) {
        // Read before closing, since prepareToClose copies the document's state into the item once
        // more and could change the path.
        const QString path = item->documentURL();
        if (const auto document = item->document(); document && m_window.closeDocument)
            m_window.closeDocument(document);
        removeItem(item);
        Platform::Error error;
        // The file goes last, after its document and entry. A file that cannot be moved is
        // reported, but its entry stays removed and the loop continues with the next one.
        if (!path.isEmpty() && QFileInfo::exists(path) &&
            !Platform::FileSystem::moveToTrash(path, nullptr, &error)) {
            if (m_services.showError)
                m_services.showError(error);
            else
                Platform::log("The capture %@ could not be moved to the trash: %@", path,
                              error.description());
        }
    }
    fireArchiveTimerAsNeeded();
}

bool TrayManager::canDropStuff(const QMimeData* data) const {
    // Data in the program's own document format is refused, even if it carries file URLs as well.
    if (!data || data->hasFormat(QStringLiteral("application/x-vistrel-document")))
        return false;
    if (data->hasUrls()) {
        // One usable file is enough to accept the drop; openFileURLsInTray leaves out the others.
        for (const QUrl& url : data->urls())
            if (url.isLocalFile() && isEditorDocumentFile(url.toLocalFile()))
                return true;
        return false;
    }
    return data->hasImage();
}

bool TrayManager::dropStuff(const QMimeData* data) {
    if (!canDropStuff(data))
        return false;
    if (data->hasUrls()) {
        QStringList paths;
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
        openFileURLsInTray(paths);
        return true;
    }
    return false;
}

// ---- selection

void TrayManager::updateSelectedItem(const std::shared_ptr<TrayItem>& item) {
    // A plain selection starts anew: the end of the last Shift range is forgotten, and this entry
    // becomes the anchor for the next one. Removing before prepending keeps an entry from being
    // listed twice.
    m_lastShiftItem.reset();
    m_mostRecentCommandItems.removeAll(item);
    m_mostRecentCommandItems.prepend(item);
    setSelection({int(indexOfItem(item))});
}

void TrayManager::selectItem(qsizetype index, Qt::KeyboardModifiers modifiers) {
    const auto item = itemAt(index);
    if (!item) {
        // A click beside the entries keeps the selection as it is.
        return;
    }
    // Checked before the selection changes, so a click on an entry whose file is gone cannot leave
    // it selected. If something is still selected afterwards, its first entry is shown instead.
    if (isTrayItemMissing(item)) {
        removeItem(item);
        displayMissingFilesAlert();
        if (const auto first = selectedItems().value(0)) {
            updateSelectedItem(first);
            selectTrayItem(first, true);
        }
        return;
    }
    // Clicks with a modifier change the selection alone: no document is opened and the window
    // keeps the one it shows. With both keys held, Shift decides.
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) {
        const int clicked = int(index);
        if (modifiers & Qt::ShiftModifier) {
            // The range starts at the entry selected most recently by a plain or Ctrl click, or at
            // the first selected one when there is none.
            const int anchor = m_mostRecentCommandItems.isEmpty()
                                   ? int(selectionIndex())
                                   : int(indexOfItem(m_mostRecentCommandItems.first()));
            const auto lastShift = m_lastShiftItem.lock();
            MultiSelect::processShiftSelect(
                *m_arrayController, anchor,
                lastShift ? int(indexOfItem(lastShift)) : MultiSelect::kNoIndex, clicked);
            m_lastShiftItem = item;
        } else if (MultiSelect::processCommandSelect(*m_arrayController, clicked)) {
            // A true result makes this entry the anchor of the next Shift click. A false one takes
            // it off the list, so the anchor falls back to the entry that was most recent before
            // it.
            m_mostRecentCommandItems.removeAll(item);
            m_mostRecentCommandItems.prepend(item);
        } else {
            m_mostRecentCommandItems.removeAll(item);
        }
        emit selectionIndexesChanged();
        notifySelectionChanged();
        return;
    }
    // The entry is marked as selected before its document is asked for, because opening may finish
    // later or have to wait its turn.
    updateSelectedItem(item);
    selectTrayItem(item, true);
    if (selectionCount() == 1)
        emit scrollToIndex(int(indexOfItem(item)));
}

// Moves the selection without opening the entry's document or checking its file, unlike
// selectItem.
void TrayManager::selectItemAtIndex(qsizetype index) {
    if (const auto item = itemAt(index)) {
        updateSelectedItem(item);
        emit scrollToIndex(int(index));
    }
}

bool TrayManager::selectTrayItem(qsizetype index, bool shouldDisplay) {
    const auto item = itemAt(index);
    return item && selectTrayItem(item, shouldDisplay);
}

// True means that the request was accepted, be it finished, under way or queued, and not that the
// document is on screen. False means there is no item, or its file does not exist.
bool TrayManager::selectTrayItem(const std::shared_ptr<TrayItem>& item, bool shouldDisplay) {
    (void)shouldDisplay;
    if (!item)
        return false;
    // The depth is 1 from here until finishSelection. Selections asked for in between, also from
    // code that runs during an open, are queued so that two opens never overlap.
    if (m_selectDepth > 0) {
        m_pendingSelections.append(item);
        return true;
    }
    m_selectDepth = 1;
    item->setDocumentLastSeenDate(QDateTime::currentDateTimeUtc());
    if (const auto document = item->document()) {
        finishSelection(item, document, {}, false);
        return true;
    }
    const QString path = item->documentURL();
    // Without a document and with an empty error, finishSelection closes the entry and shows no
    // message.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        finishSelection(item, nullptr, {}, false);
        return false;
    }
    // The number ties the timeout and the completion to this one open. Whichever comes first calls
    // finishSelection, which raises it: if open 7 times out, the number becomes 8 and a late
    // completion still carrying 7 is ignored.
    const quint64 generation = ++m_openGeneration;
    // The completion may come after the manager is gone, which the expired flag tells it before it
    // touches a member. The entry is held weakly so that a pending open does not keep it alive.
    std::weak_ptr<bool> alive = m_alive;
    std::weak_ptr<TrayItem> weak = item;
    // Armed before the open starts, so a completion that runs inside the call below finds a timer
    // to cancel.
    m_openTimer = m_clock.schedule(kOpenTimeout, [this, generation, weak] {
        if (generation == m_openGeneration && m_selectDepth > 0)
            finishSelection(weak.lock(), nullptr, {}, true);
    });
    m_controller.vistrelOpenDocumentWithContentsOfURL(
        path, false,
        [this, alive, weak, generation](const std::shared_ptr<MediaDocument>& document, bool,
                                        const Platform::Error& error) {
            if (alive.expired() || generation != m_openGeneration || m_selectDepth == 0)
                return;
            const auto opened = weak.lock();
            // Attached before finishing, so that the entry is found by its document when the
            // selection is set.
            if (opened && document)
                opened->setEditorDoc(document);
            finishSelection(opened, document, error, false);
        });
    return true;
}

void TrayManager::finishSelection(const std::shared_ptr<TrayItem>& item,
                                  const std::shared_ptr<MediaDocument>& document,
                                  const Platform::Error& error, bool timedOut) {
    // Each selection ends here, whether it succeeded, failed or timed out. Stopping the timer and
    // raising the generation come first, so that neither the timeout nor a late completion can
    // finish it a second time.
    m_openTimer.cancel();
    ++m_openGeneration;
    if (item && document) {
        m_mostRecentCommandItems.removeAll(item);
        m_mostRecentCommandItems.prepend(item);
        validateDocument(document, item);
        selectNewDocument(document);
        if (m_window.setDocument)
            m_window.setDocument(document);
        // Looked up again at the end, since the entry may have moved while its document was
        // opening.
        m_lastSelectedIndex = indexOfItem(item);
        emit itemsChanged();
    } else if (item) {
        Platform::Error shown = error;
        // A timeout brings no error of its own, so one is made here for the user to see.
        if (timedOut && shown.isNull()) {
            shown.domain = QStringLiteral("TrayManager");
            shown.code = 1;
            shown.message = tr("The capture could not be opened in time.");
        }
        // An open the user cancelled, or one that failed without saying why, shows nothing.
        if (!shown.isNull() && !EditorDocumentController::isUserCancelledError(shown)) {
            if (m_services.showError) {
                m_services.showError(shown);
            } else {
                Platform::Alert alert;
                alert.messageText = shown.message;
                alert.informativeText = shown.recoverySuggestion;
                alert.runModal();
            }
        }
        // An entry that cannot be opened leaves the tray. The depth is still 1 at this point, so a
        // selection triggered by the closing is queued and not started in the middle of this one.
        closeTrayItem(item);
    }
    // Released even when the entry has gone meanwhile; otherwise all later selections would wait
    // forever.
    m_selectDepth = 0;
    serveNextPendingSelection();
}

void TrayManager::serveNextPendingSelection() {
    // An entry whose document is already open finishes inside selectTrayItem and the loop takes
    // the next one. An entry that has to be opened leaves the depth at 1 and ends the loop, and
    // its own finishSelection comes back here.
    while (m_selectDepth == 0 && !m_pendingSelections.isEmpty()) {
        const auto next = m_pendingSelections.takeFirst().lock();
        // Entries closed while they were waiting are skipped.
        if (next && indexOfItem(next) != kNotFound) {
            updateSelectedItem(next);
            selectTrayItem(next, true);
        }
    }
}

void TrayManager::selectNewDocument(const std::shared_ptr<MediaDocument>& document) {
    const qsizetype at = indexOf(document);
    if (at == kNotFound)
        return;
    setSelection({int(at)});
    emit scrollToIndex(int(at));
    notifySelectionChanged();
}

void TrayManager::notifySelectionChanged() {
    if (m_services.selectionChanged)
        m_services.selectionChanged(selectionCount());
    ShareMenuProvider& share = ShareMenuProvider::shared();
    // The share menu has one file to offer only for a single selected entry with a path. A
    // selected entry that has no file yet is treated like an empty selection.
    if (selectionCount() > 1) {
        share.configureForMultiSelection();
    } else {
        const auto selected = selectedItems();
        const QString path = selected.isEmpty() ? QString() : selected.first()->documentURL();
        if (path.isEmpty())
            share.configureForEmptySelection();
        else
            share.configureForDocumentURL(path);
    }
}

void TrayManager::validateDocument(const std::shared_ptr<MediaDocument>& document,
                                   const std::shared_ptr<TrayItem>& item) {
    if (!document->wasEditedByNewerVersion())
        return;
    // Asked a moment later, once the document is on screen; the original is never edited
    // here, so its entry goes whatever the answer and only a copy stays open.
    std::weak_ptr<bool> alive = m_alive;
    // Both are held weakly because the user may close the document or its entry before the
    // question appears.
    std::weak_ptr<MediaDocument> weakDocument = document;
    std::weak_ptr<TrayItem> weakItem = item;
    // The timers are kept in a list because several such documents can be waiting for their
    // question at the same time.
    m_incompatibleTimers.push_back(
        m_clock.schedule(kIncompatibleAlertDelay, [this, alive, weakDocument, weakItem] {
            if (alive.expired())
                return;
            bool copy = false;
            if (m_services.confirmIncompatibleCopy) {
                copy = m_services.confirmIncompatibleCopy();
            } else {
                Platform::Alert alert;
                alert.messageText = tr("Incompatible File");
                alert.informativeText = tr("You're attempting to open a document created by a "
                                           "newer version of Vistrel. We are opening a "
                                           "copy of your original. Some elements may not be "
                                           "supported in your current version of Vistrel");
                alert.buttons = {tr("Copy"), tr("Cancel")};
                copy = alert.runModal() == Platform::Alert::kFirstButtonReturn;
            }
            // Locked before the entry is closed: closing may give up the last other owner, and the
            // document has to live on until duplicate has run.
            const auto original = weakDocument.lock();
            if (const auto entry = weakItem.lock(); entry && indexOfItem(entry) != kNotFound)
                closeTrayItem(entry);
            if (copy && original)
                original->duplicate();
        }));
}

void TrayManager::combineSelectedImages() {
    // An installed service takes over the whole task, including the question about unsupported
    // items.
    if (m_services.combineImages) {
        m_services.combineImages();
        return;
    }
    if (isNonImageSelected() && m_services.confirmCombineUnsupported &&
        !m_services.confirmCombineUnsupported())
        return;
    // The window works on copies, so nothing it does reaches the documents the tray holds; the
    // originals are put in creation-date order first, as the copies have no files to date.
    QList<std::shared_ptr<ImageDocument>> originals;
    // Documents already open are used with their current, perhaps unsaved, content; the rest are
    // read from their files without opening them in the tray. Movies and files that cannot be read
    // are left out.
    for (const auto& item : selectedItems()) {
        const QString path = item->documentURL();
        if (!isImageFile(path) && QFileInfo(path).suffix() != QLatin1String("vistproj"))
            continue;
        if (auto loaded = std::dynamic_pointer_cast<ImageDocument>(item->document()))
            originals.append(std::move(loaded));
        else if (auto read = CombineImages::workingDocumentForFile(path))
            originals.append(std::move(read));
    }
    LibraryFileImporter::sortDocumentsByDateCreated(originals);
    QList<std::shared_ptr<ImageDocument>> copies;
    for (const auto& original : originals) {
        auto copy = original->copy();
        copy->setThumbnail(original->thumbnail());
        copies.append(std::move(copy));
    }
    CombineWindowController* window = CombineWindowController::createCombineWindowWithDocuments(
        copies, QApplication::activeWindow());
    if (!window)
        return;
    window->showWithCompletion([this, window] {
        // Without a combined document that has a file there is nothing to add. Otherwise the file
        // goes into the tray like any opened one, at the front and selected.
        const auto combined = window->combinedDocument();
        if (!combined || combined->fileURL().isEmpty())
            return;
        DataCollector::sharedDataCollector().incrementKey(
            QStringLiteral("Combine Images from Tray"), QStringLiteral("Editor"));
        openFileURLsInTray({combined->fileURL()});
    });
}

void TrayManager::refreshLoadedItems() {
    bool changed = false;
    for (const auto& item : arrangedTrayItems()) {
        if (!item->editorDocLoaded())
            continue;
        // The image's cache key changes with its content, so comparing keys finds a new thumbnail
        // without comparing pixels. Both values must be read before updateSelf overwrites them.
        const qint64 before = item->cachedThumbnail().cacheKey();
        const bool edited = item->cachedEdited();
        item->updateSelf();
        changed = changed || before != item->cachedThumbnail().cacheKey() ||
                  edited != item->cachedEdited();
    }
    // One signal after the loop, and none if no thumbnail or edited flag changed, so an idle tray
    // is not redrawn each time the timer runs.
    if (changed)
        emit itemsChanged();
}
