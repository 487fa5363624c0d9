/*
 * Answers questions about uniform types from one process-wide table, filled with the built-in
 * declarations on first use and extended by registerType. The table holds the declarations by
 * identifier and two reverse indexes, from extension and from MIME type, which add keeps in step
 * with them. Lookups run under the table's mutex, which is not recursive, so a public method that
 * calls another one does so without holding it. typeOfFile combines the file's kind on disk with
 * the extension index and the conformance walk.
 */
#include "Platform/Core/TypeIdentifiers.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>

#include <cerrno>
#include <mutex>
#include <sys/stat.h>

namespace Platform {

namespace {

QStringList list(std::initializer_list<const char*> items) {
    QStringList result;
    for (const char* item : items)
        result.append(QString::fromLatin1(item));
    return result;
}

TypeDeclaration declare(const char* identifier, std::initializer_list<const char*> conformsTo,
                        std::initializer_list<const char*> extensions,
                        std::initializer_list<const char*> mimeTypes, const char* description) {
    // Identifiers, extensions and MIME types are plain ASCII, so Latin-1 reads them; a description
    // may hold any UTF-8 text.
    return {QString::fromLatin1(identifier), list(conformsTo), list(extensions), list(mimeTypes),
            QString::fromUtf8(description)};
}

// Parents are named by text and looked up only when conformance is asked for, so a type may stand
// before its parents. The first extension and the first MIME type of an entry are the preferred
// ones, so their order inside a list matters.
const std::vector<TypeDeclaration>& builtInTypes() {
    static const std::vector<TypeDeclaration> types = {
        // The hierarchy.
        declare("public.item", {}, {}, {}, "Item"),
        declare("public.content", {}, {}, {}, "Content"),
        declare("public.data", {"public.item"}, {}, {"application/octet-stream"}, "Data"),
        declare("public.directory", {"public.item"}, {}, {}, "Folder"),
        declare("public.folder", {"public.directory"}, {}, {"inode/directory"}, "Folder"),
        declare("public.composite-content", {"public.content"}, {}, {}, "Document"),
        declare("public.archive", {"public.data"}, {}, {}, "Archive"),
        declare("public.image", {"public.data", "public.content"}, {}, {}, "Image"),
        declare("public.audiovisual-content", {"public.data", "public.content"}, {}, {},
                "Audiovisual content"),
        declare("public.movie", {"public.audiovisual-content"}, {}, {}, "Movie"),
        declare("public.text", {"public.data", "public.content"}, {}, {}, "Text"),
        // Images.
        declare("public.png", {"public.image"}, {"png"}, {"image/png"}, "PNG image"),
        declare("public.jpeg", {"public.image"}, {"jpeg", "jpg", "jpe"}, {"image/jpeg"},
                "JPEG image"),
        declare("public.jpeg-2000", {"public.image"}, {"jp2", "jpf", "jpx", "j2k"}, {"image/jp2"},
                "JPEG-2000 image"),
        declare("public.tiff", {"public.image"}, {"tiff", "tif"}, {"image/tiff"}, "TIFF image"),
        declare("com.microsoft.bmp", {"public.image"}, {"bmp"}, {"image/bmp"}, "Windows BMP image"),
        declare("com.compuserve.gif", {"public.image"}, {"gif"}, {"image/gif"}, "GIF image"),
        declare("public.heif", {"public.image"}, {"heif", "heifs"}, {"image/heif"}, "HEIF image"),
        declare("public.heic", {"public.heif"}, {"heic", "heics"}, {"image/heic"}, "HEIC image"),
        // Movies.
        declare("public.mpeg-4", {"public.movie"}, {"mp4", "mpeg4"}, {"video/mp4"}, "MPEG-4 movie"),
        declare("com.apple.quicktime-movie", {"public.movie"}, {"mov", "qt"}, {"video/quicktime"},
                "QuickTime movie"),
        declare("com.apple.m4v-video", {"public.mpeg-4"}, {"m4v"}, {"video/x-m4v"}, "MPEG-4 video"),
        // What the desktop's screencast tools write.
        declare("org.webmproject.webm", {"public.movie"}, {"webm"}, {"video/webm"}, "WebM movie"),
        declare("org.matroska.mkv", {"public.movie"}, {"mkv"}, {"video/x-matroska"},
                "Matroska movie"),
        // Documents and text.
        declare("com.adobe.pdf", {"public.data", "public.composite-content"}, {"pdf"},
                {"application/pdf"}, "PDF document"),
        declare("public.html", {"public.text"}, {"html", "htm"}, {"text/html"}, "HTML document"),
        declare("public.rtf", {"public.text"}, {"rtf"}, {"text/rtf", "application/rtf"},
                "Rich Text document"),
        declare("public.plain-text", {"public.text"}, {"txt", "text"}, {"text/plain"},
                "Plain text document"),
        declare("public.utf8-plain-text", {"public.plain-text"}, {}, {"text/plain;charset=utf-8"},
                "Unicode text"),
        declare("public.url", {"public.data"}, {}, {}, "URL"),
        declare("public.file-url", {"public.url"}, {}, {"text/uri-list"}, "File URL"),
        declare("public.zip-archive", {"public.archive"}, {"zip"}, {"application/zip"},
                "Zip archive"),
        // The system's own types.
        declare("com.korvane.vistproj", {"public.image", "public.data"}, {"vistproj"},
                {"application/x-vistproj"}, "Vistrel Project"),
        declare("com.korvane.quorproj", {"public.image", "public.data"}, {"quorproj"},
                {"application/x-quorproj"}, "Vistrel Project (older format)"),
        declare("com.korvane.vistrelimagecapture", {"public.data"}, {"vistrelimagecapture"},
                {"application/x-vistrelimagecapture"}, "Vistrel Image Capture"),
        declare("com.korvane.vistrelvideocapture", {"public.data"}, {"vistrelvideocapture"},
                {"application/x-vistrelvideocapture"}, "Vistrel Video Capture"),
        declare("com.korvane.vistrelstyles", {"public.data"}, {"vistrelstyles"},
                {"application/x-vistrelstyles"}, "Vistrel Styles"),
        declare("com.korvane.viststyles", {"public.data"}, {"viststyles"},
                {"application/x-viststyles"}, "Vistrel Tool Styles"),
        declare("com.korvane.visttheme", {"public.data"}, {"visttheme"},
                {"application/x-visttheme"}, "Vistrel Theme"),
        declare("com.korvane.vistrelstamps", {"public.zip-archive"}, {"vistrelstamps"},
                {"application/x-vistrelstamps"}, "Vistrel Stamps"),
        declare("com.korvane.vistrelplugin", {"public.directory"}, {"vistrelplugin"},
                {"application/x-vistrelplugin"}, "Vistrel Plug-in"),
    };
    return types;
}

// Both indexes lead to identifiers that are present in byIdentifier. The mutex guards all three
// maps; add does not take it, so its caller must, except while the table is still being built.
struct Table {
    std::mutex mutex;
    QHash<QString, TypeDeclaration> byIdentifier;
    QHash<QString, QString> byExtension; // lower case
    QHash<QString, QString> byMimeType;

