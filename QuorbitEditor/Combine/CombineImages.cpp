/*
 * Builds one document out of several by measuring first and placing second. sizeOfCombinedDocument
 * adds up the layout boxes, gaps, title and captions; generateCombinedImage then walks the same
 * documents with a running offset and uses the same distances, so a gap changed in one has to
 * change in the other. Pictures and annotation copies are added during the walk, while captions
 * and step numbers are collected and added after it. Title, captions, font and colours come from
 * the shared settings object.
 */
#include "QuorbitEditor/Combine/CombineImages.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Settings/OnboardingConstants.h"
#include "Common/VistrelCommon/Text/TextSizeAdditions.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/AnnotationImage.h"
#include "QuorbitEditor/Annotations/GraphicFactory.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Annotations/StepGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <future>
#include <vector>

namespace {

constexpr quint64 kCentredAlignment = 2;

QRectF canvasOf(const ImageDocument& document) {
    return document.docData() ? document.canvasRect() : QRectF();
}

bool isZeroRect(const QRectF& rect) {
    return rect == QRectF();
}

// The object list as annotation objects; none when any entry is something else.
std::optional<QList<std::shared_ptr<ShapeGraphic>>> shapesOf(const ImageDocument& document) {
    QList<std::shared_ptr<ShapeGraphic>> shapes;
    // A document without data gives an empty list, not none, so layoutBox returns an empty box for
    // it rather than a failure.
    if (!document.docData())
        return shapes;
    for (const auto& object : document.objects()) {
        auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object);
        if (!shape)
            return std::nullopt;
        shapes.append(std::move(shape));
    }
    return shapes;
}

// The corner tests are needed because QRectF::intersects is false for a rectangle without width or
// height, such as a straight upright line. They include the left and top values and exclude the
// right and bottom ones: on a 100 by 100 canvas at the origin a point at (0, 50) touches, one at
// (100, 50) does not.
bool touchesCanvas(const QRectF& r, const QRectF& canvas) {
    // Edges count: a rectangle's origin or far corner on the canvas's edge touches it.
    const auto inside = [&](const QPointF& p) {
        return p.x() >= canvas.left() && p.x() < canvas.right() && p.y() >= canvas.top() &&
               p.y() < canvas.bottom();
    };
    return r.intersects(canvas) || inside(r.topLeft()) || inside(r.bottomRight());
}

// Union as the geometry library has it: a point-sized rectangle still counts.
QRectF unionWithPoints(const QRectF& a, const QRectF& b) {
    const double left = std::min(a.left(), b.left());
    const double top = std::min(a.top(), b.top());
    const double right = std::max(a.right(), b.right());
    const double bottom = std::max(a.bottom(), b.bottom());
    return QRectF(left, top, right - left, bottom - top);
}

// Union in which a rectangle without area is empty.
QRectF unionOfAreas(const QRectF& a, const QRectF& b) {
    // Returning the other rectangle unchanged keeps the position of an empty one from stretching
    // the result.
    if (a.width() == 0 || a.height() == 0)
        return b;
    if (b.width() == 0 || b.height() == 0)
        return a;
    return a.united(b);
}

QSizeF measure(const std::optional<Platform::AttributedString>& text, double width) {
    return text ? TextSizeAdditions::calculateTextSizeWithAvailableWidth(*text, width)
                : QSizeF(0, 0);
}

std::shared_ptr<TextGraphic> textObject(const QRectF& box, const Platform::AttributedString& text,
                                        double size, const CombineImagesSettings& settings) {
    auto object = TextGraphic::controlWithBoundingBox<TextGraphic>(box);
    object->setCurrentText(text);
    object->setFontSize(size);
    object->setFontName(settings.font().name());
    object->setHorizontalTextAlignment(kCentredAlignment);
    object->setFontColor(settings.resolvedFontColor());
    // A new font size grows a text object to fit; the layout has measured the text already,
    // so the box goes back to the place the layout gave it.
    object->setPointsByBoundingBox(box);
    return object;
}

} // namespace

