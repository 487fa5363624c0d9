#include "Libraries/TextRecognition/WideString.h"

namespace WideString {

namespace {
constexpr char32_t kReplacement = 0xFFFD;
}

std::u32string wString(const QString& text) {
    std::u32string result;
    result.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        char32_t character = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            character = QChar::surrogateToUcs4(unit, text.at(i + 1).unicode());
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            character = kReplacement;
        }
        if (character == 0)
            break;
        result.push_back(character);
    }
    return result;
}

QString stringWithWString(const OcrKit::WChar* text) {
    QString result;
    if (!text)
        return result;
    for (const OcrKit::WChar* unit = text; *unit; ++unit) {
        char32_t character = *unit;
        if (character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
            character = kReplacement;
        if (QChar::requiresSurrogates(character)) {
            result.append(QChar(QChar::highSurrogate(character)));
            result.append(QChar(QChar::lowSurrogate(character)));
        } else {
            result.append(QChar(static_cast<char16_t>(character)));
        }
    }
    return result;
}

} // namespace WideString
