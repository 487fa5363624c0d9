/*
 * Keeps a sidebar of three parts, a theme strip, a gallery and a property panel, in line with one
 * tool controller. Tool and selection notifications both go through scheduleRefresh, which runs
 * refreshViewControllersForCurrentTool once on a later pass of the event loop. That asks
 * determineCurrentTool which tool counts, stores it in m_toolForSelectedItems, and replaces or
 * keeps each part. The strip follows the active tool, while the property panel follows
 * m_toolForSelectedItems, so that field must be set before the panel is refreshed. The controller
 * is held weakly and locked again at each use.
 */
#include "QuorbitEditor/ToolProperties/PropertyAndStylesView.h"

#include "Libraries/KorvaneKit/AutoSizingTokenField.h"
#include "Libraries/KorvaneKit/KRKPopover.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/EditorCanvas/Tools/CutoutTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/Galleries/CutoutGalleryViewController.h"
#include "QuorbitEditor/Galleries/GalleryCollectionView.h"
#include "QuorbitEditor/Galleries/GalleryManager.h"
#include "QuorbitEditor/Galleries/GalleryViewController.h"
#include "QuorbitEditor/Stamps/StampGalleryManager.h"
#include "QuorbitEditor/Stamps/StampImporter.h"
#include "QuorbitEditor/Stamps/StampKeywordEditor.h"
#include "QuorbitEditor/Themes/FavoriteStyles.h"
#include "QuorbitEditor/Themes/PropertyAndStylesSplitView.h"
#include "QuorbitEditor/Themes/ThemeChooserViewController.h"
#include "QuorbitEditor/ToolProperties/SimplifyGalleryManager.h"
#include "QuorbitEditor/ToolProperties/ToolPropertyViewController.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Fills the container with the child, making a layout without margins the first time. It takes
// nothing out, so a caller that swaps children must remove the old one first, as
// refreshGalleryPanel does.
void pin(QWidget* child, QWidget* container) {
    auto* layout = container->layout();
    if (!layout) {
        layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(child);
}

// The Stamp tool's gallery: the category menu and the import button above the search field
// and the stamps; "Edit Search Terms..." opens the term editor in a pop-over below the tile.
std::unique_ptr<GalleryViewController> stampGallery(ToolController* tools) {
    auto owned = std::make_unique<StampGalleryManager>();
    // The raw pointer has to be taken before the move below, which leaves owned empty. The menu
    // and pop-over callbacks all work through it.
    StampGalleryManager* manager = owned.get();
    auto panel = std::make_unique<GalleryViewController>(tools, std::move(owned),
                                                         GalleryViewController::Layout::Searching);
    QWidget* view = panel->view();
    auto* row = new QWidget(view);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(4, 4, 4, 4);
    auto* menu = new QComboBox(row);
    menu->setObjectName(QStringLiteral("StampCategoryMenu"));
    auto* import = new QPushButton(QObject::tr("Import"), row);
    import->setObjectName(QStringLiteral("ImportStampsButton"));
    rowLayout->addWidget(menu, 1);
    rowLayout->addWidget(import);
    // The cast is unchecked, so the view's layout has to be a QVBoxLayout. Index 0 puts the row
    // above everything the panel laid out itself.
    static_cast<QVBoxLayout*>(view->layout())->insertWidget(0, row);
    const auto rebuild = [manager, menu] {
        const QSignalBlocker quiet(menu);
        menu->clear();
        int current = -1;
        const QString shown = manager->folders().folderForSubpath(manager->stampSubpath());
        for (const auto& entry : manager->popupArrayForStamps()) {
            // The index is read before the entry is added, so with three entries in the menu a
            // match gives 3, the place this one is about to take. A folder may carry the
            // .localized suffix that the shown name lacks. Without a match current stays -1 and
            // the menu shows no choice.
            if (entry.folder == shown || entry.folder == shown + QStringLiteral(".localized"))
                current = menu->count();
            // The depth is shown by spaces in the title, three for each level, so an entry at
            // indentation 2 starts with six. The folder itself travels as item data and needs no
            // trimming.
            menu->addItem(QString(entry.indentation * 3, QLatin1Char(' ')) + entry.title,
                          entry.folder);
        }
        menu->setCurrentIndex(current);
    };
    manager->setMenuChanged(rebuild);
    rebuild();
    // QComboBox emits activated only for a choice by the user, so the setCurrentIndex in rebuild
    // does not count as a click on a folder.
    QObject::connect(menu, &QComboBox::activated, menu, [manager, menu](int index) {
        manager->clickedPathCell(menu->itemData(index).toString());
    });
    QObject::connect(import, &QPushButton::clicked, view, [view, tools] {
        StampImporter::importStampsAskUser(
            view->window(),
            {[tools] { tools->setToolType(int(ShapeGraphic::ToolStamp)); },
             [view] { return StampImporter::showSearchTermsHint(view->window()); }});
    });
    GalleryCollectionView* tiles = panel->collectionView();
    manager->setKeywordEditorOpener([manager, tiles](const StampGalleryItemRef& item) {
        auto* editor = new StampKeywordEditor(item);
        KRKPopover* popover = KRKPopover::popoverForViewController(editor);
        // The pop-over may outlive its editor. The guarded pointer turns null in that case, and
        // the keywords are then not saved.
        const QPointer<StampKeywordEditor> alive(editor);
        popover->setDidClose([manager, alive] {
            if (alive)
                alive->saveKeywords(*manager);
        });
        // Below the tile, once the click that chose it has been drawn.
        QTimer::singleShot(0, popover, [popover, tiles, manager, item, editor] {
            // The position is looked up when the pop-over opens, not when it was asked for, as the
            // stamps may have been rearranged in between. A stamp that is gone gives -1 and so an
            // empty rectangle, and the whole viewport serves as the anchor instead.
            const int index = int(manager->arrangedObjects().indexOf(item));
            const QRect tile = index >= 0 ? tiles->cellRect(index) : QRect();
            popover->showRelativeToRect(tile.isValid() ? tile : tiles->viewport()->rect(),
                                        tiles->viewport(), KRKPopover::Edge::MinY);
            editor->tokenField()->focusAtEnd();
        });
    });
    return panel;
}

// The gallery panel a tool asks for: the favourites for the Favorites tool, the buttons of the
// cut-out styles for the Cut Out tool, the stamps for the Stamp tool, the quick styles for every
// tool that keeps them, the placeholders in the document's palette for the Simplify tool.
std::unique_ptr<GalleryViewController> galleryForTool(const BaseTool* tool, ToolController* tools) {
    // The tests by type come before canAddGalleryItem, so a tool with a gallery of its own gets
    // that one even if it can also hold quick styles. A null result means that the tool has no
    // gallery.
    if (!tool || !tools)
        return nullptr;
    if (tool->toolType() == ShapeGraphic::ToolFavorites)
        return std::make_unique<GalleryViewController>(tools,
                                                       std::make_unique<FavoritesGalleryManager>(),
                                                       GalleryViewController::Layout::Favorites);
    if (tool->toolType() == ShapeGraphic::ToolCutOut) {
        auto panel = std::make_unique<CutoutGalleryViewController>(tools);
        if (const auto* cutout = dynamic_cast<const CutoutTool*>(tool))
            panel->updateForCutoutStyle(cutout->style().get());
        return panel;
    }
    if (tool->toolType() == ShapeGraphic::ToolStamp)
        return stampGallery(tools);
    if (tool->toolType() == ShapeGraphic::ToolSimplify)
        return std::make_unique<GalleryViewController>(tools,
                                                       std::make_unique<SimplifyGalleryManager>());
    if (!tool->canAddGalleryItem())
        return nullptr;
    return std::make_unique<GalleryViewController>(tools, std::make_unique<GalleryManager>());
}

} // namespace

