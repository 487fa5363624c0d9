/*
 * Turns the queued render into a blocking call: the callback fills a shared promise, and the
 * caller sleeps on its future until picture and error arrive together.
 */
#include "Platform/Media/VideoComposition.h"

#include <future>

namespace Platform::Media {

QImage VideoComposition::renderAndWait(const MediaTime& time, Error* error) {
    auto answer = std::make_shared<std::promise<std::pair<QImage, Error>>>();
    auto ready = answer->get_future();
    render(time, [answer](const QImage& frame, const Error& failure) {
        answer->set_value({frame, failure});
    });
    auto [frame, failure] = ready.get();
    if (error)
        *error = failure;
    return frame;
}

} // namespace Platform::Media
