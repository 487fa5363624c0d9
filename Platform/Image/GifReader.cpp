/*
 * Walks a GIF held in memory record by record through giflib and gathers its screen size, frame
 * count, delays and loop count. giflib pulls its bytes through readFromMemory from a Source that
 * lives on the stack of readProperties. A delay comes in a control extension ahead of its image,
 * so it is held back until that image has been read whole. Sizes are checked before the data
 * behind them is walked, and a failure fills in the error and returns nothing.
 */
#include "Platform/Image/GifReader.h"

#include <gif_lib.h>

#include <cstring>

namespace Platform {

namespace {

struct Source {
    const QByteArray* data;
    qint64 position = 0;
};

// Copies at most what is left, so `position` stays within the data. A short count tells giflib
// that the input has ended: with 10 bytes left, a request for 255 copies 10 and the next request
// gets 0.
int readFromMemory(GifFileType* gif, GifByteType* buffer, int length) {
    auto* source = static_cast<Source*>(gif->UserData);
    const qint64 count = std::min<qint64>(length, source->data->size() - source->position);
    if (count <= 0)
        return 0;
    std::memcpy(buffer, source->data->constData() + source->position, size_t(count));
    source->position += count;
    return int(count);
}

QString gifError(int code) {
    const char* text = GifErrorString(code);
    return text ? QString::fromLatin1(text) : QStringLiteral("error %1").arg(code);
}

} // namespace

std::optional<ImageCodecs::Properties> GifReader::readProperties(const QByteArray& data,
                                                                 Error* error) {
    Source source{&data, 0};
    int status = 0;
    GifFileType* gif = DGifOpen(&source, readFromMemory, &status);
    if (!gif) {
        ImageCodecs::failWith(
            error, ImageCodecs::Damaged,
            QStringLiteral("The GIF header is damaged: %1").arg(gifError(status)));
        return std::nullopt;
    }
    // Closes the handle on every return below. It is destroyed before `source`, which giflib
    // points to until then.
    std::unique_ptr<GifFileType, void (*)(GifFileType*)> closer(gif, [](GifFileType* g) {
        int ignored = 0;
        DGifCloseFile(g, &ignored);
    });
    if (!ImageCodecs::checkSize(gif->SWidth, gif->SHeight, error))
        return std::nullopt;

    ImageCodecs::Properties properties;
    properties.typeIdentifier = QStringLiteral("com.compuserve.gif");
    properties.pixelSize = QSize(gif->SWidth, gif->SHeight);
    properties.frameCount = 0;
    std::optional<double> pendingDelay;
    auto damaged = [&](const char* what) {
        ImageCodecs::failWith(error, ImageCodecs::Damaged,
                              QStringLiteral("The GIF file is damaged in %1: %2")
                                  .arg(QLatin1String(what), gifError(gif->Error)));
        return std::nullopt;
    };

    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) {
            // Many writers leave out the trailer: what was read whole still counts.
            if (properties.frameCount > 0)
                break;
            return damaged("its records");
        }
        if (record == TERMINATE_RECORD_TYPE)
            break;
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR)
                return damaged("a frame header");
            // A frame states its own size apart from the screen's, so passing the check above says
            // nothing about it.
            if (!ImageCodecs::checkSize(gif->Image.Width, gif->Image.Height, error))
                return std::nullopt;
            int codeSize = 0;
            GifByteType* block = nullptr;
            if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR)
                return damaged("a frame");
            // giflib hands out the compressed sub-blocks one at a time and null after the last.
            // They are walked just to reach the next record.
            while (block)
                if (DGifGetCodeNext(gif, &block) == GIF_ERROR)
                    return damaged("a frame");
            // The frame is only counted once its data has been read to the end.
            ++properties.frameCount;
            // Appended even when there is no delay, so entry i belongs to frame i. The reset keeps
            // this delay from reaching a later frame without a control extension.
            properties.frameDelays.append(pendingDelay);
            pendingDelay.reset();
        } else if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                return damaged("an extension");
            bool first = true;
            bool netscape = false;
            while (block) {
                const int length = block[0];
                // block[0] is the length, block[1] the flags and block[2] and block[3] the delay
                // in hundredths of a second, low byte first: 0x2C 0x01 is 300, so 3 seconds.
                if (first && code == GRAPHICS_EXT_FUNC_CODE && length >= 4)
                    pendingDelay = (block[2] | block[3] << 8) / 100.0;
                if (first && code == APPLICATION_EXT_FUNC_CODE && length == 11 &&
                    (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 ||
                     std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0))
                    netscape = true;
                else if (!first && netscape && length >= 3 && block[1] == 1) {
                    // The count sits in a sub-block after the identifier, marked by a first byte
                    // of 1, and is kept as stored, 0 included.
                    properties.loopCount = block[2] | block[3] << 8;
                    netscape = false;
                }
                first = false;
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    return damaged("an extension");
            }
        }
    }
    if (properties.frameCount == 0) {
        ImageCodecs::failWith(error, ImageCodecs::Damaged,
                              QStringLiteral("The GIF file holds no frame"));
        return std::nullopt;
    }
    return properties;
}

} // namespace Platform
