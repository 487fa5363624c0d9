#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/ShadowEffect.h"
#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/Effects/EffectPasses.h"
#include "QuorbitEditor/Effects/EffectRenderer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class EffectRendering : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. Both registrations must precede the tests,
    // since they read documents back from disk and draw effects.
    static void SetUpTestSuite() {
        QuorbitDocument::registerAll();
        EffectPasses::registerAll();
    }
    // A 100 × 80 white capture on a canvas grown by a border of `width` (as applying does).
    static std::shared_ptr<ImageDocument> framed(const Platform::Color& colour, float width = 2) {
        auto document = std::make_shared<ImageDocument>();
        QImage image(100, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(100, 80)));
        // The capture moves in by the border width, so that the margin is equal on all four sides.
        // With width 2 the canvas becomes 104 × 84 and the capture starts at (2, 2).
        document->docData()->setBackgroundPosition(QPointF(width, width));
        document->setCanvasSize(QSizeF(100 + 2 * width, 80 + 2 * width));
        auto border = std::make_shared<BorderEffect>();
        border->setBorderWidth(width);
        border->setEffectColor(colour);
        // The target is the framed capture itself, in canvas coordinates; the band lies outside
        // it.
        border->setTargetRect(QRectF(width, width, 100, 80));
        document->addEffect(border);
        return document;
    }
    // Converts to non-premultiplied ARGB32, so that whole renders can be compared in one fixed
    // format.
    static QImage render(const std::shared_ptr<ImageDocument>& document, double scale = 1) {
        auto renderer =
            ImageDocumentRenderer::pixelRenderForDocumentData(document->docData(), false);
        renderer->setDesiredScale(scale);
        return renderer->renderWholeDocument().image().convertToFormat(QImage::Format_ARGB32);
    }
};

} // namespace

TEST_F(EffectRendering, TheBorderFillsTheMarginAndReplacesWhatLiesUnderIt) {
    const struct {
        double scale;
        Platform::Color colour;
        QRgb band;
    } rows[] = {
        {1, Platform::Color::white(0, 1), qRgba(0, 0, 0, 255)},
        {2, Platform::Color::white(0, 1), qRgba(0, 0, 0, 255)},
        // Copied, not blended: half-transparent black, not grey over white.
        {1, Platform::Color::rgb(0, 0, 0, 0.5), qRgba(0, 0, 0, 128)},
    };
    for (const auto& row : rows) {
        const QImage image = render(framed(row.colour), row.scale);
        // Stops the test on a wrong size, because the pixel positions below are computed from it
        // and could fall outside the image.
        ASSERT_EQ(image.size(), QSize(104, 84) * row.scale) << row.scale;
        const int s = int(row.scale);
        // The points touch all four sides. The second is the last column of the left band: column
        // 1 at scale 1, column 3 at scale 2.
        for (const QPoint& p : {QPoint(0, 40 * s), QPoint((2 * s) - 1, 40 * s), QPoint(50 * s, 0),
                                QPoint(103 * s, 40 * s), QPoint(50 * s, 83 * s)}) {
            const QRgb pixel = image.pixel(p);
            // The tolerance absorbs rounding: half opacity is 127.5 of 255. Blending black over
            // opaque white would instead leave alpha at 255 and red near 128, failing both this
            // check and the next.
            EXPECT_NEAR(qAlpha(pixel), qAlpha(row.band), 2)
                << row.scale << " at " << p.x() << "," << p.y();
            EXPECT_LE(qRed(pixel), 2) << row.scale;
        }
        // One column past the first column of the capture, 3 at scale 1 and 5 at scale 2, must be
        // untouched white, so the band does not spread inwards.
        EXPECT_EQ(image.pixel(QPoint(2 * s + 1, 40 * s)), qRgba(255, 255, 255, 255)) << row.scale;
    }
}

