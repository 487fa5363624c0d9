#pragma once

namespace KRVCapture::SoundServer {

// Whether the sound server (PulseAudio, or PipeWire's pulse server) has a monitor of its
// default sink, which the engine records as the system audio. Qt Multimedia lists no monitor
// sources, so this asks the server itself. False without a server.
bool hasMonitorSource();

} // namespace KRVCapture::SoundServer
