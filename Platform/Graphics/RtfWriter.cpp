/*
 * Turns attributed text into a 7-bit RTF document in two passes over its runs. The first pass
 * gathers the distinct font families and colours in order of first use, and these become the two
 * tables in the header. The second writes one group for each run and refers to the tables by
 * index. Both passes must derive family and colour in the same way, or the lookup in the second
 * would miss its entry.
 */
#include "Platform/Graphics/RtfWriter.h"

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/FontDescriptor.h"

#include <QStringList>

#include <cmath>

namespace Platform {

namespace RtfWriter {

namespace {

const QString kFontKey = QStringLiteral("NSFont");
const QString kColorKey = QStringLiteral("NSColor");
constexpr double kDefaultPointSize = 12.0;

// Text inside a control group: the three characters RTF gives meaning to are escaped.
void appendEscaped(QByteArray& out, const QString& text) {
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'\\' || unit == u'{' || unit == u'}') {
            out += '\\';
            out += char(unit);
        } else if (unit == u'\n') {
            out += "\\par\n";
        } else if (unit == 0x2028) {
            // The space ends the control word and is swallowed by the reader; without it, letters
            // that follow in the text would join the word's name.
            out += "\\line ";
        } else if (unit == u'\t') {
            out += "\\tab ";
        } else if (unit == u'\r') {
            // Dropping the carriage return leaves a single \par for a CR LF pair.
            continue;
        } else if (unit < 0x80) {
            out += char(unit);
        } else {
            // A signed 16-bit number, then the stand-in a reader without Unicode shows.
            out += "\\u" + QByteArray::number(static_cast<qint16>(unit)) + '?';
        }
    }
}

QString familyOf(const FontDescriptor& font) {
    return font.toQFont().family();
}

} // namespace

QByteArray rtf(const AttributedString& text) {
    QStringList fonts;
    QList<QColor> colors;
    for (const AttributedString::Run& run : text.runs()) {
        if (run.attributes.contains(kFontKey)) {
            const QString family = familyOf(run.attributes.value(kFontKey).value<FontDescriptor>());
            if (!fonts.contains(family))
                fonts.append(family);
        }
        if (run.attributes.contains(kColorKey)) {
            const QColor color = run.attributes.value(kColorKey).value<Color>().toQColor();
            if (!colors.contains(color))
                colors.append(color);
        }
    }
    // Runs without a font are written with index 0, so the table needs an entry even when no run
    // names a font.
    if (fonts.isEmpty())
        fonts.append(QStringLiteral("Helvetica"));

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\n{\\fonttbl";
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
        appendEscaped(out, fonts[i]);
        out += ";}";
    }
    out += "}\n{\\colortbl;";
    for (const QColor& color : colors)
        out += "\\red" + QByteArray::number(color.red()) + "\\green" +
               QByteArray::number(color.green()) + "\\blue" + QByteArray::number(color.blue()) +
               ';';
    out += "}\n";

    // Runs carry a length but no position, so the start of each is summed up along the way.
    qsizetype start = 0;
    for (const AttributedString::Run& run : text.runs()) {
        int fontIndex = 0;
        double size = kDefaultPointSize;
        if (run.attributes.contains(kFontKey)) {
            const auto font = run.attributes.value(kFontKey).value<FontDescriptor>();
            fontIndex = static_cast<int>(fonts.indexOf(familyOf(font)));
            if (font.pointSize() > 0)
                size = font.pointSize();
        }
        int colorIndex = 0; // the table's first, empty entry: the reader's own colour
        // The list counts from zero but the table's first colour stands behind the empty entry, so
        // the first colour found is written as \cf1.
        if (run.attributes.contains(kColorKey))
            colorIndex = static_cast<int>(colors.indexOf(
                             run.attributes.value(kColorKey).value<Color>().toQColor())) +
                         1;
        // Sizes are half points: 14.5 becomes \fs29. The space after the colour index keeps a run
        // that begins with a digit from lengthening that number.
        out += "{\\f" + QByteArray::number(fontIndex) + "\\fs" +
               QByteArray::number(static_cast<int>(std::lround(size * 2))) + "\\cf" +
               QByteArray::number(colorIndex) + ' ';
        appendEscaped(out, text.string().mid(start, run.length));
        out += '}';
        start += run.length;
    }
    out += "\n}";
    return out;
}

} // namespace RtfWriter

} // namespace Platform
