/*
 * Builds small pictures split by a black line, lets a fill outline the area around its click, and
 * checks the path, the painted pixels and the archived form. The outline comes from
 * fillFromPicture directly or, when a document is set, from the picture source shared by the whole
 * class. Once made it is kept: joining again or copying the fill reuses it. Bounds are in points,
 * so the expected values are pixel positions divided by the scale.
 */
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/FillGraphic.h"
#include "QuorbitEditor/Annotations/FillGraphicDrawer.h"

#include <gtest/gtest.h>

using Platform::BezierPath;
using Platform::Color;

namespace {

// White with a black line at the middle column; `scale` pixels per point.
QImage dividedPicture(int scale, QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
    QImage image(20 * scale, 10 * scale, format);
    image.fill(Qt::white);
    // The line is one pixel wide at any scale. At scale 2 it is pixel column 20, so the right-hand
    // area starts at column 21, which is 10.5 points.
    for (int y = 0; y < image.height(); ++y)
        image.setPixelColor(10 * scale, y, Qt::black);
    return image;
}

QImage drawFill(const std::shared_ptr<FillGraphic>& fill, const QImage& below) {
    QImage image = below.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    DrawingContext context(image);
    // The fill is given no context and an empty info map, so it can only find its target through
    // this scope.
    DrawingContext::Scope scope(context);
    fill->drawWithContextInfo({});
    return image;
}

class DocumentStandIn : public Platform::Object {};

// A writer from before the tolerance was stored.
class OlderFill : public FillGraphic {
public:
    void encodeWithCoder(Platform::KeyedArchiver& coder) const override {
        // Calls the base class directly, which leaves out what FillGraphic itself would write. The
        // path is dereferenced on the next line, so one must be set before archiving.
        ShapeGraphic::encodeWithCoder(coder);
        coder.encodeObject(QVariant::fromValue(*fillPath()), QStringLiteral("fillPath"));
    }
};

std::shared_ptr<FillGraphic> roundTrip(const std::shared_ptr<FillGraphic>& fill) {
    FillGraphic::registerArchiveClass();
    Platform::Error error;
    const QByteArray data = Platform::KeyedArchiver::archivedData(
        Platform::toVariant(Platform::ObjectRef(fill)), &error);
    Platform::KeyedUnarchiver::Options options;
    // Reading is limited to the platform's value classes and FillGraphic. A failure comes back as
    // a null pointer, which the callers assert on; the error text is not passed on.
    options.allowedClasses = Platform::KeyedUnarchiver::platformValueClasses();
    options.allowedClasses << QStringLiteral("FillGraphic");
    return Platform::KeyedUnarchiver::unarchivedObjectAs<FillGraphic>(data, options, &error);
}

} // namespace

TEST(FillGraphic, FillsTheAreaAroundTheClickInPoints) {
    const struct {
        int scale;
        QImage::Format format;
        // In points, while the picture is in pixels. For the third case, (15, 2) at scale 2 lies
        // right of the line; that area covers columns 21 to 39, so it starts at 10.5 and is 19 / 2
        // = 9.5 wide.
        QPointF click;
        QRectF bounds;
    } cases[] = {
        {1, QImage::Format_ARGB32_Premultiplied, {3, 5}, {0, 0, 10, 10}},
        {2, QImage::Format_ARGB32_Premultiplied, {3, 5}, {0, 0, 10, 10}},
        {2, QImage::Format_ARGB32_Premultiplied, {15, 2}, {10.5, 0, 9.5, 10}},
        {1, QImage::Format_RGB888, {12, 9}, {11, 0, 9, 10}}, // converted before it is read
        {1, QImage::Format_Grayscale8, {3, 5}, {0, 0, 10, 10}},
    };
    for (const auto& c : cases) {
        FillGraphic fill(c.click);
        ASSERT_TRUE(fill.fillFromPicture(dividedPicture(c.scale, c.format), c.scale));
        ASSERT_TRUE(fill.fillPath());
        EXPECT_EQ(fill.fillPath()->windingRule(), BezierPath::WindingRule::EvenOdd);
        EXPECT_EQ(fill.boundingBox(), c.bounds) << c.scale << " " << c.click.x();
    }
    // A click outside the picture fills nothing.
    for (const QPointF click : {QPointF(20, 5), QPointF(5, 0), QPointF(-1, 5), QPointF(5, 10.6)}) {
        // The picture is 20 points wide, so x = 20 is already one past the last column. y = 0 is
        // rejected as well, although filled outlines have their bounds start there. A failed fill
        // has no path and must draw nothing.
        auto fill = std::make_shared<FillGraphic>(click);
        EXPECT_FALSE(fill->fillFromPicture(dividedPicture(1), 1));
        EXPECT_FALSE(fill->fillPath());
        EXPECT_EQ(fill->boundingBox(), QRectF());
        EXPECT_EQ(drawFill(fill, dividedPicture(1)), dividedPicture(1));
    }
}

