#pragma once

#include "Platform/Desktop/PasteboardOwner.h"

#include <QList>
#include <QString>

#include <memory>

class ImageDocument;
class MediaDocument;

// Owns the types of one or more whole documents on a pasteboard and produces their data:
// the document archive, the document in the paste/drag type, and file names of copies
// written into the private temporary folder.
class WholeDocPasteboardProvider : public Platform::PasteboardOwner {
public:
    static std::shared_ptr<WholeDocPasteboardProvider>
    providerForDocument(const std::shared_ptr<MediaDocument>& document);
    static std::shared_ptr<WholeDocPasteboardProvider>
    providerForDocuments(const QList<std::shared_ptr<MediaDocument>>& documents);

    // The one document; none for a provider of several.
    const std::shared_ptr<MediaDocument>& doc() const { return m_doc; }
    const QList<std::shared_ptr<MediaDocument>>& docs() const { return m_docs; }

    QByteArray provideData(Platform::Pasteboard& pasteboard, const QString& type) override;
    // Writes the data of `type` onto the pasteboard; nothing for a type it cannot give.
    void provideDataForType(Platform::Pasteboard& pasteboard, const QString& type);

    bool isVistProjType() const;
    // A project, or a document without a file or a known file type.
    static bool isVistProjTypeForDocument(const MediaDocument& document);
    // Writes the document to `path` (nothing when it is the document's own file); true when
    // a file was written.
    static bool writeToDestination(const QString& path, MediaDocument& document);
    // The file name the document is written under for a drag or file names.
    static QString fileNameForDocument(const MediaDocument& document);
    // A drop into a folder: writes the document under a free name there (an existing file
    // of the name is kept) and answers the name used; empty when nothing was written.
    QStringList namesOfPromisedFilesDroppedAtDestination(const QString& folder);

    // A video's file copied to a new file at `to` on a worker, while the "Copying video..."
    // sheet shows (not for an animated GIF) and the window goes on painting; its Cancel stops
    // the copy. Returns once the copy has ended: true when the whole file is there; after a
    // failure or a cancel nothing is left at `to`.
    static bool copyVideoFile(const QString& from, const QString& to, bool showSheet = true);
    // The bytes copied at a time; a cancel is seen between two of them.
    static constexpr qint64 kVideoCopyChunk = 1024 * 1024;

    // The data of one type, as a pasteboard would ask for it (a drag's data, made at once).
    QByteArray dataForType(const QString& type);

private:
    // The document's file data in the type the path stands for (the paste/drag type for a
    // project or a document without a file).
    static QByteArray fileDataForPath(const QString& path, ImageDocument& document);
    QByteArray fileNamesData();

    std::shared_ptr<MediaDocument> m_doc;
    QList<std::shared_ptr<MediaDocument>> m_docs;
};
