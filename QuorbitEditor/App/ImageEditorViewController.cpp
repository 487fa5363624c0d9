/*
 * Points one reusable canvas view at the window's current image document and switches a sidebar
 * between tool settings and effects. Showing a document unbinds the old canvas, takes a controller
 * from the tray or creates one, then hands it to the view and the panels. The sidebar's condition
 * is spread over two visibility flags, a trailing offset and a number in the user defaults. The
 * set-up and remove methods write that number as they go, so the last write decides what the next
 * toggle or start does. Widgets are built on the first call of view(), which several methods make
 * themselves before touching them.
 */
#include "QuorbitEditor/App/ImageEditorViewController.h"

#include "Common/Effects/EffectKinds.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/App/EditorWindow.h"
#include "QuorbitEditor/App/EditorWindowViews.h"
#include "QuorbitEditor/App/ToolbarArtwork.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/TrayManagerProtocol.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/EditorScrollView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/Effects/EffectsPanelView.h"
#include "QuorbitEditor/ToolProperties/FloatyController.h"
#include "QuorbitEditor/ToolProperties/PropertyAndStylesView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace {

const QString& sidebarKey() {
    static const QString key =
        QString::fromLatin1(ImageEditorViewController::kEditorSidebarStateKey);
    return key;
}

void storeSidebarState(qint64 state) {
    Platform::UserDefaults::standardUserDefaults().setInteger(state, sidebarKey());
}

// The effect's icon in the list, from the toolbar's artwork in the theme's text colour.
QImage effectIcon(const EffectRef& effect) {
    // A null effect gives a null image, so the list can ask for an icon without checking first.
    return effect ? ToolbarArtwork::imageNamed(effect->previewIconName(), 20,
                                               KRKThemeManager::sharedInstance().textColor())
                  : QImage();
}

// The effect toggle commands, in menu order, with the effect classes they apply.
const QList<std::pair<QString, QString>>& effectActions() {
    // Built on first use and kept for the life of the program, so the returned reference stays
    // valid. Its order is that of kEffectKinds, and effectClasses() takes its own order from here.
    static const QList<std::pair<QString, QString>> actions = [] {
        QList<std::pair<QString, QString>> list;
        for (const EffectKindRecord& kind : kEffectKinds)
            list.append({QString::fromLatin1(kind.toggleAction),
                         QString::fromLatin1(kind.archivedClassName)});
        return list;
    }();
    return actions;
}

} // namespace

// Effects panel.

const QStringList& ImageEditorViewController::effectClasses() {
    static const QStringList classes = [] {
        QStringList names;
        for (const auto& [action, effectClass] : effectActions())
            names.append(effectClass);
        return names;
    }();
    return classes;
}

// The canvas area.

ImageEditorViewController::ImageEditorViewController(EditorWindow& window)
    : m_window(window), m_effectsController(std::make_shared<EffectsController>()),
      m_propertyAndStyles(std::make_unique<PropertyAndStylesView>()) {
    // The panel keeps to the controller made in the initialiser list, so that controller has to
    // exist first. Its widget is put into the sidebar later, by loadView().
    m_effectsView = std::make_unique<EffectsPanelView>(*m_effectsController, &effectIcon);
    // A colour change with the effects panel shown is undoable without a selection.
    ToolController::setEffectsViewVisibleQuery([this] { return m_effectsPanelIsVisible; });
    // A chosen tool shows its settings in place of the effects panel.
    ToolController::setShowPropertiesViewHandler([this] { m_window.showPropertiesView(); });
}

ImageEditorViewController::~ImageEditorViewController() {
    // The settings last used are kept for the next start.
    m_effectsController->writeOutDefaultEffects();
    // Both handlers are static on ToolController and capture this object, so they are emptied
    // before it goes; a later call would otherwise reach a destroyed controller.
    ToolController::setEffectsViewVisibleQuery({});
    ToolController::setShowPropertiesViewHandler({});
    // Comes before the two resets because unbindCanvas() still calls into the properties panel and
    // the floating panel.
    unbindCanvas();
    m_floaty.reset();
    m_propertyAndStyles.reset();
}

QWidget* ImageEditorViewController::view() {
    if (!m_view)
        loadView();
    return m_view;
}

