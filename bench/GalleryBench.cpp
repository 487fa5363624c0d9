// The quick-style gallery, each beside a baseline measured in the same run:
// - `propertyChanged` over 300 quick styles (the tool's style matched against every shown item)
//   beside a bare loop of `isEqualTo` over the same 300 objects (goal: 1.5× at most; aim:
//   0.5 ms a call), with no thumbnail drawn again while the temporary item stays as it is;
// - the gallery's reload after a theme switch, per visible thumbnail, beside drawing the
//   object's gallery sample into a 56 × 56 picture directly (goal: 1.3× at most; aim: 2 ms).
#include "BenchApplication.h"

#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Galleries/GalleryManager.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using Platform::Color;

// 300 arrow styles of distinct colours and widths.
QList<GalleryItemRef> styles300(double shift) {
    ensureOffscreenGuiApplication();
    QuorbitAnnotations::registerAll();
    QList<GalleryItemRef> items;
    for (int i = 0; i < 300; ++i) {
        auto line = std::make_shared<LineGraphic>();
        line->setStrokeColor(Color::rgb(std::fmod(i / 300.0 + shift, 1.0), 0.4, 0.6));
        line->setStrokeWidth(float(1 + i % 9));
        line->setSecondHeadStyle(i % 7);
        items.append(GalleryItem::galleryItemWithGraphic(line));
    }
    return items;
}

class Owner : public GalleryManagerDelegate {
public:
    QList<GalleryItemRef> loadGallery() override { return items; }
    void saveGallery(const QList<GalleryItemRef>& list) override { items = list; }
    std::shared_ptr<ShapeGraphic> newItemForGallery() override { return current->copy(); }
    std::shared_ptr<ShapeGraphic> currentObject() override { return current; }
    void syncPropertiesToObject(const std::shared_ptr<ShapeGraphic>&) override {}
    QString predicate() override { return GalleryPredicate::formatForToolType(2); }
    std::optional<bool> determineIfDocumentIsCurrentlyUndoing() override { return false; }

    QList<GalleryItemRef> items;
    std::shared_ptr<ShapeGraphic> current;
};

// The tool's style, unmatched: every call walks all 300 and keeps the one temporary item.
void BM_PropertyChanged300(benchmark::State& state) {
    Owner owner;
    owner.items = styles300(0);
    auto current = std::make_shared<LineGraphic>();
    current->setStrokeColor(Color::rgb(0.123, 0.9, 0.1));
    owner.current = current;
    GalleryManager manager;
    manager.setDelegate(&owner);
    manager.propertyChanged();
    const GalleryItemRef temporary = manager.tempGalleryItems().value(0);
    temporary->imageRepresentation();
    for (auto _ : state)
        manager.propertyChanged();
    // The style is found as the temporary item, so nothing is copied and no thumbnail drawn again.
    state.counters["temporary_items"] = double(manager.tempGalleryItems().size());
    state.counters["temporary_redrawn"] = temporary->isDirty() ? 1 : 0;
}
BENCHMARK(BM_PropertyChanged300)->Unit(benchmark::kMicrosecond);

void BM_IsEqualToLoop300(benchmark::State& state) {
    const auto items = styles300(0);
    auto current = std::make_shared<LineGraphic>();
    current->setStrokeColor(Color::rgb(0.123, 0.9, 0.1));
    for (auto _ : state) {
        int found = -1;
        for (int i = 0; i < items.size(); ++i)
            if (current->isEqualTo(*items[i]->docObject())) {
                found = i;
                break;
            }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_IsEqualToLoop300)->Unit(benchmark::kMicrosecond);

// A theme switch: the list read again and each visible cell's thumbnail drawn from the new styles.
void BM_ReloadPerVisibleThumbnail(benchmark::State& state) {
    Owner owner;
    owner.current = std::make_shared<LineGraphic>();
    const auto first = styles300(0), second = styles300(0.5);
    GalleryManager manager;
    manager.setDelegate(&owner);
    constexpr int kVisible = 12;
    QImage cell(56, 56, QImage::Format_ARGB32_Premultiplied);
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        // A switch hands the gallery objects it has never drawn.
        owner.items = styles300(flip ? 0.5 : 0);
        flip = !flip;
        state.ResumeTiming();
        manager.readGalleryFromDisk();
        const auto shown = manager.arrangedObjects();
        for (int i = 0; i < kVisible; ++i) {
            cell.fill(Qt::transparent);
            QPainter painter(&cell);
            shown[i]->drawInRect(painter, QRectF(0, 0, 56, 56), i == 0);
        }
    }
    state.counters["per_thumbnail_ms"] =
        benchmark::Counter(double(state.iterations()) * kVisible,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    (void)first;
    (void)second;
}
BENCHMARK(BM_ReloadPerVisibleThumbnail)->Unit(benchmark::kMillisecond);

void BM_DrawGallerySampleDirectly(benchmark::State& state) {
    constexpr int kVisible = 12;
    QImage cell(56, 56, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        const auto items = styles300(0.25);
        state.ResumeTiming();
        for (int i = 0; i < kVisible; ++i) {
            cell.fill(Qt::transparent);
            DrawingContext context(cell);
            DrawingContext::Scope scope(context);
            items[i]->docObject()->drawForDragImageInRect(QRectF(0, 0, 56, 56));
        }
    }
    state.counters["per_thumbnail_ms"] =
        benchmark::Counter(double(state.iterations()) * kVisible,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawGallerySampleDirectly)->Unit(benchmark::kMillisecond);

} // namespace
