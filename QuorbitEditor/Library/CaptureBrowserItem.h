#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

// One library item per capture file. Type and capture metadata are read once, at creation;
// dates, size and tags are read from the file on each access, so renaming, retagging or
// editing a file shows on the next filter pass or redraw.
class CaptureBrowserItem {
public:
    enum TypeCategory : quint32 { Image = 0, Video = 1, AnimatedGIF = 2, Unclassified = 3 };
    static constexpr const char* kFavoritesTag = "Vistrel Favorites";

    explicit CaptureBrowserItem(const QString& fileURL);

    QString fileURL() const { return m_fileURL; }
    void setFileURL(const QString& path) { m_fileURL = path; }
    quint32 typeCategory() const { return m_typeCategory; }
    QString application() const { return m_application; }
    void setApplication(const QString& value) { m_application = value; }
    QString webURL() const { return m_webURL; }
    QString ocrText() const { return m_ocrText; }
    void setOcrText(const QString& value) { m_ocrText = value; }
    QString languageCode() const { return m_languageCode; }
    void setLanguageCode(const QString& value) { m_languageCode = value; }
    bool hovering() const { return m_hovering; }
    void setHovering(bool hovering) { m_hovering = hovering; }

    QString imageUID() const { return m_fileURL; }
    QString imageTitle() const;
    QString imageSubtitle() const;
    QDateTime modifiedDate() const;
    QDateTime createdDate() const;
    qint64 fileSize() const;
    QStringList tags() const;
    bool favorited() const;
    // Bumped whenever the file's attribute-change time differs from the one last seen, so a
    // grid knows to draw the cell again.
    int imageVersion();

private:
    std::optional<QDateTime> readAttributeChange() const;

    QString m_fileURL;
    quint32 m_typeCategory = Unclassified;
    QString m_application;
    QString m_webURL;
    QString m_ocrText;
    QString m_languageCode;
    bool m_hovering = false;
    std::optional<QDateTime> m_lastAttributeModified;
    int m_version = 0;
};