PropertyAndStylesView::PropertyAndStylesView(QObject* parent)
    : QObject(parent), m_sparePanels(std::make_unique<ToolPropertyPanels::SparePanels>()) {
    // This notice renews the property panel alone and leaves the gallery as it is. Both tests are
    // needed: the refresh uses the scroll area, which view() makes, and a controller to bind the
    // panel to.
    m_refreshPanelObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("refreshPropertiesPanel"), nullptr, [this](const Platform::Notification&) {
            if (m_view && m_toolController.lock())
                refreshPropertiesPanel();
        });
}

// The panels go before m_view, because deleting m_view also deletes the child widgets that still
// sit in it. The gallery leaves through dropGalleryPanel, which also copes with a controller that
// has already gone.
PropertyAndStylesView::~PropertyAndStylesView() {
    m_panel.reset();
    m_sparePanels.reset();
    dropGalleryPanel();
    m_themeChooser.reset();
    delete m_view.data();
}

void PropertyAndStylesView::releasePanel() {
    if (!m_panel)
        return;
    // A QScrollArea owns its widget and deletes it when another is set. Taking the view out first
    // keeps it alive for the panel that goes to the spares.
    if (m_propertiesScrollView && m_propertiesScrollView->widget() == m_panel->view())
        m_propertiesScrollView->takeWidget();
    // The move leaves m_panel null, so calling releasePanel again before a new panel is set does
    // nothing.
    m_sparePanels->keep(std::move(m_panel));
}

