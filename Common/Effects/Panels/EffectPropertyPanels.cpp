/*
 * Builds the settings panels of eight effect kinds and picks the one that fits an effect. In a
 * panel, loadView creates the labelled controls, awakeFromNib prepares them and names the effect
 * keys that redraw the preview, and bindingSpecs pairs controls with effect keys. loadView has to
 * come first, because the other two use the widgets it stores. The capture information panel also
 * handles its text and font outside the bindings. The table at the end leads from an effect's
 * class name, through its kind, to a panel's names and maker.
 */
#include "Common/Effects/Panels/EffectPropertyPanels.h"

#include "Common/Effects/CaptureInfoEffect.h"
#include "Common/Effects/EffectKinds.h"
#include "Common/Effects/Panels/EdgeControlView.h"
#include "Common/Effects/Panels/EffectPreview.h"
#include "Common/VistrelCommon/Controls/ShadowPickerView.h"
#include "Libraries/KorvaneKit/KRKColorWell.h"
#include "Libraries/KorvaneKit/KRKFontMenuController.h"
#include "Libraries/KorvaneKit/KRKPopUpButton.h"
#include "Libraries/KorvaneKit/KRKSwitch.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Graphics/Shadow.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

namespace {

constexpr int kPanelWidth = 240;
// Panel heights are reckoned by hand from this: three rows take 3 * 30 + 16 = 106 pixels. The
// controls area has a fixed geometry and does not grow, so a row added to a form needs its
// loadView's sum raised as well.
constexpr int kRowHeight = 30;

// The English text is itself the key looked up in the Localizable table, so rewording a label also
// changes the entry it asks for.
QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

// The controls area of a panel: a form of labelled rows at the panel's top, `rows` high.
QFormLayout* formAtTop(QWidget* panel, int controlsHeight) {
    auto* area = new QWidget(panel);
    area->setObjectName(QStringLiteral("PanelControls"));
    // No layout of the panel manages this area, so its place and size are exactly what is set
    // here. Controls made with the panel as parent move under the area when they are added to the
    // form, and are deleted along with it.
    area->setGeometry(0, 0, kPanelWidth, controlsHeight);
    auto* form = new QFormLayout(area);
    form->setContentsMargins(12, 10, 12, 0);
    form->setVerticalSpacing(6);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return form;
}

QSlider* slider(QWidget* parent, int minimum, int maximum, const char* name) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    // The range also limits values set from code: a slider running from 5 to 100 that is given 3
    // stands at 5.
    s->setRange(minimum, maximum);
    s->setObjectName(QLatin1String(name));
    // The effect hears the value where the person lets go, as one change.
    s->setTracking(false);
    return s;
}

QDoubleSpinBox* numberField(QWidget* parent, double minimum, double maximum, const char* name) {
    auto* f = new QDoubleSpinBox(parent);
    f->setRange(minimum, maximum);
    // Without decimals the field rounds what it is given, so 2.6 is held as 3.
    f->setDecimals(0);
    // Typed digits are reported on Enter or when focus leaves, so typing 120 gives one change
    // instead of 1, 12 and 120.
    f->setKeyboardTracking(false);
    f->setObjectName(QLatin1String(name));
    return f;
}

KRKColorWell* colorWell(QWidget* parent, const char* name) {
    auto* well = new KRKColorWell(parent);
    well->setObjectName(QLatin1String(name));
    return well;
}

// Settings shared by the wells of the border, shadow and capture information panels. The drawing
// style stays with the callers because it differs: 5 for border and shadow, 4 for the band fill,
// and none set for the text colour.
void configureWell(KRKColorWell* well) {
    well->setAllowsTransparentOption(false);
    well->setHasShadow(false);
    well->setDisablePopoverCloseAnimation(true);
    well->setHidesDuringEyedropper(false);
}

} // namespace

// Border.

void BorderEffectPropertiesViewController::loadView() {
    setObjectName(QStringLiteral("BorderProperties"));
    QFormLayout* form = formAtTop(this, 3 * kRowHeight + 16);
    m_width = numberField(this, 1, 200, "BorderWidth");
    m_opacity = slider(this, 0, 100, "BorderOpacity");
    m_strokeColorWell = colorWell(this, "BorderColor");
    form->addRow(localized("Width:"), m_width);
    form->addRow(localized("Opacity:"), m_opacity);
    form->addRow(localized("Color:"), m_strokeColorWell);
    setPanelSize(kPanelWidth, 3 * kRowHeight + 16);
}

