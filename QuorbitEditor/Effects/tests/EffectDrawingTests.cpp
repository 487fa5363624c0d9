// The effects that draw pixels, on small rendered captures: what each one leaves on the
// picture, what it keeps of its settings through a project file, and the input it refuses.
#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/CaptureInfoEffect.h"
#include "Common/Effects/EdgeEffect.h"
#include "Common/Effects/Effects.h"
#include "Common/Effects/FadeEffect.h"
#include "Common/Effects/FilterEffect.h"
#include "Common/Effects/PerspectiveEffect.h"
#include "Common/Effects/ReflectionEffect.h"
#include "Common/VistrelCommon/Text/FontAdditions.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/Effects/EffectImageOps.h"
#include "QuorbitEditor/Effects/EffectPasses.h"
#include "QuorbitEditor/Effects/EffectRenderer.h"
#include "QuorbitEditor/Effects/EffectsController.h"
#include "QuorbitEditor/Effects/PerspectiveCorners.h"
#include "QuorbitEditor/Effects/PerspectiveReflectionProxy.h"
#include "TestSupport/TestSupport.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Small enough to probe pixel by pixel. Many expected numbers below are worked out from 100 x 80,
// such as the reflection's 16 rows.
const QSize kCapture(100, 80);
const QRgb kCaptureColour = qRgba(40, 120, 200, 255);

// Helpers shared by the tests: captureWith builds a document, render draws it, and reopened and
// archiveRoundTrip send a document or a single effect through its stored form. They are static and
// hold no state, so each test works on its own documents.
class EffectDrawing : public ::testing::Test {
protected:
    // Archive classes and effect passes are registered once for the whole suite, before any
    // document is built, drawn or read.
    static void SetUpTestSuite() {
        QuorbitDocument::registerAll();
        EffectPasses::registerAll();
    }
    // A 100 × 80 capture of one colour with `effect` applied over the whole of it.
    static std::shared_ptr<ImageDocument> captureWith(const EffectRef& effect,
                                                      QSize size = kCapture) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromRgba(kCaptureColour));
        return captureWith(effect, image);
    }
    static std::shared_ptr<ImageDocument> captureWith(const EffectRef& effect,
                                                      const QImage& image) {
        const QSize size = image.size();
        auto document = std::make_shared<ImageDocument>();
        document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(size)));
        document->setCanvasSize(QSizeF(size));
        if (effect) {
            // A target set beforehand is kept, so a copied or re-read effect is drawn over its own
            // rectangle. Only an empty one is replaced by the full picture.
            if (effect->targetRect().isEmpty())
                effect->setTargetRect(QRectF(QPointF(), QSizeF(size)));
            // The effect goes straight into the document's list without applyEffectToTarget, so
            // the canvas does not grow. Effects that add room are tested through Canvas further
            // down.
            document->addEffect(effect);
        }
        return document;
    }
    static QImage render(const std::shared_ptr<ImageDocument>& document, double scale = 1) {
        auto renderer =
            ImageDocumentRenderer::pixelRenderForDocumentData(document->docData(), false);
        renderer->setDesiredScale(scale);
        // Converting to the unpremultiplied format lets tests read a pixel's own colour even where
        // it is translucent, and lets two images be compared directly.
        return renderer->renderWholeDocument().image().convertToFormat(QImage::Format_ARGB32);
    }
    static std::shared_ptr<ImageDocument> reopened(const std::shared_ptr<ImageDocument>& document) {
        // The temporary folder is deleted when this function returns, so later draws rest on what
        // was read into the document and not on the file.
        QTemporaryDir dir;
        const QString path = dir.filePath("Effects.vistproj");
        Platform::Error error;
        EXPECT_TRUE(document->writeToURL(path, DocumentFileTypes::kProjectType, &error))
            << error.description().toStdString();
        auto read = std::make_shared<ImageDocument>();
        EXPECT_TRUE(read->readFromURL(path, DocumentFileTypes::kProjectType, &error))
            << error.description().toStdString();
        return read;
    }
    // Writes one object to archive data and reads it back with only the effects' classes allowed.
    // The result is null when reading is refused, which callers catch by asserting on the cast
    // pointer.
    static Platform::ObjectRef archiveRoundTrip(const Platform::ObjectRef& effect,
                                                QString* error = nullptr) {
        const QByteArray data = Platform::KeyedArchiver::archivedData(Platform::toVariant(effect));
        Platform::KeyedUnarchiver::Options options;
        options.allowedClasses = Effects::allowedArchiveClasses();
        Platform::Error failure;
        const auto root = Platform::KeyedUnarchiver::unarchivedObject(data, options, &failure);
        if (error)
            *error = failure.description();
        return root ? Platform::objectFromVariant(*root) : nullptr;
    }
};

// The number of transparent pixels in the strip `depth` pixels deep along one side of the
// picture (y down; "bottom" is the picture's last rows), leaving out `corner` pixels at each
// end, where the neighbouring side cuts.
struct Strip {
    // Fully transparent and partly transparent pixels are counted apart: a cut side must have some
    // of the first, while an untouched side must have neither.
    int transparent = 0;
    int translucent = 0;
};
enum class Side { Left, Right, Top, Bottom };
// Walks inwards line by line from the chosen side. With a 100 x 80 image, depth 12 and corner 12,
// the left side covers columns 0 to 11 and rows 12 to 67, which makes 672 pixels.
Strip strip(const QImage& image, Side side, int depth, int corner) {
    Strip s;
    const int w = image.width(), h = image.height();
    for (int d = 0; d < depth; ++d) {
        const bool vertical = side == Side::Left || side == Side::Right;
        // The walk along a side uses the height for left and right and the width for top and
        // bottom.
        const int length = vertical ? h : w;
        for (int i = corner; i < length - corner; ++i) {
            QPoint p;
            switch (side) {
            case Side::Left:
                p = {d, i};
                break;
            case Side::Right:
                p = {w - 1 - d, i};
                break;
            case Side::Top:
                p = {i, d};
                break;
            case Side::Bottom:
                p = {i, h - 1 - d};
                break;
            }
            const int a = qAlpha(image.pixel(p));
            if (a == 0)
                ++s.transparent;
            else if (a < 255)
                ++s.translucent;
        }
    }
    return s;
}

// Builds an edge effect without a target rectangle; captureWith or the test supplies it. The sides
// are a bit mask of left 1, right 2, top 4 and bottom 8, so 10 means right and bottom and 15 means
// all four.
std::shared_ptr<EdgeEffect> edge(quint32 sides, quint32 style, float size = 12) {
    auto effect = std::make_shared<EdgeEffect>();
    effect->setEdgeEffectSides(sides);
    effect->setEdgeEffectStyle(style);
    effect->setEdgeEffectSize(size);
    return effect;
}

} // namespace

// Covers the numbers and texts of the edge effect without drawing anything. The expected depths
// equal the set size held to a third of the shorter side: 24 / 3 = 8 and 30 / 3 = 10 cut the size
// of 12 down, while 4 on the 24-high rectangle stays 4.
TEST_F(EffectDrawing, EdgeDepthCornersAndNames) {
    const struct {
        QSizeF size;
        float edgeSize;
        float depth;
    } depths[] = {{{100, 24}, 12, 8}, {{100, 24}, 4, 4}, {{100, 80}, 12, 12}, {{30, 80}, 12, 10}};
    for (const auto& row : depths) {
        auto effect = edge(10, EdgeEffect::Torn, row.edgeSize);
        // The rectangle has to be set first, because the effective depth depends on it as well as
        // on the size.
        effect->setTargetRect(QRectF(QPointF(), row.size));
        EXPECT_FLOAT_EQ(effect->effectiveEffectSize(), row.depth)
            << row.size.width() << "x" << row.size.height();
    }
    // Each edged side's base line lies half the depth inside (y up).
    auto all = edge(15, EdgeEffect::Torn);
    all->setTargetRect(QRectF(0, 0, 100, 80));
    // The four points are read after this call. With a depth of 12 they lie 6 inside, so the upper
    // ones are at 80 - 6 = 74 and the right ones at 100 - 6 = 94.
    all->createEdgeEffectPoints();
    EXPECT_EQ(all->lowerLeftPoint(), QPointF(6, 6));
    EXPECT_EQ(all->upperLeftPoint(), QPointF(6, 74));
    EXPECT_EQ(all->upperRightPoint(), QPointF(94, 74));
    EXPECT_EQ(all->lowerRightPoint(), QPointF(94, 6));

    const struct {
        quint32 sides;
        QString text;
    } names[] = {{0, "No Sides"}, {10, "( ➞ ↓ )"}, {15, "( ← ➞ ↑ ↓ )"}, {1, "( ← )"}, {4, "( ↑ )"}};
    for (const auto& row : names)
        EXPECT_EQ(edge(row.sides, EdgeEffect::Torn)->humanReadableSides(), row.text) << row.sides;
    EXPECT_EQ(edge(10, EdgeEffect::Wave)->quickStyleTooltip(), "Wave - ( ➞ ↓ )");
    // A style number without a name of its own falls back to the general word.
    EXPECT_EQ(edge(10, 7)->humanReadableStyle(), "Edges");
    const auto plain = std::make_shared<EdgeEffect>();
    // The defaults are fixed here because changing them alters how a newly made effect looks: 10
    // is right plus bottom.
    EXPECT_EQ(plain->edgeEffectSides(), 10u);
    EXPECT_EQ(plain->edgeEffectStyle(), 2u);
    EXPECT_EQ(plain->effectModifiableKeys(),
              QStringList({"edgeEffectSides", "edgeEffectStyle", "edgeEffectSize"}));
    EXPECT_EQ(plain->pemoTag(), "Edges");
    EXPECT_EQ(plain->effectType(), 1u);
}

