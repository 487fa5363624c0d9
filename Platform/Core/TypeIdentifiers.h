#pragma once

#include "Platform/Core/Error.h"

#include <QString>
#include <QStringList>

namespace Platform {

// One uniform type: its identifier ("public.png"), the types it conforms to, its file-name
// extensions and MIME types (the first of each is the preferred one) and an English
// description for when the MIME database has none.
struct TypeDeclaration {
    QString identifier;
    QStringList conformsTo;
    QStringList extensions;
    QStringList mimeTypes;
    QString description;
};

// The table of uniform type identifiers. The standard types the system meets and the
// system's own "com.korvane." types are built in; an application adds its own with
// registerType() at start-up. Identifiers compare exactly; extensions without regard to case.
class TypeIdentifiers {
public:
    static void registerType(const TypeDeclaration& declaration);
    static bool isDeclared(const QString& identifier);

    // The preferred identifier for a file-name extension (without the dot), or empty.
    static QString typeForExtension(const QString& extension);
    static QString typeForMimeType(const QString& mimeType);
    // The preferred extension of a type, or empty when it has none.
    static QString preferredExtension(const QString& identifier);
    static QStringList extensions(const QString& identifier);
    static QString preferredMimeType(const QString& identifier);

    // Whether `identifier` is `parent` or conforms to it, directly or through its parents.
    static bool conformsTo(const QString& identifier, const QString& parent);
    // The user-visible description: the MIME database's (translated) comment, else the
    // built-in English one; empty for an unknown type.
    static QString description(const QString& identifier);

    // The type of a file from its name: its extension's type, "public.folder" for a folder,
    // "public.data" for a file whose extension names no type. A path that does not exist is
    // an error and gives an empty identifier.
    static QString typeOfFile(const QString& path, Error* error = nullptr);

    // Identifiers used by the platform itself.
    static constexpr const char* kItem = "public.item";
    static constexpr const char* kData = "public.data";
    static constexpr const char* kFolder = "public.folder";
    static constexpr const char* kImage = "public.image";
    static constexpr const char* kMovie = "public.movie";
    static constexpr const char* kText = "public.text";
};

} // namespace Platform
