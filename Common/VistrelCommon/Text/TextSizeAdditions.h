#pragma once

#include "Platform/Graphics/AttributedString.h"

#include <QSizeF>

// Measuring laid-out text.
namespace TextSizeAdditions {

// The size of the text laid out at `width` (unlimited height, no hyphenation), its height
// with 5 % to spare; the zero size for empty text.
QSizeF calculateTextSizeWithAvailableWidth(const Platform::AttributedString& text, double width);

// The size of the text laid out at a width at which its box has about the proportions of
// `size`, at most `maxWidth`; `size` itself for empty text or a size that is not positive.
QSizeF calculateTextSizeWithPreservingAspectRatio(const Platform::AttributedString& text,
                                                  const QSizeF& size, double maxWidth);

} // namespace TextSizeAdditions
