#include "AnnotationTestSupport.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/ArchivePlaceholder.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Archive/NullValue.h"
#include "Platform/Core/PropertyList.h"
#include "QuorbitEditor/Annotations/CropGraphic.h"
#include "TestSupport/TestSupport.h"

#include <QScopeGuard>

#include <functional>

using Platform::Color;
using Platform::KeyedArchiver;
using Platform::KeyedUnarchiver;
using Platform::Shadow;

namespace {

// Writes whatever keys a test gives it under a class name read back as a ShapeGraphic, to
// make archives as older versions or other writers made them.
struct RawGraphic : RawArchivedObject {
    explicit RawGraphic(std::function<void(KeyedArchiver&)> w)
        : RawArchivedObject(QStringLiteral("RawShapeGraphic"), std::move(w)) {}
};

// The same, read back as a CropGraphic.
struct RawCrop : RawArchivedObject {
    explicit RawCrop(std::function<void(KeyedArchiver&)> w)
        : RawArchivedObject(QStringLiteral("RawCropGraphic"), std::move(w)) {}
};

void registerClasses() {
    static const bool done = [] {
        ShapeGraphic::registerArchiveClass();
        CropGraphic::registerArchiveClass();
        registerRawClass(QStringLiteral("RawShapeGraphic"), QStringLiteral("ShapeGraphic"));
        registerRawClass(QStringLiteral("RawCropGraphic"), QStringLiteral("CropGraphic"));
        return true;
    }();
    (void)done;
}

KeyedUnarchiver::Options options() {
    KeyedUnarchiver::Options o;
    o.allowedClasses = KeyedUnarchiver::platformValueClasses();
    o.allowedClasses << QStringLiteral("ShapeGraphic") << QStringLiteral("CropGraphic");
    return o;
}

QByteArray archive(const Platform::ObjectRef& object) {
    registerClasses();
    Platform::Error error;
    const QByteArray data = KeyedArchiver::archivedData(Platform::toVariant(object), &error);
    EXPECT_FALSE(data.isEmpty()) << error.message.toStdString();
    return data;
}

template <typename T = ShapeGraphic>
std::shared_ptr<T> roundTrip(const Platform::ObjectRef& object) {
    Platform::Error error;
    auto read = KeyedUnarchiver::unarchivedObjectAs<T>(archive(object), options(), &error);
    EXPECT_TRUE(read) << error.message.toStdString();
    return read;
}

// The base keys as this version writes them, for a test to change one at a time.
void writeBaseKeys(KeyedArchiver& c) {
    c.encodeFloat(1, QStringLiteral("_aspectRatioToLockTo"));
    c.encodeObject(QVariantList{QStringLiteral("{1, 2}"), QStringLiteral("{30, 40}")},
                   QStringLiteral("_points"));
    c.encodeFloat(0, QStringLiteral("_degreesOfRotation"));
    c.encodeBool(true, QStringLiteral("_rotatable"));
    c.encodeFloat(1.1f, QStringLiteral("_shapeGraphicVersion"));
    c.encodeFloat(1, QStringLiteral("_opacity"));
}

std::shared_ptr<ShapeGraphic> readRaw(std::function<void(KeyedArchiver&)> write,
                                      Platform::Error* error = nullptr) {
    return KeyedUnarchiver::unarchivedObjectAs<ShapeGraphic>(
        archive(std::make_shared<RawGraphic>(std::move(write))), options(), error);
}

} // namespace

