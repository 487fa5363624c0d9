/*
 * Compares the exact text produced for printf-style formats, extended with "%@" for values and
 * objects, including formats whose arguments are missing or of another type. Further tests check
 * how objects and lists describe themselves and that a logged message is captured already
 * formatted.
 */
#include "Platform/Core/Format.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Object.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using Platform::format;
using Platform::formatList;

namespace {

// The two strings differ, so the output shows that "%@" prints the description and not the class
// name.
class Sample final : public Platform::Object {
public:
    QString className() const override { return QStringLiteral("Sample"); }
    QString description() const override { return QStringLiteral("<Sample one>"); }
};

// The arguments are a list of variants, so a case can supply too few of them or the wrong type,
// which a compiler would warn about in a plain printf call.
struct FormatCase {
    const char* format;
    QVariantList arguments;
    const char* expected;
};

} // namespace

TEST(Format, FillsEachConversionAsTheSystemTextsUseThem) {
    // 2.25 is exact in binary and the tie goes to the even digit, giving 2.2, while 2.35 is stored
    // slightly above its value and gives 2.4. In "%*d" the first argument, 4, is the width and the
    // second the number. The largest 64-bit value would come out wrong if it passed through a
    // signed type.
    const FormatCase cases[] = {
        {"plain text", {}, "plain text"},
        {"%@", {QStringLiteral("name")}, "name"},
        {"%@ of %@", {QStringLiteral("1"), 3}, "1 of 3"},
        {"%d%%", {42}, "42%"},
        {"%ld items", {qlonglong(-7)}, "-7 items"},
        {"%lu", {qulonglong(18446744073709551615ULL)}, "18446744073709551615"},
        {"%03d", {7}, "007"},
        {"%5d|", {42}, "   42|"},
        {"%-5d|", {42}, "42   |"},
        {"%.1f", {2.25}, "2.2"},
        {"%.1f", {2.35}, "2.4"},
        {"%.2f x %.2f", {1.0, 2.5}, "1.00 x 2.50"},
        {"%f", {0.5}, "0.500000"},
        {"%g", {0.0001}, "0.0001"},
        {"%x/%X", {255, 255}, "ff/FF"},
        {"%s", {QStringLiteral("c string")}, "c string"},
        {"%c", {QStringLiteral("xyz")}, "x"},
        {"%2$@ %1$@", {QStringLiteral("world"), QStringLiteral("hello")}, "hello world"},
        {"%*d", {4, 1}, "   1"},
        {"%@", {0.1}, "0.1"},
        {"%@", {true}, "1"},
        // Missing arguments print nothing rather than reading past the list.
        {"%@ and %d", {QStringLiteral("one")}, "one and 0"},
        {"%@", {}, "(null)"},
        // A trailing or unknown conversion is kept as written.
        {"100%", {}, "100%"},
        {"%k", {1}, "%k"},
        // A number given to "%@" and a string given to "%d" convert instead of crashing.
        {"%d", {QStringLiteral("12")}, "12"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(formatList(QString::fromUtf8(c.format), c.arguments).toStdString(), c.expected)
            << "format: " << c.format;
    }
}

TEST(Format, DescribesObjectsAndContainers) {
    auto object = std::make_shared<Sample>();
    EXPECT_EQ(format(QStringLiteral("got %@"), Platform::ObjectRef(object)),
              QStringLiteral("got <Sample one>"));
    // A list puts each element on its own line, indented by four spaces, with a comma after all
    // but the last.
    EXPECT_EQ(format(QStringLiteral("%@"), QVariantList{1, QStringLiteral("a")}),
              QStringLiteral("(\n    1,\n    a\n)"));
}

TEST(Log, SinkReceivesTheExactFormattedText) {
    // The capture has to exist before the message is logged. The whole list is compared, so a
    // second message would fail the test too.
    TestSupport::LogCapture capture;
    Platform::log(QStringLiteral("Could not save %@ (%d)"), QStringLiteral("a.png"), 13);
    ASSERT_EQ(capture.messages(), QStringList{QStringLiteral("Could not save a.png (13)")});
}
