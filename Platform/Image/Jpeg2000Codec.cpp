/*
 * Reads and writes JPEG 2000 pictures through OpenJPEG, with the whole file held in a QByteArray.
 * Reading parses the header, checks the size, takes the resolution from the JP2 boxes and, when
 * pixels are wanted, decodes every component into one 8-bit RGBA picture. Writing splits the
 * picture into components, encodes them as JP2 and then inserts a resolution box into the finished
 * bytes. Both directions hand OpenJPEG callbacks that share one Stream, which holds the position
 * in the bytes and the first error text. That Stream must outlive the OpenJPEG stream and codec
 * pointing to it.
 */
#include "Platform/Image/Jpeg2000Codec.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace Platform {

namespace {

// The user data behind the stream callbacks and the error handler. It doesn't own `bytes`; the
// read callbacks leave the array untouched, while writeStream grows it.
struct Stream {
    QByteArray* bytes;
    qint64 position = 0;
    QString message;
};

// Copies up to `size` bytes and may hand over fewer near the end: with 40 left, a request for 100
// gets 40. Nothing left must answer -1, which OpenJPEG takes as the end of the data; 0 would not
// tell it to stop.
OPJ_SIZE_T readStream(void* buffer, OPJ_SIZE_T size, void* user) {
    auto* s = static_cast<Stream*>(user);
    const qint64 count = std::min<qint64>(qint64(size), s->bytes->size() - s->position);
    if (count <= 0)
        return OPJ_SIZE_T(-1);
    std::memcpy(buffer, s->bytes->constData() + s->position, size_t(count));
    s->position += count;
    return OPJ_SIZE_T(count);
}

OPJ_SIZE_T writeStream(void* buffer, OPJ_SIZE_T size, void* user) {
    auto* s = static_cast<Stream*>(user);
    // The position can lie before the end after a seek back, so the write overwrites what is there
    // and the array grows only by the part reaching past it. With 100 bytes held, 8 bytes written
    // at 40 leave the size at 100.
    const qint64 end = s->position + qint64(size);
    if (end > std::numeric_limits<int>::max())
        return OPJ_SIZE_T(-1);
    if (end > s->bytes->size())
        s->bytes->resize(end);
    std::memcpy(s->bytes->data() + s->position, buffer, size);
    s->position = end;
    return size;
}

// Moves within the data only and reports the distance really moved: skipping 100 bytes with 40
// left moves and answers 40.
OPJ_OFF_T skipStream(OPJ_OFF_T count, void* user) {
    auto* s = static_cast<Stream*>(user);
    const qint64 target = std::clamp<qint64>(s->position + count, 0, s->bytes->size());
    const OPJ_OFF_T moved = target - s->position;
    s->position = target;
    return moved;
}

// Unlike skipStream this may pass the end of the bytes, since the array grows only when
// writeStream next puts something there.
OPJ_OFF_T skipWriteStream(OPJ_OFF_T count, void* user) {
    auto* s = static_cast<Stream*>(user);
    s->position = std::max<qint64>(0, s->position + count);
    return count;
}

OPJ_BOOL seekStream(OPJ_OFF_T position, void* user) {
    auto* s = static_cast<Stream*>(user);
    if (position < 0 || position > s->bytes->size())
        return OPJ_FALSE;
    s->position = position;
    return OPJ_TRUE;
}

// The encoder seeks back to fill in lengths it learns late. Positions beyond the end are accepted
// too, unlike in seekStream.
OPJ_BOOL seekWriteStream(OPJ_OFF_T position, void* user) {
    auto* s = static_cast<Stream*>(user);
    if (position < 0)
        return OPJ_FALSE;
    s->position = position;
    return OPJ_TRUE;
}

// Keeps the first message only, as later ones tend to follow from the first failure. Trimming
// drops the line break OpenJPEG ends its messages with.
void errorHandler(const char* text, void* user) {
    auto* s = static_cast<Stream*>(user);
    if (s->message.isEmpty())
        s->message = QString::fromUtf8(text).trimmed();
}

// Swallows warnings and progress notes, so only errors reach Stream::message.
void quietHandler(const char*, void*) {}

// Does no bounds check: the caller makes sure four bytes lie at `at`. Going through uchar keeps
// bytes above 127 from turning negative before the shift.
quint32 bigEndian32(const QByteArray& data, qint64 at) {
    const auto* p = reinterpret_cast<const uchar*>(data.constData()) + at;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// Box (type, offset of its contents, end) at `at`, inside [at, end).
struct Box {
    QByteArray type;
    qint64 start = 0;
    qint64 contents = 0;
    qint64 end = 0;
};

// Reads one box header: a 4-byte length that counts the header itself, then a 4-byte type. Length
// 1 means that a 64-bit length follows, making the header 16 bytes, and length 0 means that the
// box runs to `end`. A box at 20 with length 45 has its contents at 28 and its end at 65.
std::optional<Box> boxAt(const QByteArray& data, qint64 at, qint64 end) {
    if (at + 8 > end)
        return std::nullopt;
    quint64 length = bigEndian32(data, at);
    qint64 header = 8;
    if (length == 1) {
        if (at + 16 > end)
            return std::nullopt;
        length = quint64(bigEndian32(data, at + 8)) << 32 | bigEndian32(data, at + 12);
        header = 16;
    } else if (length == 0) {
        length = quint64(end - at);
    }
    // Compared unsigned, so a huge 64-bit length is refused instead of turning negative. Refusing
    // lengths below the header also means a box always ends after it starts, which findBox needs
    // to move forward and finish.
    if (length < quint64(header) || length > quint64(end - at))
        return std::nullopt;
    return Box{data.mid(at + 4, 4), at, at + header, at + qint64(length)};
}

// Walks sibling boxes from `from` and answers the first of the given type, without looking inside
// the others. `from` must be where a box starts. The first malformed box ends the search, as
// nothing after it can be located.
std::optional<Box> findBox(const QByteArray& data, qint64 from, qint64 end, const char* type) {
    for (qint64 at = from; at < end;) {
        std::optional<Box> box = boxAt(data, at, end);
        if (!box)
            return std::nullopt;
        if (box->type == type)
            return box;
        at = box->end;
    }
    return std::nullopt;
}

// Dots per inch of the JP2 header's display (or else capture) resolution box.
std::optional<QSizeF> resolution(const QByteArray& data) {
    const std::optional<Box> header = findBox(data, 0, data.size(), "jp2h");
    if (!header)
        return std::nullopt;
    const std::optional<Box> res = findBox(data, header->contents, header->end, "res ");
    if (!res)
        return std::nullopt;
    // Display resolution wins over capture resolution; both boxes have the same layout.
    std::optional<Box> entry = findBox(data, res->contents, res->end, "resd");
    if (!entry)
        entry = findBox(data, res->contents, res->end, "resc");
    // Ten bytes are read below: four 16-bit numbers and two one-byte exponents.
    if (!entry || entry->end - entry->contents < 10)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(data.constData()) + entry->contents;
    const double vrn = p[0] << 8 | p[1], vrd = p[2] << 8 | p[3];
    const double hrn = p[4] << 8 | p[5], hrd = p[6] << 8 | p[7];
    // The exponents are signed, so the byte 0xFE means 10 to the power -2.
    const auto vre = static_cast<signed char>(p[8]), hre = static_cast<signed char>(p[9]);
    if (vrn <= 0 || vrd <= 0 || hrn <= 0 || hrd <= 0)
        return std::nullopt;
    // The values are dots per metre, and read turns them into dots per inch. Numerator 3600,
    // denominator 127 and exponent 2 give about 2834.6 per metre, which is 72 dpi. The vertical
    // value comes first in the box but goes into the height here.
    const double perMetreY = vrn / vrd * std::pow(10.0, vre);
    const double perMetreX = hrn / hrd * std::pow(10.0, hre);
    return QSizeF(perMetreX, perMetreY);
}

// Writes the lowest `bytes` bytes of `value`, highest first; anything above them is dropped, so
// the value has to fit.
void appendBigEndian(QByteArray& out, quint32 value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
}

// Pixels per metre as numerator / 127 × 10^exponent, which is exact for whole dots per inch.
void appendResolution(QByteArray& out, double dpi) {
    int exponent = 2;
    double numerator = dpi * 50.0; // dpi / 0.0254 = dpi × 50 / 127 × 100
    // The numerator must fit 16 bits, so large values move into the exponent: 2000 dpi starts as
    // 100000 and becomes 10000 with exponent 3. The bound of 100 keeps the exponent within a
    // signed byte.
    while (numerator > 65535.0 && exponent < 100) {
        numerator /= 10.0;
        ++exponent;
    }
    // At least 1 is written, because resolution() refuses a numerator of zero.
    appendBigEndian(out, quint32(std::max(1L, std::lround(numerator))), 2);
    appendBigEndian(out, 127, 2);
    out.append(char(exponent));
}

// Adds the resolution as the last box inside the header box and answers the bytes unchanged when
// there is no header box that can be extended.
QByteArray withResolution(const QByteArray& jp2, double dpiX, double dpiY) {
    const std::optional<Box> header = findBox(jp2, 0, jp2.size(), "jp2h");
    // The header box's length is rewritten below, which needs its short form.
    if (!header || header->contents - header->start != 8)
        return jp2;
    // VRN VRD HRN HRD then VRE HRE: vertical first.
    QByteArray vertical, horizontal;
    appendResolution(vertical, dpiY);
    appendResolution(horizontal, dpiX);
    QByteArray resd;
    // 18 is the 8-byte box header plus ten bytes of contents. The box wrapped around it adds
    // another 8, so the file grows by 26 bytes.
    appendBigEndian(resd, 18, 4);
    resd += "resd";
    resd += vertical.left(4) + horizontal.left(4);
    // Each appended resolution is five bytes: numerator and denominator in the first four, the
    // exponent in the fifth. The box wants both fractions before both exponents, hence the split.
    resd.append(vertical.at(4));
    resd.append(horizontal.at(4));
    QByteArray res;
    appendBigEndian(res, quint32(8 + resd.size()), 4);
    res += "res " + resd;

    const qint64 headerStart = header->start;
    QByteArray out = jp2.left(header->end) + res + jp2.mid(header->end);
    // The header box now encloses the new box, so its length must grow by the same amount;
    // otherwise a reader would look for the next box 26 bytes too early.
    const quint32 length = quint32(header->end - headerStart + res.size());
    for (int i = 0; i < 4; ++i)
        out[headerStart + i] = char((length >> (24 - 8 * i)) & 0xff);
    return out;
}

// Brings a sample of 1 to 31 bits to 0–255. Signed samples are first moved up by half their range,
// so -128 in 8 bits becomes 0. Deeper samples lose their low bits (4095 in 12 bits gives 255), and
// shallower ones are stretched so that their maximum reaches 255 (7 in 4 bits gives 119). The
// clamp catches samples outside their stated range.
int to8Bits(int value, const opj_image_comp_t& component) {
    if (component.sgnd)
        value += 1 << (component.prec - 1);
    const int precision = int(component.prec);
    if (precision > 8)
        value >>= precision - 8;
    else if (precision < 8)
        value = value * 255 / ((1 << precision) - 1);
    return std::clamp(value, 0, 255);
}

} // namespace

std::optional<ImageCodecs::Decoded> Jpeg2000Codec::read(const QByteArray& data, bool pixels,
                                                        Error* error) {
    QByteArray bytes = data;
    Stream source{&bytes, 0, {}};
    // A bare codestream is told by its opening markers; everything else goes to the JP2 decoder,
    // which reports data it can't parse.
    const bool codestream = data.startsWith("\xFF\x4F\xFF\x51");
    std::unique_ptr<opj_codec_t, void (*)(opj_codec_t*)> codec(
        opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2), opj_destroy_codec);
    opj_set_error_handler(codec.get(), errorHandler, &source);
    opj_set_warning_handler(codec.get(), quietHandler, nullptr);
    opj_set_info_handler(codec.get(), quietHandler, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters)) {
        ImageCodecs::failWith(error, ImageCodecs::Damaged,
                              QStringLiteral("The JPEG 2000 decoder could not start"));
        return std::nullopt;
    }
    std::unique_ptr<opj_stream_t, void (*)(opj_stream_t*)> stream(
        opj_stream_create(1 << 16, OPJ_TRUE), opj_stream_destroy);
    opj_stream_set_read_function(stream.get(), readStream);
    opj_stream_set_skip_function(stream.get(), skipStream);
    opj_stream_set_seek_function(stream.get(), seekStream);
    // No free function is given, because `source` lives on this method's stack.
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(bytes.size()));

    opj_image_t* raw = nullptr;
    // Reports failure with `what`, followed by OpenJPEG's own first message if there is one, and
    // gives the empty result to return.
    auto damaged = [&](const QString& what) {
        ImageCodecs::failWith(
            error, ImageCodecs::Damaged,
            source.message.isEmpty() ? what : QStringLiteral("%1: %2").arg(what, source.message));
        return std::nullopt;
    };
    if (!opj_read_header(stream.get(), codec.get(), &raw))
        return damaged(QStringLiteral("The JPEG 2000 header is damaged"));
    std::unique_ptr<opj_image_t, void (*)(opj_image_t*)> image(raw, opj_image_destroy);
    // The image area may start away from zero: x0 = 100 and x1 = 740 make a width of 640. The
    // unsigned corners are widened first, so a reversed pair comes out negative rather than huge.
    const qint64 width = qint64(image->x1) - qint64(image->x0);
    const qint64 height = qint64(image->y1) - qint64(image->y0);
    if (image->numcomps < 1)
        return damaged(QStringLiteral("The JPEG 2000 image has no components"));
    // Done before decoding, so an oversized picture is refused before memory is spent on its
    // pixels.
    if (!ImageCodecs::checkSize(width, height, error))
        return std::nullopt;

    ImageCodecs::Decoded decoded;
    ImageCodecs::Properties& properties = decoded.properties;
    properties.typeIdentifier = QStringLiteral("public.jpeg-2000");
    properties.pixelSize = QSize(int(width), int(height));
    if (std::optional<QSizeF> perMetre = resolution(data)) {
        properties.dpiX = ImageCodecs::dpiFromDotsPerMetre(perMetre->width());
        properties.dpiY = ImageCodecs::dpiFromDotsPerMetre(perMetre->height());
    }
    // Callers wanting only the properties stop here, with the header parsed and the bitmap left
    // unset.
    if (!pixels)
        return decoded;

    if (!opj_decode(codec.get(), stream.get(), image.get()) ||
        !opj_end_decompress(codec.get(), stream.get()))
        return damaged(QStringLiteral("The JPEG 2000 image data could not be decoded"));

    const OPJ_UINT32 count = image->numcomps;
    for (OPJ_UINT32 c = 0; c < count; ++c) {
        const opj_image_comp_t& component = image->comps[c];
        // The sampling code relies on these checks: it divides by dx and dy, subtracts 1 from w
        // and h, and to8Bits shifts an int by up to prec - 1 places.
        if (!component.data || component.w == 0 || component.h == 0 || component.dx == 0 ||
            component.dy == 0 || component.prec < 1 || component.prec > 31)
            return damaged(QStringLiteral("A JPEG 2000 component is damaged"));
    }
    const bool colour = count >= 3;
    // One component is grey, two are grey and alpha, three are colour, four are colour and alpha.
    // Further components are ignored.
    const int alphaIndex = colour ? (count >= 4 ? 3 : -1) : (count >= 2 ? 1 : -1);
    const bool ycc = colour && image->color_space == OPJ_CLRSPC_SYCC;
    if (image->color_space == OPJ_CLRSPC_CMYK || image->color_space == OPJ_CLRSPC_EYCC) {
        ImageCodecs::failWith(error, ImageCodecs::Unsupported,
                              QStringLiteral("JPEG 2000 images in CMYK or e-YCC are not read"));
        return std::nullopt;
    }
    // This format fixes the byte order as R, G, B, A on every machine, which the writes through
    // `line` depend on. Its alpha is not premultiplied; that happens in the conversion at the end.
    QImage out(int(width), int(height), QImage::Format_RGBA8888);
    if (out.isNull()) {
        ImageCodecs::failWith(error, ImageCodecs::TooLarge,
                              QStringLiteral("There is not enough memory for the image"));
        return std::nullopt;
    }
    // Finds the sample covering an output pixel when a component is stored at reduced resolution:
    // with dx = 2, pixel 5 reads column 2. The minimum keeps the last pixels inside a component
    // that is smaller than the division suggests.
    auto sample = [&](int c, int x, int y) {
        const opj_image_comp_t& component = image->comps[c];
        const OPJ_UINT32 cx = std::min<OPJ_UINT32>(OPJ_UINT32(x) / component.dx, component.w - 1);
        const OPJ_UINT32 cy = std::min<OPJ_UINT32>(OPJ_UINT32(y) / component.dy, component.h - 1);
        return to8Bits(component.data[size_t(cy) * component.w + cx], component);
    };
    for (int y = 0; y < int(height); ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < int(width); ++x) {
            int r, g, b;
            if (colour) {
                r = sample(0, x, y);
                g = sample(1, x, y);
                b = sample(2, x, y);
                if (ycc) {
                    // Chroma is centred on 128. Luma 100 with cb 128 and cr 228 gives red 240,
                    // green 29 and blue 100. The results can leave the byte range, hence the
                    // clamps.
                    const double luma = r, cb = g - 128.0, cr = b - 128.0;
                    r = std::clamp(int(std::lround(luma + 1.402 * cr)), 0, 255);
                    g = std::clamp(int(std::lround(luma - 0.344136 * cb - 0.714136 * cr)), 0, 255);
                    b = std::clamp(int(std::lround(luma + 1.772 * cb)), 0, 255);
                }
            } else {
                r = g = b = sample(0, x, y);
            }
            line[4 * x] = uchar(r);
            line[4 * x + 1] = uchar(g);
            line[4 * x + 2] = uchar(b);
            line[4 * x + 3] = uchar(alphaIndex >= 0 ? sample(alphaIndex, x, y) : 255);
        }
    }
    decoded.bitmap = Bitmap(out.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return decoded;
}

