#include "Libraries/KRVCapture/SoundServer.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/simple.h>

#include <chrono>

namespace KRVCapture::SoundServer {

bool hasMonitorSource() {
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = 44100;
    spec.channels = 2;
    int code = 0;
    pa_simple* stream =
        pa_simple_new(nullptr, "VistrelRecorder", PA_STREAM_RECORD, "@DEFAULT_MONITOR@",
                      "System Audio", &spec, nullptr, nullptr, &code);
    if (!stream)
        return false;
    pa_simple_free(stream);
    return true;
}

namespace {

struct Query {
    pa_mainloop* loop = nullptr;
    // Only whether the server answers, not its default source.
    bool connectOnly = false;
    bool connected = false;
    std::optional<std::string> name;
    bool done = false;
};

void sourceInfo(pa_context*, const pa_source_info* info, int eol, void* data) {
    auto* query = static_cast<Query*>(data);
    if (eol) {
        query->done = true;
        return;
    }
    if (info && info->monitor_of_sink == PA_INVALID_INDEX && info->name)
        query->name = info->name;
}

void serverInfo(pa_context* context, const pa_server_info* info, void* data) {
    auto* query = static_cast<Query*>(data);
    if (!info || !info->default_source_name || !*info->default_source_name) {
        query->done = true;
        return;
    }
    if (pa_operation* op = pa_context_get_source_info_by_name(context, info->default_source_name,
                                                              &sourceInfo, data))
        pa_operation_unref(op);
    else
        query->done = true;
}

void contextChanged(pa_context* context, void* data) {
    auto* query = static_cast<Query*>(data);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        query->connected = true;
        if (query->connectOnly)
            query->done = true;
        else if (pa_operation* op = pa_context_get_server_info(context, &serverInfo, data))
            pa_operation_unref(op);
        else
            query->done = true;
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        query->done = true;
        break;
    default:
        break;
    }
}

void run(Query& query) {
    query.loop = pa_mainloop_new();
    if (!query.loop)
        return;
    pa_context* context = pa_context_new(pa_mainloop_get_api(query.loop), "VistrelCapHelper");
    if (context) {
        pa_context_set_state_callback(context, &contextChanged, &query);
        // No autospawn: a session without a server has no microphone to name.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
            // Bounded: a server that takes the connection and never answers must not keep the
            // asking thread, which the process's exit waits for.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (!query.done) {
                const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0 || pa_mainloop_prepare(query.loop, int(left.count())) < 0 ||
                    pa_mainloop_poll(query.loop) < 0 || pa_mainloop_dispatch(query.loop) < 0)
                    break;
            }
        }
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_mainloop_free(query.loop);
}

} // namespace

bool isRunning() {
    Query query;
    query.connectOnly = true;
    run(query);
    return query.connected;
}

std::optional<std::string> defaultSourceName() {
    Query query;
    run(query);
    return query.name;
}

} // namespace KRVCapture::SoundServer
