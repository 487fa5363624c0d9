/*
 * Provides the style controls of the property panels and the binding that ties one control to one
 * key of the tool controller. Values come in through the controller's observation to show(), which
 * writes them to the control and sets its enabled state. A user's change goes out through
 * controlChanged(), which sends the old and new value and then shows what the controller holds
 * afterwards. Both directions share m_updating, which stops either from setting off the other, and
 * m_shown, the last value or marker received.
 */
#include "QuorbitEditor/ToolProperties/StyleControls.h"

#include "Common/VistrelCommon/Controls/ShadowPickerView.h"
#include "Common/VistrelCommon/Imaging/ImageAdditions.h"
#include "Libraries/KorvaneKit/KRKColorPicker.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Shadow.h"
#include "Platform/Model/KeyValueMarker.h"
#include "QuorbitEditor/EditorCanvas/Tools/BaseTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>

#include <algorithm>

StyleColorWell::StyleColorWell(QWidget* parent) : ThemedColorWell(parent) {}

void StyleColorWell::setShowsMixedState(bool mixed) {
    if (mixed == m_mixed)
        return;
    m_mixed = mixed;
    update();
}

void StyleColorWell::paintEvent(QPaintEvent* event) {
    // The mixed state replaces the base painting entirely, so the colour the well still holds
    // stays hidden until the flag is cleared.
    if (!m_mixed) {
        ThemedColorWell::paintEvent(event);
        return;
    }
    // Several colours: a neutral swatch with a dash, never one of the colours.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    // Half a pixel in on each side puts the one-pixel outline on pixel centres: a 40 by 20 well
    // gets a frame from 0.5 to 39.5 across and 0.5 to 19.5 down.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(theme.controlColor());
    painter.setPen(theme.controlOutlineColor());
    painter.drawRoundedRect(frame, 3, 3);
    painter.setPen(QPen(theme.textColor(), 2));
    const QPointF c = frame.center();
    painter.drawLine(c - QPointF(6, 0), c + QPointF(6, 0));
}

StyleNumberField::StyleNumberField(QWidget* parent) : QDoubleSpinBox(parent) {
    // Typing 12 gives one valueChanged for 12, not one for 1 and another for 12, so the binding
    // sends a single change.
    setKeyboardTracking(false);
    setDecimals(0);
    setAccelerated(true);
}

void StyleNumberField::setShowsMixedState(bool mixed) {
    m_mixed = mixed;
    // The text is made again from the value.
    setSpecialValueText(QString());
    lineEdit()->setText(textFromValue(value()));
}

QString StyleNumberField::textFromValue(double value) const {
    return m_mixed ? QString() : QDoubleSpinBox::textFromValue(value);
}

StyleImagePicker::StyleImagePicker(QWidget* parent) : QComboBox(parent) {
    setIconSize(QSize(40, 24));
    // Qt emits activated for the user's choice but not for setCurrentIndex(), so a value shown by
    // the binding is not reported back as a change.
    connect(this, qOverload<int>(&QComboBox::activated), this,
            [this](int) { emit styleValueChanged(styleValue()); });
}

// Items start with blank icons and get their pictures from the tinting routine. Without values, an
// item's position is its value; otherwise the two lists must run in step.
void StyleImagePicker::setItems(const QList<QImage>& pictures, const QList<int>& values) {
    clear();
    m_pictures = pictures;
    m_values = values;
    for (qsizetype i = 0; i < pictures.size(); ++i)
        addItem(QIcon(), QString());
    showPicturesInTextColour();
}

void StyleImagePicker::showPicturesInTextColour() {
    const QColor ink = palette().color(QPalette::ButtonText);
    // Tinting starts from the untinted m_pictures each time, so repeated palette changes do not
    // pile one colour on another.
    for (int i = 0; i < count() && i < m_pictures.size(); ++i) {
        const Platform::Image tinted = ImageAdditions::imageWithTintColor(
            Platform::Image(Platform::Bitmap(m_pictures.at(i))), ink);
        setItemIcon(i, QIcon(QPixmap::fromImage(tinted.bestRepresentation().image())));
    }
}

void StyleImagePicker::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        showPicturesInTextColour();
}

// With values {3, 7, 9}, position 1 gives 7; with no values it gives 1. With nothing chosen the
// result is -1.
int StyleImagePicker::styleValue() const {
    const int index = currentIndex();
    return index >= 0 && index < m_values.size() ? m_values[index] : index;
}

