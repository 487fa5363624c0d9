#include "QuorbitEditor/Document/TiffPboardReader.h"

#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Desktop/Pasteboard.h"
#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Document/PasteboardReaders.h"

PasteboardReaderProtocol::Objects
TiffPboardReader::objectsFromPasteboard(Platform::Pasteboard& pasteboard) {
    // Other programs offer their images under the MIME type of their own format: the first
    // one on the pasteboard is read, as that format only.
    for (const QString& type : Platform::Pasteboard::imageTypes()) {
        if (!pasteboard.hasType(type))
            continue;
        const auto data = pasteboard.data(type);
        if (!data || Platform::ImageCodecs::typeIdentifierOfData(*data) !=
                         Platform::TypeIdentifiers::typeForMimeType(type))
            return std::nullopt;
        // The codecs check the image limits before decoding.
        const auto decoded = Platform::ImageCodecs::read(*data);
        if (!decoded || decoded->bitmap.isNull())
            return std::nullopt;
        auto image = PasteboardReaders::imageObjectForBitmap(decoded->bitmap, QPointF());
        if (!image)
            return std::nullopt;
        return ImageDocumentData::ObjectList{image};
    }
    return std::nullopt;
}
