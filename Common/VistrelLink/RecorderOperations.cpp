/*
 * Packs a rectangle into a dictionary of four named numbers and unpacks it again, with the same
 * keys in both directions.
 */
#include "Common/VistrelLink/RecorderOperations.h"

namespace RecorderOperations {

namespace {

const QString kX = QStringLiteral("X");
const QString kY = QStringLiteral("Y");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");

} // namespace

QVariantMap rectArgument(const QRectF& rect) {
    return {{kX, rect.x()}, {kY, rect.y()}, {kWidth, rect.width()}, {kHeight, rect.height()}};
}

std::optional<QRectF> rectFromArgument(const QVariant& argument) {
    if (argument.metaType() != QMetaType::fromType<QVariantMap>())
        return std::nullopt;
    const QVariantMap map = argument.toMap();
    double values[4];
    int i = 0;
    // The keys follow the order of QRectF's constructor, so each number lands in its own argument.
    // One missing or non-numeric entry rejects the whole rectangle, while additional keys are
    // ignored.
    for (const QString& key : {kX, kY, kWidth, kHeight}) {
        const QVariant value = map.value(key);
        // A number of either kind: the sender's property list may write a whole one as an
        // integer.
        if (!value.isValid() || !Platform::RemoteOperation::acceptsValue(Kind::Real, value))
            return std::nullopt;
        values[i++] = value.toDouble();
    }
    return QRectF(values[0], values[1], values[2], values[3]);
}

} // namespace RecorderOperations
