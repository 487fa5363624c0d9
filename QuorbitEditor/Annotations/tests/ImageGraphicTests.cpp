#include "AnnotationTestSupport.h"
#include "ImageObjectsTestSupport.h"

#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/ImageGraphicDrawer.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/StampImageGraphic.h"
#include "QuorbitEditor/CanvasGeometry/CanvasModifierFlags.h"
#include "TestSupport/TestSupport.h"

#include <QPainter>

namespace {

// Left half red, right half blue.
AnnotationImage twoColourImage(int w = 20, int h = 10) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h, Qt::red);
    p.fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
    p.end();
    return *AnnotationImage::fromBitmap(image);
}

QImage drawn(const std::shared_ptr<ImageGraphic>& g, QSize size = QSize(20, 10)) {
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    DrawingContext context(canvas);
    DrawingContext::Scope scope(context);
    g->drawWithContextInfo({});
    return canvas;
}

struct ToolTypeScope {
    explicit ToolTypeScope(qint64 type) {
        ImageGraphic::setCurrentToolTypeProvider([type] { return std::optional<qint64>(type); });
    }
    ~ToolTypeScope() { ImageGraphic::setCurrentToolTypeProvider({}); }
};

} // namespace

TEST(ImageGraphic, PointsFromCentreAreWholeCorners) {
    const struct {
        QPointF center;
        QSizeF size;
        QPointF first, second;
    } cases[] = {
        {{10.5, 10.5}, {3, 3}, {9, 12}, {12, 9}},
        {{0, 0}, {4, 2}, {-2, 1}, {2, -1}},
        {{-0.5, 0.5}, {1, 1}, {-1, 1}, {0, 0}},
    };
    for (const auto& c : cases) {
        const QList<QPointF> p = ImageGraphic::pointArrayFromCenterPoint(c.center, c.size);
        EXPECT_EQ(p, (QList<QPointF>{c.first, c.second})) << c.center.x();
    }
    const auto g = ImageGraphic::graphicWithImage(
        *AnnotationImage::fromBitmap(QImage(3, 3, QImage::Format_ARGB32)), QPointF(10.5, 10.5));
    EXPECT_EQ(g->points(), (QList<QPointF>{{9, 12}, {12, 9}}));
    EXPECT_EQ(g->strokeWidth(), 0);
    EXPECT_FALSE(g->shadow());
}

TEST(ImageGraphic, MadeFromSelections) {
    SelectionGraphic selection;
    selection.setPoints({QPointF(10, 20), QPointF(40, 60)});
    selection.setSrcPath(Platform::BezierPath::withOvalInRect(QRectF(10, 20, 30, 40)));
    selection.setPath(Platform::BezierPath::withOvalInRect(QRectF(10, 20, 30, 40)));
    const auto lifted = ImageGraphic::graphicWithSelectionGraphic(selection);
    EXPECT_EQ(lifted->toolType(), ShapeGraphic::ToolSelection);
    EXPECT_TRUE(rectNear(lifted->boundingBox(), QRectF(10, 20, 30, 40)));
    EXPECT_FALSE(lifted->isValid()); // until the tool gives it pixels or a hole

    const auto hole = ImageGraphic::graphicWithEncodedSelectionGraphic(selection);
    ASSERT_TRUE(hole->transparentPath());
    EXPECT_FALSE(hole->image());
    EXPECT_TRUE(rectNear(hole->boundingBox(), QRectF(10, 20, 30, 40)));

    QImage fill(30, 40, QImage::Format_ARGB32_Premultiplied);
    fill.fill(Qt::green);
    selection.setAutoFillType(SelectionGraphic::ContentAwareFill);
    selection.setStoredCAFImage(fill);
    const auto filled = ImageGraphic::graphicWithEncodedSelectionGraphic(selection);
    ASSERT_TRUE(filled->image());
    EXPECT_FALSE(filled->transparentPath());
    EXPECT_EQ(filled->image()->bitmap().pixel(3, 3), qRgb(0, 255, 0));
}

