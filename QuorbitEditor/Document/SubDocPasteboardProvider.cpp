#include "QuorbitEditor/Document/SubDocPasteboardProvider.h"

#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Pasteboard.h"
#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Document/PasteboardManager.h"

#include <cmath>

namespace {

std::shared_ptr<SelectionGraphic> selectionArea(const Platform::ObjectRef& object) {
    return std::dynamic_pointer_cast<SelectionGraphic>(object);
}

QRectF dirtyRectOf(const Platform::ObjectRef& object) {
    if (const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object))
        return shape->dirtyRect();
    QRectF rect;
    if (const auto entry = std::dynamic_pointer_cast<DocumentObjectProtocol>(object))
        for (const QRectF& part : entry->dirtyRects())
            rect = rect.isNull() ? part : rect.united(part);
    return rect;
}

QRectF roundedOutwards(const QRectF& rect) {
    const double left = std::floor(rect.left());
    const double top = std::floor(rect.top());
    return QRectF(left, top, std::ceil(rect.right()) - left, std::ceil(rect.bottom()) - top);
}

// Bitmap types only: the selection has no page form.
bool isBitmapType(const QString& typeIdentifier) {
    return typeIdentifier != QLatin1String("com.adobe.pdf");
}

} // namespace

std::shared_ptr<SubDocPasteboardProvider>
SubDocPasteboardProvider::providerForDocument(const std::shared_ptr<ImageDocument>& document,
                                              const ObjectList& selection, bool downsample) {
    auto provider = std::make_shared<SubDocPasteboardProvider>();
    provider->m_subDoc =
        subDocumentFromDocument(*document, selection, selectionPathFromSelectedObjects(selection));
    provider->m_downsample = downsample;
    return provider;
}

Platform::BezierPath
SubDocPasteboardProvider::selectionPathFromSelectedObjects(const ObjectList& objects) {
    std::optional<QPainterPath> areas;
    QRectF others;
    bool anyOther = false;
    for (const Platform::ObjectRef& object : objects) {
        if (const auto area = selectionArea(object)) {
            // The area's own shape (a rectangle, an ellipse, …) over its box.
            const auto shape = area->pathForRect(area->boundingBox());
            if (!shape)
                continue;
            areas = areas ? areas->united(shape->path()) : shape->path();
        } else {
            const QRectF rect = dirtyRectOf(object);
            others = anyOther ? others.united(rect) : rect;
            anyOther = true;
        }
    }
    if (areas)
        return Platform::BezierPath(*areas);
    return Platform::BezierPath::withRect(roundedOutwards(others));
}

std::shared_ptr<ImageDocument>
SubDocPasteboardProvider::subDocumentFromDocument(const ImageDocument& document,
                                                  const ObjectList& objects,
                                                  const Platform::BezierPath& selectionPath) {
    auto subDoc = std::make_shared<ImageDocument>();
    const QRectF bounds = selectionPath.bounds();
    std::shared_ptr<SelectionGraphic> lastArea;
    qsizetype index = 0;
    for (const Platform::ObjectRef& object : objects) {
        if (auto area = selectionArea(object)) {
            lastArea = std::move(area);
            continue;
        }
        const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object);
        if (!shape)
            continue;
        auto copy = shape->copy();
        copy->moveBy(-bounds.topLeft());
        subDoc->insertObject(copy, index++);
    }
    if (lastArea) {
        const auto renderer =
            ImageDocumentRenderer::pointsRenderForDocumentData(document.docData());
        const Platform::Bitmap background =
            renderer->renderFlatBitmapForSelectionGraphic(*lastArea, selectionPath);
        if (!background.isNull())
            subDoc->setBackgroundImageRep(background);
    }
    subDoc->setCanvasSize(bounds.size());
    return subDoc;
}

QByteArray SubDocPasteboardProvider::provideData(Platform::Pasteboard&, const QString& type) {
    const QByteArray data = dataForType(type);
    if (data.isEmpty()) {
        ControlFormatterErrorHandler::beep();
        Platform::log(QString::fromLatin1(kFailureLog), type);
    }
    return data;
}

void SubDocPasteboardProvider::provideDataForType(Platform::Pasteboard& pasteboard,
                                                  const QString& type) {
    const QByteArray data = provideData(pasteboard, type);
    if (!data.isEmpty())
        pasteboard.setData(data, type);
}

QByteArray SubDocPasteboardProvider::dataForType(const QString& type) const {
    if (type == PasteboardManager::documentType())
        return m_subDoc->documentArchive();
    if (type == PasteboardManager::objectsType())
        return dataForQuorbitPboardType();
    if (type == PasteboardManager::pasteDragType())
        return dataForImageOfType(DocumentFileTypes::defaultPasteDragUTType());
    if (type == QLatin1String(Platform::Pasteboard::kTiff))
        return dataForImageOfType(QLatin1String(DocumentFileTypes::kTIFFType));
    return {};
}

QByteArray SubDocPasteboardProvider::dataForQuorbitPboardType() const {
    ObjectList copies;
    for (const Platform::ObjectRef& object : m_subDoc->objects())
        if (const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object))
            copies << shape->copy();
    return PasteboardManager::archivedObjects(copies);
}

QByteArray SubDocPasteboardProvider::dataForImageOfType(const QString& typeIdentifier) const {
    if (!isBitmapType(typeIdentifier))
        return {};
    QVariantMap properties;
    properties.insert(QString::fromLatin1(Platform::kImageCompressionFactor),
                      Platform::UserDefaults::standardUserDefaults().doubleForKey(
                          QString::fromLatin1(MediaDocument::kPreviousSaveQualityKey)));
    const auto renderer =
        ImageDocumentRenderer::pixelRenderForDocumentData(m_subDoc->docData(), m_downsample);
    return renderer->renderDataForType(typeIdentifier, properties);
}