TEST(ShapeGraphicArchive, RoundTripOfEveryBaseKey) {
    auto g = makeGraphic(QRectF(1.5, 2.25, 30, 40));
    g->setRotation(33.5f);
    g->setAspectRatioToLockTo(1.5f);
    g->setRotatable(false);
    g->setOpacity(0.35f);
    g->setZOrder(-7);
    g->setStrokeWidth(3.5f);
    g->setStrokeColor(Color::rgb(0.1, 0.2, 0.3, 0.4));
    g->setFillColor(Color::white(0.5, 0.75));
    g->setShadow(Shadow(QPointF(-4, 6), 5, Color::rgb(0, 0, 1)));
    g->setToolType(ShapeGraphic::ToolText);
    g->setRasterfarian(true);
    g->setLineStyle(3);
    g->setIgnoresUndoAll(true);

    const auto read = roundTrip(g);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->className(), QStringLiteral("ShapeGraphic"));
    EXPECT_EQ(read->points(), g->points());
    EXPECT_EQ(read->rotation(), 33.5f);
    EXPECT_EQ(read->aspectRatioToLockTo(), 1.5f);
    EXPECT_FALSE(read->rotatable());
    EXPECT_EQ(read->opacity(), 0.35f);
    EXPECT_EQ(read->zOrder(), -7);
    EXPECT_EQ(read->strokeWidth(), 3.5f);
    EXPECT_EQ(read->strokeColor(), g->strokeColor());
    EXPECT_EQ(read->fillColor(), g->fillColor());
    EXPECT_EQ(read->shadow(), g->shadow());
    EXPECT_EQ(read->toolType(), ShapeGraphic::ToolText);
    EXPECT_TRUE(read->rasterfarian());
    EXPECT_EQ(read->lineStyle(), 3);
    EXPECT_TRUE(read->ignoresUndoAll());
    EXPECT_EQ(read->guid(), g->guid());
    EXPECT_TRUE(read->isEqualTo(*g));
}

TEST(ShapeGraphicArchive, ToolTypesTravelAsNames) {
    const struct {
        qint64 written;
        qint64 read;
    } cases[] = {{2, 2}, {0, 0}, {-1, -1}, {6, 6}, {19, 19}, {12, 0}, {15, 0}, {20, 0}};
    for (const auto& c : cases) {
        auto g = std::make_shared<ShapeGraphic>();
        g->setToolType(c.written);
        const auto read = roundTrip(g);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->toolType(), c.read) << c.written;
    }
    // Either name of 2, an unknown name, and the older integer key.
    for (const auto& [name, type] : QList<std::pair<QVariant, qint64>>{{QStringLiteral("Line"), 2},
                                                                       {QStringLiteral("Arrow"), 2},
                                                                       {QStringLiteral("Lasso"), 0},
                                                                       {QVariant(), 0}}) {
        const auto read = readRaw([name = name](KeyedArchiver& c) {
            writeBaseKeys(c);
            c.encodeObject(name, QStringLiteral("_toolTypeString"));
            c.encodeInt(9, QStringLiteral("_toolType"));
        });
        ASSERT_TRUE(read);
        EXPECT_EQ(read->toolType(), type) << name.toString().toStdString();
    }
    const auto legacy = readRaw([](KeyedArchiver& c) {
        writeBaseKeys(c);
        c.encodeInt(9, QStringLiteral("_toolType"));
    });
    ASSERT_TRUE(legacy);
    EXPECT_EQ(legacy->toolType(), 9);
}

TEST(ShapeGraphicArchive, ShadowPlaceholderKeepsTheDefault) {
    const auto placeholder = readRaw([](KeyedArchiver& c) {
        writeBaseKeys(c);
        c.encodeObject(QVariant::fromValue(Platform::NullValue()), QStringLiteral("_shadow"));
    });
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->shadow(), ShapeGraphic::defaultShadow());

    const auto none = readRaw([](KeyedArchiver& c) { writeBaseKeys(c); });
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->shadow());

    // An object without a shadow writes none, and reads back without one.
    auto g = std::make_shared<ShapeGraphic>();
    g->setShadow(std::nullopt);
    EXPECT_FALSE(roundTrip(g)->shadow());
}

