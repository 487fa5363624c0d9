#pragma once

#include "QuorbitEditor/Document/PasteboardReaderProtocol.h"

#include "Platform/Graphics/Bitmap.h"

#include <QPointF>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// The readers paste and drop ask, in their order: copied objects, a copied document, file
// names, a file address, TIFF, text, HTML. The first answer wins; an empty list is an answer,
// and the HTML reader, last, always gives one.
class PasteboardReaders {
public:
    static std::vector<std::shared_ptr<PasteboardReaderProtocol>> readersInOrder();

    // Asks new readers in order. The pasteboard is read at once; the answer comes at once too,
    // unless it is the HTML reader's or one of image files read on a worker, which comes
    // later on the main queue (such an answer is always a list, never none).
    static void objectsFromPasteboard(Platform::Pasteboard& pasteboard,
                                      PasteboardReaderProtocol::Completion done);

    // An image object of the bitmap's point size centred on the point; none for a bitmap
    // without pixels.
    static Platform::ObjectRef imageObjectForBitmap(const Platform::Bitmap& bitmap,
                                                    const QPointF& center);

    // One image object centred at (0, 0) for each file that decodes as a bitmap, in the order
    // of the paths; a file of another kind (a project, a movie) is passed over, a file that
    // cannot be read is passed over and its error shown. When one of the files is larger than
    // EditorDocumentController::kLargestFileReadInPlace, all are read and decoded on a worker
    // and `done` runs later on the main queue; otherwise at once.
    static void imageObjectsForFiles(const QStringList& paths,
                                     std::function<void(ImageDocumentData::ObjectList)> done);
    // The same, read in place whatever the sizes.
    static ImageDocumentData::ObjectList imageObjectsForFilesInPlace(const QStringList& paths);
};
