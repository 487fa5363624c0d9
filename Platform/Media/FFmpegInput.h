#pragma once

// The one way this library opens a movie for reading: a local regular file through the
// "file" protocol alone, so that a name such as "http:x" is never an address and no
// playlist or reference inside a file can make FFmpeg open anything else.

#include "Platform/Core/Error.h"
#include "Platform/Media/CodecCalls.h"

#include <QString>

#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

namespace Platform::Media::Internal {

struct InputCloser {
    void operator()(AVFormatContext* context) const { codecs().avformat_close_input(&context); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

Input openLocalInput(const QString& path, std::int64_t maxBytes, Error* error);
QString ffmpegText(int code);

} // namespace Platform::Media::Internal