void ImageEditorViewController::loadView() {
    // m_view is set before anything else: the sidebar methods called at the end of this function
    // call view() themselves, and with m_view still null they would start loading again.
    m_view = new ImageEditorView;
    auto* layout = new QHBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scrollView = new EditorScrollView(m_view);
    layout->addWidget(m_scrollView, 1);
    m_sidebar = new QWidget(m_view);
    m_sidebar->setObjectName(QStringLiteral("SidebarContainer"));
    m_sidebar->setFixedWidth(kSidebarWidth);
    auto* sidebarLayout = new QHBoxLayout(m_sidebar);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_sidebar);
    m_propertiesView = m_propertyAndStyles->view();
    m_propertiesView->setParent(m_sidebar);
    m_propertiesView->hide();
    // Both panels become hidden children of the sidebar up front. The set-up methods then only add
    // the wanted one to the layout and show it.
    m_effectsView->view()->setParent(m_sidebar);
    m_effectsView->view()->hide();
    // The stored number is read before any panel method runs, since each of them overwrites it.
    switch (currentSidebarState()) {
    case EffectsShown:
        setupEffectsView();
        break;
    case PropertiesShown:
        setupPropertiesView();
        break;
    default:
        hideSidebarView();
        break;
    }
}

// Detaches everything that refers to the current controller and drops this object's reference
// last, as the steps before still need it. A controller also kept on a tray item lives on there
// and can be bound again. With no controller bound, the panels and the view are still cleared, so
// calling this twice does no harm.
void ImageEditorViewController::unbindCanvas() {
    if (m_imageController) {
        // The previous document's effects are let go before the next one's are bound.
        m_effectsController->setTarget(nullptr, {}, m_imageController->appliedEffects());
        m_imageController->setEditorImageView(nullptr);
    }
    m_propertyAndStyles->setToolController(nullptr);
    if (m_floaty)
        m_floaty->setImageController(nullptr);
    if (m_scrollView)
        m_scrollView->imageView()->setImageController(nullptr);
    m_imageController.reset();
}

void ImageEditorViewController::displayCurrentImageDocument() {
    view();
    unbindCanvas();
    // A current document that is missing or not an image gives null here. The canvas has already
    // been unbound, so the area then stays empty.
    const auto document = std::dynamic_pointer_cast<ImageDocument>(m_window.currentDocument());
    if (!document)
        return;
    TrayManagerProtocol* tray = m_window.trayManager();
    std::shared_ptr<ImageController> controller;
    if (tray) {
        // The loop does not stop at a match: if several items hold this document, the last one
        // with a fitting controller is used.
        for (qsizetype i = 0; i < tray->itemCount(); ++i) {
            if (tray->documentAt(i) != document)
                continue;
            // Only a controller of this very document: never another document's canvas.
            auto kept =
                std::dynamic_pointer_cast<ImageController>(tray->associatedImageController(i));
            if (kept && kept->document() == document) {
                controller = kept;
                m_effectsController->setTarget(controller, controller->appliedEffects(), {});
            }
        }
    }
    // Reached for a document without a kept controller, or without a tray. The new controller
    // receives the effects controller on creation, whereas a kept one had it pointed back by
    // setTarget above.
    if (!controller) {
        controller =
            ImageController::create(m_scrollView->imageView(), m_effectsController, document);
        // Kept on the selected item when that item is this document's.
        if (tray && tray->selectionCount() == 1 &&
            tray->documentAt(tray->selectionIndex()) == document)
            tray->setAssociatedImageController(tray->selectionIndex(), controller);
    }
    // Set before bindPanels(), which reads this member to find the tool controller.
    m_imageController = controller;
    m_scrollView->imageView()->setImageController(controller);
    m_scrollView->imageView()->zoomFitAndAdjustFrame();
    bindPanels();
}

void ImageEditorViewController::displayNextImageDocument() {
    // The selection is cleared while m_imageController is still the outgoing canvas;
    // displayCurrentImageDocument() drops that reference at its start.
    if (m_imageController)
        m_imageController->clearSelection();
    displayCurrentImageDocument();
}

void ImageEditorViewController::viewDidAppear() {
    if (m_scrollView)
        m_scrollView->imageView()->zoomFitAndAdjustFrame();
    // The floating panel is made once, on the first appearance, and bound right away. On later
    // appearances it is bound by displayCurrentImageDocument(), because viewDidDisappear() unbinds
    // it.
    if (!m_floaty) {
        m_floaty = std::make_unique<FloatyController>(&m_window, m_scrollView);
        bindPanels();
    }
}

