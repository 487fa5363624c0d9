/*
 * Converts typed widths and heights into a pixel size, keeps that size in proportion and within
 * limits, and applies it to the canvas from a pop-over. The pixel size in m_size is the shared
 * state: edits convert into it, the fields are rewritten from it, and each change ends in a
 * validation that switches the Apply button. The derived controller loads the stored choices in
 * its constructor, fills the controls through awakeFromNib when shown, and writes the choices back
 * on Apply or Cancel.
 */
#include "QuorbitEditor/EditorCanvas/ResizeDialogController.h"

#include "Libraries/KorvaneKit/KRKPopover.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <limits>

namespace {

QString localized(const QString& text) {
    return Platform::tr(QStringLiteral("Localizable"), text);
}

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

// One handler shared by all instances. While it is empty, validateImageSizeAndSetLabel falls back
// to the application's beep.
std::function<void()>& beepHandler() {
    static std::function<void()> handler;
    return handler;
}

// The centimetre as the fields show it: the single-precision factor widened.
constexpr double kDisplayPixelsPerCentimetre =
    double(AspectResizeViewController::kPixelsPerCentimetre);

} // namespace

AspectResizeViewController::AspectResizeViewController(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ResizeDialog"));
    auto* grid = new QGridLayout(this);
    m_unitTypePopUp = new QComboBox(this);
    m_unitTypePopUp->setObjectName(QStringLiteral("UnitType"));
    // The order has to match the Unit enum, because the index of the chosen item is used directly
    // as the unit.
    for (const char* unit : {"Pixels", "Percent", "Inches", "Centimeters"})
        m_unitTypePopUp->addItem(localized(QString::fromLatin1(unit)));
    m_widthField = new QLineEdit(this);
    m_widthField->setObjectName(QStringLiteral("WidthField"));
    m_heightField = new QLineEdit(this);
    m_heightField->setObjectName(QStringLiteral("HeightField"));
    m_widthUnitLabel = new QLabel(this);
    m_heightUnitLabel = new QLabel(this);
    auto* lock = new QCheckBox(localized(QStringLiteral("Keep proportions")), this);
    lock->setObjectName(QStringLiteral("LockAspect"));
    m_lockButton = lock;
    m_applyButton = new QPushButton(localized(QStringLiteral("Apply")), this);
    m_applyButton->setObjectName(QStringLiteral("Apply"));
    m_applyButton->setDefault(true);
    m_cancelButton = new QPushButton(localized(QStringLiteral("Cancel")), this);
    m_cancelButton->setObjectName(QStringLiteral("Cancel"));
    grid->addWidget(m_unitTypePopUp, 0, 0, 1, 3);
    grid->addWidget(new QLabel(localized(QStringLiteral("Width:")), this), 1, 0);
    grid->addWidget(m_widthField, 1, 1);
    grid->addWidget(m_widthUnitLabel, 1, 2);
    grid->addWidget(new QLabel(localized(QStringLiteral("Height:")), this), 2, 0);
    grid->addWidget(m_heightField, 2, 1);
    grid->addWidget(m_heightUnitLabel, 2, 2);
    grid->addWidget(lock, 3, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_applyButton);
    grid->addLayout(buttons, 4, 0, 1, 3);

    // Only the user's edits: the values the controller writes back do not come round again.
    connect(m_widthField, &QLineEdit::textEdited, this, [this] { controlTextDidChange(true); });
    connect(m_heightField, &QLineEdit::textEdited, this, [this] { controlTextDidChange(false); });
    // Leaving a field rewrites both from the stored size, so the text shows what the entry really
    // amounts to: 50 percent of a side of 3 is rounded to 2 pixels and then reads 67.
    connect(m_widthField, &QLineEdit::editingFinished, this, [this] { loadSizeIntoTextFields(); });
    connect(m_heightField, &QLineEdit::editingFinished, this, [this] { loadSizeIntoTextFields(); });
    // The activated signal comes only from the user's choice, so setUnitType can set the index
    // without being called again.
    connect(m_unitTypePopUp, &QComboBox::activated, this,
            [this](int index) { setUnitType(unsigned(index)); });
    // Unlike activated, toggled also fires for setChecked. The comparison ends the loop, since
    // setLockAspect stores the new state before it touches the box.
    connect(lock, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_lockAspect)
            setLockAspect(on);
    });
}

void AspectResizeViewController::setBeepHandler(std::function<void()> handler) {
    beepHandler() = std::move(handler);
}

