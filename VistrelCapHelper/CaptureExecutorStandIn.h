#pragma once

#include <QString>

// Stands in for the capture preset executor until captures are built: it says in the log
// what it was asked to start, so the hot keys can be followed end to end.
class CaptureExecutorStandIn {
public:
    static CaptureExecutorStandIn& shared();

    bool canCaptureForType(int captureType);
    void startCaptureForType(int captureType, int selectionType);
    void startCurrentProfile();
    void startLastCaptureProfile();
    void doMenuCapture();
    bool isRecording() const { return false; }
    void stopRecording();
    void startOrPauseRecording();
    void toggleWebcam();
};