    void add(const TypeDeclaration& declaration) {
        // A later declaration of an identifier replaces the earlier one.
        if (const auto old = byIdentifier.constFind(declaration.identifier);
            old != byIdentifier.constEnd()) {
            for (const QString& extension : old->extensions) {
                // Remove an index entry only while it still points at this identifier, as another
                // type may have claimed it since. If type B has taken "png" from public.png,
                // declaring public.png anew without "png" leaves the entry with B.
                if (byExtension.value(extension.toLower()) == declaration.identifier)
                    byExtension.remove(extension.toLower());
            }
            for (const QString& mime : old->mimeTypes) {
                if (byMimeType.value(mime) == declaration.identifier)
                    byMimeType.remove(mime);
            }
        }
        // Has to follow the clean-up above, since it overwrites the declaration that `old` points
        // at.
        byIdentifier.insert(declaration.identifier, declaration);
        // The newest declaration wins an extension that two types name. The earlier type still
        // lists it in extensions(), but typeForExtension now gives the new one.
        for (const QString& extension : declaration.extensions)
            byExtension.insert(extension.toLower(), declaration.identifier);
        for (const QString& mime : declaration.mimeTypes)
            byMimeType.insert(mime, declaration.identifier);
    }
};

// Filled inside the initialiser of a static local, which runs once even when several threads
// arrive together, so add needs no lock here. The table is never deleted and so stays usable while
// other statics are destroyed at exit.
Table& table() {
    static Table* t = [] {
        auto* made = new Table;
        for (const TypeDeclaration& declaration : builtInTypes())
            made->add(declaration);
        return made;
    }();
    return *t;
}

// Walks up the conformsTo lists depth first; the caller holds the mutex. For "com.apple.m4v-video"
// and "public.movie" it goes through "public.mpeg-4" and finds the match at depth 2.
bool conformsLocked(Table& t, const QString& identifier, const QString& parent, int depth) {
    // Compared before the table is asked, so an identifier conforms to itself even when
    // undeclared, and a declared type may conform to a name that has no declaration.
    if (identifier == parent)
        return true;
    // Registered types may form a ring, A conforming to B and B to A; the limit ends such a walk.
    // As the comparison above comes first, a parent 33 steps up is still found.
    if (depth > 32)
        return false;
    const auto it = t.byIdentifier.constFind(identifier);
    if (it == t.byIdentifier.constEnd())
        return false;
    for (const QString& next : it->conformsTo) {
        if (conformsLocked(t, next, parent, depth + 1))
            return true;
    }
    return false;
}

} // namespace

void TypeIdentifiers::registerType(const TypeDeclaration& declaration) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.add(declaration);
}

