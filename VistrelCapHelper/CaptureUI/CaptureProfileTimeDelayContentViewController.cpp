/*
 * Edits a preset's capture delay through a switch and a text field and keeps the two in step. The
 * switch decides whether a delay applies, the field how long it is; both user actions end in
 * updateProfileCaptureDelayTime, which combines them into one number in the preset and hands the
 * preset to the store. updateUI goes the other way, from preset to controls, and stores nothing.
 * The delegate hears the switch state, not the number of seconds.
 */
#include "VistrelCapHelper/CaptureUI/CaptureProfileTimeDelayContentViewController.h"

#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Libraries/KorvaneKit/KRKSwitch.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
constexpr int kMaxDelay = static_cast<int>(CaptureProfile::kMaxCaptureDelay);

// The integer at the start of `text` after blanks, with an optional sign; `end` is where it
// stopped. None when no digit follows.
std::optional<long long> scanInteger(const QString& text, int* end) {
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    // Knowing where the digits begin tells a lone sign from a number: for "-" the loop below does
    // not move and the result is none, while "-5 s" gives -5 with `end` at 2.
    const int digits = i;
    long long value = 0;
    while (i < text.size() && text.at(i).isDigit() && text.at(i).digitValue() >= 0) {
        // Anything that long is above the limit anyway; stop growing before it overflows.
        if (value < 1000000000LL)
            value = value * 10 + text.at(i).digitValue();
        ++i;
    }
    if (i == digits)
        return std::nullopt;
    if (end)
        *end = i;
    return negative ? -value : value;
}
} // namespace

QValidator::State CaptureProfileTimeDelayNumberFormatter::validate(QString& input, int& pos) const {
    // Empty text has to pass, or the user could not clear the field before typing another number;
    // it reads as 0.
    if (input.isEmpty())
        return Acceptable;
    int end = 0;
    const std::optional<long long> value = scanInteger(input, &end);
    bool rest = false;
    if (value) {
        // Blanks behind the number pass, so "12 " is accepted, while "12a" and "1 2" leave a rest
        // and are refused.
        for (int i = end; i < input.size(); ++i)
            rest = rest || !input.at(i).isSpace();
    }
    if (!value || rest) {
        ControlFormatterErrorHandler::beep();
        return Invalid;
    }
    // Both arguments are written back to the field: "75" turns into "60" and the cursor goes to 2,
    // behind the new text.
    if (*value > kMaxDelay) {
        input = QString::asprintf("%d", kMaxDelay);
        pos = static_cast<int>(input.size());
    }
    return Acceptable;
}

int CaptureProfileTimeDelayNumberFormatter::integerValue(const QString& text) {
    const std::optional<long long> value = scanInteger(text, nullptr);
    if (!value)
        return 0;
    // The scan can return up to 9999999999, more than a 32-bit int holds, so the value is limited
    // before it is narrowed.
    return static_cast<int>(std::clamp<long long>(*value, -1000000000LL, 1000000000LL));
}

CaptureProfileTimeDelayContentViewController*
CaptureProfileTimeDelayContentViewController::controllerWithProfile(
    const CaptureProfileRef& profile, Store store, QWidget* parent) {
    return new CaptureProfileTimeDelayContentViewController(profile, std::move(store), parent);
}

