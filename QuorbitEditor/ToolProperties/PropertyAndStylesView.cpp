#include "QuorbitEditor/ToolProperties/PropertyAndStylesView.h"

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/ToolProperties/ToolPropertyViewController.h"
#include "QuorbitEditor/Tools/ToolController.h"

#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

PropertyAndStylesView::PropertyAndStylesView(QObject* parent) : QObject(parent) {}

PropertyAndStylesView::~PropertyAndStylesView() {
    m_panel.reset();
    delete m_view.data();
}

QWidget* PropertyAndStylesView::view() {
    if (m_view)
        return m_view;
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("PropertiesView"));
    auto* layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_themeChooser = new QLabel(tr("Theme"), m_view);
    m_themeChooser->setObjectName(QStringLiteral("ThemeChooser"));
    m_themeChooser->setMargin(8);
    m_themeChooser->setFixedHeight(0);
    layout->addWidget(m_themeChooser);
    m_gallery = new QLabel(tr("Quick Styles"), m_view);
    m_gallery->setObjectName(QStringLiteral("GalleryPanel"));
    m_gallery->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_gallery->setMargin(8);
    layout->addWidget(m_gallery);
    auto* title = new QLabel(tr("Tool Properties"), m_view);
    title->setMargin(8);
    layout->addWidget(title);
    m_propertiesScrollView = new QScrollArea(m_view);
    m_propertiesScrollView->setFrameShape(QFrame::NoFrame);
    m_propertiesScrollView->setWidgetResizable(true);
    m_propertiesScrollView->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(m_propertiesScrollView, 1);
    return m_view;
}

void PropertyAndStylesView::setToolController(const std::shared_ptr<ToolController>& toolController) {
    m_toolTypeObservation = {};
    m_selectionObservation = {};
    m_toolController = toolController;
    if (!toolController) {
        m_panel.reset();
        return;
    }
    auto& center = Platform::NotificationCenter::defaultCenter();
    m_toolTypeObservation = center.addObserver(
        QString::fromLatin1(ToolController::kToolTypeChangedNotification), toolController.get(),
        [this](const Platform::Notification&) { scheduleRefresh(); });
    const auto canvas = toolController->imageController();
    m_selectionObservation = center.addObserver(
        QString::fromLatin1(SelectionNotifyingArrayController::kDidChangeNotification),
        canvas ? &canvas->graphicsArrayController() : nullptr,
        [this](const Platform::Notification&) { scheduleRefresh(); });
    m_toolForSelectedItems = nullptr;
    refreshViewControllersForCurrentTool();
}

void PropertyAndStylesView::scheduleRefresh() {
    // A selection and the tool switch it causes come together: one refresh after both.
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshScheduled = false;
        refreshViewControllersForCurrentTool();
    });
}

BaseTool* PropertyAndStylesView::determineCurrentTool() {
    const auto tools = m_toolController.lock();
    if (!tools)
        return nullptr;
    BaseTool* selectionTool = tools->trueToolForCurrentSelection();
    const bool pixelSelection = selectionTool && selectionTool->isSelectionTool();
    m_selectionFavorites = pixelSelection && tools->toolType() == ShapeGraphic::ToolFavorites;
    if (selectionTool && !pixelSelection)
        return selectionTool;
    return tools->currentBaseTool();
}

bool PropertyAndStylesView::hasGalleryPane(const BaseTool* tool) {
    if (!tool)
        return false;
    return tool->canAddGalleryItem() || tool->toolType() == ShapeGraphic::ToolStamp ||
           tool->toolType() == ShapeGraphic::ToolCutOut || tool->toolType() == 19;
}

void PropertyAndStylesView::refreshViewControllersForCurrentTool() {
    const auto tools = m_toolController.lock();
    if (!tools || !tools->imageController())
        return;
    view();
    BaseTool* tool = determineCurrentTool();
    if (tool && tool->hasOptions()) {
        m_toolForSelectedItems = tool;
        refreshPropertiesPanel();
    } else if (tools->imageController()->selectedObjects().isEmpty()) {
        m_propertiesScrollView->takeWidget();
        m_panel.reset();
        m_toolForSelectedItems = tool;
    } else if (tool && tool->toolType() == ShapeGraphic::ToolMove) {
        m_toolForSelectedItems = tool;
        refreshPropertiesPanel();
    }
    // The gallery pane at its stored height, the chooser strip for themeable tools.
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    defaults.registerDefaults({{QString::fromLatin1(kToolStylesExpandedSizeKey), 275.0}});
    const bool gallery = hasGalleryPane(m_toolForSelectedItems);
    m_gallery->setFixedHeight(gallery ? int(defaults.floatForKey(QString::fromLatin1(kToolStylesExpandedSizeKey))) : 0);
    m_gallery->setVisible(gallery);
    BaseTool* current = tools->currentBaseTool();
    const bool themeable = current && current->isThemeable();
    m_themeChooser->setFixedHeight(themeable ? kThemeChooserHeight : 0);
    m_themeChooser->setVisible(themeable);
}

int PropertyAndStylesView::galleryPaneHeight() const {
    return m_gallery && m_gallery->isVisibleTo(m_view) ? m_gallery->maximumHeight() : 0;
}

int PropertyAndStylesView::themeChooserHeight() const {
    return m_themeChooser && m_themeChooser->isVisibleTo(m_view) ? m_themeChooser->maximumHeight() : 0;
}

void PropertyAndStylesView::refreshPropertiesPanel() {
    m_propertiesScrollView->takeWidget();
    m_panel.reset();
    auto panel = ToolPropertyPanels::propertiesViewController(m_toolForSelectedItems, m_toolController.lock());
    if (panel && !m_selectionFavorites) {
        m_panel = std::move(panel);
        m_propertiesScrollView->setWidget(m_panel->view());
    }
}
