#pragma once

#include "Platform/Core/Error.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class EditorDocumentController;
class ImageDocument;

// Stands in for the library's import of pending captures until the library exists: each
// capture file the helper left in the pending-captures folder becomes an image document in
// the autosave folder, shown in the editor, oldest first, and its file is deleted. A file
// that cannot be read is set aside (renamed with ".unreadable"), never deleted and never
// tried again on every import.
class PendingCaptureImporterStandIn {
public:
    // The capture files waiting, oldest first (by their time of writing, then by name).
    static QStringList pendingCaptureFiles(const QString& folder);

    // Converts every waiting capture; the number of documents opened.
    static int processAnyPendingCaptures(EditorDocumentController& documents, bool show = true);
    // Converts one file; the new document, or none with the error (the file is set aside).
    static std::shared_ptr<ImageDocument> importCaptureFile(EditorDocumentController& documents,
                                                            const QString& path, bool show,
                                                            Platform::Error* error = nullptr);
    static bool isCaptureFile(const QString& path);
};
