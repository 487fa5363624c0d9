#include "Libraries/TextRecognition/TextRegion.h"

#include "Libraries/TextRecognition/OCRUtils.h"
#include "Platform/Core/Format.h"
#include "Platform/Graphics/FontDescriptor.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace {

bool hasFontSupport() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

// The widest line of the text in the font, in points: measured on a 72-dpi device, where a
// point is a pixel as in the recognised image.
double textWidth(const QString& text, const QFont& font) {
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    const QFontMetricsF metrics(font, &device);
    double widest = 0.0;
    QString lines = text;
    lines.replace(QChar(0x2028), QLatin1Char('\n'));
    for (const QString& line : lines.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

} // namespace

TextRegion::TextRegion(const QRectF& pixelBounds, const QString& text, const QString& fontName,
                       double fontSize, const Platform::Color& foregroundColor,
                       const Platform::Color& backgroundColor)
    : m_text(text), m_fontName(fontName), m_fontSize(fontSize), m_foregroundColor(foregroundColor),
      m_backgroundColor(backgroundColor), m_pixelBounds(pixelBounds) {}

QVariantMap TextRegion::attributes() const {
    QVariantMap attributes;
    if (Platform::FontDescriptor::isInstalled(m_fontName))
        attributes.insert(OCRAttributes::kFont,
                          QVariant::fromValue(Platform::FontDescriptor(m_fontName, m_fontSize)));
    attributes.insert(OCRAttributes::kForegroundColor, QVariant::fromValue(m_foregroundColor));
    return attributes;
}

Platform::AttributedString TextRegion::attributedString() {
    return attributedStringWithScale(1.0);
}

Platform::AttributedString TextRegion::attributedStringWithScale(double scale) {
    const double regionWidth = m_pixelBounds.width();
    if (hasFontSupport() && regionWidth > 0.0 && scale > 0.0 && std::isfinite(scale) &&
        m_fontSize > 0.0) {
        // A region whose font is not installed is measured in the default family at its own
        // size, so the fit follows the size the engine saw.
        QFont font = Platform::FontDescriptor::isInstalled(m_fontName)
                         ? Platform::FontDescriptor(m_fontName, m_fontSize).toQFont()
                         : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPointSizeF(m_fontSize);
        const double factor = (textWidth(m_text, font) + 10.0) * scale / regionWidth;
        if (factor > 0.0 && std::isfinite(factor))
            m_fontSize = m_fontSize / factor;
    }
    return Platform::AttributedString(m_text, attributes());
}

QString TextRegion::description() const {
    const QString base =
        QStringLiteral("<TextRegion: 0x%1>").arg(reinterpret_cast<quintptr>(this), 0, 16);
    const QString rect = QStringLiteral("{{%1, %2}, {%3, %4}}")
                             .arg(m_pixelBounds.x())
                             .arg(m_pixelBounds.y())
                             .arg(m_pixelBounds.width())
                             .arg(m_pixelBounds.height());
    return Platform::format(QStringLiteral("%@ pixelBounds(%@); text(%@)"), base, rect, m_text);
}
