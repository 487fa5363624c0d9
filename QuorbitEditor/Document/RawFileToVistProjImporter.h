#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Graphics/Bitmap.h"

#include <QString>

#include <functional>
#include <optional>

// Turns one file downloaded by the cloud-drive import into editor content: an image becomes
// a capture hand-off file that the pending-capture conversion picks up; a project, GIF or
// movie is moved into the autosave folder under a free name and opened there. A file that
// cannot be taken in is reported to the user, never passed on as if it had been. Class
// operations only; main thread.
class RawFileToVistProjImporter {
public:
    RawFileToVistProjImporter() = delete;

    static constexpr const char* kApplicationName = "Google Drive";
    static constexpr const char* kCaptureExtension = "vistrelimagecapture";

    // What the import hands on to subsystems built elsewhere; the editor installs them at
    // start-up. Until then the opening steps do nothing; an image still becomes a capture
    // archive, written by the capture archive's writer.
    struct Services {
        // Makes an image capture of the bitmap (scale 1, fresh capture metadata whose
        // application name is `applicationName`) and keyed-archives it as the root object at
        // `path`. Without one, CaptureArchive::writeCaptureArchive does.
        std::function<bool(const Platform::Bitmap& bitmap, const QString& applicationName,
                           const QString& path, Platform::Error* error)>
            writeImageCapture;
        // Converts the pending captures (the conversion of the library).
        std::function<void()> processAnyPendingCaptures;
        // Opens an animated GIF or a movie as its own kind of document.
        std::function<void(const QString& path)> addAnimatedGIFDocument;
        std::function<void(const QString& path)> addVideoDocument;
        // Opens a file from within the program, displayed (the document controller).
        std::function<void(const QString& path)> openDocumentFromWithinVistrel;
    };
    static void setServices(Services services);
    static const Services& services();

    // Takes the file in by the type its extension names. True when it was handed on; false
    // when it was rejected, after the alert.
    static bool importRawFileAtFileURL(const QString& path);

    // Moves the file into the autosave folder in use under its own name, or the next free
    // " (n)" name when that is taken; none when the move failed (logged). A file already
    // there is never replaced and never opened in place of the moved one.
    static std::optional<QString> copyFileToAutosaveDirectory(const QString& path,
                                                              Platform::Error* error = nullptr);

    // Writes the capture of `bitmap` to `path`, then asks the pending-capture conversion to
    // run. False, with the error, when no capture file could be written.
    static bool writeCaptureInfo(const Platform::Bitmap& bitmap, const QString& applicationName,
                                 const QString& path, Platform::Error* error = nullptr);

    // Logs "FileProcessor rejected file:%@" and shows the "Unable to open file" alert.
    static void rejectFile(const QString& path);
};
