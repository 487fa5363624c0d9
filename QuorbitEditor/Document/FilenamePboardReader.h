#pragma once

#include "QuorbitEditor/Document/PasteboardReaderProtocol.h"

#include <QStringList>

// Local files: one image object per readable image file, centred at (0, 0); an empty list when
// none is readable, so no later reader is asked. Large files are read on a worker
// (PasteboardReaders::imageObjectsForFiles): the answer then comes later.
class FilenamePboardReader : public PasteboardReaderProtocol {
public:
    Objects objectsFromPasteboard(Platform::Pasteboard& pasteboard) override;
    void readObjectsFromPasteboard(Platform::Pasteboard& pasteboard, Completion done) override;

private:
    // The files of a readable type among the pasteboard's file names; none without names.
    static std::optional<QStringList> readablePaths(Platform::Pasteboard& pasteboard);
};