// The canvas exposes its tool controller as a plain reference, so the cast finds the concrete type
// and shared_from_this() yields an owning pointer for the panels. Without a canvas, or with
// another kind of tool controller, the pointer stays empty and both panels are unbound.
void ImageEditorViewController::bindPanels() {
    std::shared_ptr<ToolController> tools;
    if (m_imageController)
        if (auto* controller = dynamic_cast<ToolController*>(&m_imageController->toolController()))
            tools = std::static_pointer_cast<ToolController>(controller->shared_from_this());
    m_propertyAndStyles->setToolController(tools);
    if (m_floaty)
        m_floaty->setImageController(tools ? m_imageController : nullptr);
}

void ImageEditorViewController::viewDidDisappear() {
    // The floating panel is kept for the area's return, unbound: making its controls again
    // took longer than the rest of showing a document.
    if (m_floaty)
        m_floaty->setImageController(nullptr);
    // Only the selection goes; the controller stays bound to the canvas view.
    if (m_imageController)
        m_imageController->clearSelection();
}

// Sidebar.

qint64 ImageEditorViewController::currentSidebarState() {
    return Platform::UserDefaults::standardUserDefaults().integerForKey(sidebarKey());
}

void ImageEditorViewController::setupPropertiesView() {
    view();
    // Already visible means nothing to do, and the stored state is left as it is.
    if (m_propertiesPanelIsVisible)
        return;
    m_sidebar->layout()->addWidget(m_propertiesView);
    m_propertiesView->show();
    // removeEffectsView() stores HiddenEffectsNext, so the store at the end must follow it: the
    // number goes to 3, then to 0. In the other order the next start would find the sidebar
    // hidden.
    removeEffectsView();
    m_propertiesPanelIsVisible = true;
    storeSidebarState(PropertiesShown);
}

// Mirrors setupPropertiesView(): removePropertiesView() stores 2 and the last line replaces it
// with 1. Neither method changes the trailing offset, so a sidebar that was slid out also needs
// setSidebarConstraint(0).
void ImageEditorViewController::setupEffectsView() {
    view();
    if (m_effectsPanelIsVisible)
        return;
    QWidget* effects = m_effectsView->view();
    m_sidebar->layout()->addWidget(effects);
    effects->show();
    removePropertiesView();
    // The current tool hears of it: the Move tool ends Smart Move, whose pieces the effects
    // would otherwise bake into the picture.
    if (m_imageController)
        if (auto* tools = dynamic_cast<ToolController*>(&m_imageController->toolController()))
            if (BaseTool* tool = tools->currentBaseTool())
                tool->effectsPanelActivated();
    m_effectsPanelIsVisible = true;
    storeSidebarState(EffectsShown);
}

void ImageEditorViewController::removeEffectsView() {
    QWidget* effects = m_effectsView->view();
    // Taking the widget out of the layout leaves it a child of the sidebar, so the same panel is
    // shown again later with its contents intact.
    m_sidebar->layout()->removeWidget(effects);
    effects->hide();
    m_effectsPanelIsVisible = false;
    storeSidebarState(HiddenEffectsNext);
}

void ImageEditorViewController::removePropertiesView() {
    m_sidebar->layout()->removeWidget(m_propertiesView);
    m_propertiesView->hide();
    m_propertiesPanelIsVisible = false;
    storeSidebarState(HiddenPropertiesNext);
}

// Clears both panels whichever was showing. The effects panel is removed last, so the stored state
// ends as HiddenEffectsNext; toggleSidebar() writes 2 afterwards when the properties panel should
// return.
void ImageEditorViewController::hideSidebarView() {
    view();
    // With the fixed width of 240 this passes -240, which setSidebarConstraint() takes as hidden.
    setSidebarConstraint(-m_sidebar->width());
    removePropertiesView();
    removeEffectsView();
}

// Despite the name this only shows the panel; hiding goes through hideSidebarView(). After a hide
// both flags are false, so the early return does not block the way back.
void ImageEditorViewController::togglePropertiesPanel() {
    if (m_propertiesPanelIsVisible)
        return;
    setupPropertiesView();
    setSidebarConstraint(0);
}