// Draws several side masks and styles at two scales and checks three areas: the edged sides, the
// sides left out and the interior. Mask 5 is left and top, 3 is left and right, and 0 must leave
// the picture whole.
TEST_F(EffectDrawing, AnEdgeErasesOnlyOnItsSidesAndTheSameOnEveryRepaint) {
    const struct {
        quint32 sides;
        quint32 style;
    } rows[] = {{10, EdgeEffect::Torn}, {5, EdgeEffect::Torn}, {15, EdgeEffect::Wave},
                {3, EdgeEffect::Shark}, {0, EdgeEffect::Torn}, {8, EdgeEffect::Shark}};
    const int depth = 12;
    for (const double scale : {1.0, 2.0}) {
        for (const auto& row : rows) {
            const auto made = edge(row.sides, row.style);
            const auto document = captureWith(made);
            const QImage image = render(document, scale);
            // The seed is part of the label because each new effect tears differently, so a
            // failure can be tied to the outline that caused it.
            const std::string label = std::to_string(row.sides) + "/" + std::to_string(row.style) +
                                      " at " + std::to_string(scale) + " seed " +
                                      std::to_string(made->seed());
            ASSERT_EQ(image.size(), kCapture * scale) << label;
            // Depth is given in points and the image is in device pixels, so 12 becomes 24 at
            // scale 2.
            const int d = int(depth * scale);
            const struct {
                Side side;
                quint32 bit;
            } sides[] = {{Side::Left, 1}, {Side::Right, 2}, {Side::Top, 4}, {Side::Bottom, 8}};
            for (const auto& s : sides) {
                // Leaving out as much at each end as the strip is deep keeps the neighbouring
                // side's cut from being counted here.
                const Strip outer = strip(image, s.side, d, d);
                if (row.sides & s.bit) {
                    // One transparent pixel is enough, since the amount cut away varies with the
                    // seed.
                    EXPECT_GT(outer.transparent, 0) << label << " side " << s.bit;
                } else {
                    // Translucent pixels count too, so not even a softened border may appear on a
                    // side that is not in the mask.
                    EXPECT_EQ(outer.transparent + outer.translucent, 0)
                        << label << " side " << s.bit;
                }
            }
            // Beyond the depth on every side the capture is untouched.
            for (int y = d + 1; y < image.height() - d - 1; y += 3)
                for (int x = d + 1; x < image.width() - d - 1; x += 3)
                    ASSERT_EQ(image.pixel(x, y), kCaptureColour)
                        << label << " at " << x << "," << y;
            // Rendering again builds a new renderer over the same document, and the result must
            // match pixel for pixel.
            EXPECT_EQ(render(document, scale), image) << label;
        }
    }
}

// Style 5 has no outline of its own. The drawing still cuts the side, in a straight line, and the
// log names the number.
TEST_F(EffectDrawing, AnUnknownEdgeStyleCutsStraightAndSaysSo) {
    for (const double scale : {1.0, 2.0}) {
        // The capture is created inside the loop, so each scale has to produce its own log
        // message.
        TestSupport::LogCapture log;
        const QImage image = render(captureWith(edge(2, 5)), scale);
        EXPECT_TRUE(
            log.contains("EdgeEffect - createEdgeEffectPath called with undefined style = 5"));
        // Straight at half the depth: 6 points in from the right, in device pixels.
        const int cut = int(6 * scale);
        // At scale 1 the cut is 6 pixels: column 94 is the first transparent one and 93 still has
        // the full colour. At scale 2 the same pair is 188 and 187.
        for (int y = 0; y < image.height(); y += 7) {
            EXPECT_EQ(qAlpha(image.pixel(image.width() - cut, y)), 0) << scale << " row " << y;
            EXPECT_EQ(image.pixel(image.width() - cut - 1, y), kCaptureColour)
                << scale << " row " << y;
        }
    }
}

// The outline is random but reproducible: it is built from the effect's own seed and kept until a
// setting changes. Both parts matter, since losing the cache costs a rebuild and losing the seed
// would change the picture between repaints.
TEST_F(EffectDrawing, TheOutlineIsKeptUntilASettingOrTheRectangleChanges) {
    auto effect = edge(10, EdgeEffect::Torn);
    effect->setTargetRect(QRectF(0, 0, 100, 80));
    const Platform::BezierPath first = effect->edgeEffectPath();
    // The same values again keep it; the process-wide generator plays no part.
    effect->setEdgeEffectSides(10);
    effect->setEdgeEffectStyle(EdgeEffect::Torn);
    effect->setEdgeEffectSize(12);
    // Reseeding the C library's generator shows that the outline does not draw on it.
    std::srand(1);
    EXPECT_TRUE(effect->hasCachedPath());
    EXPECT_EQ(effect->edgeEffectPath(), first);
    // A new value builds it again, from the same seed.
    effect->setEdgeEffectSize(10);
    // Setting a different size drops the kept outline at once; the next request builds it again.
    EXPECT_FALSE(effect->hasCachedPath());
    effect->setEdgeEffectSize(12);
    // Going back to 12 gives an equal path because the seed, the sides, the style and the
    // rectangle are the same as at the start.
    EXPECT_EQ(effect->edgeEffectPath(), first);
    // Moved and scaled, the outline follows without tearing anew.
    effect->moveBy(QPointF(5, 3));
    EXPECT_TRUE(effect->hasCachedPath());
    // A move shifts the kept outline rather than rebuilding it, so its bounds are the old ones
    // moved by (5, 3).
    EXPECT_EQ(effect->edgeEffectPath().bounds(), first.bounds().translated(5, 3));
    effect->scaleByXbyY(2, 2);
    // Scaling acts on position, extent and depth together: the rectangle (5, 3, 100, 80) becomes
    // (10, 6, 200, 160) and the size 12 becomes 24.
    EXPECT_FLOAT_EQ(effect->edgeEffectSize(), 24);
    EXPECT_EQ(effect->targetRect(), QRectF(10, 6, 200, 160));
    // Other rectangles (the bounds of what came before) tear against that rectangle.
    effect->setEdgeEffectSize(12);
    // Passing a rectangle overrides the effect's own, which is now twice as large. The path equals
    // the first one, so the outline depends on the rectangle passed and not on the moves made
    // before.
    EXPECT_EQ(effect->edgeEffectPath(QRectF(0, 0, 100, 80)), first);
    // Two new effects tear differently; a copy tears as its source.
    auto other = edge(10, EdgeEffect::Torn);
    other->setTargetRect(QRectF(0, 0, 100, 80));
    EXPECT_NE(other->edgeEffectPath(), first);
    const auto copy = std::static_pointer_cast<EdgeEffect>(other->copyEffect());
    // A copy has to share the seed, or duplicating an effect would visibly change its tear. The
    // rendered comparison confirms that the drawing uses it.
    EXPECT_EQ(copy->seed(), other->seed());
    EXPECT_EQ(render(captureWith(copy)), render(captureWith(other)));
}

// The first half sends a document through a project file and compares pixels at scale 2, which can
// only match if the seed survives as well as the settings. The second half plants a bad rectangle
// in an archive and expects no effect back.
TEST_F(EffectDrawing, AnEdgeOfAProjectDrawsTheSameAfterReopeningAndBadArchivesAreRefused) {
    for (const quint32 style : {quint32(EdgeEffect::Torn), quint32(EdgeEffect::Wave)}) {
        auto document = captureWith(edge(15, style, 9));
        // Drawn before the file is written, so the reopened document is compared with the state
        // that was saved.
        const QImage before = render(document, 2);
        const auto read = reopened(document);
        ASSERT_EQ(read->appliedEffects().size(), 1);
        const auto again = std::dynamic_pointer_cast<EdgeEffect>(read->appliedEffects()[0]);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->edgeEffectSides(), 15u);
        EXPECT_EQ(again->edgeEffectStyle(), style);
        EXPECT_FLOAT_EQ(again->edgeEffectSize(), 9);
        EXPECT_EQ(render(read, 2), before) << style;
    }
    // Out of range: refused when read.
    for (const QRectF& rect : {QRectF(0, 0, -5, 10), QRectF(0, 0, 1e9, 10)}) {
        auto bad = edge(10, EdgeEffect::Torn);
        // A small valid rectangle is archived first, because its text can then be found and
        // replaced in the bytes.
        bad->setTargetRect(QRectF(0, 0, 10, 10));
        const QByteArray data = Platform::KeyedArchiver::archivedData(Platform::toVariant(bad));
        QByteArray broken = data;
        // Rewrite the archived rectangle in place.
        const QByteArray stored = "{{0, 0}, {10, 10}}";
        // Without this check a change of the stored notation would leave the archive intact, and
        // the refusal below would be tested on good data.
        ASSERT_TRUE(broken.contains(stored));
        // The width is printed in fixed notation because the default form would turn 1e9 into an
        // exponent.
        broken.replace(stored, QStringLiteral("{{%1, %2}, {%3, %4}}")
                                   .arg(rect.x())
                                   .arg(rect.y())
                                   .arg(rect.width(), 0, 'f', 0)
                                   .arg(rect.height())
                                   .toLatin1());
        Platform::KeyedUnarchiver::Options options;
        options.allowedClasses = Effects::allowedArchiveClasses();
        Platform::Error failure;
        const auto root = Platform::KeyedUnarchiver::unarchivedObject(broken, options, &failure);
        // Refusal may show at either stage, as no root at all or as a root that holds no object,
        // and both count.
        EXPECT_FALSE(root && Platform::objectFromVariant(*root)) << rect.width();
    }
}

