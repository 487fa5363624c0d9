#include "Platform/Graphics/FontDescriptor.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

namespace Platform {

namespace {

QString withoutBlanks(QString text) {
    text.remove(QLatin1Char(' '));
    return text;
}

// The family the font system lays a family name out in, without borrowing glyphs elsewhere.
QString resolvedFamily(const QString& family) {
    QFont font(family);
    font.setStyleStrategy(QFont::NoFontMerging);
    return QFontInfo(font).family();
}

} // namespace

bool FontDescriptor::isInstalled(const QString& name) {
    if (name.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QStringList families = QFontDatabase::families();
    // A family that itself holds a dash is found whole before the name is read as
    // family-style; a PostScript family drops the blanks ("DejaVuSans" for "DejaVu Sans").
    if (families.contains(name, Qt::CaseInsensitive))
        return true;
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    const QString family = dash > 0 ? name.left(dash) : name;
    const QString compact = withoutBlanks(family);
    for (const QString& each : families)
        if (withoutBlanks(each).compare(compact, Qt::CaseInsensitive) == 0)
            return true;
    // An alias lays out in another family than a name nothing answers to, which falls to the
    // default face.
    static const QString fallback = resolvedFamily(QStringLiteral("Vistrel No Such Family"));
    const QString resolved = resolvedFamily(family);
    return !resolved.isEmpty() && resolved.compare(fallback, Qt::CaseInsensitive) != 0;
}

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