TEST(ShapeGraphicArchive, TheDefaultShadowTakesTheThemesColourAlsoForAStoredNull) {
    KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    const QString before = theme.themeKey();
    const auto restore = qScopeGuard([&] { theme.setThemeKey(before); });
    const auto storedNull = [] {
        return readRaw([](KeyedArchiver& c) {
            writeBaseKeys(c);
            c.encodeObject(QVariant::fromValue(Platform::NullValue()), QStringLiteral("_shadow"));
        });
    };
    for (const char* key : {"Light", "Dark", "Light"}) {
        SCOPED_TRACE(key);
        theme.setThemeKey(QString::fromLatin1(key));
        const Platform::Color themed = Platform::Color::fromQColor(theme.defaultShadowColor());
        EXPECT_EQ(ShapeGraphic::defaultShadow().color(), themed);
        EXPECT_EQ(std::make_shared<ShapeGraphic>()->shadow()->color(), themed);
        const auto read = storedNull();
        ASSERT_TRUE(read);
        ASSERT_TRUE(read->shadow());
        EXPECT_EQ(read->shadow()->color(), themed);
        EXPECT_EQ(read->shadow()->offset(), QPointF(3, -3));
    }
    theme.setThemeKey(QStringLiteral("Light"));
    const QColor light = theme.defaultShadowColor();
    theme.setThemeKey(QStringLiteral("Dark"));
    EXPECT_NE(theme.defaultShadowColor(), light) << "the two themes differ, so the test shows";
}

TEST(ShapeGraphicArchive, MissingKeysReadAsZeroAndANewIdentifier) {
    const auto read = readRaw([](KeyedArchiver&) {});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->opacity(), 0.0f);
    EXPECT_EQ(read->strokeWidth(), 0.0f);
    EXPECT_FALSE(read->strokeColor());
    EXPECT_FALSE(read->fillColor());
    EXPECT_EQ(read->toolType(), 0);
    EXPECT_TRUE(read->points().isEmpty());
    EXPECT_FALSE(read->guid().isEmpty());
    // An empty identifier is replaced when written.
    auto g = std::make_shared<ShapeGraphic>();
    g->setGuid(QString());
    EXPECT_FALSE(roundTrip(g)->guid().isEmpty());
}

TEST(ShapeGraphicArchive, ObjectKeysOfTheWrongKindFallBack) {
    TestSupport::LogCapture log;
    const auto read = readRaw([](KeyedArchiver& c) {
        writeBaseKeys(c);
        c.encodeObject(QStringLiteral("red"), QStringLiteral("_color"));
        c.encodeObject(42, QStringLiteral("_fillColor"));
        c.encodeObject(QStringLiteral("soft"), QStringLiteral("_shadow"));
        c.encodeObject(QVariant::fromValue(Color::white(1)), QStringLiteral("_toolTypeString"));
        c.encodeObject(QVariantList{1, 2}, QStringLiteral("objectGUID"));
    });
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->strokeColor());
    EXPECT_FALSE(read->fillColor());
    EXPECT_FALSE(read->shadow());
    EXPECT_EQ(read->toolType(), 0);
    EXPECT_FALSE(read->guid().isEmpty());
    EXPECT_EQ(read->points().size(), 2);
    EXPECT_TRUE(
        log.contains(QStringLiteral("Ignoring the value of kind QString for the key _color")));
}

TEST(ShapeGraphicArchive, BadNumbersAndUnknownClassesFailWithAClearError) {
    Platform::Error error;
    EXPECT_FALSE(readRaw(
        [](KeyedArchiver& c) {
            writeBaseKeys(c);
            c.encodeObject(QStringLiteral("wide"), QStringLiteral("_strokeWidth"));
        },
        &error));
    EXPECT_TRUE(error.message.contains(QStringLiteral("_strokeWidth")));

    // An archive naming a class this build does not know.
    class Stranger : public Platform::Object {
    public:
        QString className() const override { return QStringLiteral("HologramGraphic"); }
    };
    Platform::ArchiveClass stranger;
    stranger.name = QStringLiteral("HologramGraphic");
    stranger.make = [] { return nullptr; };
    stranger.encode = [](const Platform::Object&, KeyedArchiver& c) { writeBaseKeys(c); };
    stranger.decode = [](Platform::Object&, KeyedUnarchiver&) { return false; };
    Platform::ArchiveClassRegistry::registerClass(stranger);
    const QByteArray data = archive(std::make_shared<Stranger>());
    Platform::Error refused;
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObject(data, options(), &refused));
    EXPECT_TRUE(refused.message.contains(QStringLiteral("HologramGraphic")))
        << refused.message.toStdString();
}

