/*
 * Archives controls, reads them back and checks which state survives, how it is stored, and what
 * missing, unreadable or unacceptable values lead to. One helper class looks at the stored keys
 * beside the normal decoding; another writes whatever keys a test chooses, under the control's
 * class name, so that the control's own decoder has to deal with them. The classes must be
 * registered before anything is archived or read, which is why both archive() and options() see to
 * it.
 */
#include "CanvasTestSupport.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"

#include <cmath>
#include <functional>
#include <limits>

using Platform::KeyedArchiver;
using Platform::KeyedUnarchiver;
using RKC = ResizableKnobControl;

namespace {

// A subclass as the annotation objects are: it archives the control's keys first, and here
// also reads them back raw, to show what a project file holds.
class ProbeControl : public ResizableKnobControl {
public:
    QString className() const override { return QStringLiteral("ProbeControl"); }
    // The base class decodes first, and its refusal ends the decoding. The same keys are then read
    // a second time in their stored form, and a failure in any of these reads refuses the object
    // too.
    bool initWithCoder(KeyedUnarchiver& coder) override {
        if (!ResizableKnobControl::initWithCoder(coder))
            return false;
        rawPoints = coder.decodeObject(QStringLiteral("_points")).toList();
        rawRotation = coder.decodeFloat(QStringLiteral("_degreesOfRotation"));
        rawRatio = coder.decodeFloat(QStringLiteral("_aspectRatioToLockTo"));
        rawRotatable = coder.decodeBool(QStringLiteral("_rotatable"));
        return !coder.hasFailed();
    }
    QVariantList rawPoints;
    // The test expects -90 and 2, so a -1 left here would show that the value was never read.
    float rawRotation = -1;
    float rawRatio = -1;
    bool rawRotatable = true;
};

// Writes whatever keys a test gives it, read back as a ResizableKnobControl.
class RawKnob : public Platform::Object {
public:
    QString className() const override { return QStringLiteral("RawKnob"); }
    // Must be set before the object is archived, since calling an empty std::function throws;
    // rawArchive() does so.
    std::function<void(KeyedArchiver&)> write;
};

void registerClasses() {
    // A static local runs the lambda once per process, so every helper can call this function
    // without registering the classes again.
    static const bool done = [] {
        RKC::registerArchiveClass();
        Platform::ArchiveClassRegistry::registerClass(RKC::makeArchiveClass<ProbeControl>(
            QStringLiteral("ProbeControl"),
            {QStringLiteral("ProbeControl"), QStringLiteral("ResizableKnobControl"),
             QStringLiteral("NSObject")}));
        Platform::ArchiveClass raw;
        raw.name = QStringLiteral("RawKnob");
        raw.make = [] { return std::make_shared<RawKnob>(); };
        // This class is only ever written. Its archives carry the control's name, so reading one
        // does not come here.
        raw.decode = [](Platform::Object&, KeyedUnarchiver&) { return false; };
        raw.encode = [](const Platform::Object& o, KeyedArchiver& coder) {
            static_cast<const RawKnob&>(o).write(coder);
        };
        Platform::ArchiveClassRegistry::registerClass(raw);
        // Stores RawKnob objects under the control's class name, which makes the unarchiver build
        // a ResizableKnobControl from the keys a test wrote.
        Platform::ArchiveClassRegistry::setClassNameMapping(QStringLiteral("RawKnob"),
                                                            QStringLiteral("ResizableKnobControl"));
        return true;
    }();
    (void)done;
}

KeyedUnarchiver::Options options() {
    registerClasses();
    KeyedUnarchiver::Options o;
    o.allowedClasses = KeyedUnarchiver::platformValueClasses();
    // RawKnob does not have to be allowed, because its name is not the one stored in the archive.
    o.allowedClasses << QStringLiteral("ResizableKnobControl") << QStringLiteral("ProbeControl");
    return o;
}

QByteArray archive(const Platform::ObjectRef& object) {
    registerClasses();
    Platform::Error error;
    const QByteArray data = KeyedArchiver::archivedData(Platform::toVariant(object), &error);
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    // After a failure the empty data is still returned, and the caller's own checks fail on it.
    EXPECT_FALSE(data.isEmpty()) << error.description().toStdString();
    return data;
}

QByteArray rawArchive(std::function<void(KeyedArchiver&)> write) {
    auto raw = std::make_shared<RawKnob>();
    raw->write = std::move(write);
    return archive(raw);
}

} // namespace

