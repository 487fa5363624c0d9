#pragma once

#include "Common/CapturePresets/CaptureProfile.h"

#include "Libraries/KorvaneKit/KRKSwitch.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QValidator>
#include <QWidget>

#include <functional>

// Keeps the delay field to whole seconds up to 60: an empty text is allowed, anything else
// that is not one integer (blanks around it and a sign allowed) beeps and is refused, and a
// number above 60 becomes "60" without a beep.
class CaptureProfileTimeDelayNumberFormatter : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    // The field's whole seconds: the leading integer of the text (blanks skipped, an optional
    // sign), 0 for a text without one.
    static int integerValue(const QString& text);
};

// What the delay pane tells the tab that shows it.
class TimeDelayContentViewControllerDelegate {
public:
    virtual ~TimeDelayContentViewControllerDelegate() = default;
    virtual void timeDelayEnabledStateChanged(bool on) = 0;
};

// The delay pane: a switch, a field of whole seconds and the unit. Every change is written
// into the preset at once and handed to the store the tab gives it.
class CaptureProfileTimeDelayContentViewController : public QWidget {
    Q_OBJECT
public:
    using Store = std::function<void(const CaptureProfile&)>;

    static CaptureProfileTimeDelayContentViewController*
    controllerWithProfile(const CaptureProfileRef& profile, Store store, QWidget* parent = nullptr);

    void setDelegate(TimeDelayContentViewControllerDelegate* delegate) { m_delegate = delegate; }
    const CaptureProfileRef& profile() const { return m_profile; }

    // Shows the preset's delay.
    void updateUI();
    void updateUIColors();
    // Settles the switch against the field, then writes the delay.
    void updateProfile();
    double currentCaptureDelayTimeValue() const;

    KRKSwitch* timeDelaySwitch() const { return m_switch; }
    QLineEdit* timeDelayValueTextField() const { return m_field; }

    // The switch's action and the field's change call, as the user triggers them.
    void timeDelayEnabledSwitchChanged();
    void controlTextDidChange();

private:
    CaptureProfileTimeDelayContentViewController(const CaptureProfileRef& profile, Store store,
                                                 QWidget* parent);
    void updateProfileCaptureDelayTime();
    void tellDelegate(bool on);

    CaptureProfileRef m_profile;
    Store m_store;
    TimeDelayContentViewControllerDelegate* m_delegate = nullptr;
    QPointer<QLabel> m_timeDelayLabel;
    QPointer<QLabel> m_secondsLabel;
    QPointer<QLineEdit> m_field;
    QPointer<KRKSwitch> m_switch;
    QPointer<QFrame> m_divider;
};
