#pragma once

#include "Libraries/TextRecognition/CSafePtr.h"

#include <QString>

#include <memory>

// The one engine holder of the process. The first sharedEngine starts the kit; a start that
// failed leaves the engine object null. releaseEngine stops the kit and forgets the holder,
// so the next sharedEngine starts a new one.
class CEngine {
public:
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;
    ~CEngine();

    static std::shared_ptr<CEngine> sharedEngine();
    OcrKit::IEngine* object() const { return engineObject.get(); }
    bool releaseEngine();
    // The kit's description of its last error on this thread.
    static QString errorMessage();

private:
    CEngine();

    CSafePtr<OcrKit::IEngine> engineObject;
};
