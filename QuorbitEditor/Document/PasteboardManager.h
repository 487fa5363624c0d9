#pragma once

#include "QuorbitEditor/Document/ImageDocumentData.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <QHash>

namespace Platform {
class Pasteboard;
class PasteboardOwner;
} // namespace Platform
class ImageDocument;
class VistrelImageCapture;
class MediaDocument;
class SubDocPasteboardProvider;
class WholeDocPasteboardProvider;

// The one way documents and selections go onto a pasteboard: declares the types and hands
// their data to a provider that owns them. Also the lists of file types read and written
// through pasteboards and drags. Main thread.
class PasteboardManager {
public:
    using ObjectList = ImageDocumentData::ObjectList;
    // Shows the notice of a finished copy (title, message); the editor installs its own.
    using CopiedNoticeHandler = std::function<void(const QString& title, const QString& message)>;

    static PasteboardManager& sharedPasteboardManager();
    PasteboardManager(const PasteboardManager&) = delete;
    PasteboardManager& operator=(const PasteboardManager&) = delete;

    // The pasteboard names (MIME names) of the two private types and the paste/drag type.
    static QString documentType();
    static QString objectsType();
    static QString pasteDragType();

    // Copies a whole document: the document type and the paste/drag type, both given at once,
    // then the "Capture Copied" notice. A movie goes as a file: `movieFile` when given (the
    // movie written of its cuts), else the document's own. The manager keeps the provider of
    // each pasteboard's last copy alive, since pasteboards hold their owners weakly.
    std::shared_ptr<WholeDocPasteboardProvider>
    registerDocument(const std::shared_ptr<MediaDocument>& document,
                     Platform::Pasteboard& pasteboard, const QString& movieFile = {});
    // Copies the selected objects and areas as a small document of their own; no notice. The
    // Shift key inverts the downsizing preference; without `shiftHeld` the keyboard is asked.
    std::shared_ptr<SubDocPasteboardProvider>
    registerSelection(const ObjectList& selection, const std::shared_ptr<ImageDocument>& document,
                      Platform::Pasteboard& pasteboard,
                      std::optional<bool> shiftHeld = std::nullopt);
    // A tray drag: adds TIFF and the document type, provided only when a receiver asks.
    void registerPasteboardTypes(const std::shared_ptr<WholeDocPasteboardProvider>& provider,
                                 Platform::Pasteboard& pasteboard);
    // Makes a document of the capture and copies it whole to `pasteboard` (the general one
    // unless given).
    std::shared_ptr<WholeDocPasteboardProvider>
    registerCaptureInfo(const VistrelImageCapture& capture,
                        Platform::Pasteboard* pasteboard = nullptr);
    // Whether the type the extension stands for is readable.
    static bool supportsType(const QString& extension);
    void displayCopiedNotification();
    static void setCopiedNoticeHandler(CopiedNoticeHandler handler);

    static QStringList readableUTIs();
    static QStringList writableUTIs();

    // The copied-objects archive: a list of annotation objects, read back with the annotation
    // classes only; anything else (another class, a damaged archive) reads as none.
    static QByteArray archivedObjects(const ObjectList& objects);
    static std::optional<ObjectList> objectsFromArchive(const QByteArray& data);

private:
    PasteboardManager() = default;
    void keepOwner(Platform::Pasteboard& pasteboard,
                   const std::shared_ptr<Platform::PasteboardOwner>& owner);

    QHash<const Platform::Pasteboard*, std::shared_ptr<Platform::PasteboardOwner>> m_owners;
};
