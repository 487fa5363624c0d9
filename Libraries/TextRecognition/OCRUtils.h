#pragma once

#include "Platform/Graphics/AttributedString.h"

#include <QString>
#include <QVariantMap>

// Attribute names of recognised text, as the editor's text stores them.
namespace OCRAttributes {
inline const QString kFont = QStringLiteral("NSFont");
inline const QString kForegroundColor = QStringLiteral("NSColor");
inline const QString kBackgroundColor = QStringLiteral("NSBackgroundColor");
} // namespace OCRAttributes

// Joining recognised pieces of text.
namespace OCRUtils {

// The attributes of the last character; empty for an empty text.
QVariantMap attributesAtEnd(const Platform::AttributedString& text);
// Appends plain text carrying the attributes at the end of `text`.
void appendString(Platform::AttributedString& text, const QString& string);
void appendAttributedString(Platform::AttributedString& text,
                            const Platform::AttributedString& tail);
// A copy in which every line separator (U+2028) is a line feed with the same attributes.
Platform::AttributedString cleanse(const Platform::AttributedString& text);
// The string in the 12-point system font, coloured blue.
Platform::AttributedString markerWithString(const QString& string);
// Whether anything but white space and line breaks is left once both ends are trimmed.
bool hasNonWhiteSpaceText(const Platform::AttributedString& text);

} // namespace OCRUtils
