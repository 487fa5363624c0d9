#include "EffectRendererDouble.h"
#include "QuorbitEditor/Document/EffectProxy.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/ArchivePlaceholder.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Archive/tests/ArchiveTestSupport.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "TestSupport/TestSupport.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using ArchiveTest::classDict;
using ArchiveTest::uid;

void registerClasses() {
    static const bool done = [] {
        ShapeGraphic::registerArchiveClass();
        EffectRendererDouble::registerArchiveClass();
        return true;
    }();
    (void)done;
}

// A renderer of another class: the document looks for exactly "EffectRenderer".
class DerivedRenderer : public EffectRendererDouble {
public:
    QString className() const override { return QStringLiteral("DerivedEffectRenderer"); }
};

class FakeProxy : public Platform::Object, public EffectProxy {
public:
    void setRenderer(const std::shared_ptr<EffectRendererProtocol>& r) override { renderer = r; }
    std::shared_ptr<EffectRendererProtocol> renderer;
};

class FakeEffect : public Platform::Object {};

// A project as the effects subsystem writes it: the renderer with an edge effect and a
// shadow effect, then the reflection proxy, in "flatGraphics".
QByteArray projectWithEffects() {
    const QVariantList objects{
        "$null",
        QVariantMap{{"$class", uid(4)},
                    {"NS.keys", QVariantList{uid(2), uid(3)}},
                    {"NS.objects", QVariantList{uid(5), uid(6)}}},
        "version",
        "flatGraphics",
        classDict("NSMutableDictionary", {"NSMutableDictionary", "NSDictionary", "NSObject"}),
        2.3,
        QVariantMap{{"$class", uid(7)}, {"NS.objects", QVariantList{uid(8), uid(15)}}},
        classDict("NSMutableArray", {"NSMutableArray", "NSArray", "NSObject"}),
        // 8: the renderer
        QVariantMap{{"$class", uid(9)}, {"AppliedEffectList", uid(10)}},
        classDict("EffectRenderer"),
        QVariantMap{{"$class", uid(7)}, {"NS.objects", QVariantList{uid(11), uid(13)}}},
        // 11: the edge effect, with a version, a string and nested references
        QVariantMap{{"$class", uid(12)},
                    {"_edgeEffectVersion", 2},
                    {"edgeSize", 12.5},
                    {"enabled", true},
                    {"targetRect", uid(14)},
                    {"sides", QVariantList{uid(14), uid(14)}},
                    {"renderer", uid(8)}},
        classDict("EdgeEffect", {"EdgeEffect", "BaseEffect", "NSObject"}),
        // 13: the shadow effect
        QVariantMap{{"$class", uid(16)}, {"_shadowVersion", 1}, {"blob", QByteArray("\x01\x02")}},
        "{{0, 0}, {100, 50}}",
        // 15: the proxy
        QVariantMap{{"$class", uid(17)}, {"referenceCount", 1}},
        classDict("ShadowEffect", {"ShadowEffect", "BaseEffect", "NSObject"}),
        classDict("PerspectiveReflectionProxy"),
    };
    return ArchiveTest::handArchive(objects);
}

// The entry of the first object of `className`, its references resolved one step (to the
// referred value, or to the class name of a referred object).
QVariantMap entryOf(const QByteArray& archive, const QString& className) {
    const QVariantList objects =
        Platform::PropertyList::parse(archive)->toMap().value("$objects").toList();
    const auto resolve = [&](const QVariant& v) -> QVariant {
        if (v.metaType() != QMetaType::fromType<Platform::PropertyListUid>())
            return v;
        const QVariant target =
            objects.value(qsizetype(v.value<Platform::PropertyListUid>().value));
        if (target.metaType().id() != QMetaType::QVariantMap)
            return target;
        if (target.toMap().contains("$classes")) // a class itself
            return target.toMap().value("$classes");
        const QVariant cls = target.toMap().value("$class");
        return objects.value(qsizetype(cls.value<Platform::PropertyListUid>().value))
            .toMap()
            .value("$classes");
    };
    for (const QVariant& object : objects) {
        const QVariantMap entry = object.toMap();
        if (resolve(entry.value("$class")).toStringList().value(0) != className)
            continue;
        QVariantMap out;
        for (auto it = entry.cbegin(); it != entry.cend(); ++it) {
            if (it.value().metaType().id() == QMetaType::QVariantList) {
                QVariantList list;
                for (const QVariant& item : it.value().toList())
                    list.append(resolve(item));
                out.insert(it.key(), list);
            } else {
                out.insert(it.key(), resolve(it.value()));
            }
        }
        return out;
    }
    return {};
}

