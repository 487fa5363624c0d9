#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Core/Object.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace Platform {

// Reads keyed archives written by KeyedArchiver or by the platform. Every class an
// archive names must be in the caller's allowed set (after the registry's legacy
// mappings); an unknown or refused class fails the read with an error naming it, unless
// the caller asked for placeholders (ArchivePlaceholder). Damaged or hostile input fails
// with an error of kErrorDomain and never crashes: references past the table, values of
// the wrong kind, nesting deeper than Limits::kMaxArchiveNesting, images over the image
// limits and counts that the data does not hold.
//
// Errors are sticky: after the first one every decode answers its empty value, and the
// read as a whole fails with that error.
class KeyedUnarchiver {
public:
    struct Options {
        QSet<QString> allowedClasses;
        bool placeholdersForUnknownClasses = false;
        // Mutable collections come back as MutableArray / MutableDictionary.
        bool preservesMutability = false;
        // Placeholders keep the whole entry so that they can be archived again unchanged
        // (ArchivePlaceholder); their members are read, and checked, like any other value.
        bool keepsPlaceholderContents = false;
        // Every class the object table names, whether anything refers to it or not, must be
        // allowed (after the registry's mappings), else the whole read fails with
        // ClassNotAllowed: placeholders then stand only for allowed classes this build
        // cannot read. Checked on the table the read parses anyway, so it costs no second
        // parse.
        bool refusesClassesOutsideAllowed = false;
    };

    enum ErrorCode {
        NotAnArchive = 1,    // not a property list, or not in the keyed-archive form
        BadReference = 2,    // a reference past the object table, or where none may be
        WrongKind = 3,       // a value of another kind than the key or class needs
        ClassNotAllowed = 4, // a class outside the caller's allowed set
        UnknownClass = 5,    // a class that nothing here can read
        TooDeep = 6,         // objects nested deeper than the limit
        CountMismatch = 7,   // counts that disagree with each other or with the data
        ImageTooLarge = 8,   // an image over the image limits
        DecodeFailed = 9,    // a class's own reader refused its keys
    };
    static constexpr const char* kErrorDomain = "com.korvane.platform.archive";

    // The class names of the built-in value classes (collections, strings, numbers, data,
    // dates, null, UUIDs, values, colours, shadows, fonts, paragraph styles, styled text,
    // paths, bitmaps and images), to unite with a caller's own classes.
    static QSet<QString> platformValueClasses();

    static std::optional<QVariant> unarchivedObject(const QByteArray& data, const Options& options,
                                                    Error* error = nullptr);
    template <typename T>
    static std::shared_ptr<T> unarchivedObjectAs(const QByteArray& data, const Options& options,
                                                 Error* error = nullptr) {
        const auto value = unarchivedObject(data, options, error);
        return value ? objectFromVariantAs<T>(*value) : nullptr;
    }

    ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

    // Keyed decoding from the object being read. Absent keys give the empty value; for
    // points, sizes and rectangles that is zero, never an invalid size.
    bool containsValueForKey(const QString& key) const;
    QVariant decodeObject(const QString& key);
    template <typename T> std::shared_ptr<T> decodeObjectAs(const QString& key) {
        return objectFromVariantAs<T>(decodeObject(key));
    }
    bool decodeBool(const QString& key);
    qint64 decodeInt64(const QString& key);
    int decodeInt(const QString& key);
    float decodeFloat(const QString& key);
    double decodeDouble(const QString& key);
    QByteArray decodeData(const QString& key);
    QString decodeString(const QString& key);
    QPointF decodePoint(const QString& key);
    QSizeF decodeSize(const QString& key);
    QRectF decodeRect(const QString& key);
    // The members of a property-list array of references.
    QVariantList decodeArrayOfObjects(const QString& key);

    // Counts an image's pixels against Limits::kMaxArchivePixels for the whole archive, so
    // many images each within the image limits cannot add up to more than memory holds;
    // false (and the read failed) once they would.
    bool chargeImagePixels(qint64 width, qint64 height);

    bool preservesMutability() const;
    // Fails the read; class readers call it for keys they refuse.
    void failWithError(const Error& error);
    void fail(ErrorCode code, const QString& message);
    bool hasFailed() const;

private:
    KeyedUnarchiver();
    // Options::refusesClassesOutsideAllowed over the whole object table.
    void refuseClassesOutsideAllowed();
    QVariant decodeReference(quint64 uid);
    QVariant decodeEntry(quint64 uid, const QVariantMap& entry);
    QVariant decodePlaceholder(quint64 uid, const QVariantMap& entry, const QString& name,
                               const QVariant& chain);
    // The value under `key`, following a reference to an inline value when there is one.
    QVariant scalarForKey(const QString& key);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Platform
