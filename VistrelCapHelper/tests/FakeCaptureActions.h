/*
 * Test double that keeps the capture state in plain public fields: a test sets them directly, the
 * queries hand them back, and the stop, cancel, pause and toggle commands change them with no
 * recording or countdown behind them.
 */
#pragma once

#include "VistrelCapHelper/HelperCaptureActions.h"

// The capture side as the surfaces' tests set it: a recording or countdown that runs because
// the test says so, commands that change that state, and no presets.
class FakeCaptureActions : public HelperCaptureActions {
public:
    RecordingState recordingState() const override { return state; }
    bool isCountingDown() const override { return countingDown; }
    void stopCountdown() override { countingDown = false; }
    void stopRecording() override { state = RecordingState::None; }
    // With state None this does nothing, so a test has to set a running state first; Recording
    // then becomes Paused, and a second call brings Recording back.
    void pauseResumeRecording() override {
        if (state != RecordingState::None)
            state = state == RecordingState::Paused ? RecordingState::Recording
                                                    : RecordingState::Paused;
    }
    // Leaves the same state as stopRecording, so `state` alone can't tell a test which of the two
    // was called.
    void cancelRecording() override { state = RecordingState::None; }
    bool isRecorderHUDVisible() const override { return hudVisible; }
    void toggleRecorderHUD() override { hudVisible = !hudVisible; }
    bool isWebcamRecorded() const override { return webcam; }
    void toggleWebcam() override { webcam = !webcam; }
    QStringList presetTitles() const override { return {}; }
    void startPreset(int) override {}
    void startProfile(const CaptureProfile&) override {}
    void willStartWebPageCapture() override {}
    void webPageCaptureFinished(const Platform::Bitmap&, const QUrl&) override {}
    void webPageCaptureCancelled() override {}

    RecordingState state = RecordingState::None;
    bool countingDown = false;
    bool hudVisible = true;
    bool webcam = false;
};