TEST(CropArchive, PathTravelsAndTheToolTypeIsAlwaysSelection) {
    auto crop = std::make_shared<CropGraphic>();
    crop->setPoints({{0, 0}, {40, 0}, {0, 30}, {40, 30}});
    Platform::BezierPath path = Platform::BezierPath::withOvalInRect(QRectF(5, 5, 30, 20));
    crop->setCropPath(path);
    const auto read = roundTrip<CropGraphic>(crop);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->cropPath());
    EXPECT_TRUE(rectNear(read->cropPath()->bounds(), path.bounds()));
    EXPECT_EQ(read->points(), crop->points());
    EXPECT_EQ(read->toolType(), 0);

    const auto stamped = KeyedUnarchiver::unarchivedObjectAs<CropGraphic>(
        archive(std::make_shared<RawCrop>([](KeyedArchiver& c) {
            writeBaseKeys(c);
            c.encodeObject(QStringLiteral("Text"), QStringLiteral("_toolTypeString"));
        })),
        options());
    ASSERT_TRUE(stamped);
    EXPECT_EQ(stamped->toolType(), 0);
    EXPECT_FALSE(stamped->cropPath());
}

TEST(ShapeGraphicArchive, TheStoredFormHoldsEveryKeyUnderItsClassChain) {
    auto g = makeGraphic(QRectF(0, 0, 8, 6));
    g->setToolType(ShapeGraphic::ToolCrop); // a tool type without a name
    const auto plist = Platform::PropertyList::parse(archive(g));
    ASSERT_TRUE(plist);
    const QVariantMap top = plist->toMap();
    const QVariantList objects = top.value(QStringLiteral("$objects")).toList();
    const auto deref = [&](const QVariant& uid) {
        return objects.value(qsizetype(uid.value<Platform::PropertyListUid>().value));
    };
    const QVariantMap root =
        deref(top.value(QStringLiteral("$top")).toMap().value(QStringLiteral("root"))).toMap();
    QStringList keys = root.keys();
    keys.removeAll(QStringLiteral("$class"));
    keys.sort();
    QStringList expected = {"_aspectRatioToLockTo",
                            "_points",
                            "_degreesOfRotation",
                            "_rotatable",
                            "_shapeGraphicVersion",
                            "_opacity",
                            "_zOrder",
                            "_strokeWidth",
                            "_color",
                            "_fillColor",
                            "_shadow",
                            "_toolTypeString",
                            "_rasterfarian",
                            "lineStyle",
                            "objectGUID",
                            "_ignoresUndoAll"};
    expected.sort();
    EXPECT_EQ(keys, expected);
    // A tool type without a name is a nil reference, the first entry of the table.
    EXPECT_EQ(
        root.value(QStringLiteral("_toolTypeString")).value<Platform::PropertyListUid>().value, 0u);
    EXPECT_FLOAT_EQ(root.value(QStringLiteral("_shapeGraphicVersion")).toFloat(), 1.1f);
    EXPECT_EQ(deref(root.value(QStringLiteral("objectGUID"))).toString(), g->guid());
    const QVariantMap klass = deref(root.value(QStringLiteral("$class"))).toMap();
    EXPECT_EQ(klass.value(QStringLiteral("$classname")).toString(), QStringLiteral("ShapeGraphic"));
    EXPECT_EQ(klass.value(QStringLiteral("$classes")).toStringList(),
              (QStringList{"ShapeGraphic", "ResizableKnobControl", "NSObject"}));
}
