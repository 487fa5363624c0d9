#pragma once

#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/Controls/VistrelSplitView.h"
#include "QuorbitEditor/Effects/EffectsCollectionView.h"
#include "QuorbitEditor/Effects/EffectsGalleryCollectionView.h"
#include "QuorbitEditor/Effects/EffectsGalleryController.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class EffectsArrayController;
class EffectsController;
class QScrollArea;

// The effects panel's ground: the main panel colour with a half-point line of the dark panel
// colour along its left edge, in the current theme.
class EffectsPanelBackgroundView : public QWidget {
public:
    explicit EffectsPanelBackgroundView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The panel's split: "Quick Effects" above, "Effect Styles" below, the divider's place kept
// under "defaultExpandedBottomSize" (300 until the person moves it); help opens the effects
// topic.
class EffectsSplitView : public VistrelSplitView {
    Q_OBJECT
public:
    static constexpr const char* kExpandedSizeKey = "defaultExpandedBottomSize";
    static constexpr const char* kHelpRedirect = "HELP_EFFECTS";
    explicit EffectsSplitView(QWidget* parent = nullptr);
    static void registerDefaults();
    void helpButtonPressed() override;
};

// The effects panel the sidebar shows: the quick-effects list over the effect styles, bound to
// the editor's effects controller. Rows follow the effects applied to the shown document.
class EffectsPanelView : public QObject {
    Q_OBJECT
public:
    EffectsPanelView(EffectsController& effectsController,
                     EffectsCollectionView::IconProvider icons, QObject* parent = nullptr);
    ~EffectsPanelView() override;

    QWidget* view();
    EffectsArrayController& arrayController() const { return *m_arrayController; }
    EffectsCollectionView* collectionView() const { return m_list; }
    EffectsSplitView* splitView() const { return m_splitView; }
    // The pane below the divider, which the effect styles fill.
    QWidget* stylesPane() const { return m_stylesPane; }
    EffectsGalleryController& galleryController() { return m_galleryController; }
    EffectsGalleryCollectionView* galleryView() const { return m_gallery; }

private:
    void buildView();

    EffectsController& m_effectsController;
    EffectsCollectionView::IconProvider m_icons;
    std::shared_ptr<EffectsArrayController> m_arrayController;
    QPointer<EffectsPanelBackgroundView> m_view;
    EffectsSplitView* m_splitView = nullptr;
    EffectsCollectionView* m_list = nullptr;
    QScrollArea* m_listScroll = nullptr;
    QWidget* m_stylesPane = nullptr;
    EffectsGalleryController m_galleryController;
    EffectsGalleryCollectionView* m_gallery = nullptr;
    Platform::ObserverToken m_stateObservation;
};
