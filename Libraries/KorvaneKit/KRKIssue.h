#pragma once

#include <QImage>
#include <QList>
#include <QString>

// The issues of one file in an issue list: errors, warnings and information, each with its text and
// the file it points to (empty for none).
class KRKIssue {
public:
    enum class Kind { Error, Warning, Info };
    struct Detail {
        Kind kind = Kind::Info;
        QString text;
        QString url;
        bool operator==(const Detail& other) const = default;
    };

    explicit KRKIssue(const QString& url) : m_url(url) {}
    QString url() const { return m_url; }

    // The client data is carried by the kit's list views; this list has none to carry.
    void addErrorDetails(const QString& text, const QString& url, const void* clientData);
    void addWarningDetails(const QString& text, const QString& url, const void* clientData);
    void addInfoDetails(const QString& text, const QString& url, const void* clientData);
    const QList<Detail>& details() const { return m_details; }
    // The picture of the file in the list; null for none.
    const QImage& thumbnail() const { return m_thumbnail; }
    void setThumbnail(const QImage& image) { m_thumbnail = image; }

private:
    QString m_url;
    QImage m_thumbnail;
    QList<Detail> m_details;
};