// Needs the initial size, the unit, the lock and the value keys to be set beforehand. Only Percent
// starts from stored values; the other units start from the initial size itself.
void AspectResizeViewController::awakeFromNib() {
    m_lockButton->setChecked(m_lockAspect);
    m_unitTypePopUp->setCurrentIndex(int(m_unitType));
    setLabelsForUnitType();
    float width = 0;
    float height = 0;
    switch (m_unitType) {
    case Pixels:
        width = float(m_initialSize.width());
        height = float(m_initialSize.height());
        break;
    case Percent:
        width = float(defaults().doubleForKey(m_lastWidthKey));
        height = float(defaults().doubleForKey(m_lastHeightKey));
        break;
    case Inches:
        width = float(m_initialSize.width() / 72.0);
        height = float(m_initialSize.height() / 72.0);
        break;
    default:
        width = float(m_initialSize.width() / kDisplayPixelsPerCentimetre);
        height = float(m_initialSize.height() / kDisplayPixelsPerCentimetre);
        break;
    }
    // With the lock on, the dimension edited last decides the other.
    if (m_widthEditedLast) {
        // The second call wins when the lock is on. For 800 by 600 with stored values of 50 and
        // 100 percent, the height first gives 800 by 600, then the width makes it 400 by 300. The
        // same order leaves m_widthEditedLast as it was.
        setResizeHeight(height);
        setResizeWidth(width);
    } else {
        setResizeWidth(width);
        setResizeHeight(height);
    }
    loadSizeIntoTextFields();
    // Set last, so that filling the controls for the first time makes no beep. With the lock off,
    // the first setter can still see an unset other side, which counts as an invalid size.
    m_hasAwokenFromNib = true;
}

double AspectResizeViewController::roundHalfUp(double value) {
    const double shifted = value + 0.5;
    // Converting a double outside the range of int is undefined, so such values return uncut. As
    // sides they are far beyond kMaximumSide or negative, and isValidSize refuses them.
    if (!std::isfinite(shifted) || shifted >= double(std::numeric_limits<int>::max()) ||
        shifted <= double(std::numeric_limits<int>::min()))
        return shifted;
    return double(int(shifted));
}

// Only percentages become whole pixels here: 50 percent of 801 is 400.5 and gives 401. Lengths may
// keep a fraction, such as 10 centimetres at about 283.46 pixels, until sizeToApply rounds them.
double AspectResizeViewController::transformValue(double value, bool width) const {
    switch (m_unitType) {
    case Pixels:
        return value;
    case Percent:
        return roundHalfUp(value / 100.0 *
                           (width ? m_initialSize.width() : m_initialSize.height()));
    case Inches:
        return double(float(value) * kPixelsPerInch);
    default:
        return double(float(value) * kPixelsPerCentimetre);
    }
}

// The inverse of transformValue, for display. An initial side of zero or less shows 0 percent,
// which avoids a division by zero.
double AspectResizeViewController::displayValue(double pixels, bool width) const {
    switch (m_unitType) {
    case Pixels:
        return pixels;
    case Percent: {
        const double initial = width ? m_initialSize.width() : m_initialSize.height();
        return initial > 0 ? roundHalfUp(pixels / initial * 100.0) : 0;
    }
    case Inches:
        return pixels / 72.0;
    default:
        return pixels / kDisplayPixelsPerCentimetre;
    }
}