namespace {

// Four colour bands side by side, top to bottom: the filter fixtures.
const QRgb kBands[] = {qRgba(200, 40, 40, 255), qRgba(30, 180, 60, 255), qRgba(128, 128, 128, 255),
                       qRgba(250, 250, 250, 255)};
// Integer division picks the band: x * 4 / 100 is 0 up to column 24 and becomes 1 at column 25, so
// each band is 25 columns wide.
QImage bands() {
    QImage image(kCapture, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, kBands[x * 4 / image.width()]);
    return image;
}
// The middle of band `b`, in device pixels at `scale`.
QPoint bandMiddle(int b, double scale) {
    // Band 1 is probed at column 37 at scale 1 and 74 at scale 2. Twelve columns from the band's
    // start keeps the probe away from the steps that sharpening changes.
    return QPoint(int((b * 25 + 12) * scale), int(40 * scale));
}

// The kinds used below are 0 monochrome, 1 sepia, 2 invert and 3 sharpen; 4 and 7 serve as kinds
// without a filter. The intensity is a percentage.
std::shared_ptr<FilterEffect> filter(quint64 kind, float intensity) {
    auto effect = std::make_shared<FilterEffect>();
    effect->setFilterEffectType(kind);
    effect->setFilterIntensity(intensity);
    return effect;
}

// The usual weighted sum of the three channels, rounded. For the first band, (200, 40, 40), it
// gives 59.8 + 23.5 + 4.6, so 88.
int luminance(QRgb c) {
    return int(std::lround(0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c)));
}

} // namespace

// Settings are tested without drawing: rounding of the intensity, notifications of the derived
// key, copying, scaling and the archive.
TEST_F(EffectDrawing, FilterSettingsRoundAndTellWhetherTheyUseTheIntensity) {
    const struct {
        float in;
        float stored;
    } rounding[] = {{37.5f, 38}, {37.4f, 37}, {0.5f, 1}, {100, 100}};
    // The intensity is stored in whole percent with halves going up, so 37.5 is kept as 38 and 0.5
    // as 1.
    for (const auto& row : rounding)
        EXPECT_FLOAT_EQ(filter(0, row.in)->filterIntensity(), row.stored) << row.in;
    auto effect = filter(0, 50);
    EXPECT_TRUE(effect->usesIntensity());
    int told = 0;
    // usesIntensity has no setter used here; it follows from the kind. Observers must still hear
    // of it when the kind changes, or a control bound to it would stay as it was.
    effect->addObserver(this, "usesIntensity", Platform::KeyValueObservingNew,
                        [&](const Platform::KeyValueChange&) { ++told; });
    effect->setFilterEffectType(FilterEffect::Invert);
    // At least one notification is asked for, not exactly one, so the number sent per change stays
    // open.
    EXPECT_GE(told, 1);
    EXPECT_FALSE(effect->usesIntensity());
    EXPECT_EQ(effect->valueForKey("usesIntensity").toBool(), false);
    // The observer writes to a local counter by reference, so it is taken off once its part of the
    // test is over.
    effect->removeObserver(this, "usesIntensity");
    // A kind without a filter of its own still reports that it uses the intensity; of the kinds
    // checked here only invert does not.
    EXPECT_TRUE(filter(7, 50)->usesIntensity());

    effect->setTargetRect(QRectF(1, 2, 30, 40));
    const auto copy = std::static_pointer_cast<FilterEffect>(effect->copyEffect());
    EXPECT_EQ(copy->filterEffectType(), 2u);
    EXPECT_FLOAT_EQ(copy->filterIntensity(), 50);
    EXPECT_EQ(copy->targetRect(), QRectF(1, 2, 30, 40));
    EXPECT_TRUE(copy->isEqualTo(*effect));
    // The rectangle grows with the picture, but the strength is a percentage and must not.
    effect->scaleByXbyY(2, 2);
    EXPECT_EQ(effect->targetRect(), QRectF(2, 4, 60, 80));
    EXPECT_FLOAT_EQ(effect->filterIntensity(), 50);
    // The copy is archived, not the original, which has been scaled in the meantime.
    const auto read = std::dynamic_pointer_cast<FilterEffect>(archiveRoundTrip(copy));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isEqualTo(*copy));
    EXPECT_EQ(read->targetRect(), copy->targetRect());
    EXPECT_EQ(effect->pemoTag(), "Color Filters");
    EXPECT_EQ(effect->effectType(), 6u);
}

// Checks each kind on four flat bands at two scales, with the expected values computed from the
// input colours. The tolerances of 1 or 2 allow for rounding to whole channel values; inversion is
// exact and is compared without any.
TEST_F(EffectDrawing, EachFilterKindRecoloursThePictureAsItsMatrixSays) {
    for (const double scale : {1.0, 2.0}) {
        const QImage plain = render(captureWith(nullptr, bands()), scale);
        // Reads the middle of a band with the scale of the current round already applied.
        const auto at = [&](const QImage& image, int b) {
            return image.pixel(bandMiddle(b, scale));
        };
        // Monochrome at 100 %: neutral grey of the pixel's own luminance.
        const QImage grey = render(captureWith(filter(0, 100), bands()), scale);
        for (int b = 0; b < 4; ++b) {
            const QRgb p = at(grey, b);
            EXPECT_NEAR(qRed(p), qGreen(p), 1) << b;
            EXPECT_NEAR(qGreen(p), qBlue(p), 1) << b;
            // Equal channels alone would also fit a wrong shade, so the level is compared with the
            // luminance of the input band.
            EXPECT_NEAR(qRed(p), luminance(kBands[b]), 2) << b;
            EXPECT_EQ(qAlpha(p), 255);
        }
        // At 0 % nothing changes; at 50 % halfway between.
        EXPECT_EQ(render(captureWith(filter(0, 0), bands()), scale), plain) << scale;
        const QRgb half = at(render(captureWith(filter(0, 50), bands()), scale), 0);
        // Half intensity mixes the original and the filtered value evenly: red 200 and grey 88
        // give 144.
        EXPECT_NEAR(qRed(half), (200 + luminance(kBands[0])) / 2, 2);
        // Sepia: the sepia matrix of each colour, saturated.
        const QImage sepia = render(captureWith(filter(1, 100), bands()), scale);
        for (int b = 0; b < 4; ++b) {
            const QRgb in = kBands[b];
            // The matrix has three values per output channel, row by row, so channel c uses
            // entries 3c to 3c + 2. At full strength it is applied as it stands.
            const auto m = EffectImageOps::colourMatrix(EffectImageOps::ColourFilter::Sepia, 1);
            for (int c = 0; c < 3; ++c) {
                const double v = m[size_t(c * 3)] * qRed(in) + m[size_t(c * 3 + 1)] * qGreen(in) +
                                 m[size_t(c * 3 + 2)] * qBlue(in);
                const int got = c == 0   ? qRed(at(sepia, b))
                                : c == 1 ? qGreen(at(sepia, b))
                                         : qBlue(at(sepia, b));
                // A bright band can add up to more than 255; the result is held there and must not
                // wrap around.
                EXPECT_NEAR(got, std::min(255.0, v), 2) << "band " << b << " channel " << c;
            }
        }
        EXPECT_NEAR(EffectImageOps::colourMatrix(EffectImageOps::ColourFilter::Sepia, 1)[0], 0.393,
                    1e-6);
        // Invert: 1 − c whatever the intensity, and twice is the picture itself.
        const QImage inverted = render(captureWith(filter(2, 10), bands()), scale);
        // The intensity was set to 10 here, yet the inversion is complete, which shows that this
        // kind ignores it.
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(at(inverted, b), qRgba(255 - qRed(kBands[b]), 255 - qGreen(kBands[b]),
                                             255 - qBlue(kBands[b]), 255));
        // The inverted picture becomes the capture of a second document. It goes back to the
        // premultiplied format that the other captures use.
        const QImage once = render(captureWith(filter(2, 100), bands()), 1)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(render(captureWith(filter(2, 100), once), 1),
                  render(captureWith(nullptr, bands()), 1));
        // Sharpen: flat areas keep their colour, the step between bands grows.
        const QImage sharp = render(captureWith(filter(3, 100), bands()), scale);
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(at(sharp, b), kBands[b]) << b;
        // The first step lies at column 25, or 50 at scale 2. Red falls there from 200 to 30, and
        // sharpening overshoots on both sides, above 220 two pixels before the step and below 10
        // one pixel after it.
        const int step = int(25 * scale);
        EXPECT_GT(qRed(sharp.pixel(step - 2, 10)), 220) << scale; // red side brighter
        EXPECT_LT(qRed(sharp.pixel(step + 1, 10)), 10) << scale;  // green side darker in red
        // An unknown kind draws nothing.
        EXPECT_EQ(render(captureWith(filter(4, 100), bands()), scale), plain) << scale;
    }
}

