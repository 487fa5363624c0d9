#pragma once

#include "QuorbitEditor/Combine/CombineImagesSettings.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>

class ImageDocument;

// Lays two to ten image documents into one new, editable image document: every source
// becomes an image object with copies of its annotations beside it, the title, captions and
// step numbers are text and step objects. Coordinates are the canvas's own (origin at the
// lower left, y up). One instance serves one combine; the sources are read, never changed.
class CombineImages {
public:
    static constexpr double horizontalStepOffset = 62.0;
    static constexpr double circleStepGraphicRadius = 21.0;

    static bool canCombineImagesForSelectionCount(quint64 count) {
        return count >= 2 && count <= 10;
    }

    // A document of its own for a project or image file, for combining; none for a file that
    // cannot be read as one.
    static std::shared_ptr<ImageDocument> workingDocumentForFile(const QString& path);

    CombineImages(QList<std::shared_ptr<ImageDocument>> imageDocuments,
                  CombineImagesSettings& settings);
    CombineImages() = delete;

    // The new document, set up as an unsaved document in the library folder.
    std::shared_ptr<ImageDocument> generateCombinedImage();
    QSizeF sizeOfCombinedDocument(CombineOrientation orientation) const;

    // The canvas plus every object that touches it (every object for a zero canvas); none
    // when the object list is not a list of annotation objects.
    static std::optional<QRectF> layoutBox(const ImageDocument& document);
    double maxWidthForCaptions() const;
    double calculateTotalCaptionHeight(CombineOrientation orientation) const;

private:
    QList<std::shared_ptr<ImageDocument>> m_documents;
    CombineImagesSettings& m_settings;
};
