#include "Platform/Core/PropertyTable.h"
#include "Platform/Model/UndoManager.h"

#include <QCoreApplication>
#include <QList>
#include <QPointF>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class MovingShape : public Platform::Object {
public:
    const Platform::PropertyTable& propertyTable() const override {
        static const Platform::PropertyTable table =
            Platform::PropertyTable(Object::propertyTable())
                .add(QStringLiteral("points"), &MovingShape::points, &MovingShape::setPoints)
                .addReadOnly(QStringLiteral("pointCount"), &MovingShape::pointCount)
                .addDependency(QStringLiteral("pointCount"), {QStringLiteral("points")});
        return table;
    }
    QList<QPointF> points() const { return m_points; }
    void setPoints(const QList<QPointF>& points) { m_points = points; }
    int pointCount() const { return int(m_points.size()); }

private:
    QList<QPointF> m_points;
};

} // namespace

// Every pointer move of a drag sets the points of the dragged object, which the document,
// the canvas and the panels observe with old values and prior notices. Target: < 2 µs.
static void SetterWithObservers(benchmark::State& state) {
    auto shape = std::make_shared<MovingShape>();
    shape->setPoints({QPointF(0, 0), QPointF(100, 50)});
    std::vector<Platform::ObserverToken> tokens;
    int calls = 0;
    for (int i = 0; i < state.range(0); ++i)
        tokens.push_back(shape->observe(
            QStringLiteral("points"),
            Platform::KeyValueObservingOld | Platform::KeyValueObservingNew |
                Platform::KeyValueObservingPrior,
            [&](const Platform::KeyValueChange& change) { calls += change.isPrior ? 1 : 2; }));
    const QString key = QStringLiteral("points");
    QList<QPointF> points = shape->points();
    for (auto _ : state) {
        points[1].rx() += 1;
        shape->setValue(QVariant::fromValue(points), key);
    }
    benchmark::DoNotOptimize(calls);
}
// Arg 10 is the target; arg 0 shows the cost of the setter alone.
BENCHMARK(SetterWithObservers)->Arg(0)->Arg(1)->Arg(10);

// The same change observed by a document that registers an undo step from the old value.
static void SetterRegisteringUndo(benchmark::State& state) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    auto shape = std::make_shared<MovingShape>();
    shape->setPoints({QPointF(0, 0), QPointF(100, 50)});
    Platform::UndoManager undo;
    undo.setGroupsByEvent(false);
    undo.beginUndoGrouping();
    auto token = shape->observe(QStringLiteral("points"), Platform::KeyValueObservingOld,
                                [&](const Platform::KeyValueChange& change) {
                                    QVariant old = change.oldValue;
                                    undo.registerUndo(shape.get(), [shape, old] {
                                        shape->setValue(old, QStringLiteral("points"));
                                    });
                                });
    const QString key = QStringLiteral("points");
    QList<QPointF> points = shape->points();
    for (auto _ : state) {
        points[1].rx() += 1;
        shape->setValue(QVariant::fromValue(points), key);
    }
    undo.endUndoGrouping();
}
BENCHMARK(SetterRegisteringUndo);