CaptureProfileTimeDelayContentViewController::CaptureProfileTimeDelayContentViewController(
    const CaptureProfileRef& profile, Store store, QWidget* parent)
    : QWidget(parent), m_profile(profile), m_store(std::move(store)) {
    setObjectName(QStringLiteral("CaptureProfileTimeDelayContentViewController"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    auto* top = new QHBoxLayout;
    m_timeDelayLabel = new QLabel(tr("Time Delay"), this);
    m_switch = new KRKSwitch(this);
    m_switch->setObjectName(QStringLiteral("timeDelaySwitch"));
    m_switch->setFocusPolicy(Qt::NoFocus);
    top->addWidget(m_timeDelayLabel);
    top->addStretch();
    top->addWidget(m_switch);
    layout->addLayout(top);
    m_divider = new QFrame(this);
    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    layout->addWidget(m_divider);
    auto* bottom = new QHBoxLayout;
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("timeDelayValueTextField"));
    // The field is the validator's parent and deletes it.
    m_field->setValidator(new CaptureProfileTimeDelayNumberFormatter(m_field));
    m_field->setFixedWidth(48);
    m_field->setAlignment(Qt::AlignRight);
    m_secondsLabel = new QLabel(tr("seconds"), this);
    bottom->addWidget(m_field);
    bottom->addWidget(m_secondsLabel);
    bottom->addStretch();
    layout->addLayout(bottom);

    connect(m_switch, &QAbstractButton::clicked, this, [this] { timeDelayEnabledSwitchChanged(); });
    // textEdited reports the user's edits but not setText, so filling the field in updateUI or in
    // the switch handler does not lead back into controlTextDidChange.
    connect(m_field, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    updateUI();
    updateUIColors();
}

// No delegate can be set while the constructor runs, so its updateUI call reports to nobody; an
// owner that needs the initial state has to call updateUI after setDelegate.
void CaptureProfileTimeDelayContentViewController::tellDelegate(bool on) {
    if (m_delegate)
        m_delegate->timeDelayEnabledStateChanged(on);
}

void CaptureProfileTimeDelayContentViewController::updateUI() {
    // A preset delay of 0.5 shows as "0" with the switch on, a mismatch that updateProfile later
    // settles by switching off.
    const double delay = m_profile->captureDelay;
    // Whole seconds towards zero; a delay that is not a number shows as 0 but counts as on.
    const double whole = std::isfinite(delay) ? std::trunc(std::clamp(delay, -1e9, 1e9)) : 0;
    m_field->setText(QString::asprintf("%d", static_cast<int>(whole)));
    m_switch->setOn(delay != 0);
    tellDelegate(m_switch->isOn());
}

void CaptureProfileTimeDelayContentViewController::updateUIColors() {
    KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.mainPanelColor());
    palette.setColor(QPalette::WindowText, theme.textColor());
    setPalette(palette);
    m_switch->setOffStateBackgroundColor(theme.inputSecondaryColor());
    m_switch->update();
    QPalette dividerPalette = m_divider->palette();
    dividerPalette.setColor(QPalette::Window, theme.darkPanelColor());
    m_divider->setPalette(dividerPalette);
}

double CaptureProfileTimeDelayContentViewController::currentCaptureDelayTimeValue() const {
    return CaptureProfileTimeDelayNumberFormatter::integerValue(m_field->text());
}

// Switching off leaves the text alone: with "15" in the field, off stores 0 and on again stores
// 15.
void CaptureProfileTimeDelayContentViewController::timeDelayEnabledSwitchChanged() {
    tellDelegate(m_switch->isOn());
    // This has to precede the write below: an empty or zero field would otherwise store 0 while
    // the switch is on.
    if (m_switch->isOn() && currentCaptureDelayTimeValue() == 0)
        m_field->setText(QStringLiteral("3"));
    updateProfileCaptureDelayTime();
}

// Typing "7" turns the switch on and stores 7; clearing the field turns it off and stores 0. The
// switch is set first because the write reads it.
void CaptureProfileTimeDelayContentViewController::controlTextDidChange() {
    m_switch->setOn(currentCaptureDelayTimeValue() > 0);
    updateProfileCaptureDelayTime();
    tellDelegate(m_switch->isOn());
}

void CaptureProfileTimeDelayContentViewController::updateProfile() {
    if (m_switch->isOn() && currentCaptureDelayTimeValue() == 0)
        m_switch->setOn(false);
    updateProfileCaptureDelayTime();
}

// The preset is used without a null test, so the pane needs a real one. It is changed before the
// store is called, so the store sees the new delay; without a store the change stays in the
// preset.
void CaptureProfileTimeDelayContentViewController::updateProfileCaptureDelayTime() {
    m_profile->captureDelay = m_switch->isOn() ? currentCaptureDelayTimeValue() : 0;
    if (m_store)
        m_store(*m_profile);
}
