// The effects panel, each beside a baseline measured in the same run:
// - a 118 × 89 thumbnail of the built-in style with edge, shadow and border, drawn into its cell
//   through EffectGalleryObjectDrawer, beside the same three effects on the sample rendered by
//   the document renderer straight at cell size (goal: 1.3× at most; aim: 5 ms);
// - the styles' `propertyChanged` with 50 stored styles after one setting change, beside
//   comparing the 50 styles with `isEqualTo` alone (goal: 1.5× at most), and beside the same
//   setting change and the same search done with `isEqualTo` alone; and the search alone after
//   the change;
// - a row's gear click to the pop-over's first paint, beside showing a KRKPopover holding an
//   empty widget (the ratio is reported; aim: 100 ms).
#include "BenchApplication.h"
#include "BenchWidgetApplication.h"

#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/EdgeEffect.h"
#include "Common/Effects/ShadowEffect.h"
#include "Libraries/KorvaneKit/KRKPopover.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Bitmap.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/Effects/EffectPasses.h"
#include "QuorbitEditor/Effects/EffectStyles.h"
#include "QuorbitEditor/Effects/EffectsController.h"
#include "QuorbitEditor/Effects/EffectsGalleryCollectionView.h"
#include "QuorbitEditor/Effects/EffectsGalleryController.h"
#include "QuorbitEditor/Effects/EffectsPanelView.h"

#include <QApplication>
#include <QPainter>
#include <QToolButton>

#include <benchmark/benchmark.h>

namespace {

void registerOnce() {
    static const bool done = [] {
        ensureWidgetApplication("EffectsPanelBench");
        QuorbitDocument::registerAll();
        EffectPasses::registerAll();
        EffectsGalleryController::registerDefaults();
        return true;
    }();
    (void)done;
}

// A canvas that keeps its effects in a list.
class Canvas : public EffectTargetProtocol {
public:
    void addEffect(const Platform::ObjectRef& effect) override { effects.append(effect); }
    void removeEffect(const Platform::ObjectRef& effect) override { effects.removeAll(effect); }
    void adjustCanvasRect(const QRectF&) override {}
    Platform::ObjectRef findEffectMatching(const Platform::ObjectRef& object) const override {
        for (const auto& e : effects)
            if (effectFromObject(e)->effectType() == effectFromObject(object)->effectType())
                return e;
        return nullptr;
    }
    Platform::UndoManager* undoManager() const override { return nullptr; }
    QList<Platform::ObjectRef> appliedEffects() const override { return effects; }
    QRectF currentTargetRect() const override { return QRectF(0, 0, 400, 300); }
    void setShadow(const std::optional<Platform::Shadow>&) override {}
    void flattenAll() override {}
    bool isReal() const override { return true; }
    QList<Platform::ObjectRef> effects;
};

void BM_StyleThumbnail(benchmark::State& state) {
    registerOnce();
    const EffectDrawerRef style = EffectStylesDefaults::defaultItems()[2];
    for (auto _ : state) {
        QImage cell(118, 89, QImage::Format_ARGB32_Premultiplied);
        cell.fill(Qt::transparent);
        QPainter painter(&cell);
        style->drawForGalleryInRect(painter, QRectF(0, 0, 118, 89));
        benchmark::DoNotOptimize(cell.constBits());
    }
}
BENCHMARK(BM_StyleThumbnail)->Unit(benchmark::kMillisecond);

void BM_StyleThumbnailBaselineRenderAtCellSize(benchmark::State& state) {
    registerOnce();
    const EffectDrawerRef style = EffectStylesDefaults::defaultItems()[2];
    const QImage sample =
        EffectGalleryArtwork::imageNamed(QStringLiteral("EffectGallerySampleImage"))
            .scaled(118, 89, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (auto _ : state) {
        auto document = std::make_shared<ImageDocument>();
        document->setBackgroundImageRep(Platform::Bitmap(sample, QSizeF(118, 89)));
        document->setCanvasSize(QSizeF(118, 89));
        for (const EffectRef& effect : style->styleListOfEffects()) {
            const EffectRef copy = effect->copyEffect();
            copy->setTargetRect(QRectF(0, 0, 118, 89));
            document->addEffect(copy);
            // The shadow is the document's to cast, as the style's canvas casts it.
            if (const auto shadow = std::dynamic_pointer_cast<ShadowEffect>(copy))
                document->docData()->setShadow(shadow->shadow());
        }
        auto renderer =
            ImageDocumentRenderer::pixelRenderForDocumentData(document->docData(), false);
        renderer->setDesiredScale(1);
        benchmark::DoNotOptimize(renderer->renderWholeDocument().image().constBits());
    }
}
BENCHMARK(BM_StyleThumbnailBaselineRenderAtCellSize)->Unit(benchmark::kMillisecond);

// 50 stored styles: the built-in ones and borders of distinct widths.
QList<EffectDrawerRef> fiftyStyles() {
    QList<EffectDrawerRef> styles = EffectStylesDefaults::defaultItems();
    for (int i = 0; styles.size() < 50; ++i) {
        auto drawer = std::make_shared<EffectGalleryObjectDrawer>();
        auto border = std::make_shared<BorderEffect>();
        border->setBorderWidth(float(3 + i));
        drawer->applyEffect(border);
        drawer->applyEffect(std::make_shared<ShadowEffect>());
        styles.append(drawer);
    }
    return styles;
}

void BM_GalleryPropertyChanged50(benchmark::State& state) {
    registerOnce();
    EffectsController controller;
    auto canvas = std::make_shared<Canvas>();
    controller.setTarget(canvas, {}, {});
    EffectsGalleryController gallery(&controller);
    gallery.resetDefaultGalleryItems(fiftyStyles());
    EffectsGalleryCollectionView view(gallery);
    // The document carries a border and shadow matching the 10th style, then one change.
    gallery.syncPropertiesToObject(gallery.items()[10]);
    const EffectRef border = controller.panelEffectOfClass(QStringLiteral("BorderEffect"));
    float width = 12;
    for (auto _ : state) {
        border->setValue(width, QStringLiteral("borderWidth"));
        width = width == 12 ? 11 : 12;
        view.propertyChanged();
    }
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
        EffectsGalleryController::kEffectGalleryItemsKey);
}
BENCHMARK(BM_GalleryPropertyChanged50)->Unit(benchmark::kMicrosecond);

// The styles' search alone, after the change: what the gallery adds to comparing the 50 styles
// (the setting change above goes through the panel's binding to the document's effect).
void BM_GalleryPropertyChanged50SearchAlone(benchmark::State& state) {
    registerOnce();
    EffectsController controller;
    auto canvas = std::make_shared<Canvas>();
    controller.setTarget(canvas, {}, {});
    EffectsGalleryController gallery(&controller);
    gallery.resetDefaultGalleryItems(fiftyStyles());
    EffectsGalleryCollectionView view(gallery);
    gallery.syncPropertiesToObject(gallery.items()[10]);
    controller.panelEffectOfClass(QStringLiteral("BorderEffect"))
        ->setValue(12.0f, QStringLiteral("borderWidth"));
    for (auto _ : state)
        view.propertyChanged();
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
        EffectsGalleryController::kEffectGalleryItemsKey);
}
BENCHMARK(BM_GalleryPropertyChanged50SearchAlone)->Unit(benchmark::kMicrosecond);

