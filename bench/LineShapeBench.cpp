// 500 arrows and 500 shapes drawn on a 2880×1800 canvas: the target is under 50 ms.
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/LineGraphicDrawer.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphicDrawer.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

static void BM_DrawArrowsAndShapes(benchmark::State& state) {
    LineGraphicDrawer::registerDrawerFactory();
    RegularPolygonGraphicDrawer::registerDrawerFactory();
    std::vector<std::shared_ptr<ShapeGraphic>> objects;
    for (int i = 0; i < 500; ++i) {
        const double x = (i * 53) % 2700, y = (i * 97) % 1650;
        auto line = std::make_shared<LineGraphic>();
        line->setPoints({{x, y}, {x + 120, y + 80}});
        line->setFirstHeadStyle(1 + i % 6);
        line->setSecondHeadStyle(i % 3);
        line->setLineStyle(i % 5);
        line->setStrokeColor(Platform::Color::rgb(0.8, 0.1, 0.1));
        objects.push_back(line);
        auto shape = std::make_shared<RegularPolygonGraphic>();
        shape->updatePointsForRect(QRectF(x + 40, y + 30, 100, 70));
        shape->setStyle(i % 4);
        shape->setStrokeColor(Platform::Color::rgb(0.1, 0.2, 0.8));
        shape->setFillColor(Platform::Color::rgb(1, 0.9, 0.2, 0.5));
        objects.push_back(shape);
    }
    QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        DrawingContext context(image);
        DrawingContext::Scope scope(context);
        for (const auto& object : objects)
            object->drawWithContextInfo({});
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_DrawArrowsAndShapes)->Unit(benchmark::kMillisecond);
