#include "Platform/Graphics/FontDescriptor.h"

namespace Platform {

QFont FontDescriptor::toQFont() const {
    const qsizetype dash = m_name.indexOf(QLatin1Char('-'));
    const QString family = dash > 0 ? m_name.left(dash) : m_name;
    const QString style = dash > 0 ? m_name.mid(dash + 1) : QString();
    QFont font(family);
    if (m_pointSize > 0)
        font.setPointSizeF(m_pointSize);
    font.setBold(style.contains(QLatin1String("Bold"), Qt::CaseInsensitive));
    font.setItalic(style.contains(QLatin1String("Italic"), Qt::CaseInsensitive) ||
                   style.contains(QLatin1String("Oblique"), Qt::CaseInsensitive));
    return font;
}

} // namespace Platform