// The size limit for reading depends on the detected type. Failure to read and failure to open as
// a document both log the path and return null, so a caller has to check the result.
std::shared_ptr<ImageDocument> CombineImages::workingDocumentForFile(const QString& path) {
    const QString type = Platform::TypeIdentifiers::typeOfFile(path);
    Platform::Error error;
    const auto contents =
        Platform::FileSystem::readRegularFile(path, ImageDocument::largestFileOfType(type), &error);
    if (!contents) {
        Platform::log(QStringLiteral("%@ is left out of the combine: %@"), path, error.message);
        return nullptr;
    }
    auto document = std::make_shared<ImageDocument>();
    if (!document->initWithContentsRead(path, type, *contents, &error)) {
        Platform::log(QStringLiteral("%@ is left out of the combine: %@"), path,
                      error.description());
        return nullptr;
    }
    return document;
}

// The settings are held by reference and read anew on every call, so they must outlive this
// object, and a title or caption changed between measuring and generating changes the layout.
CombineImages::CombineImages(QList<std::shared_ptr<ImageDocument>> imageDocuments,
                             CombineImagesSettings& settings)
    : m_documents(std::move(imageDocuments)), m_settings(settings) {}

// With a 100 by 80 canvas at the origin and an object at (90, 70) measuring 40 by 30, the box
// becomes 130 by 100. An object lying wholly off the canvas at (200, 200) adds nothing.
std::optional<QRectF> CombineImages::layoutBox(const ImageDocument& document) {
    const auto shapes = shapesOf(document);
    if (!shapes)
        return std::nullopt;
    const QRectF canvas = canvasOf(document);
    QRectF box;
    for (const auto& shape : *shapes) {
        const QRectF r = shape->rotatedBoundingBox();
        if (isZeroRect(canvas) || touchesCanvas(r, canvas))
            box = unionWithPoints(box, r);
    }
    return unionOfAreas(canvas, box);
}

double CombineImages::maxWidthForCaptions() const {
    double width = CombineImagesSettings::minimumDocumentWidth;
    for (const auto& document : m_documents)
        width = std::max(width, canvasOf(*document).width());
    return width;
}

// Portrait stacks the captions, so every height counts; landscape sets them side by side, so only
// the caption of the tallest picture and caption pair counts. Canvas heights 200 and 300 with
// caption heights 30 and 15 give 50 + 35 + 20 = 105 in portrait. In landscape the sums are 230 and
// 315, so the second wins and the result is 35 + 20 = 55.
double CombineImages::calculateTotalCaptionHeight(CombineOrientation orientation) const {
    if (m_documents.isEmpty())
        return 20;
    const double width = maxWidthForCaptions();
    double acc = 0;
    double tallest = 0;
    for (qsizetype i = 0; i < m_documents.size(); ++i) {
        const double ch = measure(m_settings.attributedCaption(i + 1), width).height();
        const double h = canvasOf(*m_documents[i]).height();
        if (orientation == CombineOrientation::portrait) {
            acc += ch + 20;
        } else if (h + ch > tallest) {
            tallest = h + ch;
            acc = ch + 20;
        }
    }
    return acc + 20;
}

// Boxes of 400 by 300 and 200 by 100 with numbering on give a landscape width of (400 + 62 + 80) +
// (200 + 62 + 80) + 20 = 904. In portrait the width is 400 + 40 + 124 = 564, the step column being
// counted on both sides because the pictures are centred. The small amount taken off before
// rounding up keeps floating-point noise just above a whole number from adding a point.
QSizeF CombineImages::sizeOfCombinedDocument(CombineOrientation orientation) const {
    const double s = m_settings.shouldNumberImages() ? horizontalStepOffset : 0;
    const bool landscape = orientation == CombineOrientation::landscape;
    double width = 0;
    double height = 0;
    for (const auto& document : m_documents) {
        const auto box = layoutBox(*document);
        if (!box)
            continue;
        if (landscape) {
            width += box->width() + s + 80;
            height = std::max(height, box->height());
        } else {
            width = std::max(width, box->width());
            height += box->height() + 20;
        }
    }
    if (landscape) {
        width += 20;
        height += 20;
    } else {
        width += 40 + 2 * s;
    }
    if (m_settings.title)
        width = std::max(width, CombineImagesSettings::minimumDocumentWidth);
    // The title wraps to the canvas width, so its height can only be measured once the width is
    // settled.
    height += m_settings.calculateTitleSize(width);
    height += calculateTotalCaptionHeight(orientation);
    // Measured text makes the height fractional. The picture is written a whole pixel larger
    // while the size is shown truncated: the canvas is whole points, the room rounded up.
    return QSizeF(std::ceil(width - 1e-6), std::ceil(height - 1e-6));
}

