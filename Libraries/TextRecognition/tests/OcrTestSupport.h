#pragma once

#include "Libraries/TextRecognition/CEngine.h"
#include "Libraries/TextRecognition/OCREngine.h"
#include "Libraries/TextRecognition/OCRProgressProtocol.h"

#include <QVector>

// Keeps every percentage it is told; answers `cancel` when asked whether to stop.
class RecordingListener final : public OCRProgressProtocol {
public:
    void progressReport(int percentage) override { reports.append(percentage); }
    bool shouldCancelRecognition() const override { return cancel; }
    QVector<int> reports;
    bool cancel = false;
};

// So that the next test starts the engine afresh. A holder whose start failed outlives
// releaseSDK, so it is forgotten too.
inline void forgetEngine() {
    OCREngine::releaseSDK();
    CEngine::sharedEngine()->releaseEngine();
}
