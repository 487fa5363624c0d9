#include "QuorbitEditor/App/EditorWindow.h"

#include "Platform/Core/Log.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Document/NewImagePrompt.h"
#include "QuorbitEditor/EditorCanvas/CanvasStandIns.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/EditorScrollView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QStackedWidget>
#include <QUrl>

namespace {
const QString kAppTitle = QStringLiteral("Vistrel 2019");
}

EditorWindow::EditorWindow(EditorDocumentController& documents) : m_documents(documents) {
    m_stack = new QStackedWidget(this);
    m_empty = new QLabel(this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_scrollView = new EditorScrollView(this);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_scrollView);
    setCentralWidget(m_stack);
    resize(1000, 700);
    buildMenus();
    updateTitle();
    m_documents.addDocumentAddRemoveListener(this);
}

EditorWindow::~EditorWindow() {
    m_documents.removeDocumentAddRemoveListener(this);
    if (m_controller)
        m_controller->setEditorImageView(nullptr);
    m_scrollView->imageView()->setImageController(nullptr);
}

QString EditorWindow::titleForDocument(const MediaDocument* document) {
    if (!document)
        return kAppTitle;
    QString name = document->displayName();
    if (name.endsWith(QLatin1String(".vistproj"), Qt::CaseInsensitive))
        name.chop(int(qstrlen(".vistproj")));
    const QString path = document->fileURL();
    if (!path.isEmpty() && QFileInfo::exists(path) && !QFileInfo(path).isWritable())
        name += QStringLiteral(" (view only)");
    return name;
}

void EditorWindow::updateTitle() {
    setWindowTitle(titleForDocument(m_current.lock().get()));
}

bool EditorWindow::isWindowVisible() const {
    return isVisible();
}

bool EditorWindow::isEditorWindowFrontMost() const {
    return isVisible() && (QApplication::activeWindow() == this || !QApplication::activeWindow());
}

void EditorWindow::showAlert(const Platform::Alert& alert, AlertCompletion completion) {
    Platform::Alert shown = alert;
    shown.beginSheet(isVisible() ? this : nullptr, [completion](int response, bool) {
        if (completion)
            completion(response);
    });
}

void EditorWindow::showDocument(const std::shared_ptr<MediaDocument>& document) {
    if (document == m_current.lock())
        return;
    m_current = document;
    auto image = std::dynamic_pointer_cast<ImageDocument>(document);
    if (m_controller)
        m_controller->setEditorImageView(nullptr);
    m_scrollView->imageView()->setImageController(nullptr);
    m_controller.reset();
    if (image) {
        m_controller = ImageController::create(m_scrollView->imageView(),
                                               std::make_shared<EffectsControllerStandIn>(), image);
        m_scrollView->imageView()->setImageController(m_controller);
        m_stack->setCurrentWidget(m_scrollView);
        m_scrollView->imageView()->zoomToFitIfNecessary();
    } else {
        m_stack->setCurrentWidget(m_empty);
    }
    updateTitle();
}

void EditorWindow::activateEditorWindow() {
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void EditorWindow::displayEditorIfHiddenDuringLaunch() {
    if (!isVisible())
        show();
}

void EditorWindow::revealInFileManager(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void EditorWindow::runOpenPanel(const QStringList&, OpenPanelCompletion completion) {
    auto* dialog = new QFileDialog(this);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, completion](int result) {
        if (completion)
            completion(result == QDialog::Accepted ? kOKResponse : 0, dialog->selectedFiles());
    });
    dialog->open();
}

void EditorWindow::runNewImagePrompt(NewImageCompletion completion) {
    NewImagePrompt::promptForNewImage(this, [completion](int response, const QColor& colour) {
        if (!completion)
            return;
        completion(response, colour == NewImagePrompt::clearColor()
                                 ? Platform::Color::clear()
                                 : Platform::Color::fromQColor(colour));
    });
}

void EditorWindow::documentAdded(const std::shared_ptr<MediaDocument>&, bool, qsizetype) {}

void EditorWindow::documentRemoved(const std::shared_ptr<MediaDocument>& document) {
    if (document != m_current.lock())
        return;
    const auto& list = m_documents.documents();
    showDocument(list.isEmpty() ? nullptr : list.first());
}

void EditorWindow::switchDocument(int step) {
    const auto& list = m_documents.documents();
    if (list.isEmpty())
        return;
    qsizetype index = list.indexOf(m_current.lock());
    if (index < 0)
        index = 0;
    else
        index = (index + step + list.size()) % list.size();
    showDocument(list.at(index));
}

void EditorWindow::revertDocumentToSaved() {
    const auto document = m_current.lock();
    if (!document || document->fileURL().isEmpty() || !document->isDocumentEdited())
        return;
    const QString path = document->fileURL();
    Platform::Error error;
    auto fresh = m_documents.makeDocumentWithContentsOfURL(path, QString(), &error);
    if (!fresh) {
        m_documents.presentError(error);
        return;
    }
    const qsizetype index = m_documents.documents().indexOf(document);
    m_current.reset();
    m_documents.addDocument(fresh, false, qMax<qsizetype>(index, 0));
    showDocument(fresh);
    m_documents.removeDocument(document);
}

void EditorWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    QApplication::quit();
}

void EditorWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("Open..."), QKeySequence::Open, [this] { m_documents.openDocument(); });
    file->addAction(tr("Save"), QKeySequence::Save, [this] { m_documents.saveAllDocuments(); });
    file->addAction(tr("Revert to Saved"), [this] { revertDocumentToSaved(); });
    file->addSeparator();
    file->addAction(tr("Quit"), QKeySequence::Quit, [] { QApplication::quit(); });
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->addAction(tr("Undo"), QKeySequence::Undo, [this] {
        if (auto document = m_current.lock())
            if (auto* undo = document->undoManager())
                undo->undo();
    });
    edit->addAction(tr("Redo"), QKeySequence::Redo, [this] {
        if (auto document = m_current.lock())
            if (auto* undo = document->undoManager())
                undo->redo();
    });
    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->addAction(tr("Zoom In"), QKeySequence::ZoomIn,
                    [this] { m_scrollView->imageView()->zoomIn(); });
    view->addAction(tr("Zoom Out"), QKeySequence::ZoomOut,
                    [this] { m_scrollView->imageView()->zoomOut(); });
    view->addAction(tr("Actual Size"), QKeySequence(Qt::CTRL | Qt::Key_0),
                    [this] { m_scrollView->imageView()->zoomToActualSize(); });
    view->addAction(tr("Zoom to Fit"), QKeySequence(Qt::CTRL | Qt::Key_9),
                    [this] { m_scrollView->imageView()->zoomFitInWindow(); });
    view->addSeparator();
    view->addAction(tr("Next Document"), QKeySequence(Qt::CTRL | Qt::Key_BracketRight),
                    [this] { switchDocument(1); });
    view->addAction(tr("Previous Document"), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft),
                    [this] { switchDocument(-1); });
    view->addAction(tr("Enter Full Screen"), QKeySequence(Qt::CTRL | Qt::META | Qt::Key_F), [this] {
        if (isFullScreen())
            showNormal();
        else
            showFullScreen();
    });
}