void PropertyAndStylesView::dropGalleryPanel() {
    if (!m_galleryPanel)
        return;
    // A tool controller that has gone is not told of the panel's end.
    if (m_toolController.expired())
        m_galleryPanel->forgetToolController();
    m_galleryPanel.reset();
}

QWidget* PropertyAndStylesView::view() {
    // Everything is built on the first call and the same widget is returned afterwards. The
    // refresh methods use the containers without a null test, so view() has to run before them.
    if (m_view)
        return m_view;
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("PropertiesView"));
    auto* layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_splitView = new PropertyAndStylesSplitView(m_view);
    auto* stylesPane = new QWidget(m_splitView);
    stylesPane->setMinimumHeight(0);
    auto* styles = new QVBoxLayout(stylesPane);
    styles->setContentsMargins(0, int(m_splitView->dividerThickness()), 0, 0);
    styles->setSpacing(0);
    m_themeChooserContainer = new QWidget(stylesPane);
    m_themeChooserContainer->setObjectName(QStringLiteral("ThemeChooserContainer"));
    // The strip starts closed; updateThemeChooser opens it to kThemeChooserHeight when the active
    // tool is themeable.
    m_themeChooserContainer->setFixedHeight(0);
    styles->addWidget(m_themeChooserContainer);
    m_galleryContainer = new QWidget(stylesPane);
    m_galleryContainer->setObjectName(QStringLiteral("GalleryContainer"));
    styles->addWidget(m_galleryContainer, 1);
    m_propertiesScrollView = new QScrollArea(m_splitView);
    m_propertiesScrollView->setFrameShape(QFrame::NoFrame);
    m_propertiesScrollView->setWidgetResizable(true);
    m_propertiesScrollView->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_splitView->addWidget(stylesPane);
    m_splitView->addWidget(m_propertiesScrollView);
    m_splitView->setCollapsible(0, true);
    m_splitView->setHasGallery(true);
    m_splitView->awakeFromNib();
    // The query runs each time help is asked for, so it names the tool of that moment and gives an
    // empty string when there is no controller or no tool.
    m_splitView->setHelpTargetQuery([this]() -> QString {
        const auto tools = m_toolController.lock();
        BaseTool* tool = tools ? tools->currentBaseTool() : nullptr;
        return tool ? tool->helpRedirectTarget() : QString();
    });
    layout->addWidget(m_splitView, 1);
    return m_view;
}