// The reverse lookup: with values {3, 7, 9}, 7 selects position 1, while 5 is not found and clears
// the choice.
void StyleImagePicker::setStyleValue(int value) {
    const int index = m_values.isEmpty() ? value : int(m_values.indexOf(value));
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

void StyleImagePicker::showPopup() {
    // The base class places the pop-up, so the shift can only be applied after it has opened.
    QComboBox::showPopup();
    const int offset = popupVerticalOffset();
    if (offset == 0 || !view())
        return;
    // The check against window() keeps the move from shifting the window that holds the picker
    // itself.
    if (QWidget* popup = view()->window(); popup && popup != window()) {
        // Not above the top of the screen the picker is on.
        const QScreen* screen = this->screen();
        // A picker at y 180 whose pop-up opened at 500 moves it to 320; one opened at 100 would
        // land at -80 and stops at the screen's top. With no screen the limit equals the target
        // and changes nothing.
        const int top = screen ? screen->availableGeometry().top() : popup->y() + offset;
        popup->move(popup->x(), std::max(top, popup->y() + offset));
    }
}

void StyleImagePicker::setShowsMixedState(bool mixed) {
    // Turning the state off restores nothing: the caller sets the real value first, as show()
    // does.
    if (mixed)
        setCurrentIndex(-1);
}

// Binding.

StyleControlBinding::StyleControlBinding(QWidget* control,
                                         std::shared_ptr<ToolController> toolController,
                                         const QString& key, const QString& valueKey)
    : QObject(control), m_control(control), m_toolController(toolController), m_key(key),
      m_valueKey(valueKey.isEmpty() ? key : valueKey) {
    // The binding is a child of its control, so it dies with it, and the panel finds it there to
    // remove it. If either argument is null it connects and observes nothing.
    if (!control || !toolController)
        return;
    if (auto* well = qobject_cast<KRKColorWell*>(control)) {
        connect(well, &KRKColorWell::colorChanged, this, &StyleControlBinding::controlChanged);
        // The picker's closing ends the one undo step of its session.
        m_pickerClosed = Platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(kKRKColorPickerPopupDidCloseNotification), nullptr,
            [this](const Platform::Notification&) {
                if (const auto tools = m_toolController.lock())
                    tools->colorWellDidClose();
            });
        // These two wells can be disabled by what the tool allows as well as by their value. The
        // initial state needs no call here, since show() ends by working it out.
        if (m_valueKey == QLatin1String("fillColor") ||
            m_valueKey == QLatin1String("strokeColor")) {
            const auto follow = [this](const Platform::KeyValueChange&) { showWellEnabled(); };
            m_allowsShape = toolController->observe(QStringLiteral("allowsShape"),
                                                    Platform::KeyValueObservingNew, follow);
            m_allowsOutline = toolController->observe(QStringLiteral("allowsOutline"),
                                                      Platform::KeyValueObservingNew, follow);
        }
    } else if (auto* field = qobject_cast<StyleNumberField*>(control)) {
        connect(field, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                &StyleControlBinding::controlChanged);
    } else if (auto* picker = qobject_cast<StyleImagePicker*>(control)) {
        connect(picker, &StyleImagePicker::styleValueChanged, this,
                &StyleControlBinding::controlChanged);
    } else if (auto* shadows = qobject_cast<ShadowPickerView*>(control)) {
        connect(shadows, &ShadowPickerView::selectedShadowChanged, this,
                &StyleControlBinding::controlChanged);
        // The picker takes clicks only while the tool or the selection has a shape to shadow.
        m_allowsShape = toolController->observe(
            QStringLiteral("allowsShape"),
            Platform::KeyValueObservingNew | Platform::KeyValueObservingInitial,
            [this](const Platform::KeyValueChange&) { showShadowEnabled(); });
    }
    // Observed last, after the control's type has been handled, and with the current value asked
    // for so that the control is filled on binding.
    m_observation = toolController->observe(
        m_valueKey, Platform::KeyValueObservingNew | Platform::KeyValueObservingInitial,
        [this](const Platform::KeyValueChange& change) {
            // Announcements made while the binding is itself sending a change are skipped;
            // controlChanged() reads the value again when it is done.
            if (!m_updating)
                show(change.newValue);
        });
}

StyleControlBinding::~StyleControlBinding() = default;

void StyleControlBinding::show(const QVariant& value) {
    if (!m_control)
        return;
    // Setting a control below can emit its change signal; the flag makes controlChanged() return
    // instead of sending the shown value back.
    m_updating = true;
    m_shown = value;
    const bool mixed = Platform::isMarker(value, Platform::KeyValueMarker::MultipleValues);
    const bool applies = !Platform::isMarker(value, Platform::KeyValueMarker::NotApplicable) &&
                         !Platform::isMarker(value, Platform::KeyValueMarker::NoSelection);
    if (auto* well = qobject_cast<StyleColorWell*>(m_control)) {
        well->setShowsMixedState(mixed);
        // The controller reads a colour that is not there (a shape without a fill) as black;
        // the well shows that there is none.
        const auto tools = m_toolController.lock();
        if (!Platform::isMarker(value) && tools && !tools->hasStyleValueForKey(m_valueKey))
            well->setColor(QColor(Qt::transparent));
        else if (!Platform::isMarker(value) &&
                 value.metaType() == QMetaType::fromType<Platform::Color>())
            well->setColor(value.value<Platform::Color>().toQColor());
    } else if (auto* field = qobject_cast<StyleNumberField*>(m_control)) {
        // The number goes in before the flag. Going from mixed to 5, setValue() still makes an
        // empty text, and setShowsMixedState(false) then writes "5". A value outside the field's
        // range is displayed clamped, while m_shown keeps the real one.
        if (!Platform::isMarker(value) && value.isValid())
            field->setValue(value.toDouble());
        field->setShowsMixedState(mixed);
    } else if (auto* picker = qobject_cast<StyleImagePicker*>(m_control)) {
        if (!Platform::isMarker(value) && value.isValid())
            picker->setStyleValue(value.toInt());
        // Must follow setStyleValue(), as the mixed state works by clearing the choice.
        picker->setShowsMixedState(mixed);
    } else if (auto* shadows = qobject_cast<ShadowPickerView*>(m_control)) {
        // No shadow, the null placeholder and differing shadows all show no cell chosen.
        shadows->setSelectedShadowVariant(
            value.metaType() == QMetaType::fromType<Platform::Shadow>() ? value : QVariant());
    }
    // The general answer comes first; the two calls below may narrow it, and would be overruled if
    // they ran earlier.
    m_control->setEnabled(applies);
    m_updating = false;
    showShadowEnabled();
    showWellEnabled();
}

