#include "QuorbitEditor/Document/QuorbitPboardReader.h"

#include "Platform/Core/Log.h"
#include "Platform/Desktop/Pasteboard.h"
#include "QuorbitEditor/Document/PasteboardManager.h"

PasteboardReaderProtocol::Objects
QuorbitPboardReader::objectsFromPasteboard(Platform::Pasteboard& pasteboard) {
    const QString type = PasteboardManager::objectsType();
    if (!pasteboard.hasType(type))
        return std::nullopt;
    const auto data = pasteboard.data(type);
    auto objects = data ? PasteboardManager::objectsFromArchive(*data) : std::nullopt;
    // A style dragged from a gallery whose archive no longer reads places nothing.
    if (data && !objects)
        Platform::log(QStringLiteral("Objects on the pasteboard were not read (%@ bytes)"),
                      QString::number(data->size()));
    return objects;
}