TEST(KnobArchive, RoundTripKeepsTheArchivedKeys) {
    auto control = std::make_shared<RKC>(QList<QPointF>{{10.5, -3}, {200, 0.001}, {7, 8}});
    control->setRotation(33.25f);
    control->setRotatable(false);
    control->setAspectRatioToLockTo(1.5f);
    // This ratio, the offset and the neighbour are set to values a new control does not have, so
    // the checks at the end can tell a fresh default from a value that was archived after all.
    control->setOriginalAspectRatio(2);
    control->setSnappingOffset(QPointF(4, 5));
    control->setLeadingObject(makeBox(0, 1));

    Platform::Error error;
    const auto back = KeyedUnarchiver::unarchivedObjectAs<RKC>(archive(control), options(), &error);
    ASSERT_TRUE(back) << error.description().toStdString();
    EXPECT_EQ(back->className(), QStringLiteral("ResizableKnobControl"));
    EXPECT_EQ(back->points(), control->points());
    // 33.25 and 1.5 have exact single-precision forms, so comparing for equality is sound.
    EXPECT_EQ(back->rotation(), 33.25f);
    EXPECT_FALSE(back->rotatable());
    EXPECT_EQ(back->aspectRatioToLockTo(), 1.5f);
    // Not archived: back to a new control's values.
    EXPECT_EQ(back->originalAspectRatio(), 1.0f);
    EXPECT_EQ(back->snappingOffset(), QPointF(0, 0));
    EXPECT_FALSE(back->leadingObject());
}

TEST(KnobArchive, KeysAndPointStrings) {
    auto probe = std::make_shared<ProbeControl>();
    probe->setPoints({{12, 40.5}, {-0.25, 1e-7}});
    probe->setRotation(-90);
    probe->setAspectRatioToLockTo(2);
    const QByteArray data = archive(probe);

    Platform::Error error;
    const auto back = KeyedUnarchiver::unarchivedObjectAs<ProbeControl>(data, options(), &error);
    ASSERT_TRUE(back) << error.description().toStdString();
    // Each point is stored as one "{x, y}" string, and a very small number takes exponent form
    // with two digits, 1e-07.
    EXPECT_EQ(back->rawPoints,
              (QVariantList{QStringLiteral("{12, 40.5}"), QStringLiteral("{-0.25, 1e-07}")}));
    // A negative angle is stored as given, not turned into 270.
    EXPECT_EQ(back->rawRotation, -90.0f);
    EXPECT_EQ(back->rawRatio, 2.0f);
    EXPECT_TRUE(back->rawRotatable);
    EXPECT_EQ(back->points(), probe->points());
}

TEST(KnobArchive, UnreadablePointStringsReadAsTheOrigin) {
    const QByteArray data = rawArchive([](KeyedArchiver& coder) {
        coder.encodeObject(QVariantList{QStringLiteral("{1, 2}"), QStringLiteral("garbage"),
                                        QString(), QStringLiteral("{3}"),
                                        QStringLiteral("{1e999, 2}"),
                                        QStringLiteral("  {4.5 ,-6}  ")},
                           QStringLiteral("_points"));
        coder.encodeBool(true, QStringLiteral("_rotatable"));
    });
    Platform::Error error;
    const auto back = KeyedUnarchiver::unarchivedObjectAs<RKC>(data, options(), &error);
    ASSERT_TRUE(back) << error.description().toStdString();
    // The list keeps its six entries, so a bad string does not shift the points after it. "{3}"
    // keeps its x and gets y = 0, whereas in "{1e999, 2}" the overflowing x discards the readable
    // 2 as well. Spaces around the braces and the comma do no harm.
    EXPECT_EQ(back->points(), (QList<QPointF>{{1, 2}, {0, 0}, {0, 0}, {3, 0}, {0, 0}, {4.5, -6}}));
}