void BorderEffectPropertiesViewController::awakeFromNib() {
    m_strokeColorWell->setDrawingStyle(5);
    configureWell(m_strokeColorWell);
    // These are the same keys that bindingSpecs binds, so an edit to any of the three controls
    // redraws the preview. A control added there needs its key here too, or the picture will not
    // follow it.
    setupPreviewWithObserverKeys({QStringLiteral("effectColor"), QStringLiteral("borderOpacity"),
                                  QStringLiteral("borderWidth")});
}

QList<EffectSettingsBaseViewController::BindingSpec>
BorderEffectPropertiesViewController::bindingSpecs() {
    // A row names the control, its property, the effect key and the options. Sliders and number
    // fields pass a null property name; wells, switches, pop-ups and side selectors name the
    // property to bind.
    return {{m_strokeColorWell, "color", QStringLiteral("effectColor"), colorOptions()},
            {m_width, nullptr, QStringLiteral("borderWidth"), {}},
            {m_opacity, nullptr, QStringLiteral("borderOpacity"), {}}};
}

// Edge.

void EdgeEffectPropertiesViewController::loadView() {
    setObjectName(QStringLiteral("EdgeProperties"));
    // The selector takes 90, the height of its size hint, the slider row 30, and margins and
    // spacing 26, which makes 146.
    const int controlsHeight = 90 + kRowHeight + 26;
    QFormLayout* form = formAtTop(this, controlsHeight);
    m_controlView = new EdgeEffectControlView(this);
    // This gives the selector its 120 by 90 pixels before awakeFromNib runs. The outlines of the
    // sides are built there from the bounds of that moment and are not rebuilt later, so without
    // it clicks could be tested against outlines of another size.
    m_controlView->setFixedSize(m_controlView->sizeHint());
    m_size = slider(this, 5, 100, "EdgeSize");
    form->addRow(localized("Sides:"), m_controlView);
    form->addRow(localized("Size:"), m_size);
    setPanelSize(kPanelWidth, controlsHeight);
}

void EdgeEffectPropertiesViewController::awakeFromNib() {
    m_controlView->awakeFromNib();
    setupPreviewWithObserverKeys({QStringLiteral("edgeEffectSides"),
                                  QStringLiteral("edgeEffectStyle"),
                                  QStringLiteral("edgeEffectSize")});
}

QList<EffectSettingsBaseViewController::BindingSpec>
EdgeEffectPropertiesViewController::bindingSpecs() {
    // One widget feeds two keys here: the sides as a bit mask, where left and bottom together are
    // 1 + 8 = 9, and the style picked from its centre button.
    return {{m_controlView, "ctrlEdgeEffectsSides", QStringLiteral("edgeEffectSides"),
             multipleValuesOptions()},
            {m_controlView, "ctrlEdgeEffectStyle", QStringLiteral("edgeEffectStyle"),
             multipleValuesOptions()},
            {m_size, nullptr, QStringLiteral("edgeEffectSize"), {}}};
}

// Shadow.

void ShadowEffectPropertiesViewController::loadView() {
    setObjectName(QStringLiteral("ShadowProperties"));
    // The picker takes 80, the distance, blur, opacity and colour rows 4 * 30 = 120, and spacing
    // 30, which makes 230.
    const int controlsHeight = 80 + 4 * kRowHeight + 30;
    QFormLayout* form = formAtTop(this, controlsHeight);
    m_shadowPicker = new ShadowPickerView(QRect(0, 0, 80, 80), this);
    m_shadowPicker->setFixedSize(80, 80);
    m_strokeColorWell = colorWell(this, "ShadowColor");
    m_opacity = slider(this, 0, 100, "ShadowOpacity");
    // The label is kept as a member because toggleOffsetControls dims it together with the slider
    // and the field.
    m_offsetLabel = new QLabel(localized("Distance:"), this);
    auto* offsetRow = new QWidget(this);
    auto* offsetLayout = new QHBoxLayout(offsetRow);
    offsetLayout->setContentsMargins(0, 0, 0, 0);
    m_offsetSlider = slider(offsetRow, 0, 50, "ShadowOffset");
    // The field has the same 0 to 50 range as the slider because both are bound to
    // shadowEffectOffsetMultiplier. With different ranges, one control could cut off a value that
    // the other accepts.
    m_offsetField = numberField(offsetRow, 0, 50, "ShadowOffsetField");
    offsetLayout->addWidget(m_offsetSlider, 1);
    offsetLayout->addWidget(m_offsetField);
    m_blur = slider(this, 0, 50, "ShadowBlur");
    form->addRow(localized("Direction:"), m_shadowPicker);
    form->addRow(m_offsetLabel, offsetRow);
    form->addRow(localized("Blur:"), m_blur);
    form->addRow(localized("Opacity:"), m_opacity);
    form->addRow(localized("Color:"), m_strokeColorWell);
    setPanelSize(kPanelWidth, controlsHeight);
}

