#include "QuorbitEditor/Document/SaveDialogController.h"

#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/SavePanel.h"

SaveDialogController::SaveDialogController(SavePanel&,
                                           const std::shared_ptr<ImageDocument>& document)
    : m_document(document), m_downsizeRetina(VistrelHelpers::userDesiresDownsampling()) {}

double SaveDialogController::quality() const {
    const auto document = m_document.lock();
    return document ? document->saveQuality() : 0;
}

void SaveDialogController::setQuality(double quality) {
    if (const auto document = m_document.lock())
        document->setSaveQuality(quality);
}

unsigned SaveDialogController::compression() const {
    const auto document = m_document.lock();
    return document ? document->saveCompression() : 1;
}

void SaveDialogController::setCompression(unsigned compression) {
    if (const auto document = m_document.lock())
        document->setSaveCompression(compression);
}
