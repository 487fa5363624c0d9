#include "QuorbitEditor/Document/TextPboardReader.h"

#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Platform/Desktop/Pasteboard.h"
#include "QuorbitEditor/Annotations/GraphicFactory.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"

PasteboardReaderProtocol::Objects
TextPboardReader::objectsFromPasteboard(Platform::Pasteboard& pasteboard) {
    // Rich text has no reader on this desktop; programs that offer it offer plain text too,
    // which is read instead.
    std::optional<Platform::AttributedString> text;
    const QList<QUrl> urls = pasteboard.urls();
    if (!urls.isEmpty())
        text = Platform::AttributedString(urls.first().toString(QUrl::FullyEncoded));
    else if (const auto plain = pasteboard.string())
        text = Platform::AttributedString(*plain);
    if (!text) {
        ControlFormatterErrorHandler::beep();
        return std::nullopt;
    }
    auto graphic = GraphicFactory::textGraphicForString(*text);
    if (!graphic) {
        ControlFormatterErrorHandler::beep();
        return std::nullopt;
    }
    return ImageDocumentData::ObjectList{graphic};
}
