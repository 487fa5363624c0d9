#pragma once

#include "QuorbitEditor/Document/PasteboardReaderProtocol.h"

#include <QUrl>

// An address: one image object for an image file's URL.
class FileURLPboardReader : public PasteboardReaderProtocol {
public:
    Objects objectsFromPasteboard(Platform::Pasteboard& pasteboard) override;
    // A large file is read on a worker and the answer comes later: then an empty list when
    // it gives no image, since the pasteboard may be gone by then.
    void readObjectsFromPasteboard(Platform::Pasteboard& pasteboard, Completion done) override;

    // Also for each file a drop delivers. Projects and other addresses give none.
    static Objects objectsFromURL(const QUrl& url);

private:
    // The path of the pasteboard's first address when it may name an image file.
    static std::optional<QString> imagePath(Platform::Pasteboard& pasteboard);
    static std::optional<QString> imagePath(const QUrl& url);
};
