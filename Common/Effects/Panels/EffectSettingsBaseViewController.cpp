/*
 * Runs the life cycle the effect panels share: building the view once, binding on show and
 * unbinding on hide. A show event loads the view first and then binds, because the binding specs
 * name controls that loading creates. m_loaded guards the building and m_bound the binding, and
 * every path to the effect goes through panelEffect, so an effect of another class is neither
 * bound nor previewed.
 */
#include "Common/Effects/Panels/EffectSettingsBaseViewController.h"

#include "Common/Effects/Panels/EffectPreview.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Model/KeyValueMarker.h"

EffectSettingsBaseViewController::EffectSettingsBaseViewController(
    const EffectRef& representedObject, QWidget* parent)
    : QWidget(parent), m_effect(representedObject) {}

EffectSettingsBaseViewController::~EffectSettingsBaseViewController() {
    // The list holds only QPointers, so the bindings must be deleted here; m_effect is still alive
    // at this point.
    removeBindings();
}

EffectRef EffectSettingsBaseViewController::panelEffect() const {
    // Calls a pure virtual method, so it must not be used from this class's constructor or
    // destructor.
    return m_effect && m_effect->className() == effectClassName() ? m_effect : nullptr;
}

QWidget* EffectSettingsBaseViewController::view() {
    if (!m_loaded) {
        // Set before the hooks run, so that a hook that calls view() does not start the loading
        // again.
        m_loaded = true;
        loadView();
        awakeFromNib();
        viewDidLoad();
    }
    return this;
}

void EffectSettingsBaseViewController::setEffectPreviewHidden(bool hidden) {
    // Stored before view() loads the panel, so that setPanelSize creates the preview already
    // hidden.
    m_previewHidden = hidden;
    if (m_preview)
        m_preview->setHidden(hidden);
    if (!hidden)
        return;
    view();
    if (!m_preview)
        return;
    // The preview's frame in a y-up view: its origin is its distance from the bottom edge.
    const int previewOriginY = height() - m_preview->geometry().bottom() - 1;
    // With 200 for the controls the panel is 340 high and the preview's origin is 10, which leaves
    // 340 - (120 + 10) = 210. Hiding again gives an origin of -120, which cancels the 120, so the
    // height stays 210.
    const int newHeight = std::max(0, height() - (m_preview->height() + previewOriginY));
    setFixedHeight(newHeight);
}

void EffectSettingsBaseViewController::setupPreviewWithObserverKeys(const QStringList& keys) {
    if (m_previewHidden || !m_preview || !panelEffect())
        return;
    m_preview->setEffect(m_effect);
    m_preview->setObserverKeys(keys);
}

void EffectSettingsBaseViewController::focusFirstControl() {
    // isVisibleTo(this) also accepts controls of a panel that is not on screen yet.
    for (QWidget* control : findChildren<QWidget*>())
        if ((control->focusPolicy() & Qt::TabFocus) && control->isVisibleTo(this) &&
            control->isEnabled()) {
            control->setFocus(Qt::PopupFocusReason);
            return;
        }
}

void EffectSettingsBaseViewController::setPanelSize(int width, int controlsHeight) {
    const int height = controlsHeight + kPreviewHeight + 2 * kPreviewBottomMargin;
    setFixedSize(width, height);
    if (!m_preview)
        m_preview = new EffectPreview(this);
    m_preview->setGeometry(kPreviewBottomMargin, height - kPreviewBottomMargin - kPreviewHeight,
                           width - 2 * kPreviewBottomMargin, kPreviewHeight);
    m_preview->setHidden(m_previewHidden);
}

void EffectSettingsBaseViewController::bind(QWidget* control, const char* property,
                                            const QString& key, Platform::BindingOptions options) {
    if (!panelEffect() || !control)
        return;
    auto* binding =
        property ? new Platform::Binding(control, property, m_effect, key, std::move(options))
                 : new Platform::Binding(control, m_effect, key, std::move(options));
    m_bindings.append(binding);
}

void EffectSettingsBaseViewController::removeBindings() {
    // A binding already destroyed elsewhere reads as null here, and deleting null does nothing.
    for (const QPointer<Platform::Binding>& binding : std::as_const(m_bindings))
        delete binding.data();
    m_bindings.clear();
    m_bound = false;
}

void EffectSettingsBaseViewController::viewWillAppear() {
    // A panel shown again binds anew, never twice.
    removeBindings();
    if (!panelEffect())
        return;
    for (BindingSpec& spec : bindingSpecs())
        bind(spec.control, spec.property, spec.key, std::move(spec.options));
    m_bound = true;
}

void EffectSettingsBaseViewController::viewDidDisappear() {
    removeBindings();
}

Platform::BindingOptions EffectSettingsBaseViewController::colorOptions() {
    Platform::BindingOptions options;
    options.transformer = std::make_shared<Platform::ValueTransformer>(
        [](const QVariant& value) -> QVariant {
            // A value that is not a platform colour passes through unchanged.
            return value.canConvert<Platform::Color>()
                       ? QVariant(value.value<Platform::Color>().toQColor())
                       : value;
        },
        [](const QVariant& value) -> QVariant {
            return QVariant::fromValue(Platform::Color::fromQColor(value.value<QColor>()));
        });
    return options;
}

Platform::BindingOptions EffectSettingsBaseViewController::multipleValuesOptions() {
    Platform::BindingOptions options;
    options.multipleValuesPlaceholder = QVariant();
    return options;
}

void EffectSettingsBaseViewController::showEvent(QShowEvent* event) {
    view();
    // Skips the work when viewWillAppear was already called by hand.
    if (!m_bound)
        viewWillAppear();
    QWidget::showEvent(event);
}

void EffectSettingsBaseViewController::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Qt also sends hide events when a window is minimised, so the bindings go then too and come
    // back with the next show event.
    viewDidDisappear();
}