void ShadowEffectPropertiesViewController::awakeFromNib() {
    setupColorPicker();
    setupShadowPicker();
    // This reads the picker's selection, so it has to follow setupShadowPicker, which makes that
    // selection.
    toggleOffsetControls();
    setupPreviewWithObserverKeys(
        {QStringLiteral("effectShadowControlShadow"), QStringLiteral("effectColor"),
         QStringLiteral("shadowEffectOpacity"), QStringLiteral("shadowEffectOffsetMultiplier"),
         QStringLiteral("shadowEffectBlurRadius")});
}

void ShadowEffectPropertiesViewController::setupColorPicker() {
    m_strokeColorWell->setDrawingStyle(5);
    configureWell(m_strokeColorWell);
}

void ShadowEffectPropertiesViewController::setupShadowPicker() {
    m_shadowPicker->setDefaultShadowOffset(1.0);
    m_shadowPicker->setShadowControlHasShadow(false);
    m_shadowPicker->generateShadows();
    const EffectRef effect = panelEffect();
    const QVariant current =
        effect ? effect->valueForKey(QStringLiteral("effectShadowControlShadow")) : QVariant();
    // canConvert alone would also accept another type with a registered conversion; comparing the
    // meta types admits only a stored Platform::Shadow. An invalid variant, as when there is no
    // effect, fails here too, and the picker then starts with the default shadow instead of none.
    if (current.canConvert<Platform::Shadow>() &&
        current.metaType() == QMetaType::fromType<Platform::Shadow>())
        m_shadowPicker->setSelectedShadowVariant(current);
    else
        m_shadowPicker->setSelectedShadow(ShadowPickerView::shadowWithOffset(1.0, -1.0, 5.0));
    m_shadowPicker->setControlEnabled(true);
}

// Distance has no direction to work along when no shadow is selected or when its offset is zero,
// so the slider and field are disabled and the label drops to half opacity. A selection such as
// (1, -1) enables them again.
void ShadowEffectPropertiesViewController::toggleOffsetControls() {
    const auto& shadow = m_shadowPicker->selectedShadow();
    const bool hasOffset = shadow && !shadow->offset().isNull();
    // The label owns its graphics effect, and setting a new one deletes the old. The existing one
    // is therefore looked up and reused, and only the first call creates it.
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(m_offsetLabel->graphicsEffect());
    if (!dim) {
        dim = new QGraphicsOpacityEffect(m_offsetLabel);
        m_offsetLabel->setGraphicsEffect(dim);
    }
    dim->setOpacity(hasOffset ? 1.0 : 0.5);
    m_offsetSlider->setEnabled(hasOffset);
    m_offsetField->setEnabled(hasOffset);
}

void ShadowEffectPropertiesViewController::viewWillAppear() {
    EffectSettingsBaseViewController::viewWillAppear();
    if (!panelEffect())
        return;
    // Dropping the former connection first keeps a panel that appears twice without disappearing
    // from running the handler twice per selection. On the first showing there is nothing to drop,
    // and the call does nothing.
    disconnect(m_pickerObservation);
    m_pickerObservation = connect(m_shadowPicker, &ShadowPickerView::selectedShadowChanged, this,
                                  [this] { toggleOffsetControls(); });
    // The connection reports only later selections, so the present one is applied by hand.
    toggleOffsetControls();
}

