/*
 * Keeps an in-memory tray of documents for tests and notes many of the calls it gets as short text
 * lines in m_events. It registers with the controller as its tray manager and as a listener, and
 * the controller's add and remove notices then fill and empty m_items. The selection is a list of
 * indices into m_items, so code that inserts or removes an item must also adjust m_selection.
 * Showing and closing documents goes through optional callbacks in m_window, which are tested
 * before use.
 */
#include "QuorbitEditor/Document/tests/RecordingTrayManager.h"

#include "Platform/Core/FileSystem.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/MediaDocument.h"

#include <QFileInfo>

RecordingTrayManager::RecordingTrayManager(EditorDocumentController& controller)
    : m_controller(controller) {
    m_controller.setTrayManager(this);
    startListeningForDocumentChanges();
}

// The controller holds a raw pointer to this object, so both registrations must end here. The tray
// manager is cleared only if it is still this one, as another may have been set since.
RecordingTrayManager::~RecordingTrayManager() {
    stopListeningForDocumentChanges();
    if (m_controller.trayManager() == this)
        m_controller.setTrayManager(nullptr);
}

// Items hold weak pointers and do not keep their documents alive. An expired one locks to null and
// so matches no live document.
qsizetype RecordingTrayManager::indexOf(const std::shared_ptr<MediaDocument>& document) const {
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items[i].document.lock() == document)
            return i;
    return kNotFound;
}

// An index outside 0 to size becomes 0, while size itself is valid and appends. With three items,
// 3 stays and 5 turns into 0. A document that already has an item gets no second one, but can
// still be selected.
void RecordingTrayManager::documentAdded(const std::shared_ptr<MediaDocument>& document,
                                         bool shouldSelect, qsizetype index) {
    if (index < 0 || index > m_items.size())
        index = 0;
    m_events.append(QStringLiteral("added %1 %2")
                        .arg(index)
                        .arg(shouldSelect ? QStringLiteral("select") : QStringLiteral("keep")));
    qsizetype at = indexOf(document);
    if (at < 0) {
        m_items.insert(index, Item{document, document->fileURL(), {}});
        // The selected items keep their selection as the new one pushes them down.
        for (qsizetype& selected : m_selection)
            if (selected >= index)
                ++selected;
        at = index;
    }
    if (shouldSelect)
        m_selection = {at};
}

void RecordingTrayManager::documentRemoved(const std::shared_ptr<MediaDocument>& document) {
    m_events.append(QStringLiteral("removed"));
    removeTrayItemForDocument(document);
}

void RecordingTrayManager::startListeningForDocumentChanges() {
    m_listening = true;
    m_controller.addDocumentAddRemoveListener(this);
}

void RecordingTrayManager::stopListeningForDocumentChanges() {
    m_listening = false;
    m_controller.removeDocumentAddRemoveListener(this);
}

void RecordingTrayManager::removeTrayItemForDocument(
    const std::shared_ptr<MediaDocument>& document) {
    const qsizetype at = indexOf(document);
    if (at >= 0)
        removeItemAt(at);
}

// The removed index must leave the selection before the rest shift down. With items 1 and 2
// selected, removing 1 leaves {2}, which becomes {1}. Shifting first would give {1, 1}, and
// removeAll would then drop both.
void RecordingTrayManager::removeItemAt(qsizetype at) {
    m_items.removeAt(at);
    m_selection.removeAll(at);
    for (qsizetype& selected : m_selection)
        if (selected > at)
            --selected;
}

void RecordingTrayManager::writeOutData() {
    m_events.append(QStringLiteral("archived"));
}

// The event is noted even when no item matches. The path is the item's own copy, which
// selectedURLs and verifyAllTrayDocumentPaths use.
void RecordingTrayManager::updateURLOfTrayItemDocument(
    const std::shared_ptr<MediaDocument>& document, const QString& path) {
    m_events.append(QStringLiteral("url ") + path);
    const qsizetype at = indexOf(document);
    if (at >= 0)
        m_items[at].path = path;
}

