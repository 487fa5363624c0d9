#pragma once

#include <QByteArray>
#include <QString>

// Texts as types, digests and versions, as the editor's other parts use them.
class StringAdditions {
public:
    StringAdditions() = delete;

    static QString stringUTTypeFromPath(const QString& path);
    // The preferred type identifier of the text as a file extension; empty when none.
    static QString stringUTTypeFromExtension(const QString& extension);
    // The preferred extension of the text as a type identifier; empty when none.
    static QString stringExtensionFromUTType(const QString& type);
    // 32 lower-case hexadecimal digits of the MD5 digest of the UTF-8 bytes.
    static QString md5(const QString& text);
    static bool isVistProjExtension(const QString& extension);
    static bool isVistProjPath(const QString& path);
    // The image reader can read files of the extension's type.
    static bool isImageForExtension(const QString& extension);
    // Numeric ordering: runs of digits compare as numbers, the rest character by character,
    // and a text that is the start of another comes first ("1.0" before "1.0.0").
    static int numericCompare(const QString& a, const QString& b);
    static bool isOlderThanVersion(const QString& receiver, const QString& version);
    static bool isNewerThanVersion(const QString& receiver, const QString& version);
    // The localised "Yes" or "No".
    static QString stringForBool(bool value);
    // Base64 of the bytes, standard alphabet, "=" padding, no line breaks.
    static QString base64Encoding(const QByteArray& data);
};
