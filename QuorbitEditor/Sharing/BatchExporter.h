#pragma once

#include "Platform/Core/Error.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Exports of captures into image files.
class BatchExporter {
public:
    BatchExporter() = delete;

    static constexpr const char* kPreviousExportFileTypeKey = "kPreviousExportFileType";

    // One capture converted into the type its destination's extension names: a project to a
    // project is copied as it is, a picture to a project becomes a new project, anything to a
    // PDF is rendered as a one-page document, a project to a bitmap type (PNG, JPEG, TIFF, ...)
    // is rendered, a picture is re-encoded. Written as one step: on failure no file is left at
    // the destination, and an existing file is replaced only by a conversion.
    static bool exportFrom(const QString& source, const QString& destination,
                           Platform::Error* error = nullptr);

    // The names the exports of `sources` into `folder` take: "<name>_<n>.<extension>" when
    // numbered, the typed name for a single file, otherwise each source's own name; movies and
    // animated pictures keep their own extension. A name taken in the folder, or by an earlier
    // export of the same run, gets " (2)", " (3)", ... before its extension.
    static QStringList destinationsFor(const QStringList& sources, const QString& folder,
                                       const QString& extension, const QString& name,
                                       bool numbered);

    struct Outcome {
        int requested = 0;
        QStringList written;  // destinations, in the order of the sources
        QStringList failures; // "<source name>: <reason>"
    };
    // The conversions of sources[i] to destinations[i]: copies and pictures on a thread pool,
    // projects on the main thread one per turn of the event loop (their documents live there).
    // `done` runs on the main thread once the last file is done. A destination found taken
    // when its file is written moves on to the next free " (n)" name.
    static void exportFiles(const QStringList& sources, const QStringList& destinations,
                            std::function<void(const Outcome&)> done);

    // "Exported 3 files." or, when some failed, "Exported 2 of 3 files." with each failure.
    static QString completionMessage(const Outcome& outcome);

    // Asks for the folder, the format and the names, then exports the files and tells the
    // user, through the output notifications, once the last one is done. Cancel exports
    // nothing and tells nothing.
    static void promptAndExport(const QStringList& sources, QWidget* parent);
};