void ShadowEffectPropertiesViewController::viewDidDisappear() {
    EffectSettingsBaseViewController::viewDidDisappear();
    // While the panel is hidden, selection changes no longer reach the distance controls;
    // viewWillAppear connects again and brings them up to date.
    disconnect(m_pickerObservation);
}

QList<EffectSettingsBaseViewController::BindingSpec>
ShadowEffectPropertiesViewController::bindingSpecs() {
    return {{m_shadowPicker, "selectedShadow", QStringLiteral("effectShadowControlShadow"),
             multipleValuesOptions()},
            {m_strokeColorWell, "color", QStringLiteral("effectColor"), colorOptions()},
            {m_offsetSlider, nullptr, QStringLiteral("shadowEffectOffsetMultiplier"), {}},
            {m_offsetField, nullptr, QStringLiteral("shadowEffectOffsetMultiplier"), {}},
            {m_blur, nullptr, QStringLiteral("shadowEffectBlurRadius"), {}},
            {m_opacity, nullptr, QStringLiteral("shadowEffectOpacity"), {}}};
}

// Perspective.

void PerspectiveEffectPropertiesViewController::loadView() {
    setObjectName(QStringLiteral("PerspectiveProperties"));
    QFormLayout* form = formAtTop(this, 2 * kRowHeight + 16);
    // Zero lies in the middle of the range, so the sign of the value gives the direction of the
    // turn.
    m_x = slider(this, -60, 60, "PerspectiveX");
    m_y = slider(this, -60, 60, "PerspectiveY");
    // The names cross over on purpose of the axes: turning about the y axis moves the picture's
    // left and right sides, so m_y, bound to yRotation, stands in the horizontal row and m_x in
    // the vertical one.
    form->addRow(localized("Horizontal:"), m_y);
    form->addRow(localized("Vertical:"), m_x);
    setPanelSize(kPanelWidth, 2 * kRowHeight + 16);
}

void PerspectiveEffectPropertiesViewController::awakeFromNib() {
    setupPreviewWithObserverKeys({QStringLiteral("xRotation"), QStringLiteral("yRotation")});
}

QList<EffectSettingsBaseViewController::BindingSpec>
PerspectiveEffectPropertiesViewController::bindingSpecs() {
    return {{m_x, nullptr, QStringLiteral("xRotation"), {}},
            {m_y, nullptr, QStringLiteral("yRotation"), {}}};
}

// Reflection.

void ReflectionEffectPropertiesViewController::loadView() {
    setObjectName(QStringLiteral("ReflectionProperties"));
    QFormLayout* form = formAtTop(this, 2 * kRowHeight + 16);
    m_visible = slider(this, 0, 100, "ReflectionVisible");
    m_transparency = slider(this, 0, 100, "ReflectionTransparency");
    form->addRow(localized("Reflection:"), m_visible);
    form->addRow(localized("Transparency:"), m_transparency);
    // This is the same sum that formAtTop was given, 2 * 30 + 16 = 76; the two have to change
    // together.
    setPanelSize(kPanelWidth, 2 * kRowHeight + 16);
}

void ReflectionEffectPropertiesViewController::awakeFromNib() {
    setupPreviewWithObserverKeys(
        {QStringLiteral("visibleAmount"), QStringLiteral("transparencyAmount")});
}

QList<EffectSettingsBaseViewController::BindingSpec>
ReflectionEffectPropertiesViewController::bindingSpecs() {
    return {{m_visible, nullptr, QStringLiteral("visibleAmount"), {}},
            {m_transparency, nullptr, QStringLiteral("transparencyAmount"), {}}};
}

// Fade.

void FadeEffectPropertiesViewController::loadView() {
    setObjectName(QStringLiteral("FadeEffectProperties"));
    // The selector takes 90, the two slider rows 60, and margins and spacing 30, which makes 180.
    const int controlsHeight = 90 + 2 * kRowHeight + 30;
    QFormLayout* form = formAtTop(this, controlsHeight);
    // This is the plain selector with the four sides only; the centre button for styles belongs to
    // the subclass used in the edge panel.
    m_controlView = new EdgeControlView(this);
    m_controlView->setFixedSize(m_controlView->sizeHint());
    m_size = slider(this, 5, 200, "FadeSize");
    m_intensity = slider(this, 0, 100, "FadeIntensity");
    form->addRow(localized("Sides:"), m_controlView);
    form->addRow(localized("Size:"), m_size);
    form->addRow(localized("Intensity:"), m_intensity);
    setPanelSize(kPanelWidth, controlsHeight);
}