TEST_F(EffectRendering, AProjectKeepsItsEffectsInOrderAndDrawsThemAgainWithoutUndoSteps) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Framed.vistproj");
    auto document = framed(Platform::Color::rgb(1, 0, 0, 1), 10);
    document->addEffect(std::make_shared<ShadowEffect>());
    // A second effect of a kind already applied is not added.
    document->addEffect(std::make_shared<BorderEffect>());
    ASSERT_EQ(document->appliedEffects().size(), 2);
    Platform::Error error;
    ASSERT_TRUE(document->writeToURL(path, DocumentFileTypes::kProjectType, &error))
        << error.description().toStdString();

    auto read = std::make_shared<ImageDocument>();
    ASSERT_TRUE(read->readFromURL(path, DocumentFileTypes::kProjectType, &error))
        << error.description().toStdString();
    const auto effects = read->appliedEffects();
    ASSERT_EQ(effects.size(), 2);
    EXPECT_EQ(effects[0]->className(), "BorderEffect");
    EXPECT_EQ(effects[1]->className(), "ShadowEffect");
    // The document read back must hold the renderer that can draw, not merely some object that
    // lists effects.
    EXPECT_TRUE(std::dynamic_pointer_cast<EffectRenderer>(read->docData()->effectRenderer()));
    // Loading must not look like an edit. A document without an undo manager counts as having no
    // steps.
    EXPECT_EQ(read->undoManager() ? read->undoManager()->undoCount() : 0, 0);
    EXPECT_EQ(render(read), render(document));
    // Column 3 lies within the 10-wide left band, so this rules out two renders that are equal but
    // both lack the border.
    EXPECT_EQ(render(read).pixel(3, 60), qRgba(255, 0, 0, 255));
}

namespace {

// An effect of any kind, for the kinds whose own classes this build does not hold yet.
class KindDouble : public BaseEffect {
public:
    KindDouble(quint32 type, QRectF rect) : m_type(type) { setTargetRect(rect); }
    // The kind is part of the name, so that a drawing pass can be registered for one kind without
    // replacing another's.
    QString className() const override { return QStringLiteral("KindDouble%1").arg(m_type); }
    quint32 effectType() const override { return m_type; }
    std::shared_ptr<BaseEffect> copyEffect() const override {
        return std::make_shared<KindDouble>(m_type, targetRect());
    }

private:
    quint32 m_type;
};

// The x coordinate works as a label: after rectangles are handed on, it tells whose rectangle an
// effect now has.
std::shared_ptr<KindDouble> kind(quint32 type, double x) {
    return std::make_shared<KindDouble>(type, QRectF(x, 0, 10, 10));
}

} // namespace

TEST_F(EffectRendering, ANewEffectTakesTheRectangleOfTheFirstKindItsListNames) {
    using E = BaseEffect;
    // The applied effects get x = 1, 2 and so on in list order, and the new one starts at 99. A
    // takesX of 99 therefore means that it kept its own rectangle.
    const struct {
        QList<quint32> applied;
        quint32 added;
        double takesX;
    } rows[] = {
        // The border takes the capture information band's rectangle before the shadow's.
        {{E::Shadow, E::CaptureInfo}, E::Border, 2},
        // A filter is not in the border's list: the border keeps its own.
        {{E::Filter}, E::Border, 99},
        // The fade looks for the filter first.
        {{E::Border, E::Filter}, E::Fade, 2},
        {{E::Border}, E::Shadow, 1},
        {{}, E::Edge, 99},
        // A kind without a list simply joins.
        {{E::Border}, 42, 99},
    };
    for (const auto& row : rows) {
        EffectRenderer renderer;
        double x = 1;
        for (const quint32 type : row.applied)
            renderer.loadEffect(kind(type, x++));
        // The applied effects go in through loadEffect, leaving addEffect, the call under test, to
        // the new one.
        const auto added = kind(row.added, 99);
        renderer.addEffect(added);
        EXPECT_EQ(added->targetRect().x(), row.takesX) << "added kind " << row.added;
        EXPECT_EQ(renderer.appliedEffects().last(), added) << "applied in order of addition";
    }
}

