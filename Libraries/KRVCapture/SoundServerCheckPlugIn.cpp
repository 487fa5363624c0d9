// Whether a sound server runs, asked of the server's own client (libpulse): a plug-in of its own,
// so that a program asking only this (the editor's permission check at launch) maps neither the
// client until it asks nor Qt Multimedia at all.
#include "Libraries/KRVCapture/SoundServer.h"

extern "C" __attribute__((visibility("default"))) bool krvSoundServerIsRunning() {
    return KRVCapture::SoundServer::isRunning();
}