void FadeEffectPropertiesViewController::awakeFromNib() {
    // The sides are laid out from the selector's current bounds, so this relies on the fixed size
    // set in loadView.
    m_controlView->awakeFromNib();
    setupPreviewWithObserverKeys({QStringLiteral("fadeEffectSides"),
                                  QStringLiteral("fadeEffectSize"),
                                  QStringLiteral("fadeEffectIntensity")});
}

QList<EffectSettingsBaseViewController::BindingSpec>
FadeEffectPropertiesViewController::bindingSpecs() {
    // The property is the one the edge panel binds, but the key is the fade's own. Top and bottom
    // together arrive as 4 + 8 = 12.
    return {{m_controlView, "ctrlEdgeEffectsSides", QStringLiteral("fadeEffectSides"),
             multipleValuesOptions()},
            {m_size, nullptr, QStringLiteral("fadeEffectSize"), {}},
            {m_intensity, nullptr, QStringLiteral("fadeEffectIntensity"), {}}};
}

// Colour filter.

void FilterEffectPropertiesViewController::loadView() {
    setObjectName(QStringLiteral("FilterProperties"));
    QFormLayout* form = formAtTop(this, 2 * kRowHeight + 16);
    m_kind = new KRKPopUpButton(this);
    m_kind->setObjectName(QStringLiteral("FilterKind"));
    // The order of the titles carries meaning, since the index is bound to filterEffectType:
    // Monochrome is 0, Sepia 1, Invert 2 and Sharpen 3. Moving a title would make it select a
    // different type.
    for (const char* title : {"Monochrome", "Sepia", "Invert", "Sharpen"})
        m_kind->addItemWithTitle(localized(title));
    m_intensity = slider(this, 0, 100, "FilterIntensity");
    form->addRow(localized("Filter:"), m_kind);
    form->addRow(localized("Intensity:"), m_intensity);
    setPanelSize(kPanelWidth, 2 * kRowHeight + 16);
}

void FilterEffectPropertiesViewController::awakeFromNib() {
    setupPreviewWithObserverKeys(
        {QStringLiteral("filterEffectType"), QStringLiteral("filterIntensity")});
}

QList<EffectSettingsBaseViewController::BindingSpec>
FilterEffectPropertiesViewController::bindingSpecs() {
    // Binding the index and not the title keeps the value independent of the language the titles
    // are shown in.
    return {{m_kind, "currentIndex", QStringLiteral("filterEffectType"), {}},
            {m_intensity, nullptr, QStringLiteral("filterIntensity"), {}}};
}

// Capture information.

CaptureInfoPropertiesViewController::CaptureInfoPropertiesViewController(
    const EffectRef& representedObject, QWidget* parent)
    : EffectSettingsBaseViewController(representedObject, parent) {}

// KRKFontMenuController is a complete type here, which deleting it through m_fontMenuController
// requires.
CaptureInfoPropertiesViewController::~CaptureInfoPropertiesViewController() = default;

// The result is null without an effect and also for an effect of another kind, so callers test it
// before use. The plain pointer does not keep the effect alive.
CaptureInfoEffect* CaptureInfoPropertiesViewController::effect() const {
    return dynamic_cast<CaptureInfoEffect*>(panelEffect().get());
}

