#pragma once

#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/VistrelCommon/Controls/StackablePopUpButtonController.h"
#include "Common/VistrelCommon/Controls/StackablePopUpMenuItem.h"
#include "Common/VistrelCommon/Devices/CaptureDevice.h"
#include "Libraries/KorvaneKit/KRKSwitch.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>

// What the webcam and microphone panes share: a switch, a device pop-up whose items carry the
// device's id (two devices of one name can both be chosen), their captions and theme colours.
class CaptureProfileDevicePane : public QWidget {
    Q_OBJECT
public:
    ~CaptureProfileDevicePane() override;

    const CaptureProfileRef& profile() const { return m_profile; }
    void setProfile(const CaptureProfileRef& profile) { m_profile = profile; }
    KRKSwitch* deviceSwitch() const { return m_switch; }
    QWidget* popUpContainer() const { return m_popUpContainer; }
    StackablePopUpButtonController* popUpController() const { return m_popUp.get(); }
    // The title of the chosen item of the pop-up, and those of all its items.
    QString selectedTitle() const;
    QStringList itemTitles() const;

    virtual void updateUIColors();

protected:
    CaptureProfileDevicePane(const CaptureProfileRef& profile, const QString& switchCaption,
                             const QString& popUpCaption, QWidget* parent);

    // Makes a new pop-up over `devices` (a "None" item when there are none), selects
    // `selectedId` ("None" when it names no item) and puts it in the container in place of the
    // one there before.
    void buildPopUp(const QList<CaptureDevice>& devices, const std::optional<QString>& selectedId);
    // Empties the pop-up and gives it one item per device (no "None"); selects `selectedId`.
    void refillPopUp(const QList<CaptureDevice>& devices, const std::optional<QString>& selectedId);
    // The user chose the device of this id in the pop-up.
    virtual void deviceChosen(const QString& uniqueID) = 0;
    virtual void switchChanged() = 0;

    CaptureProfileRef m_profile;
    QPointer<KRKSwitch> m_switch;
    QPointer<QWidget> m_popUpContainer;
    QPointer<QLabel> m_switchLabel;
    QPointer<QLabel> m_popUpLabel;
    std::unique_ptr<StackablePopUpButtonController> m_popUp;

private:
    class PopUpDelegate;
    std::shared_ptr<StackablePopUpButtonControllerDelegate> m_popUpDelegate;
};
