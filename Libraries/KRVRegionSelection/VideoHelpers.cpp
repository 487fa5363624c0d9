/*
 * Offers the preset recording sizes and builds their translated labels. The label code recognises
 * a preset by its position in dimensionsPresets, so the order of that list and the index tests
 * must change together.
 */
#include "Libraries/KRVRegionSelection/VideoHelpers.h"

#include "Platform/Core/Format.h"
#include "Platform/Core/StringTables.h"

namespace {

const QString& table() {
    static const QString name = QStringLiteral("KRVRegionSelection");
    return name;
}

} // namespace

QList<QSizeF> VideoHelpers::dimensionsPresets() {
    return {{320, 240}, {640, 480}, {1280, 720}, {1920, 1080}};
}

QStringList VideoHelpers::dimensionsLabels() {
    QStringList labels;
    for (const QSizeF& size : dimensionsPresets())
        labels << dimensionLabelForSize(size);
    return labels;
}

QString VideoHelpers::dimensionLabelForSize(const QSizeF& size) {
    const QString plain = Platform::format(Platform::tr(table(), QStringLiteral("%d x %d")),
                                           int(size.width()), int(size.height()));
    const QList<QSizeF> presets = dimensionsPresets();
    // 640 x 480 is found at 1 and gets the 4:3 suffix, 1280 x 720 at 2 gets 16:9. A size that is
    // no preset gives -1 and keeps the plain text.
    const qsizetype index = presets.indexOf(size);
    if (index == 0 || index == 1)
        return Platform::format(Platform::tr(table(), QStringLiteral("%@, 4:3")), plain);
    if (index == 2 || index == 3)
        return Platform::format(Platform::tr(table(), QStringLiteral("%@, 16:9")), plain);
    return plain;
}

// The presets grow in both directions, so the result is the start of the full list and a label's
// index is also its preset's index. A 1366 x 768 screen gets the first three.
QStringList VideoHelpers::dimensionsLabelsForScreenSize(const QSizeF& screenSize) {
    QStringList labels;
    for (const QSizeF& size : dimensionsPresets())
        if (screenSize.width() >= size.width() && screenSize.height() >= size.height())
            labels << dimensionLabelForSize(size);
    return labels;
}
