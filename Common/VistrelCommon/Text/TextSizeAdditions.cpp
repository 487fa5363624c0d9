/*
 * Measures attributed text by laying it out one paragraph at a time, adding up the line heights
 * and keeping the widest line. Fonts come from the "NSFont" attribute of the runs, first as ranges
 * over the whole text, then cut to each paragraph. The aspect-ratio variant measures once at the
 * given width, derives a better width from the area found and measures again.
 */
#include "Common/VistrelCommon/Text/TextSizeAdditions.h"

#include "Platform/Graphics/FontDescriptor.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <cmath>

namespace {

// The space the platform's text containers keep free at both ends of every line.
constexpr double kLineFragmentPadding = 5.0;

QFont fontOf(const QVariantMap& attributes) {
    const QVariant font = attributes.value(QStringLiteral("NSFont"));
    if (font.canConvert<Platform::FontDescriptor>())
        return font.value<Platform::FontDescriptor>().toQFont();
    return QFont();
}

} // namespace

namespace TextSizeAdditions {

QSizeF calculateTextSizeWithAvailableWidth(const Platform::AttributedString& text, double width) {
    if (text.string().isEmpty())
        return QSizeF(0, 0);
    // The padding comes off before wrapping and is added back to the result: a width of 110 leaves
    // lines of 100. Widths below 10 give 0, not a negative line width.
    const double lineWidth = std::max(0.0, width - 2 * kLineFragmentPadding);
    QList<QTextLayout::FormatRange> formats;
    qsizetype start = 0;
    for (const Platform::AttributedString::Run& run : text.runs()) {
        QTextLayout::FormatRange range;
        range.start = int(start);
        range.length = int(run.length);
        range.format.setFont(fontOf(run.attributes));
        formats << range;
        start += run.length;
    }
    double usedWidth = 0;
    double usedHeight = 0;
    const QStringList paragraphs = text.string().split(QChar(u'\n'));
    qsizetype offset = 0;
    for (const QString& paragraph : paragraphs) {
        // An empty paragraph is laid out as one space, so that a blank line still adds its height;
        // its width counts as 0 below.
        QTextLayout layout(paragraph.isEmpty() ? QStringLiteral(" ") : paragraph,
                           fontOf(text.attributesAt(offset)));
        QList<QTextLayout::FormatRange> local;
        for (const QTextLayout::FormatRange& range : formats) {
            // The part of the run inside this paragraph, then shifted to the paragraph's start: a
            // run at 3 of length 6 and a paragraph at 5 of length 10 share 5 to 9, which becomes
            // start 0, length 4.
            const int from = std::max<int>(range.start, int(offset));
            const int to =
                std::min<int>(range.start + range.length, int(offset + paragraph.size()));
            if (from < to) {
                QTextLayout::FormatRange r = range;
                r.start = from - int(offset);
                r.length = to - from;
                local << r;
            }
        }
        layout.setFormats(local);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(lineWidth);
            usedWidth = std::max(usedWidth, paragraph.isEmpty() ? 0.0 : line.naturalTextWidth());
            usedHeight += line.height();
        }
        layout.endLayout();
        // The extra 1 steps over the newline that split() removed.
        offset += paragraph.size() + 1;
    }
    return QSizeF(usedWidth + 2 * kLineFragmentPadding, usedHeight * 1.05);
}

QSizeF calculateTextSizeWithPreservingAspectRatio(const Platform::AttributedString& text,
                                                  const QSizeF& size, double maxWidth) {
    if (text.string().isEmpty() || size.width() <= 0 || size.height() <= 0)
        return size;
    const QVariant font = text.attributesAt(0).value(QStringLiteral("NSFont"));
    // A box lower than twice the first font's point size, such as 20 for a 12-point font, is not
    // fitted to its proportions but measured at maxWidth.
    if (font.canConvert<Platform::FontDescriptor>() &&
        size.height() < 2 * font.value<Platform::FontDescriptor>().pointSize())
        return calculateTextSizeWithAvailableWidth(text, maxWidth);
    const QSizeF measured = calculateTextSizeWithAvailableWidth(text, size.width());
    const float ratio =
        float(measured.width() * measured.height() / (size.width() * size.height()));
    // Area grows with the square of the width, hence the root: text needing four times the area of
    // a 100 by 50 box gets a width of 200.
    const double target = size.width() * std::sqrt(std::fabs(ratio));
    return calculateTextSizeWithAvailableWidth(text, std::min(maxWidth, target));
}

} // namespace TextSizeAdditions
