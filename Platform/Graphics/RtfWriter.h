#pragma once

#include "Platform/Graphics/AttributedString.h"

#include <QByteArray>

namespace Platform {

// Rich text as other programs paste it: RTF 1 with a font table of the runs' fonts ("NSFont"),
// a colour table of their colours ("NSColor"), sizes in half points, characters outside ASCII
// as \uN (UTF-16 units, surrogates each), a line feed as \par and the line separator U+2028
// as \line. Qt reads no RTF and writes none, so the clipboard's rich text is made here.
namespace RtfWriter {

QByteArray rtf(const AttributedString& text);

} // namespace RtfWriter

} // namespace Platform
