#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Archive/MutableArray.h"
#include "Platform/Archive/MutableDictionary.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Graphics/AttributedString.h"
#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/FontDescriptor.h"
#include "Platform/Graphics/Shadow.h"

#include <QBuffer>
#include <QImage>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace Platform;

namespace {

// An annotation-like object: the keys a shape archives, with a path, colours, a shadow and
// (every fifth) styled text.
class BenchGraphic : public Object {
public:
    QString className() const override { return QStringLiteral("BenchGraphic"); }
    QString guid;
    QRectF bounds;
    float rotation = 0;
    double opacity = 1;
    int toolType = 0;
    Color stroke, fill;
    Shadow shadow;
    BezierPath path;
    QVariant text;
};

void registerBenchGraphic() {
    ArchiveClass c;
    c.name = QStringLiteral("BenchGraphic");
    c.classes = {c.name, QStringLiteral("ShapeGraphic"), QStringLiteral("NSObject")};
    c.make = [] { return std::make_shared<BenchGraphic>(); };
    c.encode = [](const Object& o, KeyedArchiver& coder) {
        const auto& g = static_cast<const BenchGraphic&>(o);
        coder.encodeString(g.guid, QStringLiteral("guid"));
        coder.encodeRect(g.bounds, QStringLiteral("boundingBox"));
        coder.encodeFloat(g.rotation, QStringLiteral("rotation"));
        coder.encodeDouble(g.opacity, QStringLiteral("opacity"));
        coder.encodeInt(g.toolType, QStringLiteral("toolType"));
        coder.encodeObject(QVariant::fromValue(g.stroke), QStringLiteral("strokeColor"));
        coder.encodeObject(QVariant::fromValue(g.fill), QStringLiteral("fillColor"));
        coder.encodeObject(QVariant::fromValue(g.shadow), QStringLiteral("shadow"));
        coder.encodeObject(QVariant::fromValue(g.path), QStringLiteral("path"));
        if (g.text.isValid())
            coder.encodeObject(g.text, QStringLiteral("text"));
    };
    c.decode = [](Object& o, KeyedUnarchiver& coder) {
        auto& g = static_cast<BenchGraphic&>(o);
        g.guid = coder.decodeString(QStringLiteral("guid"));
        g.bounds = coder.decodeRect(QStringLiteral("boundingBox"));
        g.rotation = coder.decodeFloat(QStringLiteral("rotation"));
        g.opacity = coder.decodeDouble(QStringLiteral("opacity"));
        g.toolType = coder.decodeInt(QStringLiteral("toolType"));
        g.stroke = coder.decodeObject(QStringLiteral("strokeColor")).value<Color>();
        g.fill = coder.decodeObject(QStringLiteral("fillColor")).value<Color>();
        g.shadow = coder.decodeObject(QStringLiteral("shadow")).value<Shadow>();
        g.path = coder.decodeObject(QStringLiteral("path")).value<BezierPath>();
        if (coder.containsValueForKey(QStringLiteral("text")))
            g.text = coder.decodeObject(QStringLiteral("text"));
        return !coder.hasFailed();
    };
    ArchiveClassRegistry::registerClass(c);
}

QByteArray backgroundPng() {
    QImage image(2880, 1800, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x / 7) % 256, (y / 5) % 256, ((x ^ y) / 32) % 256);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The project root: 1,000 objects and the PNG background, the PNG coded beforehand.
QVariant project() {
    static const bool registered = (registerBenchGraphic(), true);
    (void)registered;
    static const QByteArray png = backgroundPng();
    MutableArray graphics;
    for (int i = 0; i < 1000; ++i) {
        auto g = std::make_shared<BenchGraphic>();
        g->guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        g->bounds = QRectF(i % 97, i % 89, 40 + i % 13, 30 + i % 7);
        g->rotation = static_cast<float>(i % 360);
        g->toolType = i % 20;
        g->stroke = Color::rgb(1, 0.2, 0.1);
        g->fill = Color::rgb(i / 1000.0, 0.5, 0.25, 0.5);
        g->shadow = Shadow(QPointF(2, -2), 4, Color::white(0, 0.5));
        g->path = BezierPath::withRoundedRect(g->bounds, 4, 4);
        g->path.setLineWidth(3);
        if (i % 5 == 0) {
            AttributedString text;
            text.append(QStringLiteral("Annotation %1 ").arg(i),
                        {{QStringLiteral("NSFont"),
                          QVariant::fromValue(FontDescriptor(QStringLiteral("Helvetica"), 14))}});
            text.append(QStringLiteral("bold"),
                        {{QStringLiteral("NSFont"), QVariant::fromValue(FontDescriptor(
                                                        QStringLiteral("Helvetica-Bold"), 14))}});
            g->text = QVariant::fromValue(text);
        }
        graphics.items.append(toVariant(g));
    }
    MutableDictionary root;
    root.items.insert(QStringLiteral("imageRepData"), png);
    root.items.insert(QStringLiteral("position"), QStringLiteral("{0, 0}"));
    root.items.insert(QStringLiteral("backgroundSize"), QStringLiteral("{2880, 1800}"));
    root.items.insert(QStringLiteral("version"), 2.3);
    root.items.insert(QStringLiteral("graphics"), QVariant::fromValue(graphics));
    return QVariant::fromValue(root);
}

void reportPeakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

} // namespace

