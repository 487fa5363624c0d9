#pragma once

#include "Libraries/TextRecognition/OcrKit.h"

#include <QString>

#include <string>

// Conversions between the application's strings and the engine's strings of 32-bit
// characters. Characters beyond the Basic Multilingual Plane travel as one 32-bit unit and
// come back as a surrogate pair; units that are no character (lone surrogates, values past
// U+10FFFF) become U+FFFD.
namespace WideString {

// The text as 32-bit units, ending with a NUL; the copy stops at a NUL in the text.
std::u32string wString(const QString& text);
// The units before the terminating NUL; an empty string for null.
QString stringWithWString(const OcrKit::WChar* text);

} // namespace WideString