namespace {

// An archive under an effect's class name holding only the target rectangle, as an older or
// foreign writer may leave it.
class BareEffectArchive : public Platform::Object {
public:
    // Takes the name of the effect class to imitate, without the prefix.
    explicit BareEffectArchive(QString name) : m_name(std::move(name)) {}
    // The prefix keeps this writer apart from the real effect in the class registry, so
    // registering it does not replace the effect's own entry.
    QString className() const override { return QStringLiteral("Bare") + m_name; }
    static void registerFor(const QString& effectClass) {
        Platform::ArchiveClass archiveClass;
        archiveClass.name = QStringLiteral("Bare") + effectClass;
        // This chain names the real effect class first, so the data is read back as a FadeEffect
        // or FilterEffect although another class wrote it.
        archiveClass.classes = {effectClass, QStringLiteral("BaseEffect"),
                                QStringLiteral("NSObject")};
        // The name is captured by value because the factory outlives this call inside the
        // registry.
        archiveClass.make = [effectClass] {
            return std::make_shared<BareEffectArchive>(effectClass);
        };
        // Writes the rectangle and no settings, so the reader has to supply a value for each
        // missing key.
        archiveClass.encode = [](const Platform::Object&, Platform::KeyedArchiver& coder) {
            coder.encodeRect(QRectF(0, 0, 100, 80), QStringLiteral("_targetRect"));
        };
        Platform::ArchiveClassRegistry::registerClass(archiveClass);
    }

private:
    QString m_name;
};

// The sides use the same bits as the edge effect, the size is the width of the faded band in
// points, and the intensity is a percentage.
std::shared_ptr<FadeEffect> fade(quint32 sides, float size, float intensity) {
    auto effect = std::make_shared<FadeEffect>();
    effect->setFadeEffectSides(sides);
    effect->setFadeEffectSize(size);
    effect->setFadeEffectIntensity(intensity);
    return effect;
}

// The alpha the fade leaves a pixel `d` device pixels from the outer edge of a band `band`
// pixels wide, at the pixel's centre.
int fadedAlpha(int d, double band, double amount) {
    // Half a pixel is added to measure at the pixel's centre, and the position stops at 1, so
    // pixels beyond the band keep their full alpha.
    const double t = std::min(1.0, (d + 0.5) / band);
    // The factor is applied twice, hence the square. The outermost pixel of a 12-wide band at 0.8
    // has t of about 0.042, keeps 0.233 squared, roughly 0.054, and ends at alpha 14.
    const double keep = (1 - amount * (1 - t)) * (1 - amount * (1 - t));
    return int(std::lround(255 * keep));
}

} // namespace

// Mask 10 fades the right and bottom sides. The test compares whole alpha profiles with fadedAlpha
// and then covers the limits: full intensity, no intensity, no sides and all sides.
TEST_F(EffectDrawing, TheFadeTakesOpacityTowardsItsSidesTwiceOver) {
    for (const double scale : {1.0, 2.0}) {
        const QImage image = render(captureWith(fade(10, 12, 80)), scale);
        const double band = 12 * scale;
        const int y = int(40 * scale), w = image.width(), h = image.height();
        int previous = -1;
        // Runs three pixels past the band, so the return to full opacity is checked as well.
        for (int d = 0; d < int(band) + 3; ++d) {
            const int alpha = qAlpha(image.pixel(w - 1 - d, y));
            EXPECT_NEAR(alpha, fadedAlpha(d, band, 0.8), 3) << scale << " right, " << d << " in";
            // Alpha may not drop on the way inwards, which the tolerance of 3 in the profile check
            // would let through.
            EXPECT_GE(alpha, previous) << scale << " right, " << d << " in";
            previous = alpha;
            EXPECT_NEAR(qAlpha(image.pixel(int(50 * scale), h - 1 - d)), fadedAlpha(d, band, 0.8),
                        3)
                << scale;
            // The same depth is read from the opposite side, which is not in the mask and has to
            // stay opaque.
            EXPECT_EQ(qAlpha(image.pixel(d, y)), 255) << scale << " left side untouched";
            EXPECT_EQ(qAlpha(image.pixel(int(50 * scale), d)), 255)
                << scale << " top side untouched";
        }
        // The outermost pixels keep about 4 %, halfway about 36 %.
        EXPECT_NEAR(qAlpha(image.pixel(w - 1, y)) / 255.0, 0.04, 0.02) << scale;
        // (halfway lies between the two pixels either side of the band's middle)
        const int half = int(band / 2);
        EXPECT_NEAR((qAlpha(image.pixel(w - half, y)) + qAlpha(image.pixel(w - 1 - half, y))) /
                        510.0,
                    0.36, 0.02)
            << scale;
        // Colour stays the capture's where it is faded.
        const QRgb faded = image.pixel(w - 1 - half, y);
        // Fading changes alpha and not colour. The small tolerance covers the rounding when a
        // translucent pixel is converted back from its premultiplied value.
        EXPECT_NEAR(qRed(faded), qRed(kCaptureColour), 4);
        EXPECT_NEAR(qBlue(faded), qBlue(kCaptureColour), 4);

        // At full intensity the outermost pixel keeps t squared, about 0.0017 of 255, which rounds
        // to zero.
        EXPECT_EQ(qAlpha(render(captureWith(fade(10, 12, 100)), scale).pixel(w - 1, y)), 0)
            << scale;
        const QImage plain = render(captureWith(nullptr), scale);
        EXPECT_EQ(render(captureWith(fade(10, 12, 0)), scale), plain) << scale;
        EXPECT_EQ(render(captureWith(fade(0, 12, 80)), scale), plain) << scale;
        // All four sides, and the corners fade further.
        const QImage all = render(captureWith(fade(15, 12, 80)), scale);
        EXPECT_LT(qAlpha(all.pixel(0, y)), 40);
        EXPECT_LT(qAlpha(all.pixel(int(50 * scale), 0)), 40);
        // In a corner two sides fade the same pixel, so it must end up below one that lies equally
        // deep on a single side.
        EXPECT_LT(qAlpha(all.pixel(1, 1)), qAlpha(all.pixel(1, y)));
    }
}

// The size is stored in points and follows a resize, while sides and intensity stay. Archives that
// lack the settings must read as an effect that changes nothing, not as one with the usual
// defaults.
TEST_F(EffectDrawing, FadeSettingsScaleCopyAndReadBackAndMissingKeysFadeNothing) {
    auto effect = fade(5, 12, 60);
    effect->scaleByXbyY(2, 2);
    EXPECT_FLOAT_EQ(effect->fadeEffectSize(), 24);
    effect->scaleByXbyY(3, 1);
    // Uneven factors are averaged: (3 + 1) / 2 = 2 takes the size from 24 to 48.
    EXPECT_FLOAT_EQ(effect->fadeEffectSize(), 48);
    effect->setTargetRect(QRectF(3, 4, 50, 60));
    const auto copy = std::static_pointer_cast<FadeEffect>(effect->copyEffect());
    EXPECT_EQ(copy->fadeEffectSides(), 5u);
    EXPECT_FLOAT_EQ(copy->fadeEffectIntensity(), 60);
    EXPECT_EQ(copy->targetRect(), effect->targetRect());
    const auto read = std::dynamic_pointer_cast<FadeEffect>(archiveRoundTrip(copy));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isEqualTo(*copy));
    EXPECT_EQ(read->effectModifiableKeys(),
              QStringList({"fadeEffectSides", "fadeEffectSize", "fadeEffectIntensity"}));

    // Archives holding only the rectangle: no sides, no width, intensity 0; filter kind 0 at 0.
    BareEffectArchive::registerFor("FadeEffect");
    // Registration has to come before the round trips below, which write through these entries.
    BareEffectArchive::registerFor("FilterEffect");
    const auto bareFade = std::dynamic_pointer_cast<FadeEffect>(
        archiveRoundTrip(std::make_shared<BareEffectArchive>("FadeEffect")));
    ASSERT_TRUE(bareFade);
    EXPECT_EQ(bareFade->fadeEffectSides(), 0u);
    EXPECT_FLOAT_EQ(bareFade->fadeEffectSize(), 0);
    EXPECT_FLOAT_EQ(bareFade->fadeEffectIntensity(), 0);
    // Zero sides, size and intensity must also draw as no effect at all, which the comparison with
    // an untouched capture shows.
    EXPECT_EQ(render(captureWith(bareFade)), render(captureWith(nullptr)));
    const auto bareFilter = std::dynamic_pointer_cast<FilterEffect>(
        archiveRoundTrip(std::make_shared<BareEffectArchive>("FilterEffect")));
    ASSERT_TRUE(bareFilter);
    EXPECT_EQ(bareFilter->filterEffectType(), 0u);
    EXPECT_FLOAT_EQ(bareFilter->filterIntensity(), 0);
    EXPECT_EQ(render(captureWith(bareFilter)), render(captureWith(nullptr)));
}

namespace {

// A capture on the editor's canvas, which effects are applied to as the editor applies them.
struct Canvas {
    // The document holds the effects and is what gets drawn; the controller is the target handed
    // to each effect. They belong to the same canvas and must be used together.
    std::shared_ptr<ImageDocument> document;
    std::shared_ptr<ImageController> controller;
    // Background and canvas size are both in place before the controller is created over the
    // document. It gets no view.
    explicit Canvas(const QImage& image) {
        document = std::make_shared<ImageDocument>();
        document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(image.size())));
        document->setCanvasSize(QSizeF(image.size()));
        controller = ImageController::create(nullptr, nullptr, document);
    }
    // The target is read at the moment of applying, so an effect added later covers the canvas as
    // grown by the earlier ones. Unlike captureWith, this goes through applyEffectToTarget, which
    // is what adds room and proxies.
    void apply(const EffectRef& effect) {
        effect->setTargetRect(controller->currentTargetRect());
        effect->applyEffectToTarget(controller);
    }
    // Collects the proxies in drawing order. The tests expect one entry at most, however many
    // effects use it, because sharing shows in its count.
    QList<std::shared_ptr<PerspectiveReflectionProxy>> proxies() const {
        QList<std::shared_ptr<PerspectiveReflectionProxy>> found;
        for (const auto& object : document->flattenedObjects())
            if (auto proxy = std::dynamic_pointer_cast<PerspectiveReflectionProxy>(object))
                found.append(proxy);
        return found;
    }
};

