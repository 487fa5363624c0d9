#include "QuorbitEditor/Document/TrayManagerStandIn.h"

#include "Platform/Core/FileSystem.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/MediaDocument.h"

TrayManagerStandIn::TrayManagerStandIn(EditorDocumentController& controller)
    : m_controller(controller) {
    m_controller.setTrayManager(this);
    startListeningForDocumentChanges();
}

TrayManagerStandIn::~TrayManagerStandIn() {
    stopListeningForDocumentChanges();
    if (m_controller.trayManager() == this)
        m_controller.setTrayManager(nullptr);
}

qsizetype TrayManagerStandIn::indexOf(const std::shared_ptr<MediaDocument>& document) const {
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items[i].document.lock() == document)
            return i;
    return kNotFound;
}

void TrayManagerStandIn::documentAdded(const std::shared_ptr<MediaDocument>& document,
                                       bool shouldSelect, qsizetype index) {
    if (index < 0 || index > m_items.size())
        index = 0;
    m_events.append(QStringLiteral("added %1 %2")
                        .arg(index)
                        .arg(shouldSelect ? QStringLiteral("select") : QStringLiteral("keep")));
    qsizetype at = indexOf(document);
    if (at < 0) {
        m_items.insert(index, Item{document, document->fileURL()});
        at = index;
    }
    if (shouldSelect)
        m_selection = {at};
}

void TrayManagerStandIn::documentRemoved(const std::shared_ptr<MediaDocument>& document) {
    m_events.append(QStringLiteral("removed"));
    removeTrayItemForDocument(document);
}

void TrayManagerStandIn::startListeningForDocumentChanges() {
    m_listening = true;
    m_controller.addDocumentAddRemoveListener(this);
}

void TrayManagerStandIn::stopListeningForDocumentChanges() {
    m_listening = false;
    m_controller.removeDocumentAddRemoveListener(this);
}

void TrayManagerStandIn::removeTrayItemForDocument(const std::shared_ptr<MediaDocument>& document) {
    const qsizetype at = indexOf(document);
    if (at < 0)
        return;
    m_items.removeAt(at);
    m_selection.removeAll(at);
}

void TrayManagerStandIn::writeOutData() {
    m_events.append(QStringLiteral("archived"));
}

void TrayManagerStandIn::updateURLOfTrayItemDocument(const std::shared_ptr<MediaDocument>& document,
                                                     const QString& path) {
    m_events.append(QStringLiteral("url ") + path);
    const qsizetype at = indexOf(document);
    if (at >= 0)
        m_items[at].path = path;
}

void TrayManagerStandIn::openFileURLsInTray(const QStringList& paths) {
    for (const QString& path : paths) {
        m_events.append(QStringLiteral("open ") + path);
        m_controller.vistrelOpenDocumentWithContentsOfURL(path, false, {});
    }
}

void TrayManagerStandIn::moveSelectionToTrash() {
    for (const qsizetype at : m_selection)
        if (at >= 0 && at < m_items.size())
            m_events.append(QStringLiteral("trash ") + m_items[at].path);
}
