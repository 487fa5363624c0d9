#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/ShadowEffect.h"
#include "Platform/Model/UndoManager.h"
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
        document->docData()->setBackgroundPosition(QPointF(width, width));
        document->setCanvasSize(QSizeF(100 + 2 * width, 80 + 2 * width));
        auto border = std::make_shared<BorderEffect>();
        border->setBorderWidth(width);
        border->setEffectColor(colour);
        border->setTargetRect(QRectF(width, width, 100, 80));
        document->addEffect(border);
        return document;
    }
    static QImage render(const std::shared_ptr<ImageDocument>& document, double scale = 1) {
        auto renderer = ImageDocumentRenderer::pixelRenderForDocumentData(document->docData(), false);
        renderer->setDesiredScale(scale);
        return renderer->renderWholeDocument().image().convertToFormat(QImage::Format_ARGB32);
    }
};

} // namespace

TEST_F(EffectRendering, TheBorderFillsTheMarginAndReplacesWhatLiesUnderIt) {
    const struct { double scale; Platform::Color colour; QRgb band; } rows[] = {
        {1, Platform::Color::white(0, 1), qRgba(0, 0, 0, 255)},
        {2, Platform::Color::white(0, 1), qRgba(0, 0, 0, 255)},
        // Copied, not blended: half-transparent black, not grey over white.
        {1, Platform::Color::rgb(0, 0, 0, 0.5), qRgba(0, 0, 0, 128)},
    };
    for (const auto& row : rows) {
        const QImage image = render(framed(row.colour), row.scale);
        ASSERT_EQ(image.size(), QSize(104, 84) * row.scale) << row.scale;
        const int s = int(row.scale);
        for (const QPoint& p : {QPoint(0, 40 * s), QPoint((2 * s) - 1, 40 * s), QPoint(50 * s, 0),
                                QPoint(103 * s, 40 * s), QPoint(50 * s, 83 * s)}) {
            const QRgb pixel = image.pixel(p);
            EXPECT_NEAR(qAlpha(pixel), qAlpha(row.band), 2) << row.scale << " at " << p.x() << "," << p.y();
            EXPECT_LE(qRed(pixel), 2) << row.scale;
        }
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
    ASSERT_TRUE(document->writeToURL(path, DocumentFileTypes::kProjectType, &error)) << error.description().toStdString();

    auto read = std::make_shared<ImageDocument>();
    ASSERT_TRUE(read->readFromURL(path, DocumentFileTypes::kProjectType, &error)) << error.description().toStdString();
    const auto effects = read->appliedEffects();
    ASSERT_EQ(effects.size(), 2);
    EXPECT_EQ(effects[0]->className(), "BorderEffect");
    EXPECT_EQ(effects[1]->className(), "ShadowEffect");
    EXPECT_TRUE(std::dynamic_pointer_cast<EffectRenderer>(read->docData()->effectRenderer()));
    EXPECT_EQ(read->undoManager() ? read->undoManager()->undoCount() : 0, 0);
    EXPECT_EQ(render(read), render(document));
    EXPECT_EQ(render(read).pixel(3, 60), qRgba(255, 0, 0, 255));
}