TEST(KnobArchive, MissingKeysReadAsZeroOrNo) {
    // No keys are written at all, so what the control holds afterwards comes from decoding absent
    // ones. The original aspect ratio is not archived and therefore keeps the 1 of a new control
    // instead of becoming 0.
    const QByteArray data = rawArchive([](KeyedArchiver&) {});
    const auto back = KeyedUnarchiver::unarchivedObjectAs<RKC>(data, options());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->points().isEmpty());
    EXPECT_FALSE(back->rotatable());
    EXPECT_EQ(back->rotation(), 0.0f);
    EXPECT_EQ(back->aspectRatioToLockTo(), 0.0f);
    EXPECT_EQ(back->originalAspectRatio(), 1.0f);
    EXPECT_TRUE(back->knobs().isEmpty());

    // A single point: no knobs, and a drag does nothing.
    const auto single = KeyedUnarchiver::unarchivedObjectAs<RKC>(
        rawArchive([](KeyedArchiver& coder) {
            coder.encodeObject(QVariantList{QStringLiteral("{5, 5}")}, QStringLiteral("_points"));
        }),
        options());
    ASSERT_TRUE(single);
    EXPECT_TRUE(single->knobs().isEmpty());
    // There is no second point to move, so the call must neither add one nor touch the first.
    single->moveSecondPointTo(QPointF(50, 50), 0);
    EXPECT_EQ(single->points(), (QList<QPointF>{{5, 5}}));
}

// Unlike a missing key or an unreadable point string, a value of the wrong kind or outside the
// range refuses the whole object, and the error says so.
TEST(KnobArchive, BadValuesAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::function<void(KeyedArchiver&)> write;
    };
    // 1e39 is finite as a double but beyond the largest float, about 3.4e38, so narrowing it would
    // give infinity. The text "90" is not converted to a number, and one element that is not a
    // string is enough to refuse the entire list of points.
    const Case cases[] = {
        {"rotation NaN",
         [nan](KeyedArchiver& c) { c.encodeDouble(nan, QStringLiteral("_degreesOfRotation")); }},
        {"rotation infinite",
         [inf](KeyedArchiver& c) { c.encodeDouble(-inf, QStringLiteral("_degreesOfRotation")); }},
        {"rotation beyond single precision",
         [](KeyedArchiver& c) { c.encodeDouble(1e39, QStringLiteral("_degreesOfRotation")); }},
        {"ratio infinite",
         [inf](KeyedArchiver& c) { c.encodeDouble(inf, QStringLiteral("_aspectRatioToLockTo")); }},
        {"ratio NaN",
         [nan](KeyedArchiver& c) {
             c.encodeFloat(float(nan), QStringLiteral("_aspectRatioToLockTo"));
         }},
        {"rotation not a number",
         [](KeyedArchiver& c) {
             c.encodeString(QStringLiteral("90"), QStringLiteral("_degreesOfRotation"));
         }},
        {"points not a list",
         [](KeyedArchiver& c) {
             c.encodeString(QStringLiteral("{1, 2}"), QStringLiteral("_points"));
         }},
        {"a point that is not a string",
         [](KeyedArchiver& c) {
             c.encodeObject(QVariantList{QStringLiteral("{1, 2}"), 7}, QStringLiteral("_points"));
         }},
    };
    for (const Case& c : cases) {
        Platform::Error error;
        const auto back =
            KeyedUnarchiver::unarchivedObjectAs<RKC>(rawArchive(c.write), options(), &error);
        EXPECT_FALSE(back) << c.name;
        EXPECT_EQ(error.domain, QString::fromLatin1(KeyedUnarchiver::kErrorDomain)) << c.name;
        EXPECT_EQ(error.code, KeyedUnarchiver::WrongKind) << c.name;
        // The archived keys begin with an underscore, so this loosely checks that the message
        // names the key at fault.
        EXPECT_TRUE(error.message.contains(QStringLiteral("_"))) << c.name;
    }

    // The control's own class must be allowed.
    Platform::Error error;
    auto restricted = options();
    // The archive itself is well formed here, so the refusal can only come from the list of
    // allowed classes, and it has its own error code. options() returns a new object each time, so
    // other tests keep the full list.
    restricted.allowedClasses.remove(QStringLiteral("ResizableKnobControl"));
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObject(archive(makeBox(0, 1)), restricted, &error));
    EXPECT_EQ(error.code, KeyedUnarchiver::ClassNotAllowed);
}
