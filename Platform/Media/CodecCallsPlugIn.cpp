// The FFmpeg plug-in: the one file that links FFmpeg's libraries for the movie layer, which
// reaches them through `codecs()` (Platform/Media/CodecCalls.h).
#include "Platform/Media/CodecCalls.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT const Platform::Media::Internal::CodecCalls* vistrelMediaCodecCalls() {
    static const Platform::Media::Internal::CodecCalls calls{
#define VISTREL_MEDIA_CODEC_ADDRESS(name) &::name,
        VISTREL_MEDIA_CODEC_CALLS(VISTREL_MEDIA_CODEC_ADDRESS)
#undef VISTREL_MEDIA_CODEC_ADDRESS
    };
    return &calls;
}
