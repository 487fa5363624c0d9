#pragma once

#include <optional>
#include <string>

namespace KRVCapture::SoundServer {

// Whether the sound server (PulseAudio, or PipeWire's pulse server) has a monitor of its
// default sink, which the engine records as the system audio. Qt Multimedia lists no monitor
// sources, so this asks the server itself. False without a server.
bool hasMonitorSource();

// Whether a sound server takes a connection (none is started for the question). Blocks for
// at most two seconds.
bool isRunning();

// The name of the server's default source, which is the id Qt Multimedia gives that
// microphone; none without a server, or when the default is only the monitor of an output.
// Blocks while it asks: call it off the main thread.
std::optional<std::string> defaultSourceName();

} // namespace KRVCapture::SoundServer
