#pragma once

#include "Common/Effects/BaseEffect.h"
#include "Common/Effects/Panels/EffectPreview.h"
#include "Platform/Bindings/Binding.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

// What every effect's settings panel shares: the effect it edits (its represented object),
// the small live preview at the foot of the panel, and the two-way bindings of its controls,
// which exist only while the panel is shown. The layout is built in code when the view is
// first asked for (`view`), standing in for the panel's interface description ("xibName").
class EffectSettingsBaseViewController : public QWidget {
public:
    // The preview's height and its distance from the panel's bottom edge.
    static constexpr int kPreviewHeight = 120;
    static constexpr int kPreviewBottomMargin = 10;

    explicit EffectSettingsBaseViewController(const EffectRef& representedObject,
                                              QWidget* parent = nullptr);
    ~EffectSettingsBaseViewController() override;

    EffectRef representedObject() const { return m_effect; }
    // The effect class the panel edits; a represented object of another class leaves the
    // panel inert.
    virtual QString effectClassName() const = 0;
    // The represented object when it is of the panel's class, else null.
    EffectRef panelEffect() const;
    // The panel's view, built on the first call.
    QWidget* view();
    bool isViewLoaded() const { return m_loaded; }
    EffectPreview* effectPreview() const { return m_preview; }
    void setEffectPreview(EffectPreview* preview) { m_preview = preview; }
    bool effectPreviewHidden() const { return m_previewHidden; }
    // Hiding loads the view and takes the strip from the bottom edge to the preview's top off
    // the panel's height; showing again later keeps the size.
    void setEffectPreviewHidden(bool hidden);
    // Gives the preview the effect and then its keys, unless the preview is hidden.
    void setupPreviewWithObserverKeys(const QStringList& keys);
    // Gives the keyboard to the panel's first control that takes it (a pop-over just shown).
    void focusFirstControl();
    // The bindings that are in place (none while the panel is not shown).
    int bindingCount() const { return int(m_bindings.size()); }
    bool bindingsAreMade() const { return m_bound; }

    // What the panel's interface description did: builds the controls, then `awakeFromNib`.
    virtual void loadView() = 0;
    virtual void awakeFromNib() {}
    virtual void viewDidLoad() {}
    virtual void viewWillAppear();
    virtual void viewDidDisappear();

protected:
    // The bindings of the panel, made by viewWillAppear in order; without an effect none.
    struct BindingSpec {
        QWidget* control;
        const char* property;
        QString key;
        Platform::BindingOptions options;
    };
    virtual QList<BindingSpec> bindingSpecs() { return {}; }
    // The fixed size the layout gives the panel, the preview along its bottom edge.
    void setPanelSize(int width, int controlsHeight);
    // Binds a control's user property (or `property`) to a key of the effect; undone by
    // viewDidDisappear.
    void bind(QWidget* control, const char* property, const QString& key,
              Platform::BindingOptions options = {});
    void removeBindings();
    // The colour-well transformer: the effect's colours are platform colours.
    static Platform::BindingOptions colorOptions();
    // The options for a value several objects may hold: editable, shown with a marker.
    static Platform::BindingOptions multipleValuesOptions();

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    EffectRef m_effect;
    QPointer<EffectPreview> m_preview;
    QList<QPointer<Platform::Binding>> m_bindings;
    bool m_loaded = false;
    bool m_previewHidden = false;
    bool m_bound = false;
};

// The panel of an effect, made by the table of panel makers under the effect's
// propertiesViewControllerClassName; null for an effect without settings.
namespace EffectPanels {
EffectSettingsBaseViewController* propertiesViewController(const EffectRef& effect,
                                                           QWidget* parent = nullptr);
bool hasPanel(const EffectRef& effect);
// The panel class and interface names of an effect class; empty for none.
QString propertiesViewControllerClassName(const QString& effectClass);
QString xibName(const QString& effectClass);
} // namespace EffectPanels
