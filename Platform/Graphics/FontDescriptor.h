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

    bool operator==(const FontDescriptor& other) const = default;

private:
    QString m_name;
    double m_pointSize = 0.0;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::FontDescriptor)
