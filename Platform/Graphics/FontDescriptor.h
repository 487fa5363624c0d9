#pragma once

#include <QFont>
#include <QMetaType>
#include <QString>

namespace Platform {

// A font as documents name it: the PostScript-style name and the point size. Which face
// the system finds for the name is decided when the text is laid out.
class FontDescriptor {
public:
    FontDescriptor() = default;
    FontDescriptor(const QString& name, double pointSize) : m_name(name), m_pointSize(pointSize) {}

    QString name() const { return m_name; }
    double pointSize() const { return m_pointSize; }

    // The Qt font for the name: the family before a "-Style" suffix, bold and italic from
    // the style words.
    QFont toQFont() const;

    // Whether text in the named font is laid out in that font or a stand-in the system names
    // for it (fontconfig's metric aliases: Arial in Liberation Sans), rather than the default
    // face any unknown name falls to. The name is a family ("DejaVu Sans") or a PostScript
    // name ("DejaVuSans-Bold", "Arial-BoldMT"). False without a GUI application.
    static bool isInstalled(const QString& name);

    bool operator==(const FontDescriptor& other) const = default;

private:
    QString m_name;
    double m_pointSize = 0.0;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::FontDescriptor)