bool TypeIdentifiers::isDeclared(const QString& identifier) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.byIdentifier.contains(identifier);
}

QString TypeIdentifiers::typeForExtension(const QString& extension) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.byExtension.value(extension.toLower());
}

QString TypeIdentifiers::typeForMimeType(const QString& mimeType) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // Parameters stay part of the key: "text/plain;charset=utf-8" finds public.utf8-plain-text,
    // while "text/plain" finds public.plain-text.
    return t.byMimeType.value(mimeType.trimmed().toLower());
}

QString TypeIdentifiers::preferredExtension(const QString& identifier) {
    // extensions() takes the mutex itself, so it must not be held here.
    const QStringList all = extensions(identifier);
    return all.isEmpty() ? QString() : all.first();
}

QStringList TypeIdentifiers::extensions(const QString& identifier) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // An unknown identifier gives a default-made declaration, and so an empty list.
    return t.byIdentifier.value(identifier).extensions;
}

QString TypeIdentifiers::preferredMimeType(const QString& identifier) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const QStringList mimeTypes = t.byIdentifier.value(identifier).mimeTypes;
    return mimeTypes.isEmpty() ? QString() : mimeTypes.first();
}

bool TypeIdentifiers::conformsTo(const QString& identifier, const QString& parent) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return conformsLocked(t, identifier, parent, 0);
}

QString TypeIdentifiers::description(const QString& identifier) {
    // The declaration is copied out so that the mutex is free again before the MIME database is
    // asked, which may have to load its files first.
    TypeDeclaration declaration;
    {
        Table& t = table();
        std::lock_guard lock(t.mutex);
        const auto it = t.byIdentifier.constFind(identifier);
        if (it == t.byIdentifier.constEnd())
            return {};
        declaration = *it;
    }
    if (!declaration.mimeTypes.isEmpty()) {
        const QMimeType mime = QMimeDatabase().mimeTypeForName(declaration.mimeTypes.first());
        // The default type, application/octet-stream, only says that nothing better is known. So
        // public.data, whose first MIME type it is, shows its own "Data".
        if (mime.isValid() && !mime.isDefault() && !mime.comment().isEmpty())
            return mime.comment();
    }
    return declaration.description;
}

QString TypeIdentifiers::typeOfFile(const QString& path, Error* error) {
    // stat follows symbolic links, so a link to a folder counts as a folder, while the suffix
    // comes from the link's own name.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        fail(error, posixError(errno, path));
        return {};
    }
    if (S_ISDIR(st.st_mode)) {
        // A folder may be a bundle, but only if its extension names a directory type:
        // "x.vistrelplugin" gives com.korvane.vistrelplugin, while a folder called "shots.png"
        // stays public.folder, because public.png does not conform to public.directory.
        const QString bundleType = typeForExtension(QFileInfo(path).suffix());
        return bundleType.isEmpty() || !conformsTo(bundleType, QStringLiteral("public.directory"))
                   ? QString::fromLatin1(kFolder)
                   : bundleType;
    }
    // suffix() is the text after the last dot: "a.PNG" gives public.png, and "a.tar.gz" is looked
    // up as "gz", which no built-in type names, so it falls back to public.data.
    const QString suffix = QFileInfo(path).suffix();
    const QString type = suffix.isEmpty() ? QString() : typeForExtension(suffix);
    return type.isEmpty() ? QString::fromLatin1(kData) : type;
}

} // namespace Platform
