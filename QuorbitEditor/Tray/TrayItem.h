#pragma once

#include "Platform/Core/Object.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class MediaDocument;

namespace Platform {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace Platform

// One entry of the recent-captures tray: a document file with what it takes to draw the
// entry without opening the document (thumbnail, canvas size, badge, the last time it was
// seen), a persistent file reference that follows the file through renames and moves, and
// the open document while there is one (held weakly: the document controller owns it).
// Archived in the tray's archive under "TrayItem", always written as version 1.3. Main
// thread.
class TrayItem : public Platform::Object {
public:
    static constexpr const char* kClassName = "TrayItem";
    static constexpr float kCurrentVersion = 1.3f;
    // The archive keys.
    static constexpr const char* kVersionKey = "trayDocumentVersion";
    static constexpr const char* kAliasKey = "trayDocumentAlias";
    static constexpr const char* kPathKey = "trayDocumentPath";
    static constexpr const char* kThumbnailKey = "trayDocumentThumbnail";
    static constexpr const char* kLastSeenDateKey = "trayDocumentLastSeenDate";
    static constexpr const char* kCanvasSizeKey = "trayDocumentCanvasSize";
    static constexpr const char* kBadgeKey = "trayDocumentBadge";

    TrayItem();
    // The item of an open document, seen now.
    static std::shared_ptr<TrayItem> withDocument(const std::shared_ptr<MediaDocument>& document);
    // An item for a file whose document is still being prepared; no reference yet.
    static std::shared_ptr<TrayItem> withDelayedLoading(const QString& path);
    static void registerArchiveClass();
    // Where the archive's legacy items look for files of a moved library folder, and the
    // folders a reference is searched in beside the file's last folder and the trash.
    static void setLibraryFolderProvider(std::function<QString()> provider);

    QString className() const override { return QString::fromLatin1(kClassName); }
    QString description() const override;

    float documentTrayVersion() const { return m_version; }
    // The open document, none while the item is not loaded; never opens anything.
    std::shared_ptr<MediaDocument> document() const { return m_document.lock(); }
    bool editorDocLoaded() const { return document() != nullptr; }
    // Holds the document (weakly) and, unless the item is loading, follows it.
    void setEditorDoc(const std::shared_ptr<MediaDocument>& document);
    // Takes the document's file, size, edited state, badge and thumbnail now.
    void updateSelf();
    // Stops following the document before it closes.
    void prepareToClose();

    bool isLoading() const { return m_loading; }
    void setLoading(bool loading) { m_loading = loading; }
    QDateTime documentLastSeenDate() const { return m_lastSeen; }
    void setDocumentLastSeenDate(const QDateTime& date) { m_lastSeen = date; }
    QString documentURL() const { return m_path; }
    // A new file renews the reference.
    void setDocumentURL(const QString& path);
    QByteArray bookmark() const { return m_bookmark; }
    void loadBookmark();
    QImage documentThumbnail() const;
    void setDocumentThumbnail(const QImage& thumbnail) { m_thumbnail = thumbnail; }
    QSizeF documentCanvasSize() const;
    void setDocumentCanvasSize(const QSizeF& size) { m_canvasSize = size; }
    bool documentEdited() const;
    std::shared_ptr<Platform::Object> associatedImageController() const {
        return m_imageController;
    }
    void setAssociatedImageController(std::shared_ptr<Platform::Object> controller) {
        m_imageController = std::move(controller);
    }

    // The badge as shown: the loaded document's, else none for a project of the library, the
    // stored badge, or the file's extension.
    QString documentBadge() const;
    // Stores the badge, with the file's extension after it when it does not hold it.
    void setDocumentBadge(const QString& badge);
    QString storedBadge() const { return m_badge; }
    // What the item keeps for drawing while its document is not loaded.
    const QImage& cachedThumbnail() const { return m_thumbnail; }
    bool cachedEdited() const { return m_edited; }
    QString tooltipForItem() const;
    QString documentPathExtension() const;
    bool isVideo() const;

    // Whether the file is still reachable; follows a moved file, drops the reference of a
    // file in the trash and forgets both for a file found nowhere.
    bool verifyAndFixDocumentPath();
    // Whether this is the document's item.
    bool compareTrayItemDocumentToDoc(const std::shared_ptr<MediaDocument>& document) const;

    bool decode(Platform::KeyedUnarchiver& coder);
    void encode(Platform::KeyedArchiver& coder) const;

private:
    float m_version = kCurrentVersion;
    std::weak_ptr<MediaDocument> m_document;
    QString m_badge;
    bool m_edited = false;
    bool m_loading = false;
    QDateTime m_lastSeen;
    QString m_path;
    QImage m_thumbnail;
    std::shared_ptr<Platform::Object> m_imageController;
    QByteArray m_bookmark;
    QSizeF m_canvasSize;
};
