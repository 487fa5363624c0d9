/*
 * Compares the bytes of CompactJson::write with Qt's compact QJsonDocument output, so Qt itself
 * supplies the expected value and no expected text is spelled out. One test feeds both writers
 * objects parsed from JSON text; the other builds an object in memory to reach numbers and
 * surrogate halves that JSON text does not readily give.
 */
#include "QuorbitEditor/InAppMessages/CompactJson.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

namespace {

QByteArray qtCompact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

TEST(CompactJsonTest, ParsedObjectsAreWrittenAsQtWritesThem) {
    // Each is parsed as the feed parses it, then written both ways.
    const char* const cases[] = {
        R"({})",
        R"({"b":1,"a":2,"":3,"é":4,"Z":5,"a b":6})",
        R"({"a":1,"a":2})",
        R"({"k\"ey\\":"q\"uote \\ slash / solidus \/"})",
        R"({"c":"\b\f\n\r\t\u0000\u0001\u001f\u007f \u0020"})",
        R"({"u":"Größe – ändern 中文 \u00e9\u2028\u2029\uffff\ufeff"})",
        R"({"astral":"😀 \ud83d\ude00 𝄞"})",
        R"({"lone":"\ud800 \udc00 \ud800x \udbff\udbff end\ud83d"})",
        R"({"n":[0,-0,-0.0,0.0,1,1.0,-1,1.5,0.1,-0.25,1e-7,1E+2,2.5e10,1e15,1000000000000000,1e16,123456789.123456789]})",
        R"({"big":[9007199254740993,9223372036854775807,9223372036854775808,-9223372036854775808,-9223372036854775809,123456789012345678901234567890,1e308,4.9e-324,2.2250738585072014e-308]})",
        R"({"t":true,"f":false,"z":null,"nest":{"y":[[],{},[{"x":[null,true,"s"]}]],"a":{}}})",
        R"({"text":"A tip","priority":3,"buttons":[{"text":"Open","actiontype":"url","data":"https://tips.invalid/?a=1&b=<2>"}],"triggers":[{"TriggerName":"Editor: Tool 1","TriggerMin":1000000}]})",
    };
    for (const char* json : cases) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
        // Stopping here matters: a failed parse yields an empty object, which both writers could
        // render alike, and the comparison would then pass without testing the case.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
        EXPECT_EQ(CompactJson::write(document.object()), qtCompact(document.object())) << json;
    }
}

TEST(CompactJsonTest, EveryCodeUnitAndBuiltValuesAreWrittenAsQtWritesThem) {
    // Every UTF-16 code unit alone, then every one after a high and before a low surrogate,
    // so each pairing and each lone half is met.
    QString alone, afterHigh, beforeLow;
    // The counter is wider than a code unit because a 16-bit one would wrap from 0xffff to 0 and
    // the loop would not end.
    for (char32_t u = 0; u <= 0xffff; ++u) {
        const QChar c(char16_t(u & 0xffff));
        alone += c;
        alone += QLatin1Char(' ');
        // 0xd83d followed by 0xde00 pairs up as U+1F600; followed by a letter it stays a lone
        // half.
        afterHigh += QChar(char16_t(0xd83d));
        afterHigh += c;
        beforeLow += c;
        beforeLow += QChar(char16_t(0xdc00));
    }
    // beforeLow is a key as well as a value, so the escaping of keys meets the same units. Qt
    // writes infinities and NaN as null, and inserting an undefined value leaves its key out of
    // the object.
    QJsonObject object{
        {QStringLiteral("alone"), alone},
        {QStringLiteral("afterHigh"), afterHigh},
        {beforeLow, beforeLow},
        {QStringLiteral("inf"), std::numeric_limits<double>::infinity()},
        {QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN()},
        {QStringLiteral("negInf"), -std::numeric_limits<double>::infinity()},
        {QStringLiteral("max"), std::numeric_limits<double>::max()},
        {QStringLiteral("int64"), qint64(std::numeric_limits<qint64>::min())},
        {QStringLiteral("double"), 3.0},
        {QStringLiteral("undefined"), QJsonValue(QJsonValue::Undefined)},
        {QStringLiteral("list"), QJsonArray{1, 2.5, QString(), QJsonObject{}, QJsonValue()}}};
    EXPECT_EQ(CompactJson::write(object), qtCompact(object));
}
