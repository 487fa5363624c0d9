#pragma once

#include <QMetaType>
#include <QString>
#include <QVariantMap>
#include <QVector>

namespace Platform {

// Text with attributes over runs of characters (UTF-16 units). Attribute names are the
// stored ones ("NSFont", "NSColor", "NSParagraphStyle", "NSShadow", ...); values are the
// graphics value types (FontDescriptor, Color, ParagraphStyle, Shadow) or plain values.
class AttributedString {
public:
    struct Run {
        qsizetype length = 0;
        QVariantMap attributes;
        bool operator==(const Run& other) const = default;
    };

    AttributedString() = default;
    explicit AttributedString(const QString& text, const QVariantMap& attributes = {});

    const QString& string() const { return m_string; }
    // Runs cover the text from its start; their lengths add up to its length.
    const QVector<Run>& runs() const { return m_runs; }
    // Appends text with its attributes, merging with the last run when they are equal.
    void append(const QString& text, const QVariantMap& attributes);
    QVariantMap attributesAt(qsizetype index) const;

    bool operator==(const AttributedString& other) const = default;

private:
    QString m_string;
    QVector<Run> m_runs;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::AttributedString)