TEST_F(EffectRendering, PaddingHandOnAtRemovalAndTheFixedDrawingOrder) {
    EffectRenderer empty;
    EXPECT_EQ(empty.currentPad(), QRectF());

    auto border = std::make_shared<BorderEffect>();
    border->setBorderWidth(10);
    border->setTargetRect(QRectF(10, 10, 100, 80));
    auto shadow = std::make_shared<ShadowEffect>();
    {
        EffectRenderer renderer;
        renderer.addEffect(border);
        // The pad holds the left and bottom or top margins as its origin and the total growth as a
        // negative size: 10 on either side gives -20.
        EXPECT_EQ(renderer.currentPad(), QRectF(10, 10, -20, -20));
    }
    {
        EffectRenderer renderer;
        renderer.addEffect(shadow);
        const Platform::Shadow cast = shadow->shadow();
        const double r = cast.blurRadius(), ox = cast.offset().x(), oy = cast.offset().y();
        // The expected pad below relies on these signs, so the test stops if the default shadow
        // falls another way.
        ASSERT_GT(ox, 0);
        ASSERT_LT(oy, 0); // to the lower right
        // The left margin is what the blur reaches beyond the offset, and 0 if the offset exceeds
        // the radius. As an illustration, radius 10 and offset (3, -3) would give (7, 13, -13,
        // -13).
        EXPECT_EQ(renderer.currentPad(),
                  QRectF(ox - r <= 0 ? r - ox : 0, r - oy, -(ox + r), -(-oy + r)));
    }
    // Taking the border off hands its rectangle to the shadow it framed.
    EffectRenderer renderer;
    // The shadow gets a recognisable rectangle after the border is added and before it is loaded,
    // so the final value can come only from the removal.
    renderer.addEffect(border);
    shadow->setTargetRect(QRectF(0, 0, 1, 1));
    renderer.loadEffect(shadow);
    renderer.removeEffect(border);
    EXPECT_EQ(shadow->targetRect(), QRectF(10, 10, 100, 80));

    // Filter, capture information, edge, border, fade, whatever the order applied.
    QStringList drawn;
    using E = BaseEffect;
    EffectRenderer ordered;
    for (const quint32 type : {E::Fade, E::Border, E::Edge, E::Filter, E::CaptureInfo}) {
        const auto effect = kind(type, 0);
        // Each pass just records its kind, which turns the drawing order into a list that can be
        // compared.
        EffectRenderer::registerPass(effect->className(),
                                     [&drawn, type](const BaseEffect&, const QVariantMap&) {
                                         drawn.append(QString::number(type));
                                     });
        ordered.addEffect(effect);
    }
    ordered.drawWithContextInfo({});
    EXPECT_EQ(drawn, QStringList({QString::number(E::Filter), QString::number(E::CaptureInfo),
                                  QString::number(E::Edge), QString::number(E::Border),
                                  QString::number(E::Fade)}));
}

TEST_F(EffectRendering, FlatContentOutsideTheFramedAreaIsClearedEvenWithoutATrueScaleFactor) {
    // The three rows are a usable factor, a missing one and zero.
    const struct { QVariant trueScale; } rows[] = {{2.0}, {QVariant()}, {0.0}};
    for (const auto& row : rows) {
        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        DrawingContext context(image, 2);
        QVariantMap info = context.contextInfo(QRectF(0, 0, 40, 30), QRectF(0, 0, 40, 30));
        // An invalid variant stands for a missing key, so nothing is inserted for it.
        if (row.trueScale.isValid())
            info.insert(QString::fromLatin1(Constants::kContextInfoTrueScaleFactor), row.trueScale);
        // The framed area in device pixels; everything the flat pass drew around it goes.
        EffectRenderer::blankOutFlatStuffOutsideRect(QRectF(10, 10, 20, 10), info);
        const QImage out = image.convertToFormat(QImage::Format_ARGB32);
        const QString label = row.trueScale.toString();
        // The rectangle covers columns 10 to 29 and rows 10 to 19. If it were scaled by the
        // context's 2 it would start at (20, 20), and this pixel would be cleared while (35, 25)
        // stayed.
        EXPECT_EQ(out.pixel(15, 15), qRgba(255, 0, 0, 255)) << label.toStdString();
        EXPECT_EQ(qAlpha(out.pixel(2, 2)), 0) << label.toStdString();
        EXPECT_EQ(qAlpha(out.pixel(35, 25)), 0) << label.toStdString();
    }
}
