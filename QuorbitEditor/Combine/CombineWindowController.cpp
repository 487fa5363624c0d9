/*
 * Owns one window and its content, and ends the life of both when the window closes. Callers
 * create a controller, show it with a completion, and read response and combinedDocument from
 * inside that completion, as the controller is scheduled for deletion right after it. The
 * content's buttons and the title bar both reach windowWillClose through the event filter.
 */
#include "QuorbitEditor/Combine/CombineWindowController.h"

#include "QuorbitEditor/Combine/CombineImages.h"
#include "QuorbitEditor/Combine/CombineViewController.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWidget>

namespace {
// Set when the window is shown, not when it is created; as a QPointer it also clears itself if the
// controller is deleted another way.
QPointer<CombineWindowController> s_showing;
}

bool CombineWindowController::isShowing() {
    return !s_showing.isNull();
}
CombineWindowController* CombineWindowController::current() {
    return s_showing.data();
}

CombineWindowController* CombineWindowController::createCombineWindowWithDocuments(
    const QList<std::shared_ptr<ImageDocument>>& documents, QWidget* parent) {
    if (isShowing() || !CombineImages::canCombineImagesForSelectionCount(quint64(documents.size())))
        return nullptr;
    for (const auto& document : documents)
        if (!document)
            return nullptr;
    auto* controller = new CombineWindowController(parent);
    controller->m_content->setSelectedDocuments(documents);
    return controller;
}

CombineWindowController::CombineWindowController(QWidget* parent) {
    // Linux has no portable window levels: a tool window of the editor window stays above it.
    m_window = new QWidget(parent, parent ? Qt::Tool : Qt::Window);
    m_window->setObjectName(QStringLiteral("CombineImagesWindow"));
    m_window->setWindowTitle(tr("Combine Images"));
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->resize(860, 520);
    m_content = new CombineViewController(m_window);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    m_content->closeWindow = [this](int response) { closeWithResponse(response); };
    m_window->installEventFilter(this);
}

CombineWindowController::~CombineWindowController() {
    if (m_window)
        delete m_window.data();
}

void CombineWindowController::showWithCompletion(std::function<void()> completion) {
    s_showing = this;
    m_completion = std::move(completion);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

std::shared_ptr<ImageDocument> CombineWindowController::combinedDocument() const {
    return m_content ? m_content->combinedDocument() : nullptr;
}

void CombineWindowController::closeWithResponse(int response) {
    // Stored first, as close() runs the completion before it returns. A window closed by its title
    // bar keeps response 0.
    m_response = response;
    m_window->close();
}

bool CombineWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Close)
        windowWillClose();
    return QObject::eventFilter(watched, event);
}

void CombineWindowController::windowWillClose() {
    // A second close event must not schedule the deletion again.
    if (m_closed)
        return;
    m_closed = true;
    // Cleared before the completion runs, so the completion may open another window.
    if (s_showing == this)
        s_showing = nullptr;
    if (auto completion = std::move(m_completion))
        completion();
    // Deferred because the event filter, and often closeWithResponse, of this same object are
    // still on the stack.
    deleteLater();
}
