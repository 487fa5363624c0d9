// The canvas's way into the vision algorithms: its one facade, and the flattened picture the
// selections and detection work on.

#include "Libraries/Visorix/KRVVision.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"

KRVVision& ImageController::visorix() {
    if (!m_visorix)
        m_visorix = std::make_shared<KRVVision>();
    return *m_visorix;
}

std::optional<Platform::Image> ImageController::renderFlatCanvasImage() const {
    if (!m_document)
        return std::nullopt;
    return ImageDocumentRenderer::pointsRenderForDocumentData(m_document->docData())->imageOfFlatDocument();
}
