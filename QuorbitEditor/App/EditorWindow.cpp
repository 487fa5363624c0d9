#include "QuorbitEditor/App/EditorWindow.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Document/NewImagePrompt.h"
#include "QuorbitEditor/Document/TrayManagerProtocol.h"
#include "QuorbitEditor/EditorCanvas/CanvasStandIns.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/EditorScrollView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/Tools/ToolController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QStackedWidget>
#include <QUrl>

using Platform::CommandRouter;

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
    } else {
        m_stack->setCurrentWidget(m_empty);
    }
    updateTitle();
    // The Move tool drops what it detected on the document shown before.
    Platform::NotificationCenter::defaultCenter().post(kDocumentChangedNotification);
    // Keys act without their menu being opened: their items follow the document shown.
    m_router.refresh();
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

bool EditorWindow::textModificationsAllowed() const {
    return m_controller && m_controller->textModificationsAllowed();
}

qsizetype EditorWindow::indexOfDocument(const std::shared_ptr<MediaDocument>& document) const {
    const TrayManagerProtocol* tray = m_documents.trayManager();
    if (!tray || !document)
        return TrayManagerProtocol::kNotFound;
    return tray->indexOf(document);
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

namespace {

const QStringList kViewActions = {"zoomIn:", "zoomOut:", "zoomToActualSize:", "zoomFitInWindow:"};
const QStringList kWindowActions = {"nextDocument:", "previousDocument:", "revertDocumentToSaved:",
                                    "toggleFullScreen:", "undo:", "redo:"};
// The canvas controller's commands; their items come with the object commands.
const QStringList kCanvasActions = {"moveGraphicUp:",   "moveGraphicToTop:", "moveGraphicDown:",
                                    "moveGraphicToBottom:", "delete:",        "cut:",
                                    "copy:",            "paste:",            "flattenAll:",
                                    "clearSelection:",  "undoAll:"};
const QStringList kDocumentActions = {"openDocument:", "saveDocument:", "terminate:"};

CommandRouter::State enabledIf(bool enabled) {
    return CommandRouter::State{enabled, false, {}};
}

} // namespace

void EditorWindow::buildRouter() {
        m_router.addHandler({QStringLiteral("canvas view"),
                         [this](const QString& action) {
                             return m_controller && kViewActions.contains(action);
                         },
                         [this](const QString& action) {
                             EditorImageView* view = m_scrollView->imageView();
                             if (action == QLatin1String("zoomIn:"))
                                 view->zoomIn();
                             else if (action == QLatin1String("zoomOut:"))
                                 view->zoomOut();
                             else if (action == QLatin1String("zoomToActualSize:"))
                                 view->zoomToActualSize();
                             else
                                 view->zoomFitInWindow();
                         },
                         [this](const QString& action) {
                             return enabledIf(m_scrollView->imageView()->validateZoomAction(action));
                         }});
    m_router.addHandler(
        {QStringLiteral("window"),
         [](const QString& action) { return kWindowActions.contains(action); },
         [this](const QString& action) {
             const auto document = m_current.lock();
             if (action == QLatin1String("nextDocument:"))
                 switchDocument(1);
             else if (action == QLatin1String("previousDocument:"))
                 switchDocument(-1);
             else if (action == QLatin1String("revertDocumentToSaved:"))
                 revertDocumentToSaved();
             else if (action == QLatin1String("toggleFullScreen:"))
                 isFullScreen() ? showNormal() : showFullScreen();
             else if (action == QLatin1String("undo:") && document)
                 document->undoManager()->undo();
             else if (action == QLatin1String("redo:") && document)
                 document->undoManager()->redo();
         },
         [this](const QString& action) {
             const auto document = m_current.lock();
             const auto* undo = document ? document->undoManager() : nullptr;
             if (action == QLatin1String("nextDocument:") ||
                 action == QLatin1String("previousDocument:"))
                 return enabledIf(m_documents.documents().size() > 1);
             if (action == QLatin1String("revertDocumentToSaved:"))
                 return enabledIf(document && !document->fileURL().isEmpty() &&
                                  document->isDocumentEdited());
             if (action == QLatin1String("toggleFullScreen:"))
                 return CommandRouter::State{true, false,
                                             isFullScreen() ? tr("Exit Full Screen")
                                                            : tr("Enter Full Screen")};
             if (action == QLatin1String("undo:"))
                 return enabledIf(undo && undo->canUndo());
             if (action == QLatin1String("redo:"))
                 return enabledIf(undo && undo->canRedo());
             return enabledIf(false);
         }});
    m_router.addHandler({QStringLiteral("canvas controller"),
                         [this](const QString& action) {
                             return m_controller && kCanvasActions.contains(action);
                         },
                         {},
                         [this](const QString& action) {
                             return enabledIf(m_controller->validateUserInterfaceItem(action));
                         }});
    m_router.addHandler(
        {QStringLiteral("tool controller"),
         [this](const QString& action) {
             return m_controller && ToolController::toolTypeOfMenuAction(action).has_value();
         },
         [this](const QString& action) {
             m_controller->toolController().clearSelectionAndSetToolType(
                 int(*ToolController::toolTypeOfMenuAction(action)));
         },
         [this](const QString& action) {
             const qint64 type = *ToolController::toolTypeOfMenuAction(action);
             return CommandRouter::State{ToolController::listOfTools().contains(type),
                                         m_controller->toolController().toolType() == type,
                                         {}};
         }});
    m_router.addHandler({QStringLiteral("document controller"),
                         [](const QString& action) { return kDocumentActions.contains(action); },
                         [this](const QString& action) {
                             if (action == QLatin1String("openDocument:"))
                                 m_documents.openDocument();
                             else if (action == QLatin1String("saveDocument:"))
                                 m_documents.saveAllDocuments();
                             else
                                 QApplication::quit();
                         },
                         {}});
}

void EditorWindow::buildMenus() {
    buildRouter();
    const auto add = [this](QMenu* menu, const char* action, const QString& title,
                            const QKeySequence& key = QKeySequence()) {
        menu->addAction(m_router.makeAction(QString::fromLatin1(action), title, key, menu));
    };
    QMenu* file = menuBar()->addMenu(tr("&File"));
    add(file, "openDocument:", tr("Open..."), QKeySequence::Open);
    add(file, "saveDocument:", tr("Save"), QKeySequence::Save);
    add(file, "revertDocumentToSaved:", tr("Revert to Saved"));
    file->addSeparator();
    add(file, "terminate:", tr("Quit"), QKeySequence::Quit);
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    add(edit, "undo:", tr("Undo"), QKeySequence::Undo);
    add(edit, "redo:", tr("Redo"), QKeySequence::Redo);
    QMenu* view = menuBar()->addMenu(tr("&View"));
    add(view, "zoomIn:", tr("Zoom In"), QKeySequence::ZoomIn);
    add(view, "zoomOut:", tr("Zoom Out"), QKeySequence::ZoomOut);
    add(view, "zoomToActualSize:", tr("Actual Size"), QKeySequence(Qt::CTRL | Qt::Key_0));
    add(view, "zoomFitInWindow:", tr("Zoom to Fit"), QKeySequence(Qt::CTRL | Qt::Key_9));
    view->addSeparator();
    add(view, "nextDocument:", tr("Next Document"), QKeySequence(Qt::CTRL | Qt::Key_BracketRight));
    add(view, "previousDocument:", tr("Previous Document"),
        QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    add(view, "toggleFullScreen:", tr("Enter Full Screen"),
        QKeySequence(Qt::CTRL | Qt::META | Qt::Key_F));
    // Tools take a modifier: a bare letter types into a selected text.
    QMenu* tools = menuBar()->addMenu(tr("&Tools"));
    const std::pair<qint64, QKeySequence> toolKeys[] = {
        {ShapeGraphic::ToolMove, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M)},
        {ShapeGraphic::ToolArrow, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},
        {ShapeGraphic::ToolShape, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)},
        {ShapeGraphic::ToolHighlight, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H)},
        {ShapeGraphic::ToolBlur, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B)},
    };
    for (const auto& [type, key] : toolKeys)
        if (const auto tool = ToolController::listOfTools().value(type))
            tools->addAction(
                m_router.makeAction(ToolController::toolMenuAction(type), tool->shortName(), key, tools));
    for (QMenu* menu : {file, edit, view, tools})
        m_router.attach(menu);
}
