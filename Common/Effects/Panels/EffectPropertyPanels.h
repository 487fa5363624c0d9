/*
 * Declares one settings panel per effect class, each pairing an effect's class name with the
 * controls that edit it. The base class drives them: the first call of view runs loadView,
 * awakeFromNib and viewDidLoad in that order, and viewWillAppear then asks bindingSpecs which
 * control goes with which key. The controls therefore have to exist by the end of loading, because
 * bind skips a null control without a word. The QPointers own nothing; they read null before
 * assignment and again once the widget is destroyed.
 */
#pragma once

#include "Common/Effects/Panels/EffectSettingsBaseViewController.h"

#include <QPointer>

#include <memory>

class EdgeControlView;
class EdgeEffectControlView;
class KRKColorWell;
class KRKFontMenuController;
class KRKPopUpButton;
class KRKSwitch;
class QLabel;
class QLineEdit;
class QSlider;
class QDoubleSpinBox;
class ShadowPickerView;

// The settings panels of the effects, one per kind. Each binds its controls both ways to keys
// of the effect it represents while it is shown; a represented object of another kind leaves
// a panel inert (no bindings).

class BorderEffectPropertiesViewController : public EffectSettingsBaseViewController {
public:
    using EffectSettingsBaseViewController::EffectSettingsBaseViewController;
    // Must equal the effect's className exactly, since panelEffect compares the two strings and
    // returns null on a difference.
    QString effectClassName() const override { return QStringLiteral("BorderEffect"); }
    void loadView() override;
    void awakeFromNib() override;
    KRKColorWell* strokeColorWell() const { return m_strokeColorWell; }
    // While the panel is shown this edits borderWidth: setting 6 here makes the effect's width
    // 6.0, and a width set on the effect appears here.
    QDoubleSpinBox* widthField() const { return m_width; }
    // Works on a scale of 0 to 100: a borderOpacity of 50 gives the effect's colour an alpha of
    // about 0.5.
    QSlider* opacitySlider() const { return m_opacity; }

protected:
    // Asked again at each viewWillAppear, so the specs can name the controls as they are at that
    // moment.
    QList<BindingSpec> bindingSpecs() override;

private:
    QPointer<KRKColorWell> m_strokeColorWell;
    QPointer<QDoubleSpinBox> m_width;
    QPointer<QSlider> m_opacity;
};

class EdgeEffectPropertiesViewController : public EffectSettingsBaseViewController {
public:
    using EffectSettingsBaseViewController::EffectSettingsBaseViewController;
    QString effectClassName() const override { return QStringLiteral("EdgeEffect"); }
    void loadView() override;
    void awakeFromNib() override;
    EdgeEffectControlView* controlView() const { return m_controlView; }

protected:
    QList<BindingSpec> bindingSpecs() override;

private:
    QPointer<EdgeEffectControlView> m_controlView;
    QPointer<QSlider> m_size;
};

class ShadowEffectPropertiesViewController : public EffectSettingsBaseViewController {
public:
    using EffectSettingsBaseViewController::EffectSettingsBaseViewController;
    QString effectClassName() const override { return QStringLiteral("ShadowEffect"); }
    void loadView() override;
    void awakeFromNib() override;
    // The base version remakes the bindings and sets its private m_bound flag, so an override has
    // to call it, or bindingsAreMade stays false.
    void viewWillAppear() override;
    // Reached from hideEvent. The base destructor calls removeBindings directly and not this
    // override.
    void viewDidDisappear() override;
    void setupColorPicker();
    void setupShadowPicker();
    // Dims the offset controls while the chosen direction casts no offset (none or centre).
    void toggleOffsetControls();
    ShadowPickerView* shadowPicker() const { return m_shadowPicker; }
    KRKColorWell* strokeColorWell() const { return m_strokeColorWell; }
    // Dimmed through a graphics opacity effect (0.5 while there is no offset), whereas the slider
    // and the field are disabled.
    QLabel* offsetLabel() const { return m_offsetLabel; }
    QSlider* offsetSlider() const { return m_offsetSlider; }
    QDoubleSpinBox* offsetField() const { return m_offsetField; }

protected:
    QList<BindingSpec> bindingSpecs() override;

private:
    QPointer<ShadowPickerView> m_shadowPicker;
    QPointer<KRKColorWell> m_strokeColorWell;
    QPointer<QLabel> m_offsetLabel;
    QPointer<QSlider> m_offsetSlider;
    QPointer<QDoubleSpinBox> m_offsetField;
    QPointer<QSlider> m_blur;
    QPointer<QSlider> m_opacity;
    // A connection handle does not disconnect when it is destroyed or overwritten; it has to be
    // passed to QObject::disconnect before another is stored, or the old connection keeps firing.
    QMetaObject::Connection m_pickerObservation;
};