TEST(FillGraphic, TheOutlineIsMadeOnceWhenTheDocumentIsJoined) {
    int renders = 0;
    FillGraphic::setFlatPictureSource([&renders](const Platform::ObjectRef&) {
        ++renders;
        return std::optional<FillGraphic::FlatPicture>({dividedPicture(2), 2});
    });
    const auto document = std::make_shared<DocumentStandIn>();
    auto fill = std::make_shared<FillGraphic>(QPointF(15, 5));
    // Joining the document is what asks the source for the picture and makes the outline;
    // fillFromPicture is not called here.
    fill->setDocumentData(document);
    ASSERT_TRUE(fill->fillPath());
    EXPECT_EQ(fill->boundingBox(), QRectF(10.5, 0, 9.5, 10));
    // Neither a second join nor a copy that joins may render again; the copy brings its outline
    // along.
    fill->setDocumentData(document);
    const auto copy = fill->copyAs<FillGraphic>();
    copy->setDocumentData(document);
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(copy->fillPath(), fill->fillPath());
    // The source is static and its lambda refers to a local of this test, so it has to be removed
    // before that local goes away.
    FillGraphic::setFlatPictureSource(nullptr);

    // Moving moves the outline; scaling scales only the outline.
    fill->moveBy(QPointF(1, 2));
    EXPECT_EQ(fill->boundingBox(), QRectF(11.5, 2, 9.5, 10));
    EXPECT_EQ(fill->points().last(), QPointF(16, 7));
    fill->scaleByXbyY(2, 0.5);
    // From x 11.5 and width 9.5, doubling gives 23 and 19; halving y 2 and height 10 gives 1 and
    // 5. The click point stays at (16, 7).
    EXPECT_EQ(fill->boundingBox(), QRectF(23, 1, 19, 5));
    EXPECT_EQ(fill->points().last(), QPointF(16, 7));
}

TEST(FillGraphic, PaintReplacesThePixelsBelow) {
    QImage red(20, 10, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    const struct {
        Color colour;
        // Half opacity is 127.5 of 255, hence the margin of 1 in the check. With ordinary blending
        // the clear colour would leave the red as it was; here it must erase it.
        int alphaInside;
    } cases[] = {{Color::rgb(0, 0, 1), 255}, {Color::clear(), 0}, {Color::rgb(0, 1, 0, 0.5), 128}};
    for (const auto& c : cases) {
        auto fill = std::make_shared<FillGraphic>(QPointF(1, 1));
        fill->setFillPath(BezierPath::withRect(QRectF(0, 0, 10, 10)));
        fill->setStrokeColor(c.colour);
        const QImage image = drawFill(fill, red);
        EXPECT_NEAR(qAlpha(image.pixel(5, 5)), c.alphaInside, 1);
        EXPECT_EQ(qRed(image.pixel(5, 5)), 0); // nothing of the red below is left
        EXPECT_EQ(image.pixel(15, 5), qRgb(255, 0, 0));
    }
}

TEST(FillGraphic, DefaultsToleranceAndTooltip) {
    FillGraphic fill(QPointF(4, 5));
    // The click is held as two equal points.
    EXPECT_EQ(fill.points(), (QList<QPointF>{QPointF(4, 5), QPointF(4, 5)}));
    EXPECT_EQ(fill.toolType(), ShapeGraphic::ToolFill);
    EXPECT_EQ(fill.strokeWidth(), 0);
    EXPECT_TRUE(fill.rasterfarian());
    EXPECT_EQ(fill.strokeColor(), Color::white(1));
    EXPECT_FLOAT_EQ(fill.tolerance(), 0.15f);
    // Even a hit exactly on the click point is refused, and there is no knob to grab.
    EXPECT_FALSE(fill.hitTest(QPointF(4, 5), 10));
    EXPECT_EQ(fill.grabKnobModifierUnderPoint(QPointF(4, 5), 10), nullptr);
    EXPECT_EQ(fill.setOfToolModifyableKeys(),
              (QSet<QString>{QStringLiteral("tolerance"), QStringLiteral("visibleTolerance"),
                             QStringLiteral("strokeColor")}));

    EXPECT_EQ(fill.tooltipForObject(),
              QStringLiteral("Color: R:255 G:255 B:255\nOpacity: 100%\nTolerance: 15%"));
    int toleranceChanges = 0;
    const auto token = fill.observe(QStringLiteral("tolerance"), 0,
                                    [&](const Platform::KeyValueChange&) { ++toleranceChanges; });
    // Takes a percentage and stores the fraction 0.121, yet observers are told under the key
    // "tolerance". The tooltip below shows 13%, so a fractional percentage is rounded up.
    fill.setVisibleTolerance(12.1f);
    EXPECT_EQ(toleranceChanges, 1);
    EXPECT_NEAR(fill.tolerance(), 0.121, 1e-6);
    fill.setStrokeColor(Color::rgb(1, 0.5, 0, 0.25)); // an exact half rounds down
    EXPECT_EQ(fill.tooltipForObject(),
              QStringLiteral("Color: R:255 G:127 B:0\nOpacity: 25%\nTolerance: 13%"));
}

TEST(FillGraphic, ArchiveKeepsTheOutline) {
    auto fill = std::make_shared<FillGraphic>(QPointF(3, 5));
    ASSERT_TRUE(fill->fillFromPicture(dividedPicture(1), 1));
    // Differs from the default of 0.15, so a value lost in the archive would be noticed.
    fill->setTolerance(0.4f);
    const auto read = roundTrip(fill);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fillPath(), fill->fillPath());
    EXPECT_FLOAT_EQ(read->tolerance(), 0.4f);

    // No "tolerance" in the archive: an exact-colour fill.
    auto older = std::make_shared<OlderFill>();
    older->setFillPath(BezierPath::withRect(QRectF(0, 0, 3, 3)));
    const auto readOlder = roundTrip(older);
    ASSERT_TRUE(readOlder);
    EXPECT_EQ(readOlder->tolerance(), 0);
    EXPECT_EQ(readOlder->boundingBox(), QRectF(0, 0, 3, 3));
}