void PropertyAndStylesView::setToolController(
    const std::shared_ptr<ToolController>& toolController) {
    // The order matters. The old observations end first, so no notice arrives halfway through. The
    // gallery is dropped while m_toolController still refers to the old controller, because
    // dropGalleryPanel checks whether that one has expired; with the new one in place, a dead
    // controller would pass for a live one.
    m_toolTypeObservation = {};
    m_selectionObservation = {};
    releasePanel();
    dropGalleryPanel();
    m_toolController = toolController;
    // This pointer came from the former controller and must not be used with the next one. The
    // previous type goes back to 0 with it, so that the favourites shortcut in refreshGalleryPanel
    // cannot apply.
    m_toolForSelectedItems = nullptr;
    m_previousToolType = 0;
    if (!toolController)
        return;
    auto& center = Platform::NotificationCenter::defaultCenter();
    m_toolTypeObservation = center.addObserver(
        QString::fromLatin1(ToolController::kToolTypeChangedNotification), toolController.get(),
        [this](const Platform::Notification&) { scheduleRefresh(); });
    const auto canvas = toolController->imageController();
    m_selectionObservation = center.addObserver(
        QString::fromLatin1(SelectionNotifyingArrayController::kDidChangeNotification),
        canvas ? &canvas->graphicsArrayController() : nullptr,
        [this](const Platform::Notification&) { scheduleRefresh(); });
    refreshViewControllersForCurrentTool();
}

void PropertyAndStylesView::scheduleRefresh() {
    // A selection and the tool switch it causes come together: one refresh after both.
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // The flag is cleared before the refresh, so a notice that the refresh itself causes
        // schedules another pass instead of being lost. The timer is tied to this object and does
        // not fire once it is destroyed.
        m_refreshScheduled = false;
        refreshViewControllersForCurrentTool();
    });
}

BaseTool* PropertyAndStylesView::determineCurrentTool() {
    const auto tools = m_toolController.lock();
    if (!tools)
        return nullptr;
    // With an arrow selected while the Move tool is active, the arrow's tool is returned. A pixel
    // selection, or no tool for the selection, gives the active tool. The call also sets
    // m_selectionFavorites, which refreshPropertiesPanel reads later, so it has to run before the
    // panel is refreshed.
    BaseTool* selectionTool = tools->trueToolForCurrentSelection();
    const bool pixelSelection = selectionTool && selectionTool->isSelectionTool();
    m_selectionFavorites = pixelSelection && tools->toolType() == ShapeGraphic::ToolFavorites;
    if (selectionTool && !pixelSelection)
        return selectionTool;
    return tools->currentBaseTool();
}

// The refresh calls galleryForTool only when this is true for m_toolForSelectedItems, so a tool
// type that is given a gallery there has to pass here too.
bool PropertyAndStylesView::hasGalleryPane(const BaseTool* tool) {
    if (!tool)
        return false;
    return tool->canAddGalleryItem() || tool->toolType() == ShapeGraphic::ToolStamp ||
           tool->toolType() == ShapeGraphic::ToolCutOut ||
           tool->toolType() == ShapeGraphic::ToolSimplify;
}

void PropertyAndStylesView::refreshViewControllersForCurrentTool() {
    const auto tools = m_toolController.lock();
    if (!tools || !tools->imageController())
        return;
    view();
    BaseTool* tool = determineCurrentTool();
    // A tool with options gets its panel at once. Without options, an empty selection clears the
    // panel, and the Move tool still gets one while something is selected. In the remaining case,
    // a selection under another tool without options, the sidebar stays as it was.
    if (tool && tool->hasOptions()) {
        updatePropertiesAndGalleryWithTool(tool);
    } else if (tools->imageController()->selectedObjects().isEmpty()) {
        refreshGalleryPanel();
        releasePanel();
        m_toolForSelectedItems = tool;
    } else if (tool && tool->toolType() == ShapeGraphic::ToolMove) {
        updatePropertiesAndGalleryWithTool(tool);
    }
}