class PerspectiveEffectPropertiesViewController : public EffectSettingsBaseViewController {
public:
    using EffectSettingsBaseViewController::EffectSettingsBaseViewController;
    QString effectClassName() const override { return QStringLiteral("PerspectiveEffect"); }
    void loadView() override;
    void awakeFromNib() override;

protected:
    QList<BindingSpec> bindingSpecs() override;

private:
    QPointer<QSlider> m_x, m_y;
};

class ReflectionEffectPropertiesViewController : public EffectSettingsBaseViewController {
public:
    using EffectSettingsBaseViewController::EffectSettingsBaseViewController;
    QString effectClassName() const override { return QStringLiteral("ReflectionEffect"); }
    void loadView() override;
    void awakeFromNib() override;

protected:
    QList<BindingSpec> bindingSpecs() override;

private:
    QPointer<QSlider> m_visible, m_transparency;
};

class FadeEffectPropertiesViewController : public EffectSettingsBaseViewController {
public:
    using EffectSettingsBaseViewController::EffectSettingsBaseViewController;
    QString effectClassName() const override { return QStringLiteral("FadeEffect"); }
    void loadView() override;
    void awakeFromNib() override;
    EdgeControlView* controlView() const { return m_controlView; }

protected:
    QList<BindingSpec> bindingSpecs() override;

private:
    // Holds the chosen sides as bits; the edge panel uses a different view class, which also has a
    // style menu.
    QPointer<EdgeControlView> m_controlView;
    QPointer<QSlider> m_size, m_intensity;
};

class FilterEffectPropertiesViewController : public EffectSettingsBaseViewController {
public:
    using EffectSettingsBaseViewController::EffectSettingsBaseViewController;
    QString effectClassName() const override { return QStringLiteral("FilterEffect"); }
    void loadView() override;
    void awakeFromNib() override;

protected:
    QList<BindingSpec> bindingSpecs() override;

private:
    QPointer<KRKPopUpButton> m_kind;
    QPointer<QSlider> m_intensity;
};

// The capture information panel: five switches choosing the band's texts, the custom text
// (copied to the effect at every keystroke, not bound), the band and text colours and the
// font family through the kit's font menu.
class CaptureInfoPropertiesViewController : public EffectSettingsBaseViewController {
public:
    // Declared here instead of inherited, because a constructor may have to destroy the members
    // built so far, and the type held by m_fontMenuController is incomplete in this header.
    explicit CaptureInfoPropertiesViewController(const EffectRef& representedObject,
                                                 QWidget* parent = nullptr);
    // Has to be defined where KRKFontMenuController is complete, since the unique_ptr deletes it
    // there.
    ~CaptureInfoPropertiesViewController() override;
    QString effectClassName() const override { return QStringLiteral("CaptureInfoEffect"); }
    void loadView() override;
    void awakeFromNib() override;
    void viewDidLoad() override;
    void viewWillAppear() override;
    void setupFontNamePopUp();
    // The custom text field is enabled exactly while shouldShowCustomText is on.
    void enableCustomTextField();
    // Writes the field's text to customText on every edit, so typing "Ab" gives the effect "A" and
    // then "Ab".
    void controlTextDidChange();

    // Null when the represented object is not a capture information effect.
    class CaptureInfoEffect* effect() const;
    KRKSwitch* showCustomText() const { return m_showCustomText; }
    KRKSwitch* showAppNameSwitch() const { return m_showAppName; }
    QLineEdit* customText() const { return m_customText; }
    KRKPopUpButton* fontFamilyPopUp() const { return m_fontFamilyPopUp; }
    // Null until the menu is set up, and still null after showing when the represented object is
    // of another class.
    KRKFontMenuController* fontMenuController() const { return m_fontMenuController.get(); }

protected:
    QList<BindingSpec> bindingSpecs() override;

private:
    QPointer<KRKSwitch> m_showAppName, m_showAppVersion, m_showDateAndTime, m_showOSInfo,
        m_showCustomText;
    QPointer<QLineEdit> m_customText;
    QPointer<KRKColorWell> m_fillColorWell;
    QPointer<KRKPopUpButton> m_fontFamilyPopUp;
    QPointer<KRKColorWell> m_fontColorWell;
    // Owned here, so it is destroyed with this class's members, before the QWidget base deletes
    // the child widgets.
    std::unique_ptr<KRKFontMenuController> m_fontMenuController;
};