std::shared_ptr<ImageDocument> CombineImages::generateCombinedImage() {
    const CombineOrientation orientation = m_settings.orientation();
    const bool landscape = orientation == CombineOrientation::landscape;

    // The onboarding flag and the usage counts are written before any layout, so a call counts
    // even when no picture gets placed.
    Platform::UserDefaults::standardUserDefaults().setBool(
        true, QString::fromLatin1(OnboardingConstants::onboardingCombineImagesPref));
    auto& usage = DataCollector::sharedDataCollector();
    usage.incrementKey(landscape ? QStringLiteral("Combine Images in Landscape Orientation")
                                 : QStringLiteral("Combine Images in Portrait Orientation"),
                       QStringLiteral("Editor"));
    usage.incrementKey(QStringLiteral("Combine Images"), QStringLiteral("Editor"));

    const QSizeF size = sizeOfCombinedDocument(orientation);
    const double W = size.width();
    const double H = size.height();
    auto result = std::make_shared<ImageDocument>();
    result->setCanvasSize(size);
    result->docData()->setBackgroundColor(m_settings.resolvedCanvasColor());

    const auto title = m_settings.attributedTitle();
    // The margin of 20 has to match the one in calculateTitleSize; a different wrapping width
    // could give the title another height than the one reserved for it.
    const QSizeF titleSize = measure(title, W - 20);
    const QRectF titleRect((W - titleSize.width()) / 2, H - 20 - titleSize.height(),
                           titleSize.width(), titleSize.height());
    const double th = titleSize.height();
    // T is the title's height plus its gap, and zero without a title, so that no empty strip is
    // left above the pictures.
    const double T = th != 0 ? th + 20 : 0;

    const double s = m_settings.shouldNumberImages() ? horizontalStepOffset : 0;
    // The offset is the running edge: it starts 20 from the left and moves right in landscape, and
    // starts below the title and moves down, towards smaller y, in portrait.
    QPointF offset = landscape ? QPointF(20, 0) : QPointF(0, H - 20 - T);
    const double K = landscape ? calculateTotalCaptionHeight(CombineOrientation::landscape) : 0;
    const double captionWidth = maxWidthForCaptions();
    qsizetype number = 1;
    QList<QPair<qsizetype, QRectF>> captions;
    QList<QPair<qsizetype, QPointF>> steps;

    for (const auto& document : m_documents) {
        if (!document->docData())
            continue;
        const auto renderer =
            ImageDocumentRenderer::pointsRenderForDocumentData(document->docData());
        const auto flat = renderer ? renderer->imageOfFlatDocument() : std::nullopt;
        const auto shapes = shapesOf(*document);
        if (!flat || !shapes)
            continue;
        // The box always has a value here, because layoutBox returns none only when shapesOf does,
        // and that was checked just above.
        const QRectF U = *layoutBox(*document);
        // Shifts the offset from the box's edge to the source's origin, since objects may reach
        // past the canvas. In landscape with s = 62, an offset of 20 and a box from x = -10, 120
        // wide, it becomes 92, and the box starts at 82. The step at the end of the loop makes it
        // 92 - 10 + 120 + 80 = 282, which is 20 plus the box, its step column and the gap.
        if (landscape)
            offset.rx() -= U.x() - s;
        else
            offset.ry() -= U.y() + U.height();

        const double fw = flat->size().width();
        const double fh = flat->size().height();
        QPointF centre;
        QPointF objectOffset;
        if (landscape) {
            // Centres the whole box, not just the picture, between the caption strip K and the
            // underside of the title strip. With H = 400, T = 50 and K = 60 the box's middle lies
            // at 200 - 25 + 30 - 10 = 195, halfway between 60 and 330.
            const double v = H / 2 - U.y() - (U.height() - fh) / 2 - T / 2 + K / 2 - 10;
            centre = QPointF(offset.x() + fw / 2, v);
            objectOffset = QPointF(offset.x(), v - fh / 2);
        } else {
            // Puts the middle of the box on W / 2, so annotations reaching out on one side push
            // the picture itself off centre.
            const double u = W / 2 - U.x() - (U.width() - fw) / 2;
            centre = QPointF(u, offset.y() + fh / 2);
            objectOffset = QPointF(u - fw / 2, offset.y());
        }

        const auto picture = AnnotationImage::fromPlatformImage(*flat);
        const auto image =
            picture ? GraphicFactory::imageGraphicForImage(*picture, centre) : nullptr;
        if (!image)
            continue;
        result->addIgnoredObject(image);

        const QRectF canvas = canvasOf(*document);
        if (!isZeroRect(canvas)) {
            for (const auto& shape : *shapes) {
                // The same test as in layoutBox, so each copied object lies within the box that
                // reserved its room.
                if (!touchesCanvas(shape->rotatedBoundingBox(), canvas))
                    continue;
                auto copy = shape->copy();
                // Carries the source's origin to the lower left corner of the placed picture,
                // which keeps the annotation where it was relative to the image.
                copy->moveBy(objectOffset);
                result->addIgnoredObject(copy);
            }
        }

        // Landscape wraps a caption to its own picture so that neighbours stay apart; portrait
        // gives every caption the shared width.
        const double available = landscape ? fw : captionWidth;
        const QSizeF captionSize = measure(m_settings.attributedCaption(number), available);
        const double bw = std::max(available, captionSize.width());
        // With y pointing up, the caption hangs below the picture: for a lower edge at 200 and a
        // caption 30 high it spans 160 to 190.
        captions.append(
            {number, QRectF(centre.x() - bw / 2, objectOffset.y() - 10 - captionSize.height(), bw,
                            captionSize.height())});
        // These are distances for moveBy. Landscape keeps all steps in one row under the title, 62
        // - 21 = 41 left of each picture; portrait keeps them in one column at 41, each following
        // the upper edge of its canvas.
        steps.append(
            {number,
             landscape
                 ? QPointF(objectOffset.x() - (horizontalStepOffset - circleStepGraphicRadius),
                           H - th - horizontalStepOffset)
                 : QPointF(horizontalStepOffset - circleStepGraphicRadius,
                           objectOffset.y() + canvas.height() - circleStepGraphicRadius)});
        // Reached only for a placed picture, so the step numbers run without gaps when a document
        // is passed over.
        ++number;

        if (landscape)
            offset.rx() += U.x() + U.width() + 80;
        else
            offset.ry() += U.y() - 20 - (captionSize.height() + 20);
    }

    if (title)
        result->addIgnoredObject(
            textObject(titleRect, *title, CombineImagesSettings::titleFontSize, m_settings));

    // Positions are collected even with numbering off; the setting decides here whether they
    // become step objects.
    for (const auto& [step, position] : steps) {
        if (!m_settings.shouldNumberImages())
            continue;
        auto badge = StepGraphic::graphicForStyle(0, m_settings.resolvedNumberImagesColor());
        if (!badge)
            continue;
        badge->setCurrentFontColor(Platform::Color::white(1.0));
        badge->setNumberingStyle(0);
        badge->setCurrentTextString(QString::number(step));
        badge->moveBy(position);
        result->addIgnoredObject(badge);
    }

    for (const auto& [imageNumber, rect] : captions) {
        // There may be fewer captions than pictures; a picture without one gets no text object,
        // though its empty rectangle was collected.
        if (const auto caption = m_settings.attributedCaption(imageNumber))
            result->addIgnoredObject(
                textObject(rect, *caption, CombineImagesSettings::captionFontSize, m_settings));
    }

    // The project write encodes every picture, one after another; encoded here side by side
    // first, the write takes the encodings the pictures keep.
    std::vector<std::future<void>> encodings;
    for (const auto& object : result->objects())
        if (const auto image = std::dynamic_pointer_cast<ImageGraphic>(object);
            image && image->image())
            encodings.push_back(std::async(
                std::launch::async, [picture = *image->image()] { picture.archivedData(); }));
    // All encodings must be finished before the document is set up below. Unlike get, wait does
    // not rethrow an exception from a task, so one failed encoding does not end the combine here.
    for (auto& encoding : encodings)
        encoding.wait();
    result->setupUnsavedDocument();
    return result;
}
