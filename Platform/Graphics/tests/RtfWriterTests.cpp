// Rich text for the clipboard, read back by a small reader of the parts it writes.
#include "Platform/Graphics/RtfWriter.h"

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/FontDescriptor.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using Platform::AttributedString;

namespace {

// What the small reader recovers: fonts and colours in table order, and one size for each \fs met,
// which is one for each run.
struct ReadBack {
    QString text;
    QStringList fonts;
    QStringList colors; // "r,g,b"
    QList<int> halfPoints;
};

// Reads the font and colour tables, then the text of the groups after them: control words
// \par, \line, \tab, \uN (with its one stand-in character), escaped braces and backslashes.
ReadBack readRtf(const QByteArray& data) {
    ReadBack read;
    const QString rtf = QString::fromLatin1(data);
    // A font name is taken up to the semicolon that closes its entry.
    const QRegularExpression fontEntry(
        QStringLiteral("\\{\\\\f\\d+\\\\fnil\\\\fcharset0 ([^;]*);\\}"));
    for (auto it = fontEntry.globalMatch(rtf); it.hasNext();)
        read.fonts.append(it.next().captured(1));
    const QRegularExpression colorEntry(
        QStringLiteral("\\\\red(\\d+)\\\\green(\\d+)\\\\blue(\\d+);"));
    for (auto it = colorEntry.globalMatch(rtf); it.hasNext();) {
        const auto m = it.next();
        read.colors.append(m.captured(1) + QLatin1Char(',') + m.captured(2) + QLatin1Char(',') +
                           m.captured(3));
    }
    const qsizetype body = rtf.indexOf(QStringLiteral("{\\colortbl"));
    // The colour table holds no nested group, so the first closing brace after its start ends it
    // and the body begins right behind.
    qsizetype i = rtf.indexOf(QLatin1Char('}'), body) + 1;
    while (i < rtf.size()) {
        const QChar c = rtf[i];
        if (c == QLatin1Char('\\')) {
            const QChar next = rtf[i + 1];
            // Escaped characters are handled before control words, since they have no letters,
            // number or closing space.
            if (next == QLatin1Char('\\') || next == QLatin1Char('{') || next == QLatin1Char('}')) {
                read.text += next;
                i += 2;
                continue;
            }
            // A control word is its letters, an optional signed number and one optional space that
            // belongs to it. In \fs29 the word is fs and the number 29; a word without digits
            // gives 0.
            qsizetype end = i + 1;
            while (end < rtf.size() && rtf[end].isLetter())
                ++end;
            const QString word = rtf.mid(i + 1, end - i - 1);
            qsizetype numberEnd = end;
            while (numberEnd < rtf.size() &&
                   (rtf[numberEnd].isDigit() || rtf[numberEnd] == QLatin1Char('-')))
                ++numberEnd;
            const int number = rtf.mid(end, numberEnd - end).toInt();
            i = numberEnd;
            if (i < rtf.size() && rtf[i] == QLatin1Char(' '))
                ++i;
            // Words not listed here, such as f and cf, are passed over without adding text.
            if (word == QLatin1String("par"))
                read.text += QLatin1Char('\n');
            else if (word == QLatin1String("line"))
                read.text += QChar(0x2028);
            else if (word == QLatin1String("tab"))
                read.text += QLatin1Char('\t');
            else if (word == QLatin1String("fs"))
                read.halfPoints.append(number);
            else if (word == QLatin1String("u")) {
                read.text += QChar(static_cast<char16_t>(static_cast<qint16>(number)));
                ++i; // the stand-in
            }
            continue;
        }
        // Bare braces are group marks and bare line feeds are layout, such as the one written
        // after \par, so neither counts as text.
        if (c != QLatin1Char('{') && c != QLatin1Char('}') && c != QLatin1Char('\n'))
            read.text += c;
        ++i;
    }
    return read;
}

// The keys must be spelled as the writer looks them up; otherwise the run would count as unstyled.
QVariantMap style(const QString& font, double size, const Platform::Color& color) {
    return {{QStringLiteral("NSFont"), QVariant::fromValue(Platform::FontDescriptor(font, size))},
            {QStringLiteral("NSColor"), QVariant::fromValue(color)}};
}

} // namespace

TEST(RtfWriterTest, TextFontsColoursAndSizesReadBackAsWritten) {
    AttributedString text;
    text.append(QStringLiteral("Größe {x} \\ 😀"),
                style(QStringLiteral("DejaVu Sans"), 12, Platform::Color::rgb(1, 0, 0)));
    // The line feed, U+2028 and the tab each take a different control word, and 14.5 points needs
    // the odd half-point value 29.
    text.append(QStringLiteral("\nsecond") + QChar(0x2028) + QStringLiteral("line\tend"),
                style(QStringLiteral("DejaVu Serif"), 14.5, Platform::Color::rgb(0, 0, 1)));
    // This run has no attributes, so it adds nothing to the tables and falls back to index 0 and
    // 12 points.
    text.append(QStringLiteral(" plain"), {});
    const QByteArray rtf = Platform::RtfWriter::rtf(text);
    ASSERT_TRUE(rtf.startsWith("{\\rtf1"));
    for (const char c : rtf)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "RTF is 7-bit text";
    const ReadBack read = readRtf(rtf);
    EXPECT_EQ(read.text, text.string());
    EXPECT_EQ(read.fonts,
              (QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")}));
    EXPECT_EQ(read.colors, (QStringList{QStringLiteral("255,0,0"), QStringLiteral("0,0,255")}));
    // Twice 12, 14.5 and the default 12, one for each run in order.
    EXPECT_EQ(read.halfPoints, (QList<int>{24, 29, 24}));
    EXPECT_TRUE(rtf.contains("\\cf0 ")) << "a run without a colour takes the reader's own";

    const ReadBack empty = readRtf(Platform::RtfWriter::rtf(AttributedString()));
    EXPECT_TRUE(empty.text.isEmpty());
    // Even without text the font table has its fallback entry.
    EXPECT_EQ(empty.fonts.size(), 1);
}
