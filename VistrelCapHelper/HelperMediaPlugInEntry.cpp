// The entry points of the helper's media plug-in: the one place where the helper program meets
// its Qt Multimedia cameras and sounds.
#include "VistrelCapHelper/HelperMediaPlugIn.h"
#include "VistrelCapHelper/HelperSoundPlayer.h"
#include "VistrelCapHelper/QtWebcamFrameSource.h"

extern "C" __attribute__((visibility("default"))) WebcamFrameSource*
vistrelMakeWebcamFrameSource() {
    return new QtWebcamFrameSource();
}

extern "C" __attribute__((visibility("default"))) void
vistrelPlayCaptureSound(const QString& name) {
    // One player for the process: each countdown plays the same loaded sounds again.
    static HelperSoundPlayer* sounds = new HelperSoundPlayer();
    sounds->play(name);
}