static void ArchiveThousandAnnotations(benchmark::State& state) {
    const QVariant root = project();
    QByteArray data;
    for (auto _ : state) {
        data = KeyedArchiver::archivedData(root);
        benchmark::DoNotOptimize(data.data());
    }
    state.counters["archive_MB"] = static_cast<double>(data.size()) / 1e6;
    reportPeakMemory(state);
}
BENCHMARK(ArchiveThousandAnnotations)->Unit(benchmark::kMillisecond);

static void UnarchiveThousandAnnotations(benchmark::State& state) {
    const QByteArray data = KeyedArchiver::archivedData(project());
    KeyedUnarchiver::Options options;
    options.allowedClasses = KeyedUnarchiver::platformValueClasses();
    options.allowedClasses.insert(QStringLiteral("BenchGraphic"));
    for (auto _ : state) {
        const auto value = KeyedUnarchiver::unarchivedObject(data, options);
        if (!value)
            state.SkipWithError("unarchiving failed");
        benchmark::DoNotOptimize(value);
    }
    reportPeakMemory(state);
}
BENCHMARK(UnarchiveThousandAnnotations)->Unit(benchmark::kMillisecond);

// The property-list layer alone, to tell its share of the two figures above.
static void PropertyListLayerOfTheArchive(benchmark::State& state) {
    const QByteArray data = KeyedArchiver::archivedData(project());
    const auto plist = PropertyList::parse(data);
    for (auto _ : state) {
        if (state.range(0) == 0)
            benchmark::DoNotOptimize(PropertyList::parse(data));
        else
            benchmark::DoNotOptimize(PropertyList::serialize(*plist, PropertyListFormat::Binary));
    }
}
BENCHMARK(PropertyListLayerOfTheArchive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

namespace {

// Lists that each hold the list below them twice, `levels` deep, over one string: small in
// memory, 2^(levels + 1) - 1 values once every place is counted. `shared` false builds the
// same value with every list its own, as large in memory as it stands for.
QVariant nestedPairs(int levels, bool shared) {
    if (levels == 0)
        return QStringLiteral("x");
    if (shared) {
        QVariant below = QStringLiteral("x");
        for (int i = 0; i < levels; ++i)
            below = QVariantList{below, below};
        return below;
    }
    return QVariantList{nestedPairs(levels - 1, false), nestedPairs(levels - 1, false)};
}

} // namespace

// Writing a shared value costs what it holds: the binary form of a 4-million-value shared
// value (Arg 1) beside a plain list of the 22 lists and the string it holds (Arg 0); the XML
// form of a shared value (Arg 3) beside the same value unshared (Arg 2), both 131,071 values
// of text.
static void WritingSharedValues(benchmark::State& state) {
    const int kind = int(state.range(0));
    QVariant value;
    if (kind == 0) {
        QVariantList plain;
        for (int i = 0; i < 22; ++i)
            plain << QVariantList{QStringLiteral("x"), QStringLiteral("y")};
        value = plain;
    } else if (kind == 1) {
        value = nestedPairs(21, true);
    } else {
        value = nestedPairs(16, kind == 3);
    }
    const PropertyListFormat format =
        kind < 2 ? PropertyListFormat::Binary : PropertyListFormat::Xml;
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray written = PropertyList::serialize(value, format);
        bytes = written.size();
        benchmark::DoNotOptimize(written);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(WritingSharedValues)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