QString AspectResizeViewController::formatted(double value) {
    if (!std::isfinite(value))
        return QString();
    // At most two decimals, no grouping: "####0.##".
    QString text = QString::number(value, 'f', 2);
    // Zeros are cut only back to the decimal point, so "100.00" becomes "100." and then "100", and
    // 12.5 stays "12.5".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A tiny negative value such as -0.001 is printed as "-0.00" and would be left as "-0" by the
    // trimming.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

// Changes the stored width and, with the lock on, the height and its field. The width field itself
// is not rewritten, so the text being typed and the cursor stay untouched.
void AspectResizeViewController::setResizeWidth(float value) {
    m_size.setWidth(transformValue(value, true));
    if (m_lockAspect)
        lockToWidth();
    m_widthEditedLast = true;
    validateImageSizeAndSetLabel();
}

void AspectResizeViewController::setResizeHeight(float value) {
    m_size.setHeight(transformValue(value, false));
    if (m_lockAspect)
        lockToHeight();
    m_widthEditedLast = false;
    validateImageSizeAndSetLabel();
}

// Reads the text of the field in the current unit, not the stored pixel size; text that is not a
// number gives 0.
float AspectResizeViewController::resizeWidth() const {
    return m_widthField->text().toFloat();
}

float AspectResizeViewController::resizeHeight() const {
    return m_heightField->text().toFloat();
}

// The height comes from the initial proportions and not from the current size, so rounding does
// not build up over many edits. With an initial size of 800 by 600, a width of 400 gives 600 * 400
// / 800 = 300. Without a positive initial width the height stays as it is.
void AspectResizeViewController::lockToWidth() {
    if (m_initialSize.width() > 0)
        m_size.setHeight(
            roundHalfUp(m_initialSize.height() * m_size.width() / m_initialSize.width()));
    m_heightField->setText(formatted(displayValue(m_size.height(), false)));
    validateImageSizeAndSetLabel();
}

void AspectResizeViewController::lockToHeight() {
    if (m_initialSize.height() > 0)
        m_size.setWidth(
            roundHalfUp(m_initialSize.width() * m_size.height() / m_initialSize.height()));
    m_widthField->setText(formatted(displayValue(m_size.width(), true)));
    validateImageSizeAndSetLabel();
}

// The member has to change before the box does, or the toggled handler would call back in here.
// The side edited last is kept and the other is derived from it.
void AspectResizeViewController::setLockAspect(bool on) {
    m_lockAspect = on;
    if (m_lockButton->isChecked() != on)
        m_lockButton->setChecked(on);
    if (m_widthEditedLast)
        lockToWidth();
    else
        lockToHeight();
}

// The pixel size is left alone and only its display changes: 144 pixels read as 2 in inches. A
// unit outside the enum falls back to Percent.
void AspectResizeViewController::setUnitType(unsigned unit) {
    m_unitType = unit <= Centimetres ? unit : Percent;
    if (m_unitTypePopUp->currentIndex() != int(m_unitType))
        m_unitTypePopUp->setCurrentIndex(int(m_unitType));
    loadSizeIntoTextFields();
    setLabelsForUnitType();
}

void AspectResizeViewController::setLabelsForUnitType() {
    static const char* names[] = {"px", "%", "in", "cm"};
    // The names follow the order of Unit, and the minimum keeps the index inside the array.
    const QString name = localized(QString::fromLatin1(names[std::min(m_unitType, 3u)]));
    m_widthUnitLabel->setText(name);
    m_heightUnitLabel->setText(name);
}

void AspectResizeViewController::loadSizeIntoTextFields() {
    m_widthField->setText(formatted(displayValue(m_size.width(), true)));
    m_heightField->setText(formatted(displayValue(m_size.height(), false)));
    validateImageSizeAndSetLabel();
}

// The text is read in the C locale, so "12,5" is no number. It counts as 0, which makes the size
// invalid and disables Apply.
void AspectResizeViewController::controlTextDidChange(bool width) {
    // An emptied field counts as 1.
    const QLineEdit* field = width ? m_widthField : m_heightField;
    bool ok = false;
    float value = field->text().trimmed().toFloat(&ok);
    if (field->text().trimmed().isEmpty())
        value = 1;
    else if (!ok)
        value = 0;
    if (width)
        setResizeWidth(value);
    else
        setResizeHeight(value);
}

// The area limit is separate from the side limit: 20000 by 10000 is just allowed, while 20000 by
// 20000 passes on each side but has twice the permitted pixels.
bool AspectResizeViewController::isValidSize(const QSizeF& size) {
    const double w = size.width();
    const double h = size.height();
    if (!std::isfinite(w) || !std::isfinite(h))
        return false;
    // Zero and negative sizes alike: neither may reach the canvas.
    if (!(w > 0) || !(h > 0))
        return false;
    return w <= kMaximumSide && h <= kMaximumSide && w * h <= kMaximumPixels;
}

bool AspectResizeViewController::imageIsValidSize() const {
    return isValidSize(m_size);
}

// Checked before and after rounding, since rounding can also push a size over the area limit:
// 14142.5 by 14141.6 is within it, but 14143 by 14142 is not.
std::optional<QSizeF> AspectResizeViewController::sizeToApply() const {
    if (!imageIsValidSize())
        return std::nullopt;
    const QSizeF whole(roundHalfUp(m_size.width()), roundHalfUp(m_size.height()));
    // A fraction below one half would round to nothing.
    if (!isValidSize(whole))
        return std::nullopt;
    return whole;
}

void AspectResizeViewController::validateImageSizeAndSetLabel() {
    if (!m_applyButton)
        return;
    // Asks the same function as applyResize, so the button is enabled exactly for the sizes that
    // would be applied.
    const bool valid = sizeToApply().has_value();
    if (!valid && m_hasAwokenFromNib) {
        if (beepHandler())
            beepHandler()();
        else
            QApplication::beep();
    }
    m_applyButton->setEnabled(valid);
}

// ResizeDialogController.

void ResizeDialogController::registerDefaults() {
    // The static initialiser runs the registration once, however many controllers are made. The
    // unit 1 is Percent, and with 100 for both sides the first opening proposes the present canvas
    // size.
    static const bool registered = [] {
        defaults().registerDefaults({{QString::fromLatin1(kUnitTypeKey), qint64(1)},
                                     {QString::fromLatin1(kLockAspectRatioKey), true},
                                     {QString::fromLatin1(kWidthLastEditedKey), true},
                                     {QString::fromLatin1(kLastWidthKey), 100.0},
                                     {QString::fromLatin1(kLastHeightKey), 100.0}});
        return true;
    }();
    (void)registered;
}

// The defaults are registered before the first read. No size is worked out yet; that waits for
// awakeFromNib, which showFromButton calls.
ResizeDialogController::ResizeDialogController(
    const std::shared_ptr<ImageController>& imageController, std::function<void()> closeDelegate)
    : m_imageController(imageController), m_closeDelegate(std::move(closeDelegate)) {
    registerDefaults();
    m_widthEditedLast = defaults().boolForKey(QString::fromLatin1(kWidthLastEditedKey));
    // Clamping before the cast keeps a stored number outside the enum in range: 7 becomes 3 and -1
    // becomes 0.
    setUnitType(unsigned(
        std::clamp<qint64>(defaults().integerForKey(QString::fromLatin1(kUnitTypeKey)), 0, 3)));
    // Assigned directly, because setLockAspect would derive a side from sizes not yet known. The
    // check box follows in awakeFromNib.
    m_lockAspect = defaults().boolForKey(QString::fromLatin1(kLockAspectRatioKey));
    m_size = QSizeF(0, 0);
    setLastValueKeys(QString::fromLatin1(kLastWidthKey), QString::fromLatin1(kLastHeightKey));
    if (imageController)
        m_initialSize = imageController->canvasSize();
    connect(m_applyButton, &QPushButton::clicked, this, [this] { applyResize(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelResize(); });
    // Return does not go through the button, so its enabled state has to be tested here.
    connect(m_widthField, &QLineEdit::returnPressed, this, [this] {
        if (m_applyButton->isEnabled())
            applyResize();
    });
    connect(m_heightField, &QLineEdit::returnPressed, this, [this] {
        if (m_applyButton->isEnabled())
            applyResize();
    });
}

ResizeDialogController::~ResizeDialogController() = default;

void ResizeDialogController::showFromButton(QAbstractButton* button) {
    m_originatingButton = button;
    // The canvas may have changed size since construction, so its size is read again before the
    // fields are filled.
    if (const auto controller = m_imageController.lock())
        m_initialSize = controller->canvasSize();
    awakeFromNib();
    m_popover = KRKPopover::popoverForViewController(this);
    m_popover->setDidClose([this] { popoverDidClose(); });
    m_popover->showRelativeToRect(button ? button->rect() : QRect(), button,
                                  KRKPopover::Edge::MinY);
    m_widthField->setFocus();
    // With the width selected, typing replaces it at once.
    m_widthField->selectAll();
}

// Called directly with an invalid size, it resizes nothing but still stores the choices and
// closes.
void ResizeDialogController::applyResize() {
    defaults().setBool(m_widthEditedLast, QString::fromLatin1(kWidthLastEditedKey));
    // These keys are read back as percentages, so numbers in another unit must not be stored in
    // them.
    if (m_unitType == Percent) {
        defaults().setDouble(resizeWidth(), QString::fromLatin1(kLastWidthKey));
        defaults().setDouble(resizeHeight(), QString::fromLatin1(kLastHeightKey));
    }
    // Only a whole, positive size within the limits reaches the canvas.
    if (const auto whole = sizeToApply())
        if (const auto controller = m_imageController.lock())
            controller->resizeTo(*whole);
    closePopover();
}

void ResizeDialogController::cancelResize() {
    closePopover();
}

// Shared by Apply and Cancel, so the unit and the lock are remembered even after a cancelled
// resize, while the side edited last and the percentages are stored only by applyResize.
void ResizeDialogController::closePopover() {
    defaults().setInteger(m_unitType, QString::fromLatin1(kUnitTypeKey));
    defaults().setBool(m_lockAspect, QString::fromLatin1(kLockAspectRatioKey));
    if (m_popover)
        m_popover->close();
    if (m_closeDelegate)
        m_closeDelegate();
}

// Releases the button that opened the pop-over. Both pointers are guarded, so a button destroyed
// in the meantime is skipped.
void ResizeDialogController::popoverDidClose() {
    if (m_originatingButton)
        m_originatingButton->setChecked(false);
    m_popover = nullptr;
}
