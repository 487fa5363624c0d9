/*
 * Builds a scrolling column of buttons, each tied to one start method, and turns a click into a
 * capture request. Seven of the nine entries make a fresh preset from a capture type and a
 * selection type, apply the shared settings and go through startCaptureProfile, which counts the
 * start before calling the service. Menu and Web Page use neither a preset nor that counter; they
 * only ask a service to show a window. The outside work is done by the callbacks in Services, and
 * where one is unset nothing is started.
 */
#include "VistrelCapHelper/CaptureUI/CaptureOtherViewController.h"

#include "Common/CaptureInfo/CaptureTasks.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/Log.h"
#include "VistrelCapHelper/CaptureUI/CaptureHUDViews.h"

#include <QScrollArea>
#include <QVBoxLayout>

CaptureOtherViewController::CaptureOtherViewController(Services services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)) {
    setObjectName(QStringLiteral("CaptureOtherMenu"));
    setFixedWidth(kWidth);
    auto* background = new HUDBackgroundView(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);
    auto* inside = new QVBoxLayout(background);
    inside->setContentsMargins(2, 6, 2, 6);
    m_scrollView = new QScrollArea(background);
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the list follow the viewport's width, which matters because the horizontal scroll bar
    // is off.
    m_scrollView->setWidgetResizable(true);
    m_scrollView->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    inside->addWidget(m_scrollView);
    auto* list = new QWidget();
    auto* entries = new QVBoxLayout(list);
    entries->setContentsMargins(0, 0, 0, 0);
    entries->setSpacing(0);
    // The order here is the order on screen and in m_entries. A new kind of capture needs a row
    // here and a start method that takes no arguments.
    const std::pair<QString, void (CaptureOtherViewController::*)()> actions[] = {
        {tr("Image"), &CaptureOtherViewController::startImageCapture},
        {tr("Panoramic"), &CaptureOtherViewController::startPanoramicCapture},
        {tr("Video"), &CaptureOtherViewController::startVideoCapture},
        {tr("Window"), &CaptureOtherViewController::startWindowCapture},
        {tr("Fullscreen"), &CaptureOtherViewController::startFullscreenCapture},
        {tr("Webcam"), &CaptureOtherViewController::startWebcamCapture},
        {tr("Grab Text"), &CaptureOtherViewController::startGrabTextCapture},
        {tr("Menu"), &CaptureOtherViewController::startMenuCapture},
        {tr("Web Page"), &CaptureOtherViewController::startWebPageCapture},
    };
    for (const auto& [title, action] : actions) {
        auto* button = new MoreCapturesMenuButton(title, list);
        // The title and the method pointer are copied into the lambda, because the table is local
        // to the constructor and gone by the time of a click.
        connect(button, &QPushButton::clicked, this, [this, action = action, title = title] {
            Platform::log(QStringLiteral("The other-captures menu starts %@"), title);
            (this->*action)();
        });
        entries->addWidget(button);
        m_entries.append(button);
    }
    // The stretch takes the spare height, so a few entries stay together at the top instead of
    // spreading out.
    entries->addStretch(1);
    // The list was made without a parent; the scroll area takes ownership of it here, once its
    // layout is filled.
    m_scrollView->setWidget(list);
}

MoreCapturesMenuButton* CaptureOtherViewController::entry(const QString& title) const {
    // The titles come from tr(), so a lookup must use the translated text. With equal titles the
    // first entry wins.
    for (MoreCapturesMenuButton* button : m_entries)
        if (button->text() == title)
            return button;
    return nullptr;
}

std::shared_ptr<CaptureProfile>
CaptureOtherViewController::captureProfileForCaptureType(qint32 type, qint32 selection) {
    auto profile = CaptureProfile::profileWithCaptureType(type);
    // The number is cast without a range check, so callers must pass a value of
    // SelectionTypeTask::Type.
    profile->setSelectionTask(
        SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Type(selection)));
    // The settings are applied at each start, not when the menu is built, so a change made while
    // the menu is open counts for the next capture.
    profile->applyPreferencesFromOldCaptureUI(VistrelSharedUserDefaults::standardUserDefaults());
    return profile;
}

void CaptureOtherViewController::startCaptureProfile(const CaptureProfile& profile) {
    // The start is counted before the callback is looked at, so it counts even when no callback is
    // set.
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Tray Start"),
                                                      QStringLiteral("Initiate Capture"));
    if (m_services.startCaptureProfile)
        m_services.startCaptureProfile(profile);
}

void CaptureOtherViewController::startImageCapture() {
    // The temporary shared pointer keeps the preset alive only until this call returns, so a
    // service that goes on later needs its own copy.
    startCaptureProfile(
        *captureProfileForCaptureType(CaptureProfile::Image, SelectionTypeTask::Region));
}
void CaptureOtherViewController::startPanoramicCapture() {
    // A panorama is an Image preset; only the selection type sets it apart from startImageCapture.
    startCaptureProfile(
        *captureProfileForCaptureType(CaptureProfile::Image, SelectionTypeTask::Panoramic));
}
void CaptureOtherViewController::startVideoCapture() {
    startCaptureProfile(
        *captureProfileForCaptureType(CaptureProfile::Video, SelectionTypeTask::Region));
}
void CaptureOtherViewController::startWindowCapture() {
    startCaptureProfile(
        *captureProfileForCaptureType(CaptureProfile::Image, SelectionTypeTask::WindowPicker));
}
// All-in-One: the full screen may become a recording.
void CaptureOtherViewController::startFullscreenCapture() {
    startCaptureProfile(
        *captureProfileForCaptureType(CaptureProfile::AllInOne, SelectionTypeTask::Fullscreen));
}
void CaptureOtherViewController::startWebcamCapture() {
    // The webcam entry also takes a still image: Webcam is the selection, not the capture type.
    startCaptureProfile(
        *captureProfileForCaptureType(CaptureProfile::Image, SelectionTypeTask::Webcam));
}
void CaptureOtherViewController::startGrabTextCapture() {
    startCaptureProfile(
        *captureProfileForCaptureType(CaptureProfile::Image, SelectionTypeTask::GrabTextSelection));
}
void CaptureOtherViewController::startMenuCapture() {
    if (m_services.showMenuCaptureHUD)
        m_services.showMenuCaptureHUD();
}
void CaptureOtherViewController::startWebPageCapture() {
    if (m_services.showWebPageCaptureHUD)
        m_services.showWebPageCaptureHUD();
}