TEST(DocumentEffectsTest, RendererIsFoundReplacedAndKeptOnce) {
    registerClasses();
    ImageDocumentData data;
    auto shape = std::make_shared<ShapeGraphic>();
    auto derived = std::make_shared<DerivedRenderer>();
    auto loaded = std::make_shared<EffectRendererDouble>();
    data.setFlattenedGraphics({derived, shape, loaded});
    // Only the exact class counts; the one in a loaded list is found without being set.
    EXPECT_EQ(data.effectRenderer(), loaded);

    auto renderer = std::make_shared<EffectRendererDouble>();
    data.setEffectRenderer(renderer);
    data.setEffectRenderer(renderer);
    EXPECT_EQ(data.flattenedGraphics(), (ImageDocumentData::ObjectList{derived, shape, renderer}));
    auto replacement = std::make_shared<EffectRendererDouble>();
    data.setFlattenedGraphics({renderer, shape});
    data.setEffectRenderer(replacement);
    EXPECT_EQ(data.flattenedGraphics(), (ImageDocumentData::ObjectList{shape, replacement}));
    data.setEffectRenderer(nullptr);
    EXPECT_EQ(data.flattenedGraphics(), (ImageDocumentData::ObjectList{shape}));
    EXPECT_FALSE(data.effectRenderer());
    EXPECT_EQ(data.perspectiveEffectedRect(), QRectF());

    // A list without the remembered renderer forgets it.
    data.setEffectRenderer(renderer);
    data.setFlattenedGraphics({shape});
    EXPECT_FALSE(data.effectRenderer());
    data.setFlattenedGraphics({derived});
    EXPECT_FALSE(data.effectRenderer());

    // Proxies get the renderer when asked and after every load.
    auto proxy = std::make_shared<FakeProxy>();
    data.setFlattenedGraphics({proxy, renderer});
    data.rehookProxyWithEffectRenderer();
    EXPECT_EQ(proxy->renderer, renderer);
    data.setFlattenedGraphics({proxy});
    data.rehookProxyWithEffectRenderer();
    EXPECT_FALSE(proxy->renderer);
}

TEST(DocumentEffectsTest, StandInReportsChangesAndCopiesIndependently) {
    EffectRendererDouble renderer;
    EXPECT_FALSE(renderer.isVector());
    EXPECT_TRUE(renderer.isValid());
    int priors = 0, changes = 0;
    const int observer = 0;
    renderer.startObservingWithObserver(&observer, [&](const Platform::KeyValueChange& change) {
        (change.isPrior ? priors : changes)++;
    });
    auto effect = std::make_shared<FakeEffect>();
    renderer.addEffect(effect);
    renderer.addEffect(effect); // already applied: no change
    EXPECT_EQ(renderer.appliedEffects(), (QList<Platform::ObjectRef>{effect}));
    const auto copy = std::dynamic_pointer_cast<EffectRendererDouble>(renderer.copyRenderer());
    renderer.removeEffect(effect);
    EXPECT_EQ(priors, 2);
    EXPECT_EQ(changes, 2);
    renderer.stopObservingWithObserver(&observer);
    renderer.addEffect(effect);
    EXPECT_EQ(changes, 2);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->appliedEffects().size(), 1);
}

