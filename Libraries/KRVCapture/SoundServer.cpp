#include "Libraries/KRVCapture/SoundServer.h"

#include <pulse/simple.h>

namespace KRVCapture::SoundServer {

bool hasMonitorSource() {
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = 44100;
    spec.channels = 2;
    int code = 0;
    pa_simple* stream = pa_simple_new(nullptr, "VistrelRecorder", PA_STREAM_RECORD, "@DEFAULT_MONITOR@",
                                      "System Audio", &spec, nullptr, nullptr, &code);
    if (!stream)
        return false;
    pa_simple_free(stream);
    return true;
}

} // namespace KRVCapture::SoundServer
