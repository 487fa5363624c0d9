/*
 * Builds attributed texts from recognised pieces run by run, so that each stretch of characters
 * keeps its own attributes through joining and cleaning.
 */
#include "Libraries/TextRecognition/OCRUtils.h"

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/FontDescriptor.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace OCRUtils {

using Platform::AttributedString;

QVariantMap attributesAtEnd(const AttributedString& text) {
    if (text.string().isEmpty())
        return {};
    return text.attributesAt(text.string().size() - 1);
}

void appendString(AttributedString& text, const QString& string) {
    // The attributes are read before the append, so they are those of the old last character; an
    // empty `text` gives none.
    text.append(string, attributesAtEnd(text));
}

void appendAttributedString(AttributedString& text, const AttributedString& tail) {
    // Runs carry lengths only, so the offset is summed up: lengths 3 and 4 start at 0 and 3.
    qsizetype start = 0;
    for (const AttributedString::Run& run : tail.runs()) {
        text.append(tail.string().mid(start, run.length), run.attributes);
        start += run.length;
    }
}

AttributedString cleanse(const AttributedString& text) {
    AttributedString result;
    qsizetype start = 0;
    for (const AttributedString::Run& run : text.runs()) {
        QString piece = text.string().mid(start, run.length);
        // One character replaces one, so run lengths still fit.
        piece.replace(QChar(0x2028), QLatin1Char('\n'));
        result.append(piece, run.attributes);
        start += run.length;
    }
    return result;
}

AttributedString markerWithString(const QString& string) {
    QString family = QStringLiteral("Helvetica");
    // QFontDatabase needs a QGuiApplication; without one, as in a console program, the family
    // stays Helvetica.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return AttributedString(string, {{OCRAttributes::kFont,
                                      QVariant::fromValue(Platform::FontDescriptor(family, 12.0))},
                                     {OCRAttributes::kForegroundColor,
                                      QVariant::fromValue(Platform::Color::rgb(0.0, 0.0, 1.0))}});
}

bool hasNonWhiteSpaceText(const AttributedString& text) {
    return !text.string().trimmed().isEmpty();
}

} // namespace OCRUtils
