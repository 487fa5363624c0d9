#pragma once

#include "Platform/Core/Error.h"
#include "QuorbitEditor/Document/LibraryProtocol.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class ImageDocument;

// Brings outside files into the library folder (the autosave folder): copies or moves single
// files there under free names, never replacing a file, and imports a list the way the
// library keeps it: project files, animated GIFs and movies as files, every other image as a
// new project file. Each call reports what did not arrive: an empty path, or an import
// result without that file. Main thread.
class LibraryFileImporter : public LibraryProtocol {
public:
    // The copy in the library folder; empty when no copy arrived there.
    QString copyURLIntoLibraryWithFileURL(const QString& path) override;
    // The file moved into the library folder under a free name; empty when it did not move,
    // with the reason in `error`.
    static QString moveURLIntoLibraryWithFileURL(const QString& path,
                                                 Platform::Error* error = nullptr);
    static QString copyIntoLibrary(const QString& path, Platform::Error* error = nullptr);
    // The library files of the imported entries, in input order; files of other types and
    // images that cannot be read are left out.
    QStringList importFileURLsIntoLibraryWithFileURLs(const QStringList& paths) override;
    // Ordered by their files' creation dates, oldest first; documents without a date last.
    static void sortDocumentsByDateCreated(QList<std::shared_ptr<ImageDocument>>& documents);
};