// Expects either RGBA8888 or a format with three bytes per pixel in red, green, blue order: every
// format other than RGBA8888 is read as the latter. The result is empty on failure, with `error`
// filled in.
QByteArray Jpeg2000Codec::write(const QImage& image, double dpiX, double dpiY,
                                std::optional<double> quality, Error* error) {
    const bool alpha = image.format() == QImage::Format_RGBA8888;
    const int channels = alpha ? 4 : 3;
    const int width = image.width(), height = image.height();
    opj_image_cmptparm_t parameters[4];
    std::memset(parameters, 0, sizeof parameters);
    for (int c = 0; c < channels; ++c) {
        parameters[c].dx = 1;
        parameters[c].dy = 1;
        parameters[c].w = OPJ_UINT32(width);
        parameters[c].h = OPJ_UINT32(height);
        parameters[c].prec = 8;
        parameters[c].sgnd = 0;
    }
    std::unique_ptr<opj_image_t, void (*)(opj_image_t*)> raw(
        opj_image_create(OPJ_UINT32(channels), parameters, OPJ_CLRSPC_SRGB), opj_image_destroy);
    if (!raw) {
        ImageCodecs::failWith(error, ImageCodecs::EncodingFailed,
                              QStringLiteral("There is not enough memory for the image"));
        return {};
    }
    raw->x0 = 0;
    raw->y0 = 0;
    raw->x1 = OPJ_UINT32(width);
    raw->y1 = OPJ_UINT32(height);
    // Marks the fourth component as opacity, so that readers don't take it for another colour.
    if (alpha)
        raw->comps[3].alpha = 1;
    const int stride = alpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                raw->comps[c].data[size_t(y) * width + x] = line[stride * x + c];
    }

    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = 1;
    // Makes the encoder go by tcp_rates, which are compression ratios. The colour transform set
    // next mixes the first three components only, so alpha stays apart.
    settings.cp_disto_alloc = 1;
    settings.tcp_mct = 1;
    // No quality, or 1 and above, means lossless, which needs the reversible transform as well as
    // rate 0.
    if (!quality || *quality >= 1.0) {
        settings.tcp_rates[0] = 0; // lossless
        settings.irreversible = 0;
    } else {
        // The ratio falls exponentially with quality: 0 asks for 100:1, 0.5 for 10:1 and values
        // near 1 for almost no reduction. Negative qualities count as 0.
        settings.tcp_rates[0] = float(std::pow(100.0, 1.0 - std::max(0.0, *quality)));
        settings.irreversible = 1;
    }
    // Each further resolution halves the picture, so the count stops while the shorter side still
    // has a pixel, and at 6 in any case. A shorter side of 20 gives 5 levels (20, 10, 5, 2, 1), a
    // side of 1 gives one, and 32 or more gives six.
    int resolutions = 1;
    while (resolutions < 6 && (std::min(width, height) >> resolutions) > 0)
        ++resolutions;
    settings.numresolution = resolutions;

    QByteArray bytes;
    Stream sink{&bytes, 0, {}};
    std::unique_ptr<opj_codec_t, void (*)(opj_codec_t*)> codec(opj_create_compress(OPJ_CODEC_JP2),
                                                               opj_destroy_codec);
    opj_set_error_handler(codec.get(), errorHandler, &sink);
    opj_set_warning_handler(codec.get(), quietHandler, nullptr);
    opj_set_info_handler(codec.get(), quietHandler, nullptr);
    std::unique_ptr<opj_stream_t, void (*)(opj_stream_t*)> stream(
        opj_stream_create(1 << 20, OPJ_FALSE), opj_stream_destroy);
    opj_stream_set_write_function(stream.get(), writeStream);
    opj_stream_set_skip_function(stream.get(), skipWriteStream);
    opj_stream_set_seek_function(stream.get(), seekWriteStream);
    opj_stream_set_user_data(stream.get(), &sink, nullptr);
    // The steps must run in this order, and the chain stops at the first that fails. Ending the
    // compression belongs to success too, as the file is only complete after it.
    const bool ok = opj_setup_encoder(codec.get(), &settings, raw.get()) &&
                    opj_start_compress(codec.get(), raw.get(), stream.get()) &&
                    opj_encode(codec.get(), stream.get()) &&
                    opj_end_compress(codec.get(), stream.get());
    // Whatever was already written to `bytes` is dropped, so a caller never gets half a file.
    if (!ok) {
        ImageCodecs::failWith(
            error, ImageCodecs::EncodingFailed,
            QStringLiteral("The JPEG 2000 image could not be written: %1").arg(sink.message));
        return {};
    }
    stream.reset();
    // The encoder settings above carry no resolution, so it is added to the finished file.
    return withResolution(bytes, dpiX, dpiY);
}

} // namespace Platform