// Adds no item itself; that happens when documentAdded is called.
void RecordingTrayManager::openFileURLsInTray(const QStringList& paths) {
    for (const QString& path : paths) {
        m_events.append(QStringLiteral("open ") + path);
        m_controller.vistrelOpenDocumentWithContentsOfURL(path, false, {});
    }
}

void RecordingTrayManager::refreshDocument(const std::shared_ptr<MediaDocument>& document) {
    m_events.append(QStringLiteral("refresh ") + (document ? document->fileURL() : QString()));
}

// Only notes the paths; no file is touched and the items stay.
void RecordingTrayManager::moveSelectionToTrash() {
    for (const qsizetype at : m_selection)
        if (at >= 0 && at < m_items.size())
            m_events.append(QStringLiteral("trash ") + m_items[at].path);
}

// Null means either an index out of range or a document that no longer exists.
std::shared_ptr<MediaDocument> RecordingTrayManager::documentAt(qsizetype index) const {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items[index].document.lock();
}

bool RecordingTrayManager::selectTrayItem(qsizetype index, bool shouldDisplay) {
    const auto document = documentAt(index);
    if (!document)
        return false;
    m_events.append(QStringLiteral("select %1 %2")
                        .arg(index)
                        .arg(shouldDisplay ? QStringLiteral("display") : QStringLiteral("quiet")));
    // Set before the callback runs, so code called from the window already sees the new selection.
    m_selection = {index};
    if (m_window.setDocument)
        m_window.setDocument(document);
    return true;
}

void RecordingTrayManager::selectNewDocument(const std::shared_ptr<MediaDocument>& document) {
    const qsizetype at = indexOf(document);
    if (at < 0)
        return;
    m_events.append(QStringLiteral("selected %1").arg(at));
    m_selection = {at};
}

QStringList RecordingTrayManager::selectedURLs() const {
    QStringList paths;
    for (const qsizetype at : m_selection)
        if (at >= 0 && at < m_items.size())
            paths.append(m_items[at].path);
    return paths;
}

std::shared_ptr<Platform::Object>
RecordingTrayManager::associatedImageController(qsizetype index) const {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items[index].imageController;
}

void RecordingTrayManager::setAssociatedImageController(
    qsizetype index, std::shared_ptr<Platform::Object> controller) {
    if (index >= 0 && index < m_items.size())
        m_items[index].imageController = std::move(controller);
}

// If the document is part of the selection, the whole selection closes; otherwise it closes alone.
// With {0, 2} selected, closing item 2 closes both, and closing item 1 closes just that one.
void RecordingTrayManager::closeSelectedItemsForDocument(
    const std::shared_ptr<MediaDocument>& document) {
    const qsizetype at = indexOf(document);
    QList<std::shared_ptr<MediaDocument>> closing;
    if (at >= 0 && m_selection.contains(at)) {
        for (const qsizetype selected : std::as_const(m_selection))
            if (const auto each = documentAt(selected))
                closing.append(each);
    } else if (document) {
        closing.append(document);
    }
    // The list was gathered beforehand with owning pointers, since closing a document may lead
    // back to documentRemoved and change m_items and m_selection during the loop.
    for (const auto& each : std::as_const(closing))
        if (m_window.closeDocument)
            m_window.closeDocument(each);
}

void RecordingTrayManager::removeBlankItems() {
    m_events.append(QStringLiteral("remove blank"));
}

void RecordingTrayManager::verifyAllTrayDocumentPaths() {
    m_events.append(QStringLiteral("verify"));
    // Runs from the end because removeItemAt shifts later items down, and a forward loop would
    // skip one after each removal. Items with an empty path are kept.
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        const QString& path = m_items[i].path;
        if (!path.isEmpty() && !QFileInfo::exists(path))
            removeItemAt(i);
    }
}
