#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace Platform {

// Named values kept on individual files. A name is the system's own (a reverse-domain text);
// on the file it is stored as "user." + name, the only namespace an ordinary user may write.
// Symbolic links are followed.
//
// Where the file system refuses a value (no extended attributes at all, a value above its
// size limit, no room left), the value goes to a per-user fallback store in the app-group
// container, keyed by the file's identity (device, inode, birth time), and reads find it
// there. The caller learns from the result where the value went.
class ExtendedAttributes {
public:
    enum class Placement { File, FallbackStore };

    static std::optional<Placement> setValue(const QString& path, const QString& name,
                                             const QByteArray& value, Error* error = nullptr);
    // The value, or none when the file has no attribute of that name (or no such file).
    static std::optional<QByteArray> value(const QString& path, const QString& name,
                                           Error* error = nullptr);
    static bool removeValue(const QString& path, const QString& name, Error* error = nullptr);
    // The names the file carries, on the file and in the fallback store, without "user.".
    static QStringList names(const QString& path);
    // Every value the file carries, by name without "user.", read in one pass: what value()
    // gives for each of names(), with one listing and one read per attribute. For reading
    // many files' attributes (a folder's listing); empty for a file without any.
    static QMap<QString, QByteArray> values(const QString& path);
    // While one lives on a thread, values() there asks the fallback store once, not once per
    // file: for one listing's worth of files read in a row.
    class BulkRead {
    public:
        BulkRead();
        ~BulkRead();
        BulkRead(const BulkRead&) = delete;
        BulkRead& operator=(const BulkRead&) = delete;
    };
    // A value as string() decodes it: UTF-8, none when it is not.
    static std::optional<QString> decodeString(const QByteArray& bytes);

    // Text values are their UTF-8 bytes, with no terminating zero and no length prefix.
    static std::optional<Placement> setString(const QString& path, const QString& name,
                                              const QString& value, Error* error = nullptr);
    // The text, or none when the attribute is missing or its bytes are not valid UTF-8. An
    // attribute of size 0 reads as the empty text.
    static std::optional<QString> string(const QString& path, const QString& name);

    // Gives `to` every attribute of `from`, from both places.
    static bool copyAll(const QString& from, const QString& to, Error* error = nullptr);
    // Drops the fallback entries of a file that is about to go away.
    static void forgetFallback(const QString& path);

    // The name on the file system: "user." + name.
    static QByteArray systemName(const QString& name);
    // The fallback store: <app-group container>/ExtendedAttributes.plist.
    static QString fallbackStorePath();
};

} // namespace Platform