void CaptureInfoPropertiesViewController::loadView() {
    setObjectName(QStringLiteral("CaptureInfoProperties"));
    // Nine rows are added below, the unlabelled text field included: 9 * 30 + 16 = 286.
    const int controlsHeight = 9 * kRowHeight + 16;
    QFormLayout* form = formAtTop(this, controlsHeight);
    const auto makeSwitch = [this](const char* name) {
        auto* s = new KRKSwitch(this);
        s->setObjectName(QLatin1String(name));
        return s;
    };
    m_showAppName = makeSwitch("ShowAppName");
    m_showAppVersion = makeSwitch("ShowAppVersion");
    m_showDateAndTime = makeSwitch("ShowDateAndTime");
    m_showOSInfo = makeSwitch("ShowOSInfo");
    m_showCustomText = makeSwitch("ShowCustomText");
    m_customText = new QLineEdit(this);
    m_customText->setObjectName(QStringLiteral("CustomText"));
    m_fillColorWell = colorWell(this, "BandColor");
    m_fontFamilyPopUp = new KRKPopUpButton(this);
    m_fontFamilyPopUp->setObjectName(QStringLiteral("FontFamily"));
    m_fontColorWell = colorWell(this, "FontColor");
    form->addRow(localized("Application:"), m_showAppName);
    form->addRow(localized("Version:"), m_showAppVersion);
    form->addRow(localized("Date and Time:"), m_showDateAndTime);
    form->addRow(localized("Operating System:"), m_showOSInfo);
    form->addRow(localized("Custom Text:"), m_showCustomText);
    // The empty label keeps the text field in the column of the controls, right under the switch
    // that enables it.
    form->addRow(QString(), m_customText);
    form->addRow(localized("Fill:"), m_fillColorWell);
    form->addRow(localized("Font:"), m_fontFamilyPopUp);
    form->addRow(localized("Text Color:"), m_fontColorWell);
    connect(m_showCustomText, &KRKSwitch::onChanged, this, [this] { enableCustomTextField(); });
    setPanelSize(kPanelWidth, controlsHeight);
}

void CaptureInfoPropertiesViewController::awakeFromNib() {
    m_fillColorWell->setDrawingStyle(4);
    configureWell(m_fillColorWell);
    configureWell(m_fontColorWell);
    // The custom text and the font are watched here although bindingSpecs has no row for them, so
    // changes to them redraw the preview as well.
    setupPreviewWithObserverKeys(
        {QStringLiteral("shouldShowAppName"), QStringLiteral("shouldShowAppVersion"),
         QStringLiteral("shouldShowDateAndTime"), QStringLiteral("shouldShowOSInfo"),
         QStringLiteral("shouldShowCustomText"), QStringLiteral("customText"),
         QStringLiteral("effectColor"), QStringLiteral("effectFont"),
         QStringLiteral("effectFontColor")});
}

