// RTF text as other programs write it, and RTF that is damaged or built to hurt the reader.
#include "Platform/Graphics/RtfReader.h"

#include "Platform/Graphics/RtfWriter.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace {

// Paragraphs as "shown|[hidden]|shown" strings, for compact expectations.
QStringList flattened(const QList<RtfReader::Paragraph>& paragraphs) {
    // A paragraph becomes one string and the bars mark where a run ends, so a test fails when runs
    // are merged or split differently, even if the text agrees.
    QStringList lines;
    for (const auto& paragraph : paragraphs) {
        QStringList runs;
        for (const auto& run : paragraph)
            runs << (run.hidden ? QStringLiteral("[%1]").arg(run.text) : run.text);
        lines << runs.join(QLatin1Char('|'));
    }
    return lines;
}

} // namespace

TEST(RtfReader, ReadsTextAsWordProcessorsWriteIt) {
    struct Case {
        const char* name;
        QByteArray rtf;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"paragraphs, line and tab",
         "{\\rtf1\\ansi Hello\\par World\\line again\\tab end\\par}",
         {"Hello", "World\nagain\tend"}},
        {"tables and ignorable destinations are not text",
         "{\\rtf1{\\fonttbl{\\f0\\fnil Helvetica;}}{\\colortbl;\\red255\\green0\\blue0;}"
         "{\\*\\generator Writer 1.0;}{\\info{\\title Secret}}\\f0 Body\\par}",
         {"Body"}},
        {"\\u with one stand-in, \\uc0 and \\uc2, and a negative unit",
         "{\\rtf1 caf\\u233 e {\\uc0\\u252}{\\uc2\\u246 xy}z\\u-3913 ?\\par}",
         {QString::fromUtf8("café üöz\uF0B7")}},
        {"a stand-in written as \\'hh counts once",
         "{\\rtf1 na\\u239\\'3fve\\par}",
         {QString::fromUtf8("naïve")}},
        {"\\'hh in the default and a Cyrillic code page",
         "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\par}",
         {QString::fromUtf8("Привет")}},
        {"Mac Roman", "{\\rtf1\\mac Gr\\'9f\\'a7e\\par}", {QString::fromUtf8("Grüße")}},
        {"hidden runs end with their group, at \\v0 and at \\plain",
         "{\\rtf1{\\v secret}shown{\\v a}\\v b\\v0 c\\v d\\plain e{\\v f}{\\v g}\\par}",
         {"[secret]|shown|[a]|[b]|c|[d]|e|[f]|[g]"}},
        {"escaped symbols",
         "{\\rtf1 a\\{b\\}c\\\\d\\~e\\-f\\par}",
         {QString::fromUtf8("a{b}c\\d\u00A0ef")}},
        {"binary data is skipped, braces in it too",
         "{\\rtf1 x{\\*\\blipuid 1}{\\pict\\bin4 {{}}}y\\par}",
         {"xy"}},
        {"an unknown destination marked ignorable",
         "{\\rtf1{\\*\\unknowndest {nested} text}kept\\par}",
         {"kept"}},
        {"a document without a closing \\par and with trailing white space",
         "{\\rtf1 last}\r\n",
         {"last"}},
    };
    for (const Case& c : cases) {
        Error error;
        const auto read = RtfReader::paragraphs(c.rtf, &error);
        // The result is dereferenced below, so a failed read has to end the test here.
        ASSERT_TRUE(read) << c.name << ": " << error.message.toStdString();
        EXPECT_EQ(flattened(*read), c.expected) << c.name;
    }
}

TEST(RtfReader, ReadsBackWhatTheClipboardWriterWrites) {
    const QString text = QString::fromUtf8("Zürich {braces} \\ and 😀\nsecond line");
    const auto read = RtfReader::paragraphs(RtfWriter::rtf(AttributedString(text, {})));
    ASSERT_TRUE(read);
    // The writer turns the line feed into \par and the reader splits there, so joining the
    // paragraphs with line feeds restores the text.
    EXPECT_EQ(flattened(*read).join(QLatin1Char('\n')), text);
}

TEST(RtfReader, RefusesDamagedAndHostileDocumentsWithAnErrorAndNoText) {
    struct Case {
        const char* name;
        QByteArray rtf;
    };
    // The deep nesting case has balanced braces, so it is its depth that must be refused and not a
    // missing brace. The last two cases check that a \bin length is tested against the data and
    // against zero.
    const QList<Case> cases = {
        {"not RTF at all", "Hello, world"},
        {"empty", ""},
        {"an unclosed group", "{\\rtf1 text{\\b bold"},
        {"more closing braces than groups", "{\\rtf1 text}}"},
        {"text after the end", "{\\rtf1 text} more"},
        {"deep nesting", "{\\rtf1 " + QByteArray(100000, '{') + QByteArray(100000, '}') + "}"},
        {"cut inside a control", "{\\rtf1 text\\"},
        {"cut inside a \\'hh", "{\\rtf1 text\\'4"},
        {"binary data longer than the file", "{\\rtf1 \\bin999999 abc}"},
        {"negative binary length", "{\\rtf1 \\bin-5 abc}"},
    };
    for (const Case& c : cases) {
        // A fresh error for each case, so that a message left by an earlier one cannot satisfy the
        // check.
        Error error;
        EXPECT_FALSE(RtfReader::paragraphs(c.rtf, &error)) << c.name;
        EXPECT_FALSE(error.message.isEmpty()) << c.name;
    }
    // Nesting up to the limit is still read.
    const int depth = RtfReader::kMaximumGroupDepth - 1;
    // With a limit of 256, depth is 255: the outer group and 254 inner ones around the x.
    const QByteArray deep =
        "{\\rtf1 " + QByteArray(depth - 1, '{') + "x" + QByteArray(depth - 1, '}') + "}";
    const auto read = RtfReader::paragraphs(deep);
    ASSERT_TRUE(read);
    EXPECT_EQ(flattened(*read), QStringList{"x"});
}
