#include "Platform/Media/CodecCalls.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/PlugIns.h"

#include <cerrno>
#include <type_traits>

namespace Platform::Media::Internal {

namespace {

// What a call answers when FFmpeg is not there: the failure FFmpeg itself gives for a missing
// feature, so that the callers' own error paths tell it.
template <typename Result, typename... Arguments> Result unavailable(Arguments...) {
    if constexpr (std::is_void_v<Result>)
        return;
    else if constexpr (std::is_pointer_v<Result>)
        return nullptr;
    else if constexpr (std::is_integral_v<Result>)
        return Result(AVERROR(ENOSYS));
    else
        return Result{};
}
// The failing call of a function's own type (deduced from a null pointer of that type).
template <typename Result, typename... Arguments>
constexpr auto unavailableLike(Result (*)(Arguments...)) -> Result (*)(Arguments...) {
    return &unavailable<Result, Arguments...>;
}

const CodecCalls kUnavailable{
#define VISTREL_MEDIA_CODEC_UNAVAILABLE(name)                                                      \
    unavailableLike(static_cast<decltype(&::name)>(nullptr)),
    VISTREL_MEDIA_CODEC_CALLS(VISTREL_MEDIA_CODEC_UNAVAILABLE)
#undef VISTREL_MEDIA_CODEC_UNAVAILABLE
};

} // namespace

const CodecCalls& codecs() {
    static const CodecCalls* calls = [] {
        using Table = const CodecCalls* (*)();
        const auto table =
            PlugIns::resolveAs<Table>(QLatin1String(kCodecsPlugInFileName), kCodecsSymbol);
        if (const CodecCalls* found = table ? table() : nullptr)
            return found;
        log(QStringLiteral("Movies can be neither read nor written without %@"),
            QString::fromLatin1(kCodecsPlugInFileName));
        return &kUnavailable;
    }();
    return *calls;
}

} // namespace Platform::Media::Internal