// A project with effects loads, saves and loads again with every effect key unchanged,
// although no effect class is built here; the dictionary snapshot holds its own renderer.
TEST(DocumentEffectsTest, EffectsRoundTripThroughTheProject) {
    registerClasses();
    const QByteArray original = projectWithEffects();
    ImageDocumentData data;
    Platform::Error error;
    ASSERT_TRUE(data.loadFromDictionaryData(original, &error)) << error.message.toStdString();
    ASSERT_EQ(data.flattenedGraphics().size(), 2);
    const auto renderer = data.effectRenderer();
    ASSERT_TRUE(renderer);
    ASSERT_EQ(renderer->appliedEffects().size(), 2);
    const auto edge =
        std::dynamic_pointer_cast<Platform::ArchivePlaceholder>(renderer->appliedEffects().first());
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->archivedClassName(), "EdgeEffect");

    const QVariantMap root = data.dictionaryRep();
    renderer->removeEffect(renderer->appliedEffects().last()); // after the snapshot
    const QByteArray saved = ImageDocumentData::archivedDictionary(root, &error);
    ASSERT_FALSE(saved.isEmpty()) << error.message.toStdString();
    for (const char* name : {"EdgeEffect", "ShadowEffect", "PerspectiveReflectionProxy"}) {
        const QVariantMap before = entryOf(original, name), after = entryOf(saved, name);
        ASSERT_FALSE(before.isEmpty()) << name;
        EXPECT_EQ(after, before) << name;
    }
    EXPECT_EQ(entryOf(saved, "EffectRenderer").value("AppliedEffectList").toStringList(),
              (QStringList{"NSMutableArray", "NSArray", "NSObject"}));

    ImageDocumentData reloaded;
    ASSERT_TRUE(reloaded.loadFromDictionaryData(saved, &error)) << error.message.toStdString();
    ASSERT_TRUE(reloaded.effectRenderer());
    EXPECT_EQ(reloaded.effectRenderer()->appliedEffects().size(), 2);
    EXPECT_EQ(ImageDocumentData::archivedDictionary(reloaded.dictionaryRep()), saved);
}

TEST(DocumentEffectsTest, FlattenedSelectionsBecomeImageObjects) {
    registerClasses();
    SelectionGraphic::registerArchiveClass();
    ImageGraphic::registerArchiveClass();
    auto selection = [] {
        auto s = std::make_shared<SelectionGraphic>();
        s->setPoints({{1, 2}, {4, 6}});
        s->setSrcRect(s->boundingBox());
        s->setSrcPath(s->pathForRect(s->srcRect()));
        return s;
    };
    ImageDocumentData data;
    data.setGraphics({selection()});
    data.setFlattenedGraphics({std::make_shared<ShapeGraphic>(), selection()});
    const QByteArray archive = data.dataRep();

    // By default a flattened selection comes back as an image object at its place; live
    // selections stay selections.
    ImageDocumentData byDefault;
    ASSERT_TRUE(byDefault.loadFromDictionaryData(archive));
    const auto image = std::dynamic_pointer_cast<ImageGraphic>(byDefault.flattenedGraphics().at(1));
    ASSERT_TRUE(image);
    EXPECT_EQ(byDefault.graphics().first()->className(), "SelectionGraphic");

    ImageDocumentData::setSelectionGraphicConverter({});
    ImageDocumentData unconverted;
    ASSERT_TRUE(unconverted.loadFromDictionaryData(archive));
    EXPECT_EQ(unconverted.flattenedGraphics().at(1)->className(), "SelectionGraphic");

    QList<Platform::ObjectRef> seen;
    ImageDocumentData::setSelectionGraphicConverter([&](const Platform::ObjectRef& object) {
        seen.append(object);
        return Platform::ObjectRef(std::make_shared<FakeEffect>());
    });
    ImageDocumentData converted;
    ASSERT_TRUE(converted.loadFromDictionaryData(archive));
    ImageDocumentData::setSelectionGraphicConverter(&ImageDocumentData::imageGraphicFromSelection);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.first()->className(), "SelectionGraphic");
    EXPECT_TRUE(std::dynamic_pointer_cast<FakeEffect>(converted.flattenedGraphics().at(1)));
}

