#pragma once

#include "Common/VistrelCommon/Devices/CameraDeviceListController.h"
#include "Platform/Core/ObserverToken.h"
#include "VistrelCapHelper/CaptureUI/CaptureProfileDevicePane.h"

#include <functional>
#include <memory>

class WebcamFrameSource;

class WebcamContentViewControllerDelegate {
public:
    virtual ~WebcamContentViewControllerDelegate() = default;
    virtual void webcamEnabledStateChanged(bool on) = 0;
};

// The webcam pane of the Video tab: whether a video starts with the webcam, the camera (kept in
// the shared preferences through the camera list) and a live picture of it while the pane's
// pop-over shows.
class CaptureProfileWebcamContentViewController : public CaptureProfileDevicePane {
    Q_OBJECT
public:
    using PreviewSourceProvider = std::function<WebcamFrameSource*()>;

    static CaptureProfileWebcamContentViewController*
    controllerWithProfile(const CaptureProfileRef& profile, QWidget* parent = nullptr);
    // Where the panes get their live picture; the program gives Qt Multimedia's, tests a fake.
    // Without one the picture stays black.
    static void setPreviewSourceProvider(PreviewSourceProvider provider);
    ~CaptureProfileWebcamContentViewController() override;

    void setDelegate(WebcamContentViewControllerDelegate* delegate) { m_delegate = delegate; }
    CameraDeviceListController* deviceListController() const { return m_deviceList.get(); }
    QWidget* webcamContainerView() const { return m_container; }
    // The live picture, when a camera could be opened as the pane was built.
    QWidget* preview() const { return m_preview; }
    bool hasCaptureDeviceInput() const { return m_hasInput; }

    void prepareToShow();
    void prepareToHide();
    void updateUI();
    void updateProfile();
    void updateUIColors() override;
    bool hasWebcamDeviceConnected() const;
    void updateDevices();
    void updateCaptureDeviceInputWithDeviceId(const QString& uniqueID);

protected:
    void deviceChosen(const QString& uniqueID) override;
    void switchChanged() override;

private:
    CaptureProfileWebcamContentViewController(const CaptureProfileRef& profile, QWidget* parent);
    void awakeFromNib();
    void setupPopUp();

    std::unique_ptr<CameraDeviceListController> m_deviceList;
    WebcamFrameSource* m_session = nullptr;
    bool m_hasInput = false;
    QString m_inputId;
    QPointer<QWidget> m_container;
    QPointer<QWidget> m_preview;
    WebcamContentViewControllerDelegate* m_delegate = nullptr;
    Platform::ObserverToken m_deviceObservation;
};