void StyleControlBinding::showWellEnabled() {
    const auto tools = m_toolController.lock();
    if (!qobject_cast<KRKColorWell*>(m_control.data()) || !tools)
        return;
    const bool fill = m_valueKey == QLatin1String("fillColor");
    if (!fill && m_valueKey != QLatin1String("strokeColor"))
        return;
    const bool applies = !Platform::isMarker(m_shown, Platform::KeyValueMarker::NotApplicable) &&
                         !Platform::isMarker(m_shown, Platform::KeyValueMarker::NoSelection);
    // The tool of a selection of one kind of object decides (with the Move tool active, its
    // own answer would stand for a callout's); else the tool controller, where a selection
    // of several tools (the marker) or a tool that does not say counts as yes.
    BaseTool* selectionTool = tools->baseToolForCurrentSelection();
    // Answers yes unless the tool gives a definite no, so a capability that a tool does not report
    // does not lock the well.
    const auto allows = [&](const char* key) {
        if (selectionTool) {
            const QVariant value = selectionTool->capabilityValue(QLatin1String(key));
            return !value.isValid() || value.toBool();
        }
        Platform::Error ignored;
        const QVariant value = tools->valueForKey(QLatin1String(key), &ignored);
        return Platform::isMarker(value) || !value.isValid() || value.toBool();
    };
    // A tool that allows a fill but no shape disables the fill well; the outline well asks one
    // question only.
    const bool enabled =
        fill ? allows("allowsFill") && allows("allowsShape") : allows("allowsOutline");
    m_control->setEnabled(applies && enabled);
}

void StyleControlBinding::showShadowEnabled() {
    auto* shadows = qobject_cast<ShadowPickerView*>(m_control.data());
    const auto tools = m_toolController.lock();
    if (!shadows || !tools)
        return;
    Platform::Error ignored;
    const bool applies = !Platform::isMarker(m_shown, Platform::KeyValueMarker::NotApplicable) &&
                         !Platform::isMarker(m_shown, Platform::KeyValueMarker::NoSelection);
    // A selection that mixes shapes, or a tool that does not say, leaves the picker usable.
    const QVariant allowsShape = tools->valueForKey(QStringLiteral("allowsShape"), &ignored);
    // Uses the picker's own control state, separate from the widget's enabled state that show()
    // sets.
    shadows->setControlEnabled(applies && (Platform::isMarker(allowsShape) ||
                                           !allowsShape.isValid() || allowsShape.toBool()));
}

// The variant's type is part of what the controller receives: a Color, a float, a 64-bit integer
// or the picker's shadow variant.
QVariant StyleControlBinding::controlValue() const {
    if (auto* well = qobject_cast<KRKColorWell*>(m_control.data()))
        return QVariant::fromValue(Platform::Color::fromQColor(well->color()));
    if (auto* field = qobject_cast<StyleNumberField*>(m_control.data()))
        return QVariant(float(field->value()));
    if (auto* picker = qobject_cast<StyleImagePicker*>(m_control.data()))
        return QVariant(qint64(picker->styleValue()));
    if (auto* shadows = qobject_cast<ShadowPickerView*>(m_control.data()))
        return shadows->selectedShadowVariant();
    return {};
}

void StyleControlBinding::controlChanged() {
    const auto tools = m_toolController.lock();
    if (m_updating || !m_control || !tools)
        return;
    // Announced before the value is sent, and only while the shared picker is open, because its
    // closing notification is what ends the session.
    if (qobject_cast<KRKColorWell*>(m_control)) {
        KRKColorPicker* picker = KRKColorPicker::sharedColorPicker();
        if (picker && picker->isColorPickerShowing())
            tools->colorWellWillChangeColor();
    }
    const QVariant value = controlValue();
    // Copied now because show() overwrites m_shown. A marker is no real previous value, so it is
    // sent as an invalid variant.
    const QVariant old = m_shown;
    m_updating = true;
    tools->controlValueChanged(ToolController::contextForKey(m_valueKey),
                               Platform::isMarker(old) ? QVariant() : old, value);
    m_updating = false;
    Platform::Error ignored;
    // The control ends up showing the controller's answer, not the user's input, which also lifts
    // the mixed state once the values agree.
    show(tools->valueForKey(m_valueKey, &ignored));
}