TEST(ImageGraphic, FitsIntoBoundsFromTheOrigin) {
    auto g = ImageGraphic::graphicWithImage(
        *AnnotationImage::fromBitmap(QImage(200, 100, QImage::Format_ARGB32)), QPointF());
    const struct {
        QRectF bounds;
        int inset;
        QRectF want;
    } cases[] = {
        {{0, 0, 100, 100}, 0, {0, 25, 100, 50}},
        {{50, 50, 100, 100}, 0, {0, 25, 100, 50}},
        {{0, 0, 60, 60}, 10, {5, 17.5, 50, 25}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(rectNear(g->rectToFitInBounds(c.bounds, c.inset), c.want));
    g->updateRectToFitInBounds(QRectF(0, 0, 100, 100), 0);
    EXPECT_TRUE(rectNear(g->boundingBox(), QRectF(0, 25, 100, 50)));
    EXPECT_TRUE(g->isScaled());
}

TEST(ImageGraphic, FlipSwapsPointsAndMirrorsTheImage) {
    auto g = ImageGraphic::graphicWithImage(twoColourImage(), QPointF(10, 5));
    const QList<QPointF> before = g->points();
    EXPECT_EQ(drawn(g).pixel(2, 5), qRgb(255, 0, 0));
    EXPECT_EQ(drawn(g).pixel(17, 5), qRgb(0, 0, 255));

    g->applyTransformWithScale(QPointF(-1, 1));
    EXPECT_EQ(g->points().first().x(), before.first().x() + 20);
    EXPECT_EQ(ImageGraphicDrawer::drawingScale(*g), QPointF(-1, 1));
    EXPECT_EQ(drawn(g).pixel(2, 5), qRgb(0, 0, 255));
    EXPECT_EQ(drawn(g).pixel(17, 5), qRgb(255, 0, 0));

    g->applyTransformWithScale(QPointF(-1, 1));
    EXPECT_EQ(g->points(), before);
    EXPECT_EQ(drawn(g).pixel(2, 5), qRgb(255, 0, 0));
}

TEST(ImageGraphic, TransparentPathClearsWhatLiesBelow) {
    auto g = std::make_shared<ImageGraphic>();
    g->updatePointsForRect(QRectF(5, 2, 6, 6));
    g->setTransparentPath(Platform::BezierPath::withRect(QRectF(100, 100, 6, 6)));
    EXPECT_TRUE(g->isValid());
    const QImage image = drawn(g);
    EXPECT_EQ(qAlpha(image.pixel(8, 5)), 0);
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_FALSE(std::make_shared<ImageGraphic>()->isValid());
}

TEST(ImageGraphic, ComparesByIdentifierAndToolType) {
    auto a = StampImageGraphic::graphicWithImage(twoColourImage(), QPointF());
    auto b = StampImageGraphic::graphicWithImage(twoColourImage(4, 4), QPointF());
    a->setIdentifier(QStringLiteral("star"));
    b->setIdentifier(QStringLiteral("star"));
    EXPECT_TRUE(a->isEqualTo(*b));
    b->setIdentifier(QStringLiteral("moon"));
    EXPECT_FALSE(a->isEqualTo(*b));

    auto image = ImageGraphic::graphicWithImage(twoColourImage(), QPointF());
    image->setIdentifier(QStringLiteral("star"));
    EXPECT_EQ(image->toolType(), ShapeGraphic::ToolSelection);
    EXPECT_EQ(a->toolType(), ShapeGraphic::ToolStamp);
    EXPECT_FALSE(a->isEqualTo(*image));
    {
        ToolTypeScope wand(ShapeGraphic::ToolMagicWand);
        EXPECT_EQ(image->toolType(), ShapeGraphic::ToolMagicWand);
    }
    EXPECT_TRUE(a->shouldCreateOnClick());
    EXPECT_FALSE(a->supportsSmartMove());
    EXPECT_TRUE(image->supportsSmartMove());
    EXPECT_TRUE(image->shouldConstrainAspectRatio(0));
    EXPECT_FALSE(image->shouldConstrainAspectRatio(CanvasModifierFlags::Shift));

    auto synced = StampImageGraphic::graphicWithImage(twoColourImage(4, 4), QPointF());
    synced->syncPropertiesWithGraphic(*a);
    EXPECT_EQ(synced->identifier(), QStringLiteral("star"));
    EXPECT_EQ(synced->image(), a->image());
}

TEST(ImageGraphic, ArchivesPdfAsPdfAndBitmapsAsPng) {
    ShapeGraphic::registerArchiveClass();
    ImageGraphic::registerArchiveClass();
    StampImageGraphic::registerArchiveClass();
    const auto pdf = AnnotationImage::fromPdfData(templateData(QStringLiteral("StepTool_Square")));
    ASSERT_TRUE(pdf);
    auto vector = StampImageGraphic::graphicWithImage(*pdf, QPointF(20, 20));
    vector->setIdentifier(QStringLiteral("stamp.square"));
    const auto readVector = archiveRoundTrip(vector, {QStringLiteral("StampImageGraphic")});
    ASSERT_TRUE(readVector && readVector->image());
    EXPECT_TRUE(readVector->image()->isPdf());
    EXPECT_EQ(readVector->image()->pdfData(), pdf->pdfData());
    EXPECT_EQ(readVector->identifier(), QStringLiteral("stamp.square"));
    EXPECT_EQ(readVector->className(), QStringLiteral("StampImageGraphic"));

    auto bitmap = ImageGraphic::graphicWithImage(twoColourImage(), QPointF(10, 5));
    bitmap->setTransparentPath(Platform::BezierPath::withRect(QRectF(0, 0, 3, 3)));
    EXPECT_TRUE(bitmap->image()->archivedData().startsWith("\x89PNG"));
    const auto readBitmap = archiveRoundTrip(bitmap, {QStringLiteral("ImageGraphic")});
    ASSERT_TRUE(readBitmap && readBitmap->image());
    EXPECT_FALSE(readBitmap->image()->isPdf());
    EXPECT_EQ(readBitmap->image()->bitmap().pixel(2, 2), qRgb(255, 0, 0));
    ASSERT_TRUE(readBitmap->transparentPath());
    EXPECT_EQ(readBitmap->transparentPath()->bounds(), QRectF(0, 0, 3, 3));
    EXPECT_EQ(readBitmap->points(), bitmap->points());
}

TEST(ImageGraphic, DataThatIsNoImageGivesNone) {
    const QByteArray bad[] = {
        QByteArray(),
        QByteArray("not a picture"),
        QByteArray("%PDF-1.4\n1 0 obj\n<< >>\nendobj\ntrailer\n<< >>\n%%EOF\n"),
        templateData(QStringLiteral("StepTool_Circle")).left(120),
    };
    for (const QByteArray& data : bad) {
        EXPECT_FALSE(AnnotationImage::fromPdfData(data));
        EXPECT_FALSE(AnnotationImage::fromArchivedData(data));
    }
}

TEST(ImageGraphic, DamagedImageDataReadsAsNoImage) {
    ShapeGraphic::registerArchiveClass();
    StampImageGraphic::registerArchiveClass();
    struct Damaged : StampImageGraphic {
        void encodeWithCoder(Platform::KeyedArchiver& coder) const override {
            ShapeGraphic::encodeWithCoder(coder);
            coder.encodeObject(QByteArray("%PDF-1.4\n1 0 obj\n<< /Type /Catalog"),
                               QStringLiteral("ImageGraphicData"));
            coder.encodeObject(QStringLiteral("stamp.broken"), QStringLiteral("_identifier"));
        }
    };
    auto damaged = std::make_shared<Damaged>();
    damaged->updatePointsForRect(QRectF(0, 0, 10, 10));
    TestSupport::LogCapture log;
    const auto read = archiveRoundTrip(std::static_pointer_cast<StampImageGraphic>(damaged),
                                       {QStringLiteral("StampImageGraphic")});
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->image());
    EXPECT_FALSE(read->isValid());
    EXPECT_EQ(read->identifier(), QStringLiteral("stamp.broken"));
    EXPECT_TRUE(log.contains(QStringLiteral("The image data of an image object cannot be read")));
    EXPECT_EQ(drawn(read), drawn(std::make_shared<ImageGraphic>()));
}

TEST(ImageGraphic, ClearingDetectedObjectsUndoesAndRedoes) {
    Platform::UndoManager undo;
    undo.setGroupsByEvent(false);
    ImageGraphic::setUndoManagerProvider([&undo] { return &undo; });
    auto g = ImageGraphic::graphicWithImage(twoColourImage(), QPointF(10, 5));
    const QList<EUIObjectRef> list{std::make_shared<EUIObject>(1, QRectF(0, 0, 2, 2))};
    g->smartMoveHandler()->setListOfObjects(list);

    undo.beginUndoGrouping();
    g->clearEUIObjects();
    undo.endUndoGrouping();
    EXPECT_TRUE(g->smartMoveHandler()->listOfObjects().isEmpty());
    undo.undo();
    EXPECT_EQ(g->smartMoveHandler()->listOfObjects(), list);
    undo.redo();
    EXPECT_TRUE(g->smartMoveHandler()->listOfObjects().isEmpty());
    undo.undo();
    EXPECT_EQ(g->smartMoveHandler()->listOfObjects(), list);
    ImageGraphic::setUndoManagerProvider({});
}

TEST(ImageGraphic, CopyHasDetectedObjectsOfItsOwn) {
    auto g = ImageGraphic::graphicWithImage(twoColourImage(), QPointF(10, 5));
    g->smartMoveHandler()->setListOfObjects({std::make_shared<EUIObject>(1, QRectF(0, 0, 2, 2))});
    auto main = std::make_shared<EUIObject>(2, QRectF(0, 0, 20, 10));
    main->setText(QStringLiteral("OK"));
    g->smartMoveHandler()->setMainObject(main);
    auto copy = g->copyAs<ImageGraphic>();
    ASSERT_NE(copy->smartMoveHandler(), g->smartMoveHandler());

    copy->graphicMovedBy(QPointF(5, 5));
    EXPECT_EQ(g->smartMoveHandler()->listOfObjects().first()->rect(), QRectF(0, 0, 2, 2));
    EXPECT_EQ(g->smartMoveHandler()->mainObject()->relativeLocation(), QPointF());
    EXPECT_EQ(copy->smartMoveHandler()->listOfObjects().first()->rect(), QRectF(5, 5, 2, 2));

    copy->clearEUIObjects();
    EXPECT_EQ(g->smartMoveHandler()->listOfObjects().size(), 1);
    // With no objects left and text in the main object, the copy can become a text object.
    EXPECT_TRUE(copy->canReplaceEntireGraphic());
    EXPECT_TRUE(copy->hasDoubleClickCursor());
    EXPECT_FALSE(g->canReplaceEntireGraphic());
}
