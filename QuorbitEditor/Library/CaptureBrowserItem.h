#pragma once

#include <functional>

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

// One library item per capture file. Type and capture metadata are read once, at creation,
// but for the recognised text, which background recognition writes later; dates, size, tags
// and that text are read again when the file's attribute-change time moves, so renaming,
// retagging, recognising or editing a file shows on the next filter pass or redraw.
class CaptureBrowserItem {
public:
    enum TypeCategory : quint32 { Image = 0, Video = 1, AnimatedGIF = 2, Unclassified = 3 };
    static constexpr const char* kFavoritesTag = "Vistrel Favorites";

    explicit CaptureBrowserItem(const QString& fileURL);

    QString fileURL() const { return m_fileURL; }
    void setFileURL(const QString& path) { m_fileURL = path; }
    quint32 typeCategory() const { return m_typeCategory; }
    QString application() const { return m_application; }
    void setApplication(const QString& value) {
        m_application = value;
        m_foldedApplication = m_fold ? m_fold(value) : value;
    }
    QString webURL() const { return m_webURL; }
    QString ocrText() const { return m_ocrText; }
    void setOcrText(const QString& value) {
        m_ocrText = value;
        m_foldedOcrText = m_fold ? m_fold(value) : value;
    }
    QString languageCode() const { return m_languageCode; }
    void setLanguageCode(const QString& value) { m_languageCode = value; }
    bool hovering() const { return m_hovering; }
    void setHovering(bool hovering) { m_hovering = hovering; }

    // What one statx tells of the file, and its tags, read again only when the file's
    // attribute-change time moved (a tag write moves it), so a filter pass over many items
    // costs one system call per item.
    struct Facts {
        QDateTime modified;
        QDateTime created;
        qint64 size = 0;
        QStringList tags;
        QStringList foldedTags; // with the folder set
    };
    const Facts& facts() const;
    // The facts as last read, without asking the file (read once when never read): what a
    // redraw uses, since the folder coordinator reports each change.
    const Facts& knownFacts() const;
    int knownVersion() const { return m_version; }
    // The case- and diacritic-folded forms the search compares, made once.
    QString foldedTitle() const;
    QString foldedApplication() const { return m_foldedApplication; }
    QString foldedWebURL() const { return m_foldedWebURL; }
    QString foldedOcrText() const { return m_foldedOcrText; }
    void setFolder(std::function<QString(const QString&)> fold);
    bool hasFolder() const { return bool(m_fold); }

    QString imageUID() const { return m_fileURL; }
    QString imageTitle() const;
    QString imageSubtitle() const;
    QDateTime modifiedDate() const;
    QDateTime createdDate() const;
    qint64 fileSize() const;
    QStringList tags() const;
    bool favorited() const;
    // From the known facts, for redraws.
    bool knownFavorited() const;
    static bool isFavorite(const QStringList& tags);
    // Bumped whenever the file's attribute-change time differs from the one last seen, so a
    // grid knows to draw the cell again.
    int imageVersion();

private:
    std::optional<QDateTime> readAttributeChange() const;
    // Dates, size and the attribute-change time from one statx; false when the file is gone.
    bool statFile() const;
    void refoldTags() const;

    QString m_fileURL;
    quint32 m_typeCategory = Unclassified;
    QString m_application;
    QString m_webURL;
    mutable QString m_ocrText;
    QString m_languageCode;
    bool m_hovering = false;
    std::optional<QDateTime> m_lastAttributeModified;
    mutable Facts m_facts;
    mutable qint64 m_factsChange = -1;
    mutable QString m_foldedTitle;
    mutable QString m_foldedTitleOf;
    std::function<QString(const QString&)> m_fold;
    QString m_foldedApplication;
    QString m_foldedWebURL;
    mutable QString m_foldedOcrText;
    int m_version = 0;
};