void PropertyAndStylesView::updatePropertiesAndGalleryWithTool(BaseTool* tool) {
    const qint64 shownType = m_toolForSelectedItems ? m_toolForSelectedItems->toolType() : 0;
    // Going from one arrow to another keeps the gallery and only hands it the controller again. A
    // tool without a gallery takes the other branch each time, where the new tool has to be stored
    // before refreshGalleryPanel reads it.
    if (tool->toolType() == shownType && m_toolForSelectedItems && m_galleryPanel) {
        m_galleryPanel->setToolController(m_toolController.lock().get());
    } else {
        m_toolForSelectedItems = tool;
        refreshGalleryPanel();
    }
    m_toolForSelectedItems = tool;
    // The strip follows the active tool also while the gallery stays (Move over an arrow).
    updateThemeChooser();
    refreshPropertiesPanel();
}

void PropertyAndStylesView::refreshGalleryPanel() {
    const auto tools = m_toolController.lock();
    if (!tools)
        return;
    // Moving between selections on the Favorites tool leaves its gallery standing instead of
    // building the same one again.
    if (tools->isOnFavoritesTool() && m_previousToolType == ShapeGraphic::ToolFavorites &&
        m_galleryPanel)
        return;
    dropGalleryPanel();
    BaseTool* current = tools->currentBaseTool();
    updateThemeChooser();
    const bool gallery = hasGalleryPane(m_toolForSelectedItems);
    m_splitView->updateSplitViewPosition(gallery);
    // Whether there is a gallery depends on the selection's tool, but on the Favorites tool its
    // content comes from the active one. With an arrow selected there, the arrow's tool opens the
    // pane and the favourites fill it. The type remembered below is then ToolFavorites, which lets
    // the next call return early.
    BaseTool* galleryTool = tools->isOnFavoritesTool() ? current : m_toolForSelectedItems;
    if (gallery) {
        m_galleryPanel = galleryForTool(galleryTool, tools.get());
        if (m_galleryPanel)
            pin(m_galleryPanel->view(), m_galleryContainer);
    }
    m_previousToolType = galleryTool ? galleryTool->toolType() : 0;
}

void PropertyAndStylesView::updateThemeChooser() {
    const auto tools = m_toolController.lock();
    BaseTool* current = tools ? tools->currentBaseTool() : nullptr;
    const bool themeable = current && current->isThemeable();
    // The chooser is made for the first themeable tool and then kept; for other tools its
    // container is merely closed and hidden.
    if (!m_themeChooser && themeable) {
        m_themeChooser = std::make_unique<ThemeChooserViewController>();
        pin(m_themeChooser->view(), m_themeChooserContainer);
    }
    m_themeChooserContainer->setFixedHeight(themeable ? kThemeChooserHeight : 0);
    m_themeChooserContainer->setVisible(themeable);
}

int PropertyAndStylesView::galleryPaneHeight() const {
    return m_splitView && m_splitView->hasGallery() ? int(m_splitView->lastPosition()) : 0;
}

int PropertyAndStylesView::themeChooserHeight() const {
    // isVisibleTo gives the right answer even before the window is shown. setFixedHeight also sets
    // the maximum height, so that can be read before any layout has run.
    return m_themeChooserContainer && m_themeChooserContainer->isVisibleTo(m_view)
               ? m_themeChooserContainer->maximumHeight()
               : 0;
}

void PropertyAndStylesView::refreshPropertiesPanel() {
    // The old panel goes back to the spares before a new one is asked for, so that it can be
    // handed out again.
    releasePanel();
    auto panel = ToolPropertyPanels::propertiesViewController(
        m_toolForSelectedItems, m_toolController.lock(), m_sparePanels.get());
    if (panel && !m_selectionFavorites) {
        m_panel = std::move(panel);
        m_propertiesScrollView->setWidget(m_panel->view());
    } else {
        m_sparePanels->keep(std::move(panel));
    }
}