// Rows from top to bottom: red, then green, so the reflection's first rows are green.
QImage twoRows() {
    // A picture that differs from top to bottom is needed, as a reflection that was not mirrored
    // would look the same on a single colour.
    QImage image(kCapture, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgba(220, 30, 30, 255));
    for (int y = 40; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            image.setPixel(x, y, qRgba(30, 200, 60, 255));
    return image;
}

} // namespace

// Follows one reflection through its life: applied, drawn at two scales, changed, saved, taken
// off. A second one, too thin to add a row at scale 1, and the stored settings come after that.
TEST_F(EffectDrawing, AReflectionGrowsTheCanvasDownAndMirrorsTheImageFadingOut) {
    Canvas canvas(twoRows());
    auto reflection = std::make_shared<ReflectionEffect>();
    canvas.apply(reflection);
    // The untouched default adds a fifth of the height: 80 * 0.2 = 16 points below the picture.
    EXPECT_EQ(canvas.document->canvasSize(), QSizeF(100, 96));
    ASSERT_EQ(canvas.proxies().size(), 1);
    EXPECT_EQ(canvas.proxies()[0]->referenceCount(), 1);
    // The proxy must come last, so that the objects before it are already drawn when the
    // reflection is made from them.
    EXPECT_EQ(canvas.document->flattenedObjects().last(), canvas.proxies()[0]);
    for (const double scale : {1.0, 2.0}) {
        const QImage image = render(canvas.document, scale);
        ASSERT_EQ(image.size(), QSize(100, 96) * scale);
        const int s = int(scale), x = 50 * s;
        // The image unchanged above, and 16 (32) rows of reflection below it.
        EXPECT_EQ(image.pixel(x, 10 * s), qRgba(220, 30, 30, 255));
        EXPECT_EQ(image.pixel(x, 79 * s), qRgba(30, 200, 60, 255));
        // The first row under the picture mirrors its last row. That is the green half, so the
        // colour shows the direction and the alpha of about 204 shows where the fade starts.
        const QRgb first = image.pixel(x, 80 * s);
        EXPECT_NEAR(qAlpha(first), 0.8 * 255, 6) << scale;
        EXPECT_NEAR(qGreen(first), 200, 4);
        EXPECT_NEAR(qRed(first), 30, 4);
        // Starts above any possible alpha, so the first comparison passes and later rows may not
        // become more opaque.
        int previous = 256;
        for (int y = 80 * s; y < 96 * s; ++y) {
            EXPECT_LE(qAlpha(image.pixel(x, y)), previous) << scale << " row " << y;
            previous = qAlpha(image.pixel(x, y));
        }
        EXPECT_LT(qAlpha(image.pixel(x, 96 * s - 1)), 12);
    }

    // 0.25 moves the bottom 4 more; the same again nothing; visibleAmount is its percent.
    reflection->setAmount(0.25f);
    // A quarter of 80 is 20, so the canvas ends at 100. The height is reckoned from the picture,
    // not from the canvas already grown to 96.
    EXPECT_EQ(canvas.document->canvasSize(), QSizeF(100, 100));
    reflection->setAmount(0.25f);
    // Setting the same amount again must not add the rows a second time.
    EXPECT_EQ(canvas.document->canvasSize(), QSizeF(100, 100));
    reflection->setVisibleAmount(35);
    // The visible amount is another view of the same setting in percent, so writing 35 moves the
    // amount to 0.35 and the canvas with it.
    EXPECT_FLOAT_EQ(reflection->amount(), 0.35f);
    EXPECT_FLOAT_EQ(reflection->visibleAmount(), 35);
    // (0.35 in single precision times 80 is just under 28)
    EXPECT_EQ(canvas.document->canvasSize(), QSizeF(100, 80 + reflection->reflectionHeight(80)));
    // The height used above comes from the effect itself. This bound keeps that comparison from
    // passing on a height that is far too small.
    EXPECT_GE(reflection->reflectionHeight(80), 27);
    // A reopened project draws the same and keeps the proxy's count.
    const QImage before = render(canvas.document);
    const auto read = reopened(canvas.document);
    EXPECT_EQ(render(read), before);
    // Taking the effect off gives back the room it holds at that moment, not the 16 points it
    // began with, and removes the proxy along with its last user.
    reflection->unApplyEffectToTarget(canvas.controller);
    EXPECT_EQ(canvas.document->canvasSize(), QSizeF(100, 80));
    EXPECT_TRUE(canvas.proxies().isEmpty());
    EXPECT_EQ(render(canvas.document), render(captureWith(nullptr, twoRows())));

    // 0.01 of 80 points: no growth, nothing at scale 1, one pixel row at scale 2.
    Canvas thin(twoRows());
    auto slight = std::make_shared<ReflectionEffect>();
    // 80 * 0.01 is 0.8, which makes no whole row, while 160 * 0.01 is 1.6 and makes one. The
    // canvas keeps its size, yet drawing at scale 2 has a row to show.
    slight->setAmount(0.01f);
    thin.apply(slight);
    EXPECT_EQ(thin.document->canvasSize(), QSizeF(100, 80));
    EXPECT_EQ(render(thin.document), render(captureWith(nullptr, twoRows())));
    EXPECT_EQ(slight->reflectionHeight(160), 1);

    EXPECT_EQ(reflection->effectModifiableKeys(), QStringList({"amount", "transparencyAmount"}));
    EXPECT_EQ(reflection->pemoTag(), "Reflection");
    const auto copy = std::static_pointer_cast<ReflectionEffect>(reflection->copyEffect());
    EXPECT_TRUE(copy->isEqualTo(*reflection));
    const auto readBack = std::dynamic_pointer_cast<ReflectionEffect>(archiveRoundTrip(copy));
    ASSERT_TRUE(readBack);
    EXPECT_TRUE(readBack->isEqualTo(*copy));
    // The padding recorded when the effect was applied is checked apart from isEqualTo, because
    // the canvas can only be restored later if it is read back too.
    EXPECT_EQ(readBack->initialAppliedPadding(), copy->initialAppliedPadding());
}

