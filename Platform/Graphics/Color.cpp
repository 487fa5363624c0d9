/*
 * Keeps every colour model on the same red, green and blue fields, a white one filling all three
 * with its level, so conversion to Qt needs no case for white. A catalogue colour also holds a
 * resolved copy of its fallback, and both resolved() and toQColor() answer from that copy.
 */
#include "Platform/Graphics/Color.h"

namespace Platform {

Color Color::rgb(double red, double green, double blue, double alpha, Space space) {
    Color c;
    c.m_model = Model::Rgb;
    c.m_space = space;
    c.m_red = red;
    c.m_green = green;
    c.m_blue = blue;
    c.m_alpha = alpha;
    return c;
}

Color Color::white(double white, double alpha, Space space) {
    Color c;
    c.m_model = Model::White;
    c.m_space = space;
    c.m_red = c.m_green = c.m_blue = white;
    c.m_alpha = alpha;
    return c;
}

Color Color::catalog(const QString& catalogName, const QString& colorName, const Color& fallback) {
    Color c = fallback.resolved();
    // Copied while the model is still the fallback's own. As resolved() has already unwrapped a
    // catalogue fallback, one lookup is enough later, and the components left in this colour are
    // what equality compares.
    c.m_fallback = std::make_shared<const Color>(c);
    c.m_model = Model::Catalog;
    c.m_catalogName = catalogName;
    c.m_colorName = colorName;
    return c;
}

Color Color::fromQColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return Color::rgb(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

Color Color::resolved() const {
    if (m_model == Model::Catalog && m_fallback)
        return *m_fallback;
    return *this;
}

QColor Color::toQColor() const {
    // Without copying the colour: styles are compared through this by the hundred.
    const Color& c = m_model == Model::Catalog && m_fallback ? *m_fallback : *this;
    return QColor::fromRgbF(static_cast<float>(c.m_red), static_cast<float>(c.m_green),
                            static_cast<float>(c.m_blue), static_cast<float>(c.m_alpha));
}

bool Color::operator==(const Color& other) const {
    if (m_model != other.m_model || m_space != other.m_space || m_alpha != other.m_alpha ||
        m_red != other.m_red || m_catalogName != other.m_catalogName ||
        m_colorName != other.m_colorName)
        return false;
    // The level was compared as red above, and green and blue only repeat it.
    if (m_model == Model::White)
        return true;
    return m_green == other.m_green && m_blue == other.m_blue;
}

} // namespace Platform
