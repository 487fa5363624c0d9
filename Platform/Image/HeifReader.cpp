#include "Platform/Image/HeifReader.h"

#include "Platform/Core/PlugIns.h"

#include <cstring>

namespace Platform {

namespace {

// libheif and the decoders it links are a plug-in of their own, loaded at the first file that
// may be one: an idle program maps none of them.
constexpr const char* kPlugInFileName = "PlatformHeifCodec.so";

} // namespace

bool HeifReader::recognises(const QByteArray& data) {
    // Only an ISO media file, which opens with its type box, is shown to libheif.
    if (data.size() < 12 || std::memcmp(data.constData() + 4, "ftyp", 4) != 0)
        return false;
    using Recognises = bool (*)(const QByteArray*);
    static const auto check =
        PlugIns::resolveAs<Recognises>(QLatin1String(kPlugInFileName), "vistrelHeifRecognises");
    return check && check(&data);
}

std::optional<ImageCodecs::Decoded> HeifReader::read(const QByteArray& data, bool pixels,
                                                     Error* error) {
    using Read = bool (*)(const QByteArray*, bool, ImageCodecs::Decoded*, Error*);
    static const auto decode =
        PlugIns::resolveAs<Read>(QLatin1String(kPlugInFileName), "vistrelHeifRead");
    if (!decode) {
        ImageCodecs::failWith(error, ImageCodecs::UnknownFormat,
                              QStringLiteral("HEIF images cannot be read here: the HEIF codec "
                                             "plug-in is missing"));
        return std::nullopt;
    }
    ImageCodecs::Decoded decoded;
    if (!decode(&data, pixels, &decoded, error))
        return std::nullopt;
    return decoded;
}

} // namespace Platform
