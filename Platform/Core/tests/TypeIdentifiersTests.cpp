/*
 * Checks the static type registry in three steps: from extensions and MIME types to identifiers
 * and back, from a type up to its ancestors, and from real files on disk to their type. The first
 * two tests are tables of cases run through one loop each, so a new type needs just a new row. The
 * last test also adds a type of its own and expects the same lookups to find it.
 */
#include "Platform/Core/TypeIdentifiers.h"
#include "TestSupport/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using Platform::TypeIdentifiers;

TEST(TypeIdentifiers, ExtensionsMapToIdentifiersAndBack) {
    struct Case {
        const char* extension;
        const char* identifier;
        // The extension that comes back from the identifier, which need not be the one looked up:
        // jpg gives public.jpeg, and public.jpeg gives jpeg.
        const char* preferred;
    };
    const Case cases[] = {
        {"vistproj", "com.korvane.vistproj", "vistproj"},
        {"png", "public.png", "png"},
        {"jpg", "public.jpeg", "jpeg"},
        {"JPEG", "public.jpeg", "jpeg"},
        {"jp2", "public.jpeg-2000", "jp2"},
        {"tif", "public.tiff", "tiff"},
        {"tiff", "public.tiff", "tiff"},
        {"bmp", "com.microsoft.bmp", "bmp"},
        {"gif", "com.compuserve.gif", "gif"},
        {"mp4", "public.mpeg-4", "mp4"},
        {"mov", "com.apple.quicktime-movie", "mov"},
        {"webm", "org.webmproject.webm", "webm"},
        {"mkv", "org.matroska.mkv", "mkv"},
        {"heic", "public.heic", "heic"},
        {"heif", "public.heif", "heif"},
        {"pdf", "com.adobe.pdf", "pdf"},
        {"html", "public.html", "html"},
        {"rtf", "public.rtf", "rtf"},
        {"txt", "public.plain-text", "txt"},
        {"vistrelimagecapture", "com.korvane.vistrelimagecapture", "vistrelimagecapture"},
        {"vistrelvideocapture", "com.korvane.vistrelvideocapture", "vistrelvideocapture"},
        {"vistrelstyles", "com.korvane.vistrelstyles", "vistrelstyles"},
        {"viststyles", "com.korvane.viststyles", "viststyles"},
        {"visttheme", "com.korvane.visttheme", "visttheme"},
        {"vistrelstamps", "com.korvane.vistrelstamps", "vistrelstamps"},
        {"vistrelplugin", "com.korvane.vistrelplugin", "vistrelplugin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const QString identifier = QString::fromLatin1(c.identifier);
        // The JPEG row makes this lookup ignore case; it must give the same identifier as jpg.
        EXPECT_EQ(TypeIdentifiers::typeForExtension(QString::fromLatin1(c.extension)), identifier);
        EXPECT_EQ(TypeIdentifiers::preferredExtension(identifier),
                  QString::fromLatin1(c.preferred));
        EXPECT_FALSE(TypeIdentifiers::description(identifier).isEmpty());
    }
    // QString() compares equal to an empty string as well, so these checks ask for no text rather
    // than for a null string.
    EXPECT_EQ(TypeIdentifiers::typeForExtension(QStringLiteral("nosuchext")), QString());
    // A type may exist without an extension: public.url serves as the parent of public.file-url in
    // the conformance test.
    EXPECT_EQ(TypeIdentifiers::preferredExtension(QStringLiteral("public.url")), QString());
    EXPECT_EQ(TypeIdentifiers::typeForMimeType(QStringLiteral("image/png")),
              QStringLiteral("public.png"));
    EXPECT_EQ(TypeIdentifiers::preferredMimeType(QStringLiteral("public.jpeg")),
              QStringLiteral("image/jpeg"));
    EXPECT_EQ(TypeIdentifiers::description(QStringLiteral("com.korvane.vistproj")),
              QStringLiteral("Vistrel Project"));
    EXPECT_EQ(TypeIdentifiers::description(QStringLiteral("no.such.type")), QString());
}

TEST(TypeIdentifiers, ConformanceFollowsTheParents) {
    struct Case {
        const char* type;
        const char* parent;
        bool conforms;
    };
    // A type conforms to itself and to ancestors at any distance: public.heic reaches public.image
    // as well as public.heif. Siblings such as png and jpeg do not conform to each other, and an
    // unknown type does not conform even to public.data.
    const Case cases[] = {
        {"public.png", "public.image", true},
        {"public.png", "public.data", true},
        {"public.png", "public.item", true},
        {"public.png", "public.png", true},
        {"public.heic", "public.heif", true},
        {"public.heic", "public.image", true},
        {"com.compuserve.gif", "public.image", true},
        {"public.mpeg-4", "public.movie", true},
        {"com.apple.quicktime-movie", "public.movie", true},
        {"com.apple.quicktime-movie", "public.image", false},
        {"public.png", "public.movie", false},
        {"public.png", "public.jpeg", false},
        {"com.korvane.vistproj", "public.image", true},
        {"com.korvane.vistproj", "public.data", true},
        {"public.file-url", "public.url", true},
        {"public.utf8-plain-text", "public.text", true},
        {"public.html", "public.text", true},
        {"com.adobe.pdf", "public.data", true},
        {"com.korvane.vistrelstamps", "public.zip-archive", true},
        {"unknown.type", "public.data", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            TypeIdentifiers::conformsTo(QString::fromLatin1(c.type), QString::fromLatin1(c.parent)),
            c.conforms)
            << c.type << " / " << c.parent;
}

TEST(TypeIdentifiers, FilesAndRegisteredTypes) {
    TestSupport::TemporaryFolder folder;
    // The content is a bare word without a GIF signature, so the type has to come from the
    // extension, here in upper case.
    TestSupport::writeFile(folder.file(QStringLiteral("a.GIF")), "gif");
    TestSupport::writeFile(folder.file(QStringLiteral("README")), "text");
    EXPECT_EQ(TypeIdentifiers::typeOfFile(folder.file(QStringLiteral("a.GIF"))),
              QStringLiteral("com.compuserve.gif"));
    // A file without an extension falls back to the general type, although it holds text.
    EXPECT_EQ(TypeIdentifiers::typeOfFile(folder.file(QStringLiteral("README"))),
              QStringLiteral("public.data"));
    EXPECT_EQ(TypeIdentifiers::typeOfFile(folder.path()), QStringLiteral("public.folder"));
    Platform::Error error;
    // The name alone would give public.png; a file that does not exist must still give no type and
    // ENOENT.
    EXPECT_EQ(TypeIdentifiers::typeOfFile(folder.file(QStringLiteral("gone.png")), &error),
              QString());
    EXPECT_EQ(error.code, ENOENT);

    // The test does not take this registration back, so it uses an identifier and an extension
    // that no other test here looks up. Only public.image is named as a parent; conformance to
    // public.data below has to come through it.
    TypeIdentifiers::registerType({QStringLiteral("com.example.sketch"),
                                   {QStringLiteral("public.image")},
                                   {QStringLiteral("sketch")},
                                   {},
                                   QStringLiteral("Sketch")});
    EXPECT_EQ(TypeIdentifiers::typeForExtension(QStringLiteral("sketch")),
              QStringLiteral("com.example.sketch"));
    EXPECT_TRUE(TypeIdentifiers::conformsTo(QStringLiteral("com.example.sketch"),
                                            QStringLiteral("public.data")));
    EXPECT_EQ(TypeIdentifiers::description(QStringLiteral("com.example.sketch")),
              QStringLiteral("Sketch"));
}