void BM_GalleryPropertyChanged50BaselineIsEqualTo(benchmark::State& state) {
    registerOnce();
    const QList<EffectDrawerRef> styles = fiftyStyles();
    const EffectDrawerRef current = styles[10]->copyDrawer();
    for (auto _ : state) {
        int matched = -1;
        for (int i = 0; i < styles.size(); ++i)
            if (styles[i]->isEqualTo(*current)) {
                matched = i;
                break;
            }
        benchmark::DoNotOptimize(matched);
    }
}
BENCHMARK(BM_GalleryPropertyChanged50BaselineIsEqualTo)->Unit(benchmark::kMicrosecond);

// The same change and the same search as the gallery's: one border width changed, then the
// styles compared until the one with the new width (the 13th or 14th style, as above).
void BM_GalleryPropertyChanged50BaselineSameChangeIsEqualTo(benchmark::State& state) {
    registerOnce();
    const QList<EffectDrawerRef> styles = fiftyStyles();
    const EffectDrawerRef current = styles[10]->copyDrawer();
    EffectRef border;
    for (const EffectRef& effect : current->styleListOfEffects())
        if (std::dynamic_pointer_cast<BorderEffect>(effect))
            border = effect;
    float width = 12;
    for (auto _ : state) {
        border->setValue(width, QStringLiteral("borderWidth"));
        width = width == 12 ? 11 : 12;
        int matched = -1;
        for (int i = 0; i < styles.size(); ++i)
            if (styles[i]->isEqualTo(*current)) {
                matched = i;
                break;
            }
        benchmark::DoNotOptimize(matched);
    }
}
BENCHMARK(BM_GalleryPropertyChanged50BaselineSameChangeIsEqualTo)->Unit(benchmark::kMicrosecond);

void BM_GearClickToFirstPaint(benchmark::State& state) {
    registerOnce();
    EffectsController controller;
    auto canvas = std::make_shared<Canvas>();
    controller.setTarget(canvas, {}, {});
    EffectsPanelView panel(controller, [](const EffectRef&) { return QImage(); });
    panel.view()->resize(240, 700);
    panel.view()->show();
    EffectCollectionViewItem* item = panel.collectionView()->items().at(1);
    QToolButton* gear = item->view()->findPropertiesGear();
    for (auto _ : state) {
        item->showProperties(gear);
        item->propertiesPopover()->repaint();
        state.PauseTiming();
        item->propertiesPopover()->close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GearClickToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_GearClickBaselineEmptyPopover(benchmark::State& state) {
    registerOnce();
    QWidget window;
    window.resize(400, 700);
    window.show();
    for (auto _ : state) {
        auto* content = new QWidget;
        content->setFixedSize(240, 120);
        KRKPopover* popover = KRKPopover::popoverForViewController(content);
        popover->showRelativeToRect(QRect(300, 100, 24, 24), &window, KRKPopover::Edge::MinY);
        popover->repaint();
        state.PauseTiming();
        popover->close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GearClickBaselineEmptyPopover)->Unit(benchmark::kMillisecond);

} // namespace