namespace {

// Projected corners are floating-point results, so each coordinate is compared within a tolerance,
// given in points.
bool nearPoint(const QPointF& a, const QPointF& b, double tolerance = 1e-3) {
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

} // namespace

// Works on the corner functions alone, in coordinates with y up. The band stands for the lowest 16
// points of an 80-high picture, the part a reflection mirrors.
TEST_F(EffectDrawing, PerspectiveCornersAndTheMirroredFilterTurnedUpsideDown) {
    const QSizeF ref(100, 80);
    const QRectF band(0, 0, 100, 16);
    // Untilted: the rectangle itself; the mirrored one takes its bottom corners from the top edge.
    const auto flat = PerspectiveCorners::perspectiveOnRect(QRectF(QPointF(), ref), ref, 0, 0, 2);
    const QPointF rect[] = {{0, 0}, {100, 0}, {100, 80}, {0, 80}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(nearPoint(flat[size_t(i)], rect[i])) << i;
    // Without a tilt the band from 0 to 16 is flipped to lie from -16 to 0, directly under the
    // picture.
    const auto mirroredFlat = PerspectiveCorners::reflectedPerspectiveOnRect(band, ref, 0, 0, 2);
    const QPointF below[] = {{0, -16}, {100, -16}, {100, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(nearPoint(mirroredFlat[size_t(i)], below[i])) << i;
    // Tilted: the picture stays within its box, narrower at one side, and the reflection's top
    // meets the picture's foot, reaching down from there.
    const auto tilted =
        PerspectiveCorners::perspectiveOnRect(QRectF(QPointF(), ref), ref, 10, 20, 2);
    const auto mirrored = PerspectiveCorners::reflectedPerspectiveOnRect(band, ref, 10, 20, 2);
    // The corner order is bottom left, bottom right, top right, top left. Index 3 of the
    // reflection therefore meets index 0 of the picture, and index 2 meets index 1. A gap here
    // would show as a seam between the two.
    EXPECT_TRUE(nearPoint(mirrored[3], tilted[0], 0.01));
    EXPECT_TRUE(nearPoint(mirrored[2], tilted[1], 0.01));
    // With y up, a smaller value lies lower, so the reflection has to reach at least 5 points
    // below the picture's foot.
    EXPECT_LT(mirrored[0].y(), tilted[0].y() - 5);
    for (const QPointF& p : tilted) {
        EXPECT_GE(p.x(), -0.01);
        EXPECT_LE(p.x(), 100.01);
        EXPECT_GE(p.y(), -0.01);
        EXPECT_LE(p.y(), 80.01);
    }
    // Indices 1 and 2 are the two right-hand corners, and their distance is the height of that
    // side after the projection.
    EXPECT_LT(tilted[2].y() - tilted[1].y(), 80 - 1); // the far side is shorter
}

// First a perspective alone, flat and tilted, then with a border around it, and last sharing the
// proxy with a reflection. The same effect object is used from the tilted part onwards, so the
// order of the blocks matters.
TEST_F(EffectDrawing, APerspectiveTiltsThePictureAtTheProxyAndCountsItWithTheReflection) {
    const QImage plain = render(captureWith(nullptr));
    {
        // Rotations (0, 0) draw nothing.
        Canvas canvas(
            render(captureWith(nullptr)).convertToFormat(QImage::Format_ARGB32_Premultiplied));
        auto flat = std::make_shared<PerspectiveEffect>();
        flat->setXRotation(0);
        flat->setYRotation(0);
        canvas.apply(flat);
        EXPECT_EQ(render(canvas.document), plain);
        // Without rotation the document must not report an affected rectangle either, beyond the
        // drawing being unchanged.
        EXPECT_TRUE(canvas.document->docData()->perspectiveEffectedRect().isEmpty());
    }
    Canvas canvas(
        render(captureWith(nullptr)).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    auto perspective = std::make_shared<PerspectiveEffect>();
    canvas.apply(perspective);
    // The canvas keeps its size when tilted, in contrast to the reflection. The drawn image is
    // only required to be at least as wide.
    EXPECT_EQ(canvas.document->canvasSize(), QSizeF(kCapture));
    for (const double scale : {1.0, 2.0}) {
        const QImage image = render(canvas.document, scale);
        ASSERT_FALSE(image.isNull());
        const QSize size = image.size();
        EXPECT_GE(size.width(), int(100 * scale));
        // The middle keeps the picture; some corner gives way; nothing else comes in.
        EXPECT_EQ(image.pixel(size.width() / 2, size.height() / 2), kCaptureColour) << scale;
        // Transparent pixels are counted apart from opaque ones of a foreign colour. Translucent
        // pixels fall into neither group, since smoothing along the tilted sides produces them.
        int clear = 0, other = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qAlpha(p) == 0)
                    ++clear;
                else if (qAlpha(p) == 255 && p != kCaptureColour)
                    ++other;
            }
        // At least a fiftieth of the area must be empty, which is 160 pixels for an image of 100 x
        // 80, so a few stray pixels do not pass as a tilt.
        EXPECT_GT(clear, size.width() * size.height() / 50) << scale;
        EXPECT_EQ(other, 0) << scale;
        EXPECT_EQ(render(canvas.document, scale), image) << "a second repaint differs";
    }

    // A border after the perspective: 2 on each side makes its rectangle 4 wider and higher.
    auto border = std::make_shared<BorderEffect>();
    canvas.apply(border);
    // The cast reaches the concrete renderer to read the padding that the effects currently add,
    // which the next call needs.
    const auto renderer =
        std::dynamic_pointer_cast<EffectRenderer>(canvas.document->docData()->effectRenderer());
    ASSERT_TRUE(renderer);
    const QRectF padded = *perspective->targetRectAccountingForPadding(renderer->currentPad());
    EXPECT_EQ(padded.size(), perspective->targetRect().size() + QSizeF(4, 4));
    // The origin moves out by 2 as well, so the border's room is shared between opposite sides and
    // not added on one.
    EXPECT_EQ(padded.topLeft(), perspective->targetRect().topLeft() - QPointF(2, 2));
    // The border is taken off again so that the last comparison in this test can be made with the
    // plain capture.
    border->unApplyEffectToTarget(canvas.controller);

    // One proxy for both: counts 2 with a reflection, back to 1, gone with the last.
    auto reflection = std::make_shared<ReflectionEffect>();
    canvas.apply(reflection);
    ASSERT_EQ(canvas.proxies().size(), 1);
    // The second effect finds the proxy already there and raises its count instead of adding
    // another.
    EXPECT_EQ(canvas.proxies()[0]->referenceCount(), 2);
    const QImage both = render(canvas.document);
    const auto read = reopened(canvas.document);
    QList<std::shared_ptr<PerspectiveReflectionProxy>> readProxies;
    for (const auto& object : read->flattenedObjects())
        if (auto proxy = std::dynamic_pointer_cast<PerspectiveReflectionProxy>(object))
            readProxies.append(proxy);
    ASSERT_EQ(readProxies.size(), 1);
    // The count has to survive the file. Read back too low, it would let the first effect taken
    // off remove the proxy that the other still needs.
    EXPECT_EQ(readProxies[0]->referenceCount(), 2);
    EXPECT_TRUE(readProxies[0]->renderer()) << "the document hands the read proxy its renderer";
    // The same pixels after reopening show that the renderer which was handed over is in use, not
    // merely present.
    EXPECT_EQ(render(read), both);
    perspective->unApplyEffectToTarget(canvas.controller);
    ASSERT_EQ(canvas.proxies().size(), 1);
    // The perspective was applied first and leaves first, so the proxy does not belong to the
    // effect that brought it in.
    EXPECT_EQ(canvas.proxies()[0]->referenceCount(), 1);
    reflection->unApplyEffectToTarget(canvas.controller);
    EXPECT_TRUE(canvas.proxies().isEmpty());
    EXPECT_EQ(render(canvas.document), plain);

    const auto copy = std::static_pointer_cast<PerspectiveEffect>(perspective->copyEffect());
    const auto readBack = std::dynamic_pointer_cast<PerspectiveEffect>(archiveRoundTrip(copy));
    ASSERT_TRUE(readBack);
    EXPECT_TRUE(readBack->isEqualTo(*perspective));
    EXPECT_TRUE(perspective->requiresFlatten());
    EXPECT_EQ(perspective->descriptionTooltip(),
              "Distorts an image to give the appearance  of being viewed from a different angle.");
    EXPECT_EQ(perspective->effectModifiableKeys(),
              QStringList({"xRotation", "yRotation", "perspectiveAmount"}));
}

namespace {

// A one-colour capture of a chosen size, for tests in which the width of the picture decides the
// layout.
QImage plainCapture(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgba(kCaptureColour));
    return image;
}

// An absent value and an empty string are different inputs here, which is why the parameters are
// optional. System version and date are fixed, so that label texts can be compared on any machine.
std::shared_ptr<CaptureMetadata> metadata(std::optional<QString> app,
                                          std::optional<QString> version,
                                          std::optional<QString> build,
                                          std::optional<QString> web = std::nullopt) {
    auto m = std::make_shared<CaptureMetadata>();
    m->setAppName(app);
    m->setAppVersion(version);
    m->setAppBuildNumber(build);
    m->setWebURL(web);
    m->setOperatingSystemVersion(QStringLiteral("Linux 6.1"));
    m->setCaptureDate(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    return m;
}

// Without an argument the metadata has a name and a version but no build number, which together
// with system and date fills four labels.
std::shared_ptr<CaptureInfoEffect> info(const std::shared_ptr<CaptureMetadata>& m = nullptr) {
    auto effect = std::make_shared<CaptureInfoEffect>();
    effect->setCaptureMetadata(
        m ? m : metadata(QStringLiteral("Pattern"), QStringLiteral("1.0"), std::nullopt));
    return effect;
}

} // namespace

// Compares the canvas before, during and after the effect for narrow, wide and odd widths. The
// band height is computed from the resolved font, since the installed fonts decide it.
TEST_F(EffectDrawing, CaptureInformationGrowsTheCanvasByItsBandAndGivesBackExactlyThat) {
    const auto effect = info();
    // The effect has no canvas yet, so it is told to use the real measurements and not the small
    // fixed ones of a preview.
    effect->setIsReal(true);
    const double row = effect->lineHeight();
    // Arial is Liberation Sans where that is installed, and the band's rows are its lines.
    if (QFontDatabase::hasFamily("Liberation Sans")) {
        EXPECT_EQ(QFontInfo(effect->resolvedFont()).family(), "Liberation Sans");
    }
    // A row is the font's line height plus 10 points of spacing.
    EXPECT_DOUBLE_EQ(row, CaptureInfoEffect::metrics(effect->resolvedFont(false)).height() + 10);
    EXPECT_NEAR(CaptureInfoEffect::metrics(effect->resolvedFont(false)).height(), 16,
                1.5); // 14 points
    const struct {
        QSize capture;
        QSizeF grown;
        double delta;
    } rows[] = {
        {{400, 300}, {600, 300 + std::ceil(2 * row)}, 200},
        {{800, 300}, {800, 300 + std::ceil(2 * row)}, 0},
        {{401, 100}, {600, 100 + std::ceil(2 * row)}, 199},
    };
    // Four labels in two columns take two rows. With a font height of 16 a row is 26, so the 400 x
    // 300 capture becomes 600 x 352 and its width delta is 200.
    for (const auto& r : rows) {
        Canvas canvas(plainCapture(r.capture));
        auto applied = info();
        canvas.apply(applied);
        EXPECT_EQ(canvas.document->canvasSize(), r.grown) << r.capture.width();
        EXPECT_DOUBLE_EQ(applied->originalWidthDelta(), r.delta);
        // After applying, the target covers the grown canvas and not just the capture it was given
        // before.
        EXPECT_EQ(applied->targetRect(), QRectF(QPointF(), r.grown));
        // The image sits above the band, centred in the added width.
        const QImage image = render(canvas.document);
        // For the 401-wide capture half the delta is 99.5 and is cut to 99. The two probes, at 104
        // and 499, lie inside the picture whether it starts at column 99 or 100.
        const int left = int(r.delta / 2);
        EXPECT_EQ(image.pixel(left + 5, 5), kCaptureColour) << r.capture.width();
        EXPECT_EQ(image.pixel(left + r.capture.width() - 1, r.capture.height() - 1),
                  kCaptureColour);
        // The corner is probed 2 pixels inside, in the band's background, away from the text.
        EXPECT_EQ(image.pixel(int(r.grown.width()) - 2, int(r.grown.height()) - 2),
                  qRgba(0, 0, 0, 255));
        if (r.delta > 0) {
            EXPECT_EQ(qAlpha(image.pixel(1, 5)), 0) << "beside the image the canvas is empty";
        }
        // Some text in the band, in the font colour.
        int white = 0;
        for (int y = r.capture.height(); y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                white += qRed(image.pixel(x, y)) > 200;
        // Fifty bright pixels are more than a few specks would give, while the exact number
        // depends on the font.
        EXPECT_GT(white, 50) << r.capture.width();
        EXPECT_EQ(render(canvas.document), image) << "a repaint differs";

        applied->unApplyEffectToTarget(canvas.controller);
        // The original size must come back exactly, including the odd width, so the halving above
        // may not lose a point.
        EXPECT_EQ(canvas.document->canvasSize(), QSizeF(r.capture)) << r.capture.width();
        EXPECT_EQ(render(canvas.document), render(captureWith(nullptr, plainCapture(r.capture))));
    }
}

// The band changes its height while it is applied, so each setter here has to resize the canvas at
// once. The heights are measured as what lies beyond the 300 points of the capture.
TEST_F(EffectDrawing, CaptureInformationRowsFollowTheLabelsShownAndTheCustomText) {
    Canvas canvas(plainCapture({400, 300}));
    auto effect = info();
    canvas.apply(effect);
    const double row = effect->lineHeight();
    const auto height = [&] { return canvas.document->canvasSize().height() - 300; };
    // The band takes whole points.
    const auto whole = [](double points) { return std::ceil(points - 1e-6); };
    EXPECT_EQ(height(), whole(2 * row));
    effect->setShouldShowOSInfo(false); // three labels: still two rows
    EXPECT_EQ(height(), whole(2 * row));
    effect->setShouldShowDateAndTime(false); // two: one row
    EXPECT_EQ(height(), whole(row));
    effect->setShouldShowDateAndTime(true);
    // An empty custom text adds its 20 points of room.
    effect->setShouldShowCustomText(true);
    EXPECT_EQ(height(), whole(2 * row + 20));
    EXPECT_EQ(effect->sizeOfCustomText(QString()), QSizeF(0, 20));
    EXPECT_EQ(effect->appliedHeight(), height());
    // With three labels in two columns, the custom text starts the third row's left column.
    effect->setCustomText(QStringLiteral("Made on the test desktop"));
    const auto texts = effect->layoutTexts();
    ASSERT_EQ(texts.size(), 4);
    // The positions run through the cells of both columns. Three labels use the first three, the
    // fourth stays empty, and the text starts a row of its own at 5.
    EXPECT_EQ(texts[3].position, 5);
    EXPECT_EQ(texts[3].fit, CaptureInfoEffect::Text::Fit::Wrap);
    EXPECT_EQ(texts[0].rect.x(), texts[3].rect.x());
    EXPECT_GT(texts[1].rect.x(), texts[0].rect.x()); // the second label in the right column
    // Labels of one row share their height, and a smaller y lies lower, because y points up here.
    EXPECT_DOUBLE_EQ(texts[0].rect.y(), texts[1].rect.y());
    EXPECT_LT(texts[2].rect.y(), texts[0].rect.y()); // rows run down the band
    // A first label wider than half the usable width: one column, a row for each label.
    effect->setShouldShowCustomText(false);
    // Seventy wide letters are certain to need more than half the row in whatever font was
    // resolved.
    effect->setCaptureMetadata(
        metadata(QString(70, QLatin1Char('W')), QStringLiteral("1.0"), std::nullopt));
    EXPECT_TRUE(effect->needsSingleColumnLayout());
    effect->setShouldShowOSInfo(true);
    // The system label is back and the custom text is off, so four labels in one column take four
    // rows.
    EXPECT_EQ(height(), whole(4 * row));
    const auto single = effect->layoutTexts();
    ASSERT_EQ(single.size(), 4);
    for (const auto& text : single)
        EXPECT_EQ(text.rect.x(), single[0].rect.x());
    effect->unApplyEffectToTarget(canvas.controller);
    // Six changes of height were made since the effect was applied, and the canvas still returns
    // to its first size.
    EXPECT_EQ(canvas.document->canvasSize(), QSizeF(400, 300));

    // A preview canvas: fixed metrics, two columns, 6 points a row.
    auto preview = info(metadata(QString(70, QLatin1Char('W')), std::nullopt, std::nullopt));
    // As a preview the effect measures with fixed numbers, so the same long name no longer forces
    // a single column.
    preview->setIsReal(false);
    preview->setShouldShowCustomText(true);
    preview->setTargetRect(QRectF(0, 0, 118, 89));
    EXPECT_FALSE(preview->needsSingleColumnLayout());
    // At 6 points a row this is three rows: two for the labels and one for the custom text, with
    // no extra room of 20.
    EXPECT_DOUBLE_EQ(preview->captureInfoHeight(), 18);
    EXPECT_DOUBLE_EQ(preview->minimumCaptureWidth(), 120);
    EXPECT_DOUBLE_EQ(preview->textPadding(), 2);
}

// The band's layout is kept between draws: every change a draw can meet (a setter, the
// metadata's own values changed in place, the rectangle, the scale) gives what a fresh
// measurement gives, and the drawn band shows it.
TEST_F(EffectDrawing, TheKeptCaptureInformationLayoutFollowsEveryChange) {
    // The metadata is kept in a variable of its own so that it can be changed behind the effect's
    // back, without any setter of the effect being called.
    const auto m = metadata(QStringLiteral("Pattern"), QStringLiteral("1.0"), std::nullopt);
    const auto effect = info(m);
    effect->setIsReal(true);
    effect->setTargetRect(QRectF(0, 0, 600, 60));
    // Compares the layout the effect has kept with one measured from scratch, entry by entry,
    // along with band height and font.
    const auto same = [&](const char* what) {
        SCOPED_TRACE(what);
        // A copy measures anew.
        const auto fresh = std::static_pointer_cast<CaptureInfoEffect>(effect->copyEffect());
        const auto kept = effect->layoutTexts(), measured = fresh->layoutTexts();
        // The sizes must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(kept.size(), measured.size());
        for (qsizetype i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].text, measured[i].text);
            EXPECT_EQ(kept[i].shown, measured[i].shown);
            EXPECT_EQ(kept[i].rect, measured[i].rect);
            EXPECT_EQ(kept[i].position, measured[i].position);
        }
        EXPECT_EQ(effect->bandHeight(), fresh->bandHeight());
        EXPECT_EQ(effect->layoutFont(), fresh->layoutFont());
    };
    // What a draw uses: the texts shown and where.
    const auto shown = [&] {
        // Turns the texts and rectangles into strings, so that two states of the same effect can
        // be compared after the first is gone.
        QStringList texts;
        for (const auto& text : effect->layoutTexts())
            texts.append(QStringLiteral("%1 %2,%3 %4x%5")
                             .arg(text.shown)
                             .arg(text.rect.x())
                             .arg(text.rect.y())
                             .arg(text.rect.width())
                             .arg(text.rect.height()));
        return texts;
    };
    same("first layout");
    const struct {
        const char* what;
        // The changes add up: each runs on the effect as the earlier ones left it, so the order of
        // the table is part of the test.
        std::function<void()> change;
    } changes[] = {
        {"application renamed in place", [&] { m->setAppName(QStringLiteral("Renamed")); }},
        {"web address added in place",
         [&] { m->setWebURL(QStringLiteral("https://example.test/page")); }},
        {"version hidden", [&] { effect->setShouldShowAppVersion(false); }},
        {"larger font", [&] { effect->setEffectFontSize(28); }},
        {"other font", [&] { effect->setEffectFont(QStringLiteral("Liberation Serif")); }},
        {"custom text",
         [&] {
             effect->setShouldShowCustomText(true);
             effect->setCustomText(QStringLiteral("Kept between draws"));
         }},
        {"narrower rectangle", [&] { effect->setTargetRect(QRectF(0, 0, 300, 60)); }},
        {"other metadata",
         [&] {
             effect->setCaptureMetadata(
                 metadata(QString(70, QLatin1Char('W')), std::nullopt, std::nullopt));
         }},
        {"scaled", [&] { effect->scaleByXbyY(1.5, 1.5); }},
        {"preview", [&] { effect->setIsReal(false); }},
    };
    for (const auto& c : changes) {
        const QStringList before = shown();
        c.change();
        same(c.what);
        // A change that altered nothing would make the comparison with a fresh copy pass
        // trivially, so each must also be visible in the result.
        EXPECT_NE(shown(), before) << c.what;
    }
    EXPECT_FALSE(shown().isEmpty());
}

// On a capture, the version's label goes when nothing of the version was read: its row is
// not kept empty, and no text says it is unknown.
TEST_F(EffectDrawing, CaptureInformationLeavesOutAVersionThatWasNotRead) {
    const struct {
        std::shared_ptr<CaptureMetadata> m;
        // The number of labels expected. It is 3 where neither version nor build is known, and 4
        // for the browser row, whose address takes the first label and moves the application's
        // name into the second.
        int texts;
    } rows[] = {
        {metadata("Pattern", "2.1", std::nullopt), 4},
        {metadata("Pattern", std::nullopt, "77"), 4},
        {metadata("Pattern", std::nullopt, std::nullopt), 3},
        {metadata("Pattern", QString(), QString()), 3},
        {metadata("Safari", std::nullopt, std::nullopt, "https://localhost/page"), 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.texts);
        Canvas canvas(plainCapture({800, 300}));
        auto effect = info(row.m);
        canvas.apply(effect);
        QStringList texts;
        for (const auto& text : effect->layoutTexts())
            texts << text.text;
        EXPECT_EQ(texts.size(), row.texts) << texts.join(" | ").toStdString();
        // Looks at all texts joined, so the phrase would be found even inside a longer label.
        EXPECT_FALSE(texts.join(" ").contains("Unknown Version"));
        EXPECT_FALSE(texts.contains(QString())) << "an empty row";
        // Two columns: four labels take two rows, three take two as well; the band is what
        // the shown labels need.
        auto hidden = info(row.m);
        // In the rows that expect 3 texts, the version is switched off by hand here. A label
        // dropped for lack of data must leave the same band as one hidden by the setting.
        hidden->setShouldShowAppVersion(row.texts == 4);
        Canvas other(plainCapture({800, 300}));
        other.apply(hidden);
        EXPECT_EQ(other.document->canvasSize(), canvas.document->canvasSize());
    }
}

// Checks the strings without any layout. With a web address the first label shows the address and
// the second carries the application's name before its version; without one the first is the name
// and the second the version alone, with the build in parentheses.
TEST_F(EffectDrawing, CaptureInformationLabelTexts) {
    const struct {
        std::shared_ptr<CaptureMetadata> m;
        QString first, second;
    } rows[] = {
        {metadata("Safari", "12.0", "14606", "https://localhost/page"), "https://localhost/page",
         "Safari 12.0 (14606)"},
        {metadata("Pattern", "2.1", std::nullopt), "Pattern", "2.1"},
        // A version that was not read is left out, never named unknown.
        {metadata("Pattern", std::nullopt, "77"), "Pattern", "(77)"},
        {metadata(std::nullopt, std::nullopt, std::nullopt), "Unknown Application", ""},
        {metadata(QString(), QString(), std::nullopt), "", ""},
        {metadata("Pattern", QString(), QString()), "Pattern", ""},
        {metadata("Safari", std::nullopt, std::nullopt, "https://localhost/page"),
         "https://localhost/page", "Safari"},
    };
    for (const auto& row : rows) {
        const auto effect = info(row.m);
        EXPECT_EQ(effect->appNameString(), row.first);
        EXPECT_EQ(effect->fullVersionString(), row.second);
        EXPECT_EQ(effect->operatingSystemString(), "Linux 6.1");
        // Only the year and the minutes with seconds are looked for, because the rest of the date
        // format may vary with the locale.
        EXPECT_TRUE(effect->captureDateString().contains("2026"))
            << effect->captureDateString().toStdString();
        EXPECT_TRUE(effect->captureDateString().contains("06:07") ||
                    effect->captureDateString().contains("6:07"))
            << effect->captureDateString().toStdString();
    }
    // Without any metadata object the date and system labels fall back to fixed texts instead of
    // being empty.
    auto none = std::make_shared<CaptureInfoEffect>();
    EXPECT_EQ(none->captureDateString(), "Unknown Date/Time");
    EXPECT_EQ(none->operatingSystemString(), "Unknown Operating System");
    // An unknown font draws in the system font of the size.
    none->setEffectFont("No Such Font Family");
    EXPECT_EQ(QFontInfo(none->resolvedFont()).family(),
              QFontInfo(FontAdditions::fontWithName("No Such Font Family", 14)).family());
    // The requested name is kept although another font is drawn, so the setting is not lost on a
    // machine that lacks the font.
    EXPECT_EQ(none->getFontName(), "No Such Font Family");
    none->setFontName("Arial");
    // The two names for the font setting share one value: what is set through one is read through
    // the other.
    EXPECT_EQ(none->effectFont(), "Arial");
    EXPECT_DOUBLE_EQ(none->getFontSize(), 14);
    EXPECT_EQ(none->getObservingOptions(), 4);
}

// Covers three ways the stored measurements move: scaling, copying and reading back. Last come the
// font sizes that the setter turns down.
TEST_F(EffectDrawing, CaptureInformationScalesCopiesWithItsMetricsAndRefusesBadSizes) {
    Canvas canvas(plainCapture({400, 300}));
    auto effect = info();
    canvas.apply(effect);
    const QSizeF grown = canvas.document->canvasSize();
    // Uneven factors are averaged to (2 + 1) / 2 = 1.5, which takes the font from 14 to 21, the
    // width delta from 200 to 300 and the minimum width from 600 to 900.
    effect->scaleByXbyY(2, 1);
    EXPECT_FLOAT_EQ(effect->effectFontSize(), 21);
    EXPECT_DOUBLE_EQ(effect->storedTextPadding(), 12);
    EXPECT_DOUBLE_EQ(effect->originalWidthDelta(), 300);
    EXPECT_DOUBLE_EQ(effect->resizeScale(), 1.5);
    EXPECT_DOUBLE_EQ(effect->minimumCaptureWidth(), 900);

    // A copy carries what the original added: taken off in place of it, the canvas comes back.
    Canvas other(plainCapture({400, 300}));
    auto original = info();
    other.apply(original);
    const auto copy = std::static_pointer_cast<CaptureInfoEffect>(original->copyEffect());
    EXPECT_TRUE(copy->isEqualTo(*original));
    EXPECT_DOUBLE_EQ(copy->appliedHeight(), original->appliedHeight());
    EXPECT_DOUBLE_EQ(copy->originalWidthDelta(), 200);
    // This compares pointers: the copy shares the metadata object with its original and does not
    // duplicate it.
    EXPECT_EQ(copy->captureMetadata(), original->captureMetadata());
    // Even when the fonts say otherwise by then.
    copy->setTarget(other.controller);
    // The copy takes the original's place in the document before it is taken off, so the canvas
    // can only be restored from the numbers the copy carries.
    other.document->removeEffect(original);
    other.document->addEffect(copy);
    copy->unApplyEffectToTarget(other.controller);
    EXPECT_EQ(other.document->canvasSize(), QSizeF(400, 300));
    EXPECT_EQ(grown.width(), 600);

    // Read back, the band it holds comes along: a re-fit grows it by the difference only.
    auto read = std::dynamic_pointer_cast<CaptureInfoEffect>(archiveRoundTrip(original));
    ASSERT_TRUE(read);
    // The applied height is stored because the band is already part of the saved canvas; without
    // it a re-fit would add the whole band once more.
    EXPECT_DOUBLE_EQ(read->appliedHeight(), original->appliedHeight());
    EXPECT_EQ(read->captureMetadata()->appName(), std::optional<QString>("Pattern"));
    EXPECT_TRUE(read->isEqualTo(*original));

    // Font sizes and rectangles out of range are refused.
    for (const float size : {-3.0f, 0.0f, 1e6f, std::numeric_limits<float>::infinity()}) {
        auto bad = info();
        bad->setEffectFontSize(size);
        // A refused size leaves the default of 14 in place; it is not moved to the nearest
        // permitted value.
        EXPECT_FLOAT_EQ(bad->effectFontSize(), 14) << size;
    }
}

// Stacks three effects in the order band, tear, border. Each takes its target from the canvas the
// previous one left, so the tear runs around the picture and band together.
TEST_F(EffectDrawing, ATornEdgeAroundCaptureInformationDrawsTheSameAfterReopening) {
    Canvas canvas(plainCapture({400, 300}));
    canvas.apply(info());
    auto torn = edge(15, EdgeEffect::Torn);
    canvas.apply(torn);
    auto border = std::make_shared<BorderEffect>();
    canvas.apply(border);
    // Drawn at scale 2, where a difference in the torn outline shows in more pixels.
    const QImage first = render(canvas.document, 2);
    EXPECT_EQ(render(canvas.document, 2), first) << "a second repaint tears again";
    const auto read = reopened(canvas.document);
    ASSERT_EQ(read->appliedEffects().size(), 3);
    EXPECT_EQ(render(read, 2), first);
    // The tear follows the band: the bottom of the band is cut too.
    const QImage image = render(canvas.document);
    int clear = 0;
    // The border covers the last two rows, so the third from the bottom is the outermost row of
    // the torn band. Twenty columns are left out at each end, where the left and right sides are
    // cut as well.
    for (int x = 20; x < image.width() - 20; ++x)
        clear += qAlpha(image.pixel(x, image.height() - 3)) == 0;
    EXPECT_GT(clear, 0);
}

// Metadata can come from two places: the object handed over with the preset and the file of the
// capture. The test goes through both, first while the file has none and then after some was
// written.
TEST_F(EffectDrawing, APresetsCaptureInformationShowsTheCapturesOwnMetadataBeforeItsFileHoldsIt) {
    Canvas canvas(plainCapture({400, 300}));
    // Saved once without metadata on the file, as a new capture is before the background write.
    QTemporaryDir dir;
    Platform::Error error;
    ASSERT_TRUE(canvas.document->writeToURL(dir.filePath("New.vistproj"),
                                            DocumentFileTypes::kProjectType, &error));
    // The canvas is given the address of the saved project, so binding an effect has a file to
    // look into, though one without metadata.
    canvas.document->setFileURL(dir.filePath("New.vistproj"));
    ASSERT_FALSE(canvas.controller->fileURL().isEmpty());
    EffectsController controller;
    controller.setTarget(canvas.controller, {}, {});
    // The preset's effect arrives without metadata of its own; the second argument supplies that
    // of the current capture.
    controller.setAppliedEffects(
        {std::make_shared<CaptureInfoEffect>()},
        metadata(QStringLiteral("Pattern Window"), QStringLiteral("3.2"), std::nullopt));
    ASSERT_EQ(canvas.document->appliedEffects().size(), 1);
    const auto applied =
        std::dynamic_pointer_cast<CaptureInfoEffect>(canvas.document->appliedEffects()[0]);
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->appNameString(), "Pattern Window");
    EXPECT_EQ(applied->fullVersionString(), "3.2");
    // The controller's effect for the panel is a different object from the one in the document,
    // and it must not pick up the capture's values.
    const auto panel = std::dynamic_pointer_cast<CaptureInfoEffect>(
        controller.panelEffectOfClass("CaptureInfoEffect"));
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->captureMetadata()) << "the panel's effect keeps another capture's metadata";
    // Once the file holds metadata of its own, binding reads it.
    metadata(QStringLiteral("From The File"), std::nullopt, std::nullopt)
        ->writeMetadataToURL(canvas.controller->fileURL());
    // Binding again makes the effect look at the file once more, and what it finds there replaces
    // the values handed over earlier.
    applied->bindTarget(canvas.controller);
    EXPECT_EQ(applied->appNameString(), "From The File");
}
