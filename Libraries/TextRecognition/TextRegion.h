#pragma once

#include "Platform/Graphics/AttributedString.h"
#include "Platform/Graphics/Color.h"

#include <QRectF>
#include <QString>
#include <QVariantMap>

// One recognised paragraph: its rectangle in image pixels (origin top left), its text,
// font and colours.
class TextRegion {
public:
    TextRegion(const QRectF& pixelBounds, const QString& text, const QString& fontName,
               double fontSize, const Platform::Color& foregroundColor,
               const Platform::Color& backgroundColor);

    const QString& text() const { return m_text; }
    const QString& fontName() const { return m_fontName; }
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size) { m_fontSize = size; }
    const Platform::Color& foregroundColor() const { return m_foregroundColor; }
    const Platform::Color& backgroundColor() const { return m_backgroundColor; }
    const QRectF& pixelBounds() const { return m_pixelBounds; }

    // The font when one of that name is installed, and the text colour.
    QVariantMap attributes() const;
    Platform::AttributedString attributedString();
    // Fits the font so the text and a 10-point margin span the region's width at `scale`,
    // storing the new size. A region without width, or a scale that is not positive, keeps
    // its size.
    Platform::AttributedString attributedStringWithScale(double scale);
    QString description() const;

private:
    QString m_text;
    QString m_fontName;
    double m_fontSize;
    Platform::Color m_foregroundColor;
    Platform::Color m_backgroundColor;
    QRectF m_pixelBounds;
};