void ImageEditorViewController::toggleEffectsPanel() {
    // Usage is counted before the visibility test, so a call that changes nothing counts too. The
    // count is skipped when there is no shared document controller or no counting function.
    if (auto* documents = EditorDocumentController::shared();
        documents && documents->services().incrementUsage)
        documents->services().incrementUsage(QStringLiteral("Toggled Effects Panel"),
                                             QStringLiteral("Editor"));
    if (m_effectsPanelIsVisible)
        return;
    setupEffectsView();
    setSidebarConstraint(0);
}

// Steps through the stored states in pairs, 0 to 2 and back or 1 to 3 and back, so the panel that
// was hidden is the one that returns.
void ImageEditorViewController::toggleSidebar() {
    switch (currentSidebarState()) {
    case PropertiesShown:
        hideSidebarView();
        // Has to follow hideSidebarView(), which leaves 3 behind. Without this store the next
        // toggle would bring up the effects panel instead.
        storeSidebarState(HiddenPropertiesNext);
        break;
    case EffectsShown:
        hideSidebarView();
        storeSidebarState(HiddenEffectsNext);
        break;
    case HiddenPropertiesNext:
        togglePropertiesPanel();
        storeSidebarState(PropertiesShown);
        break;
    case HiddenEffectsNext:
        toggleEffectsPanel();
        storeSidebarState(EffectsShown);
        break;
    default:
        storeSidebarState(PropertiesShown);
        break;
    }
}

void ImageEditorViewController::setSidebarConstraint(int trailing) {
    view();
    m_sidebarTrailing = trailing;
    // A negative trailing edge slides the whole sidebar out of the area.
    m_sidebar->setVisible(trailing >= 0);
    QPointer<EditorScrollView> scroll = m_scrollView;
    // The zoom waits for the next turn of the event loop, when the layout has given the canvas its
    // new width: an area 1000 wide leaves it 760 beside the sidebar. The guarded pointer covers a
    // scroll view deleted in the meantime.
    QTimer::singleShot(0, m_view, [scroll] {
        if (scroll)
            scroll->imageView()->zoomToFitIfNecessary();
    });
}

// Effects.

QString ImageEditorViewController::effectClassForAction(const QString& action) {
    for (const auto& [name, effectClass] : effectActions())
        if (name == action)
            return effectClass;
    // An unknown command gives an empty string, which toggleEffectOfClass() ignores.
    return {};
}

void ImageEditorViewController::toggleEffect(const QString& action) {
    toggleEffectOfClass(effectClassForAction(action));
}

void ImageEditorViewController::toggleEffectOfClass(const QString& effectClass) {
    if (effectClass.isEmpty())
        return;
    m_effectsController->toggleEffect(effectClass);
    // Applying an effect shows what was applied.
    if (m_propertiesPanelIsVisible)
        m_window.showEffectsView();
}

void ImageEditorViewController::applyEffectsToNewDocument(
    const std::shared_ptr<ImageDocument>& document, const QVariantList& effects,
    const std::shared_ptr<CaptureMetadata>& metadata) {
    // Values that do not turn into an effect are dropped. If none is left, the document is not
    // touched and not marked as changed.
    QList<EffectRef> list;
    for (const QVariant& value : effects)
        if (const EffectRef effect = effectFromObject(Platform::objectFromVariant(value)))
            list.append(effect);
    if (list.isEmpty() || !document)
        return;
    view();
    // A canvas of its own for the document until the window shows it; the effects are
    // bound again to the shown canvas then.
    const auto shown = m_effectsController->effectTarget();
    const auto canvas = ImageController::create(nullptr, m_effectsController, document);
    Platform::UndoManager* undo = document->undoManager();
    // Registration is switched off just around the applying, and the matching enable below must
    // run on each path, or later edits of the document could not be undone.
    if (undo)
        undo->disableUndoRegistration();
    m_effectsController->setSuppressFlattenWarning(true);
    m_effectsController->setAppliedEffects(list, metadata);
    if (undo)
        undo->enableUndoRegistration();
    // Gives the effects controller back to the canvas that was shown before, with the temporary
    // canvas's effects as the ones to let go. If nothing was shown, the target becomes null with
    // an empty list.
    m_effectsController->setTarget(shown,
                                   shown ? shown->appliedEffects() : QList<Platform::ObjectRef>(),
                                   canvas->appliedEffects());
    // The document differs from the file first written for it: written again at quit.
    document->updateChangeCount(Platform::Document::ChangeDone);
}
