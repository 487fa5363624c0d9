#pragma once

#include "Platform/Core/ObserverToken.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class BaseTool;
class GalleryViewController;
class PropertyAndStylesSplitView;
class QScrollArea;
class ThemeChooserViewController;
class ToolController;
class ToolPropertyViewController;
namespace ToolPropertyPanels {
class SparePanels;
}

// The properties sidebar: the theme chooser strip and the quick styles of the tool in use and,
// below them, that tool's property panel. It follows one tool controller: when its tool, its
// selection or its canvas changes, it decides which tool the sidebar is about and puts that
// tool's gallery panel and its property panel in place (a plain panel it had before is taken
// again, bound to the controller of the time).
class PropertyAndStylesView : public QObject {
    Q_OBJECT
public:
    explicit PropertyAndStylesView(QObject* parent = nullptr);
    ~PropertyAndStylesView() override;

    QWidget* view();
    void setToolController(const std::shared_ptr<ToolController>& toolController);
    std::shared_ptr<ToolController> toolController() const { return m_toolController.lock(); }

    // The tool of a selection of one kind (not a pixel selection), else the active tool.
    BaseTool* determineCurrentTool();
    void refreshViewControllersForCurrentTool();
    ToolPropertyViewController* currentToolPropertyView() const { return m_panel.get(); }
    GalleryViewController* galleryViewController() const { return m_galleryPanel.get(); }
    ThemeChooserViewController* themeChooserViewController() const { return m_themeChooser.get(); }
    PropertyAndStylesSplitView* splitView() const { return m_splitView; }
    BaseTool* toolForSelectedItems() const { return m_toolForSelectedItems; }
    // Pixel selections while the Favorites tool is active: no panel.
    bool selectionFavorites() const { return m_selectionFavorites; }
    // Whether the gallery pane shows for the tool (it can add quick styles, or is the Stamp,
    // Cut Out or Simplify tool).
    static bool hasGalleryPane(const BaseTool* tool);
    static constexpr const char* kToolStylesExpandedSizeKey = "toolStylesExpandedSize";
    static constexpr int kThemeChooserHeight = 35;
    // The gallery pane's height (0 without one) and the theme chooser strip's (0 unless the
    // active tool is themeable).
    int galleryPaneHeight() const;
    int themeChooserHeight() const;

private:
    void scheduleRefresh();
    void updatePropertiesAndGalleryWithTool(BaseTool* tool);
    void refreshGalleryPanel();
    void updateThemeChooser();
    void refreshPropertiesPanel();
    void dropGalleryPanel();
    // The shown property panel goes out of the sidebar, kept for later when it is a plain one.
    void releasePanel();

    std::weak_ptr<ToolController> m_toolController;
    QPointer<QWidget> m_view;
    PropertyAndStylesSplitView* m_splitView = nullptr;
    QWidget* m_themeChooserContainer = nullptr;
    QWidget* m_galleryContainer = nullptr;
    QScrollArea* m_propertiesScrollView = nullptr;
    std::unique_ptr<ToolPropertyViewController> m_panel;
    std::unique_ptr<ToolPropertyPanels::SparePanels> m_sparePanels;
    std::unique_ptr<GalleryViewController> m_galleryPanel;
    std::unique_ptr<ThemeChooserViewController> m_themeChooser;
    BaseTool* m_toolForSelectedItems = nullptr;
    qint64 m_previousToolType = 0;
    bool m_selectionFavorites = false;
    bool m_refreshScheduled = false;
    Platform::ObserverToken m_toolTypeObservation;
    Platform::ObserverToken m_selectionObservation;
    Platform::ObserverToken m_refreshPanelObservation;
};
