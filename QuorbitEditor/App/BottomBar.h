#pragma once

#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/App/EditorWindowViewController.h"
#include "QuorbitEditor/EditorCanvas/ResizeDialogController.h"
#include "QuorbitEditor/EditorCanvas/ZoomViewController.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

class EditorWindow;
class KRKPopover;
class QSlider;
class QSpacerItem;
class HelpButton;
class TagViewController;
class TrayButtonBarView;

// The theme's text and control colours on a bar's buttons.
void applyThemeColours(QWidget* widget);

// The bar along the editor window's bottom edge, painted in the theme's panel colours.
class BottomBarView : public QWidget {
public:
    explicit BottomBarView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Platform::ObserverToken m_themeObservation;
};

// The bottom bar's controls: in the image editor the tray toggle, tags, the zoom (opening the
// zoom pop-over), the canvas size (opening the resize pop-over) and the side panels' toggles;
// in the library help, tags, export and the thumbnail size slider.
class BottomBarViewController : public EditorWindowViewStateWatcher {
public:
    explicit BottomBarViewController(EditorWindow& window);
    ~BottomBarViewController() override;

    QWidget* view() const { return m_view; }
    QToolButton* zoomButton() const { return m_zoomButton; }
    QToolButton* scaleButton() const { return m_scaleButton; }
    QToolButton* recentButton() const { return m_recentButton; }
    QToolButton* tagButton() const { return m_tagButton; }
    QToolButton* effectsButton() const { return m_effectsButton; }
    QToolButton* propertiesButton() const { return m_propertiesButton; }
    TrayButtonBarView* buttonBar() const { return m_buttonBar; }
    ZoomViewController* zoomViewController() const { return m_zoomVC; }
    ResizeDialogController* resizeDialog() const { return m_resizeDialog; }

    void zoomButtonPressed();
    void scaleButtonPressed();
    void recentTrayPressed();
    // The tag pop-over: the library's own for its selection, else the bar's for the tray's.
    void manageTags();
    TagViewController* tagViewController() const { return m_tagViewController; }
    QToolButton* exportButton() const { return m_exportButton; }
    QToolButton* translateButton() const { return m_translateButton; }
    QSlider* libraryZoomSlider() const { return m_libraryZoomSlider; }
    HelpButton* helpButton() const { return m_helpButton; }
    void zoomSliderChanged();
    void toggleEffects();
    void toggleProperties();
    void setRecentButtonState(bool visible);
    void setSidebarButtonStates();
    void updateUI();
    // The zoom and size titles of the canvas shown.
    void updateTitles();

    void willSwitchToEditorForDocument(const std::shared_ptr<MediaDocument>& document) override;
    void didSwitchToEditorForDocument(const std::shared_ptr<MediaDocument>& document) override;
    void willSwitchToLibraryFromDocument(const std::shared_ptr<MediaDocument>& document) override;
    void didSwitchToLibraryFromDocument(const std::shared_ptr<MediaDocument>& document) override;
    void librarySelectionStateDidChangeWithCount(qsizetype count) override;

private:
    void configureBaseUILibraryVisible(bool library);
    void bindTitles(const std::shared_ptr<MediaDocument>& document);
    void balanceSides();

    EditorWindow& m_window;
    QPointer<BottomBarView> m_view;
    QToolButton* m_recentButton = nullptr;
    QToolButton* m_tagButton = nullptr;
    QToolButton* m_zoomButton = nullptr;
    QToolButton* m_scaleButton = nullptr;
    QToolButton* m_effectsButton = nullptr;
    QToolButton* m_propertiesButton = nullptr;
    QToolButton* m_exportButton = nullptr;
    QToolButton* m_translateButton = nullptr;
    QSlider* m_libraryZoomSlider = nullptr;
    HelpButton* m_helpButton = nullptr;
    QSpacerItem* m_helpLeftSpacing = nullptr;
    QSpacerItem* m_helpRightSpacing = nullptr;
    QPointer<KRKPopover> m_tagPopover;
    QPointer<TagViewController> m_tagViewController;
    QStringList m_urlsToTag;
    QWidget* m_leftGroup = nullptr;
    QWidget* m_rightGroup = nullptr;
    TrayButtonBarView* m_buttonBar = nullptr;
    QPointer<ZoomViewController> m_zoomVC;
    QPointer<ResizeDialogController> m_resizeDialog;
    Platform::ObserverToken m_zoomObservation;
    Platform::ObserverToken m_sizeObservation;
    Platform::ObserverToken m_themeObservation;
};
