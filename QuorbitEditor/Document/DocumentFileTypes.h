#pragma once

#include "Platform/Image/BitmapFileType.h"

#include <QString>

#include <functional>
#include <memory>

class MediaDocument;

// The editor's one table of file types: which files it opens and in which kind of document,
// the bitmap encoding of a type, and the type used when documents are copied or dragged out.
// Identifiers compare exactly (a type that merely conforms to PNG is not PNG).
class DocumentFileTypes {
public:
    DocumentFileTypes() = delete;

    static constexpr const char* kProjectType = "com.korvane.vistproj";
    static constexpr const char* kPNGType = "public.png";
    static constexpr const char* kJPEGType = "public.jpeg";
    static constexpr const char* kJPEG2000Type = "public.jpeg-2000";
    static constexpr const char* kTIFFType = "public.tiff";
    static constexpr const char* kBMPType = "com.microsoft.bmp";
    static constexpr const char* kGIFType = "com.compuserve.gif";
    static constexpr const char* kMPEG4Type = "public.mpeg-4";
    static constexpr const char* kQuickTimeType = "com.apple.quicktime-movie";
    static constexpr const char* kM4VType = "com.apple.m4v-video";
    // The editor's own default: the type identifier copied and dragged documents take.
    static constexpr const char* kPasteDragFileTypeKey = "pasteDragFileType";

    static bool isSupportedImageUTType(const QString& type);
    static bool isSupportedVideoUTType(const QString& type);
    static bool isSupportedGIFUTType(const QString& type);
    static bool isSupportedUTType(const QString& type);

    // The file's type is GIF; false for a file that cannot be read.
    static bool urlIsGIF(const QString& path);
    static bool isSupportedImageGIF(const QString& path);
    static bool isSupportedAnimatedGIF(const QString& path);

    // Any identifier without its own encoding gives TIFF.
    static Platform::BitmapFileType fileTypeFromUTType(const QString& type);
    static bool transparencyIsSupportedByUTType(const QString& type);

    // The stored paste and drag type as it is (PNG stored and returned when there is none).
    static QString defaultPasteDragUTType();
    static Platform::BitmapFileType defaultPasteDragImageRepFileTypeKey();
    static QString defaultPasteDragExtension();
    static QString extensionFromAppleExtension(const QString& extension);
    // "png - (PNG image)": the extension as menus show it and the type's description.
    static QString humanReadableStringForUTIType(const QString& type);

    // Makers of the documents of other subsystems, given the file and its type; a maker
    // answers none when the file cannot be read. Registered at start-up; until then such
    // files get no document.
    using DocumentMaker =
        std::function<std::shared_ptr<MediaDocument>(const QString& path, const QString& type)>;
    enum class DocumentKind { Video, AnimatedGIF };
    static void registerDocumentMaker(DocumentKind kind, DocumentMaker maker);

    // A new document for the file, not yet registered with the document controller, or none
    // for a file of another type, an unreadable one or one that does not read.
    static std::shared_ptr<MediaDocument> documentInstanceForURL(const QString& path);
};
