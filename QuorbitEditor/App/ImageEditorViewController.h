#pragma once

#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/Document/EditorSubViewController.h"
#include "QuorbitEditor/Effects/EffectsController.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class EditorScrollView;
class EditorWindow;
class EffectsPanelView;
class ImageController;
class ImageDocument;
class FloatyController;
class ImageEditorView;
class PropertyAndStylesView;

// The canvas area of the editor window: the canvas view of the current image document and
// a sidebar at its trailing edge holding the tool properties panel or the effects panel, or
// slid out of sight. One serves every image document; each document's canvas controller is
// kept on its tray item, so switching back finds its selection and tool state.
class ImageEditorViewController : public EditorSubViewController {
public:
    // The stored sidebar state.
    static constexpr const char* kEditorSidebarStateKey = "kEditorSidebarStateKey";
    enum SidebarState {
        PropertiesShown = 0,
        EffectsShown = 1,
        HiddenPropertiesNext = 2,
        HiddenEffectsNext = 3
    };
    static constexpr int kSidebarWidth = 240;

    explicit ImageEditorViewController(EditorWindow& window);
    ~ImageEditorViewController() override;

    QWidget* view() override;
    EditorScrollView* scrollView() const { return m_scrollView; }
    void viewDidAppear() override;
    void viewDidDisappear() override;

    // Binds the canvas to the window's current document.
    void displayCurrentImageDocument();
    // The shown canvas gives way to the window's current document while the area stays shown:
    // the one going lets its selection go, as when the area is taken away.
    void displayNextImageDocument();
    // Lets the current document go (it closed): the canvas shows nothing.
    void unbindCanvas();
    const std::shared_ptr<ImageController>& imageController() const { return m_imageController; }
    EffectsController& effectsController() const { return *m_effectsController; }
    EffectsPanelView& effectsPanelView() const { return *m_effectsView; }
    FloatyController* floaty() const { return m_floaty.get(); }
    PropertyAndStylesView& propertyAndStylesView() const { return *m_propertyAndStyles; }

    // The sidebar.
    static qint64 currentSidebarState();
    bool effectsPanelIsVisible() const { return m_effectsPanelIsVisible; }
    bool propertiesPanelIsVisible() const { return m_propertiesPanelIsVisible; }
    // Zero shows the sidebar; minus its width slides it out.
    int sidebarTrailing() const { return m_sidebarTrailing; }
    void toggleSidebar();
    void hideSidebarView();
    void togglePropertiesPanel();
    void toggleEffectsPanel();
    void setupPropertiesView();
    void removePropertiesView();
    void setupEffectsView();
    void removeEffectsView();
    void setSidebarConstraint(int trailing);

    // The effect toggle commands ("toggleShadowEffect:" ...) and their effect classes, the
    // classes in menu order.
    static QString effectClassForAction(const QString& action);
    static const QStringList& effectClasses();
    void toggleEffect(const QString& action);
    void toggleEffectOfClass(const QString& effectClass);
    // The effects of a new capture's preset, applied without the flatten question and
    // without an undo step (the capture arrives with them).
    void applyEffectsToNewDocument(const std::shared_ptr<ImageDocument>& document,
                                   const QVariantList& effects,
                                   const std::shared_ptr<CaptureMetadata>& metadata = nullptr);

private:
    void loadView();
    // The sidebar and the floating panel follow the shown canvas's tool controller.
    void bindPanels();

    EditorWindow& m_window;
    ImageEditorView* m_view = nullptr;
    EditorScrollView* m_scrollView = nullptr;
    QWidget* m_sidebar = nullptr;
    QWidget* m_propertiesView = nullptr;
    bool m_effectsPanelIsVisible = false;
    bool m_propertiesPanelIsVisible = false;
    int m_sidebarTrailing = 0;
    std::shared_ptr<ImageController> m_imageController;
    std::shared_ptr<EffectsController> m_effectsController;
    std::unique_ptr<EffectsPanelView> m_effectsView;
    std::unique_ptr<FloatyController> m_floaty;
    std::unique_ptr<PropertyAndStylesView> m_propertyAndStyles;
};
