#include "QuorbitEditor/Document/ProjectPreviewReader.h"

#include "QuorbitEditor/Document/ImageDocument.h"

std::optional<QByteArray> ProjectPreviewReader::previewImageDataForFileAtURL(const QString& path) {
    // The document reads stored previews with the project classes and placeholders for
    // everything else; one reader keeps the two from drifting apart.
    return ImageDocument::previewDataForDocument(path);
}
