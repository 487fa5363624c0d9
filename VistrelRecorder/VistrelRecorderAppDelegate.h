#pragma once

#include "VistrelRecorder/RecorderController.h"

#include <QString>

class QCheckBox;
class QLineEdit;

#include <memory>
#include <optional>

// The recorder process: makes the controller, serves it under the name the command line (or
// the registered default) gives and announces itself once the name is its own.
class VistrelRecorderAppDelegate {
public:
    VistrelRecorderAppDelegate();
    ~VistrelRecorderAppDelegate();

    // Registers the server and posts the launch notification; false (nothing posted) when
    // the name cannot be registered.
    bool applicationDidFinishLaunching(std::optional<qint64> allowedCaller, Platform::Error* error);

    RecorderController& recorderController() { return *_recorderController; }
    double captureOriginX() const { return _recorderController->captureRect().x(); }
    double captureOriginY() const { return _recorderController->captureRect().y(); }
    double captureWidth() const { return _recorderController->captureRect().width(); }
    double captureHeight() const { return _recorderController->captureRect().height(); }
    // Each replaces its one component of the recorder's rectangle.
    void setCaptureOriginX(double value);
    void setCaptureOriginY(double value);
    void setCaptureWidth(double value);
    void setCaptureHeight(double value);

    // The debug window's actions. Start prepares with the recorder's rectangle, the scale
    // field, its microphone, the cursor, unmuted, system audio as the check box says.
    void startRecording();
    void stopRecording();
    void pauseRecording();
    void resumeRecording();
    void toggleMute();
    void toggleEnableSystemAudio();
    void openOutputFolder();
    void setDebugControls(QLineEdit* scaleTextField, QCheckBox* systemAudioCheckBoxButton);

private:
    QLineEdit* _scaleTextField = nullptr;
    QCheckBox* _systemAudioCheckBoxButton = nullptr;
    std::unique_ptr<RecorderController> _recorderController;
};
