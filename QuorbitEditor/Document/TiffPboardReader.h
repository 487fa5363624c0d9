#pragma once

#include "QuorbitEditor/Document/PasteboardReaderProtocol.h"

// An image of another program (TIFF, PNG, JPEG, BMP or GIF): one image object of it,
// centred at (0, 0).
class TiffPboardReader : public PasteboardReaderProtocol {
public:
    Objects objectsFromPasteboard(Platform::Pasteboard& pasteboard) override;
};
