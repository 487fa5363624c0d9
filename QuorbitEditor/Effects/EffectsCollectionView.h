#pragma once

#include "Common/Effects/BaseEffect.h"
#include "Common/Effects/Panels/EffectSettingsBaseViewController.h"
#include "Libraries/KorvaneKit/KRKPopover.h"
#include "Platform/Core/ObserverToken.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class EffectCollectionViewItem;
class EffectsArrayController;
class QToolButton;

// One row of the quick-effects list: the effect's icon and name, a gear for its settings
// while the row is chosen or under the mouse. A click is handed on to the list (which
// switches the effect) unless the row's settings pop-over is open.
class EffectsItemView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 32;
    explicit EffectsItemView(QWidget* parent = nullptr);

    EffectCollectionViewItem* effectItem() const { return m_item; }
    void setEffectItem(EffectCollectionViewItem* item);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    void showPropertiesGear(bool show);
    QToolButton* findPropertiesGear() const;
    static QImage selectedGear();
    static QImage themedGear();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    EffectCollectionViewItem* m_item = nullptr;
    bool m_selected = false;
    QToolButton* m_gear = nullptr;
};

// The controller of one row: its effect, its view, and the settings pop-over it opened last.
class EffectCollectionViewItem : public QObject {
    Q_OBJECT
public:
    explicit EffectCollectionViewItem(QWidget* listView);
    ~EffectCollectionViewItem() override;

    EffectRef representedObject() const { return m_effect; }
    void setRepresentedObject(const EffectRef& effect);
    EffectsItemView* view() const { return m_view; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool hasProperties() const;
    // The gear's action: marks the row chosen and opens a fresh settings panel, without its
    // preview, in a pop-over beside the gear.
    void showProperties(QWidget* sender);
    void popoverDidClose();
    KRKPopover* propertiesPopover() const { return m_popover; }
    EffectSettingsBaseViewController* propertiesViewController() const { return m_panel; }

private:
    EffectRef m_effect;
    EffectsItemView* m_view = nullptr;
    bool m_selected = false;
    QPointer<KRKPopover> m_popover;
    QPointer<EffectSettingsBaseViewController> m_panel;
};

// The quick-effects list: one row per effect of the array controller, chosen exactly while
// its effect is applied. A click on a row toggles the row's selection, which the array
// controller turns into applying or removing the effect.
class EffectsCollectionView : public QWidget {
    Q_OBJECT
public:
    using IconProvider = std::function<QImage(const EffectRef& effect)>;
    EffectsCollectionView(EffectsArrayController& arrayController, IconProvider icons,
                          QWidget* parent = nullptr);
    ~EffectsCollectionView() override;

    const QList<EffectCollectionViewItem*>& items() const { return m_items; }
    EffectCollectionViewItem* itemForEffect(const EffectRef& effect) const;
    QImage iconFor(const EffectRef& effect) const { return m_icons ? m_icons(effect) : QImage(); }
    EffectsItemView* currentHoverItem() const { return m_hover; }
    // The row view at a point of the list's coordinates: the hit view or its parent when that
    // is a row, else null.
    EffectsItemView* subViewForPoint(const QPoint& point) const;
    void updateHoverItem(EffectsItemView* row);
    // Shows the array controller's selection on the rows.
    void syncSelection();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    EffectsArrayController& m_arrayController;
    IconProvider m_icons;
    QList<EffectCollectionViewItem*> m_items;
    QPointer<EffectsItemView> m_hover;
    Platform::ObserverToken m_selectionObservation;
};
