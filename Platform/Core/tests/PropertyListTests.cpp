#include "Platform/Core/Limits.h"
#include "Platform/Core/PropertyList.h"

#include <QDateTime>
#include <QPoint>

#include "TestSupport/QtPrinters.h"

#include <gtest/gtest.h>

using Platform::PropertyList;
using Platform::PropertyListFormat;
using Platform::PropertyListUid;

namespace {

QVariant sample() {
    return QVariantMap{
        {QStringLiteral("string"), QStringLiteral("Grüße \"quoted\" <&>")},
        {QStringLiteral("empty"), QString()},
        {QStringLiteral("int"), qlonglong(42)},
        {QStringLiteral("negative"), qlonglong(-3)},
        {QStringLiteral("large"), qlonglong(1) << 40},
        {QStringLiteral("real"), 0.1},
        {QStringLiteral("tiny"), 1e-12},
        {QStringLiteral("true"), true},
        {QStringLiteral("false"), false},
        {QStringLiteral("data"), QByteArray("\x00\x01\xff", 3)},
        {QStringLiteral("date"), QDateTime(QDate(2019, 5, 4), QTime(10, 20, 30, 500), Qt::UTC)},
        {QStringLiteral("list"),
         QVariantList{qlonglong(1), QStringLiteral("two"), QVariantMap{{"k", qlonglong(3)}}}},
    };
}

} // namespace

TEST(PropertyList, RoundTripsEveryKindInBothFormats) {
    for (PropertyListFormat format : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
        Platform::Error error;
        const QByteArray bytes = PropertyList::serialize(sample(), format, &error);
        ASSERT_FALSE(bytes.isEmpty()) << error.description().toStdString();
        PropertyListFormat detected{};
        const auto back = PropertyList::parse(bytes, &error, &detected);
        ASSERT_TRUE(back.has_value()) << error.description().toStdString();
        EXPECT_EQ(detected, format);
        const QVariantMap expected = sample().toMap();
        const QVariantMap actual = back->toMap();
        ASSERT_EQ(actual.keys(), expected.keys());
        for (const QString& key : expected.keys()) {
            if (key == QLatin1String("date")) {
                // The XML form writes whole seconds; the binary form keeps fractions.
                const QDateTime want = expected[key].toDateTime();
                EXPECT_EQ(actual[key].toDateTime(), format == PropertyListFormat::Xml
                                                        ? want.addMSecs(-want.time().msec())
                                                        : want);
            } else {
                EXPECT_EQ(actual[key], expected[key]) << key.toStdString();
            }
        }
    }
    EXPECT_TRUE(
        PropertyList::serialize(sample(), PropertyListFormat::Binary).startsWith("bplist00"));
}

TEST(PropertyList, UidsSurviveTheBinaryForm) {
    const QVariant value =
        QVariantMap{{QStringLiteral("root"), QVariant::fromValue(PropertyListUid{7})}};
    const auto back =
        PropertyList::parse(PropertyList::serialize(value, PropertyListFormat::Binary));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->toMap().value(QStringLiteral("root")).value<PropertyListUid>().value, 7u);
}

TEST(PropertyList, RefusesValuesThatAreNotPropertyLists) {
    Platform::Error error;
    const QVariant bad = QVariantMap{{QStringLiteral("point"), QPoint(1, 2)}};
    EXPECT_TRUE(PropertyList::serialize(bad, PropertyListFormat::Xml, &error).isEmpty());
    EXPECT_EQ(error.code, PropertyList::InvalidValue);
    EXPECT_FALSE(PropertyList::isPropertyListValue(bad));
    EXPECT_TRUE(PropertyList::isPropertyListValue(sample()));
}

TEST(PropertyList, DamagedInputIsAnErrorNotACrash) {
    const QByteArray good = PropertyList::serialize(sample(), PropertyListFormat::Binary);
    QByteArray deep = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    // Deep enough to overflow the stack of a recursive parser.
    for (int i = 0; i < 100000; ++i)
        deep += "<array>";
    for (int i = 0; i < 100000; ++i)
        deep += "</array>";
    deep += "</plist>";
    struct Case {
        const char* name;
        QByteArray data;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("hello")},
        {"truncated binary", good.left(good.size() / 2)},
        {"binary header only", QByteArray("bplist00")},
        {"unclosed xml", QByteArray("<plist><dict><key>a</key>")},
        {"deep nesting", deep},
    };
    for (const Case& c : cases) {
        Platform::Error error;
        EXPECT_FALSE(PropertyList::parse(c.data, &error).has_value()) << c.name;
        EXPECT_EQ(error.domain, QLatin1String(PropertyList::kErrorDomain)) << c.name;
    }
}
