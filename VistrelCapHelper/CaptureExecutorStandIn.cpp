/*
 * Turns each capture or recording request into one log line and keeps no state, so calls may come
 * in any order and none affects a later one.
 */
#include "VistrelCapHelper/CaptureExecutorStandIn.h"

#include "Platform/Core/Log.h"

CaptureExecutorStandIn& CaptureExecutorStandIn::shared() {
    // Built on the first call and kept until the program exits; every caller gets this same
    // object.
    static CaptureExecutorStandIn executor;
    return executor;
}

// The type is left unnamed because the answer does not depend on it; startCaptureForType does not
// ask here first.
bool CaptureExecutorStandIn::canCaptureForType(int) {
    return true;
}

void CaptureExecutorStandIn::startCaptureForType(int captureType, int selectionType) {
    Platform::log(QStringLiteral("CaptureExecutorStandIn startCaptureForType:%d withSelectionType:%d"), captureType,
                  selectionType);
}

void CaptureExecutorStandIn::startCurrentProfile() {
    Platform::log(QStringLiteral("CaptureExecutorStandIn startCaptureForProfile: current preset"));
}

void CaptureExecutorStandIn::startLastCaptureProfile() {
    Platform::log(QStringLiteral("CaptureExecutorStandIn startCaptureForProfile: last capture"));
}

void CaptureExecutorStandIn::doMenuCapture() {
    Platform::log(QStringLiteral("CaptureExecutorStandIn doCaptureForProfile: menu"));
}

void CaptureExecutorStandIn::stopRecording() {
    Platform::log(QStringLiteral("CaptureExecutorStandIn stopRecording"));
}

// Logs the same text on every call, since isRecording() is always false and no pause is tracked.
void CaptureExecutorStandIn::startOrPauseRecording() {
    Platform::log(QStringLiteral("CaptureExecutorStandIn startRecording"));
}

void CaptureExecutorStandIn::toggleWebcam() {
    Platform::log(QStringLiteral("CaptureExecutorStandIn toggleWebcam"));
}