void CaptureInfoPropertiesViewController::viewDidLoad() {
    // textEdited is sent for the user's typing but not for setText, so filling the field in
    // viewWillAppear does not write the text back to the effect.
    connect(m_customText, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    setupFontNamePopUp();
}

void CaptureInfoPropertiesViewController::setupFontNamePopUp() {
    // Without a capture information effect no controller is made, which is why viewWillAppear
    // tests the pointer before updating the menu.
    if (CaptureInfoEffect* info = effect())
        m_fontMenuController =
            std::make_unique<KRKFontMenuController>(m_fontFamilyPopUp, nullptr, info);
}

void CaptureInfoPropertiesViewController::viewWillAppear() {
    EffectSettingsBaseViewController::viewWillAppear();
    CaptureInfoEffect* info = effect();
    if (!info)
        return;
    // The switch's signal covers later flips only; this sets the field's state for the present
    // showing.
    enableCustomTextField();
    // No binding fills this field, so the text is copied from the effect each time the panel
    // appears.
    m_customText->setText(info->customText());
    if (m_fontMenuController)
        m_fontMenuController->updateFontMenu();
}

void CaptureInfoPropertiesViewController::enableCustomTextField() {
    m_customText->setEnabled(m_showCustomText->isOn());
}

void CaptureInfoPropertiesViewController::controlTextDidChange() {
    // The text is written at every edit, so typing three letters sets it three times, whereas the
    // sliders report once on release.
    if (CaptureInfoEffect* info = effect())
        info->setValue(m_customText->text(), QStringLiteral("customText"));
}

QList<EffectSettingsBaseViewController::BindingSpec>
CaptureInfoPropertiesViewController::bindingSpecs() {
    // The custom text and font have no row: controlTextDidChange writes the text, and the font
    // menu controller is given the effect itself.
    return {{m_showAppName, "on", QStringLiteral("shouldShowAppName"), {}},
            {m_showAppVersion, "on", QStringLiteral("shouldShowAppVersion"), {}},
            {m_showDateAndTime, "on", QStringLiteral("shouldShowDateAndTime"), {}},
            {m_showOSInfo, "on", QStringLiteral("shouldShowOSInfo"), {}},
            {m_showCustomText, "on", QStringLiteral("shouldShowCustomText"), {}},
            {m_fillColorWell, "color", QStringLiteral("effectColor"), colorOptions()},
            {m_fontColorWell, "color", QStringLiteral("effectFontColor"), colorOptions()}};
}

// The table of makers, standing in for the lookup of the panel class by its name.

namespace {

// Literals and a function pointer are all a row holds, which lets the whole table be a
// compile-time constant that the static_assert can examine.
struct PanelEntry {
    BaseEffect::EffectType type;
    const char* panelClass;
    const char* xibName;
    EffectSettingsBaseViewController* (*make)(const EffectRef&, QWidget*);
};

// Gives every panel class a maker of one common signature, so its address fits the table. A panel
// class needs a constructor taking the effect and the parent.
template <typename Panel>
EffectSettingsBaseViewController* makePanel(const EffectRef& effect, QWidget* parent) {
    return new Panel(effect, parent);
}

// Lookup goes by type, so the order of the rows is free. The second name in a row equals the
// object name that the panel's loadView sets, and the two should be changed together.
constexpr PanelEntry kPanels[] = {
    {BaseEffect::Border, "BorderEffectPropertiesViewController", "BorderProperties",
     &makePanel<BorderEffectPropertiesViewController>},
    {BaseEffect::Edge, "EdgeEffectPropertiesViewController", "EdgeProperties",
     &makePanel<EdgeEffectPropertiesViewController>},
    {BaseEffect::Shadow, "ShadowEffectPropertiesViewController", "ShadowProperties",
     &makePanel<ShadowEffectPropertiesViewController>},
    {BaseEffect::Perspective, "PerspectiveEffectPropertiesViewController", "PerspectiveProperties",
     &makePanel<PerspectiveEffectPropertiesViewController>},
    {BaseEffect::Reflection, "ReflectionEffectPropertiesViewController", "ReflectionProperties",
     &makePanel<ReflectionEffectPropertiesViewController>},
    {BaseEffect::Fade, "FadeEffectPropertiesViewController", "FadeEffectProperties",
     &makePanel<FadeEffectPropertiesViewController>},
    {BaseEffect::Filter, "FilterEffectPropertiesViewController", "FilterProperties",
     &makePanel<FilterEffectPropertiesViewController>},
    {BaseEffect::CaptureInfo, "CaptureInfoPropertiesViewController", "CaptureInfoProperties",
     &makePanel<CaptureInfoPropertiesViewController>},
};
static_assert(EffectKinds::coversEveryKind(kPanels), "every effect kind has its settings panel");

// The class name is first turned into an effect kind, and the kind's type then finds the row. An
// unknown name has no kind, matches no row and gives null, which the functions below turn into an
// empty name or no panel.
const PanelEntry* entryFor(const QString& effectClass) {
    const EffectKindRecord* kind = EffectKinds::forClassName(effectClass);
    for (const PanelEntry& entry : kPanels)
        if (kind && entry.type == kind->type)
            return &entry;
    return nullptr;
}

} // namespace

namespace EffectPanels {

QString propertiesViewControllerClassName(const QString& effectClass) {
    const PanelEntry* entry = entryFor(effectClass);
    return entry ? QString::fromLatin1(entry->panelClass) : QString();
}

QString xibName(const QString& effectClass) {
    const PanelEntry* entry = entryFor(effectClass);
    return entry ? QString::fromLatin1(entry->xibName) : QString();
}

// A missing effect answers false before its class name is asked for. Otherwise the test is a
// non-empty layout name, so a row with an empty one would count as having no panel.
bool hasPanel(const EffectRef& effect) {
    return effect && !xibName(effect->className()).isEmpty();
}

// Each call makes a new panel, which Qt deletes with the parent; without a parent it is the
// caller's to delete. A null effect or one of unknown class gives null.
EffectSettingsBaseViewController* propertiesViewController(const EffectRef& effect,
                                                           QWidget* parent) {
    const PanelEntry* entry = effect ? entryFor(effect->className()) : nullptr;
    return entry ? entry->make(effect, parent) : nullptr;
}

} // namespace EffectPanels
