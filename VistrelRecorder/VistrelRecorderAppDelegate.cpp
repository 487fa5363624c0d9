/*
 * Connects process launch and a debug window's actions to one RecorderController. Launch reads the
 * server name from the user defaults, starts the server under it and then posts a notification.
 * The capture setters read the controller's rectangle, change one component and write it back, so
 * no second copy is kept here. The recording actions go to the controller's RealTimeRecorder, and
 * failures of start and stop end in the log because these actions return nothing.
 */
#include "VistrelRecorder/VistrelRecorderAppDelegate.h"

#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Ipc/DistributedNotificationCenter.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/Paths.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QUrl>

VistrelRecorderAppDelegate::VistrelRecorderAppDelegate() {
    _recorderController = std::make_unique<RecorderController>();
    _recorderController->setCaptureRect(QRectF(0, 0, 1024, 768));
}

VistrelRecorderAppDelegate::~VistrelRecorderAppDelegate() = default;

bool VistrelRecorderAppDelegate::applicationDidFinishLaunching(std::optional<qint64> allowedCaller,
                                                               Platform::Error* error) {
    const QString name = Platform::UserDefaults::standardUserDefaults().stringForKey(
        QString::fromLatin1(RecorderController::kDefaultsKey));
    // The server comes up before the notification goes out, so a process that reacts to the launch
    // finds the name already served. A refused name returns early and nothing is announced.
    if (!_recorderController->startServer(name, allowedCaller, error))
        return false;
    Platform::DistributedNotificationCenter::defaultCenter().post(
        QString::fromLatin1(VistrelProcesses::kRecorderLaunched));
    return true;
}

namespace {
// Works on a copy of the rectangle and returns it. The two origin cases move the rectangle and
// keep its size, while the two size cases keep the origin: (0, 0, 1024, 768) with component 0 and
// value 100 becomes (100, 0, 1024, 768). Any number other than 0, 1 or 2 sets the height.
QRectF withComponent(QRectF rect, int component, double value) {
    switch (component) {
    case 0:
        rect.moveLeft(value);
        break;
    case 1:
        rect.moveTop(value);
        break;
    case 2:
        rect.setWidth(value);
        break;
    default:
        rect.setHeight(value);
        break;
    }
    return rect;
}
} // namespace

void VistrelRecorderAppDelegate::setCaptureOriginX(double value) {
    _recorderController->setCaptureRect(
        withComponent(_recorderController->captureRect(), 0, value));
}
void VistrelRecorderAppDelegate::setCaptureOriginY(double value) {
    _recorderController->setCaptureRect(
        withComponent(_recorderController->captureRect(), 1, value));
}
void VistrelRecorderAppDelegate::setCaptureWidth(double value) {
    _recorderController->setCaptureRect(
        withComponent(_recorderController->captureRect(), 2, value));
}
void VistrelRecorderAppDelegate::setCaptureHeight(double value) {
    _recorderController->setCaptureRect(
        withComponent(_recorderController->captureRect(), 3, value));
}

// The widgets are borrowed, not owned. startRecording reads them at the moment it runs, so they
// must still exist then; null is allowed for either.
void VistrelRecorderAppDelegate::setDebugControls(QLineEdit* scaleTextField,
                                                  QCheckBox* systemAudioCheckBoxButton) {
    _scaleTextField = scaleTextField;
    _systemAudioCheckBoxButton = systemAudioCheckBoxButton;
}

void VistrelRecorderAppDelegate::startRecording() {
    RealTimeRecorder& recorder = _recorderController->realTimeRecorder();
    const bool systemAudio = _systemAudioCheckBoxButton && _systemAudioCheckBoxButton->isChecked();
    const double scale = _scaleTextField ? _scaleTextField->text().toDouble() : 1.0;
    Platform::Error error;
    // The check box supplies both system audio arguments. The || keeps startRecording from running
    // after a refused prepare, and one error object serves whichever step failed.
    if (!recorder.prepareRecording(recorder.captureRect(), scale, recorder.audioDeviceID(), true,
                                   false, systemAudio, systemAudio, &error) ||
        !recorder.startRecording(&error))
        Platform::log("The recording could not start: %@", error.message);
}

void VistrelRecorderAppDelegate::stopRecording() {
    Platform::Error error;
    if (!_recorderController->realTimeRecorder().stopRecording(&error))
        Platform::log("The recording could not be finished: %@", error.message);
    else
        Platform::log("Recorded %@", _recorderController->realTimeRecorder().videoURL());
}

void VistrelRecorderAppDelegate::pauseRecording() {
    _recorderController->realTimeRecorder().pauseRecording();
}
void VistrelRecorderAppDelegate::resumeRecording() {
    _recorderController->realTimeRecorder().resumeRecording();
}
void VistrelRecorderAppDelegate::toggleMute() {
    _recorderController->realTimeRecorder().toggleMute();
}
void VistrelRecorderAppDelegate::toggleEnableSystemAudio() {
    _recorderController->realTimeRecorder().toggleEnableSystemAudio();
}
void VistrelRecorderAppDelegate::openOutputFolder() {
    QDesktopServices::openUrl(QUrl::fromLocalFile(Platform::Paths::temporaryDirectory()));
}