TEST(DocumentEffectsTest, CaptureColorSpace) {
    QImage untagged(4, 2, QImage::Format_ARGB32_Premultiplied);
    untagged.fill(Qt::green);
    QImage p3 = untagged;
    p3.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    QImage grey(4, 2, QImage::Format_Grayscale8);
    grey.fill(128);
    grey.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    const QColorSpace srgb(QColorSpace::SRgb);
    const struct {
        const char* name;
        std::optional<QImage> image;
        QColorSpace expected;
    } cases[] = {
        {"no bitmap", std::nullopt, srgb},
        {"untagged", untagged, srgb},
        {"display P3", p3, QColorSpace(QColorSpace::DisplayP3)},
        {"grey", grey, srgb},
    };
    for (const auto& c : cases) {
        ImageDocumentData data;
        if (c.image)
            data.setBackgroundImageRep(Platform::Bitmap(*c.image));
        EXPECT_EQ(data.captureColorSpace(), c.expected) << c.name;
    }

    // Embedding a profile reaches the saved background.
    ImageDocumentData data;
    data.setCaptureColorSpace(srgb); // no bitmap: nothing
    EXPECT_FALSE(data.backgroundImageRep());
    data.setBackgroundImageRep(Platform::Bitmap(untagged, QSizeF(2, 1)));
    const QByteArray before = data.dictionaryRep().value("imageRepData").toByteArray();
    data.setCaptureColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    EXPECT_EQ(data.captureColorSpace(), QColorSpace(QColorSpace::AdobeRgb));
    EXPECT_EQ(data.backgroundSize(), QSizeF(2, 1));
    const QByteArray after = data.dictionaryRep().value("imageRepData").toByteArray();
    EXPECT_NE(after, before);
    const auto decoded = Platform::ImageCodecs::read(after);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->bitmap.image().colorSpace(), QColorSpace(QColorSpace::AdobeRgb));
}

// What a reviewer sees with plistutil: the keyed-archive frame and every root key.
TEST(DocumentEffectsTest, PlistutilDumpShowsEveryRootKey) {
    registerClasses();
    ImageDocumentData data;
    QImage image(8, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    data.setBackgroundImageRep(Platform::Bitmap(image, QSizeF(4, 2)));
    data.setCanvasSize({10, 10});
    data.setGraphics({std::make_shared<ShapeGraphic>()});
    data.setShadow(Platform::Shadow({2, -2}, 3, Platform::Color::rgb(0, 0, 0, 0.5)));
    data.setEffectRenderer(std::make_shared<EffectRendererDouble>());
    data.toolData().insert(QStringLiteral("Simplify"), QVariantMap{{"simplifyOpacity", 0.5}});
    QVariantMap root = data.dictionaryRep();
    root.insert(QStringLiteral("previewImageData"), QByteArray("png"));
    ASSERT_EQ(root.size(), 20);

    TestSupport::TemporaryFolder folder;
    const QString file = folder.file(QStringLiteral("dump.vistproj"));
    TestSupport::writeFile(file, ImageDocumentData::archivedDictionary(root));
    QProcess plistutil;
    plistutil.start(QStringLiteral("plistutil"), {"-i", file, "-f", "xml"});
    ASSERT_TRUE(plistutil.waitForFinished(30000)) << "plistutil (libplist-utils) did not run";
    ASSERT_EQ(plistutil.exitCode(), 0) << plistutil.readAllStandardError().toStdString();
    const QString xml = QString::fromUtf8(plistutil.readAllStandardOutput());
    for (const QString& expected :
         {QStringLiteral("<key>$archiver</key>\n\t<string>NSKeyedArchiver</string>"),
          QStringLiteral("<key>$top</key>\n\t<dict>\n\t\t<key>root</key>"),
          QStringLiteral("<string>EffectRenderer</string>")})
        EXPECT_TRUE(xml.contains(expected)) << expected.toStdString();
    for (const QString& name : root.keys())
        EXPECT_TRUE(xml.contains(QStringLiteral("<string>%1</string>").arg(name)))
            << name.toStdString();
}

} // namespace
