#pragma once

#include <memory>

class ImageDocument;

// Stand-in for the background text recognition of new captures (replaced by the text
// recognition of library documents): the recognition switch is off, so nothing is queued.
class CaptureOCRProcessorStandIn {
public:
    static void checkDocumentForText(const std::shared_ptr<ImageDocument>&) {}
};
