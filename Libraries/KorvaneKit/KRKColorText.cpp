/*
 * Turns colours into hexadecimal text with alpha first and reads such text back; both directions
 * work in bytes of 0 to 255 per component.
 */
#include "Libraries/KorvaneKit/KRKColorText.h"

#include <algorithm>
#include <cmath>

namespace KRKColorText {

namespace {

int byteOf(double component) {
    // NaN and infinities become 0, since clamping leaves NaN as it is and rounding it gives no
    // usable integer; 0.5 becomes lround(127.5) = 128.
    const double clamped = std::isfinite(component) ? std::clamp(component, 0.0, 1.0) : 0.0;
    return int(std::lround(clamped * 255.0));
}

} // namespace

QString argbHexString(const Platform::Color& color) {
    const QColor rgb = color.resolved().toQColor().toRgb();
    const auto hex = [](int value) {
        return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
    };
    return (QStringLiteral("#") + hex(byteOf(rgb.alphaF())) + hex(byteOf(rgb.redF())) +
            hex(byteOf(rgb.greenF())) + hex(byteOf(rgb.blueF())))
        .toUpper();
}

std::optional<Platform::Color> colorFromARGBHexString(const QString& text) {
    QStringView digits(text);
    if (digits.startsWith(QLatin1Char('#')))
        digits = digits.mid(1);
    if (digits.size() != 6 && digits.size() != 8)
        return std::nullopt;
    quint32 value = 0;
    for (const QChar c : digits) {
        const int d = c.isDigit()                                        ? c.unicode() - '0'
                      : (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ? c.unicode() - 'a' + 10
                      : (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ? c.unicode() - 'A' + 10
                                                                         : -1;
        if (d < 0)
            return std::nullopt;
        // Each digit shifts the earlier ones up four bits: "80FF0000" ends as alpha 0x80 = 128,
        // red 255, green 0 and blue 0.
        value = value << 4 | quint32(d);
    }
    // Six digits leave the top byte zero, which would read as fully transparent, so opaque is
    // filled in here.
    const int alpha = digits.size() == 8 ? int(value >> 24 & 0xff) : 255;
    return Platform::Color::rgb((value >> 16 & 0xff) / 255.0, (value >> 8 & 0xff) / 255.0,
                                (value & 0xff) / 255.0, alpha / 255.0);
}

} // namespace KRKColorText
