#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QIODevice>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace Platform {

class ArchivePlaceholder;

// Writes a keyed archive in the platform's published form: a binary property list with
// "$archiver" "NSKeyedArchiver", "$version" 100000, "$top" naming the root object and
// "$objects", the table every reference points into ("$null" first).
//
// Values: an invalid QVariant is a nil reference; QString, QByteArray, bool and numbers
// are stored inline in the table; QVariantList / QVariantMap (string keys) are the
// immutable collections, MutableArray / MutableDictionary the mutable ones; QDateTime,
// QUuid, NullValue, QPointF / QSizeF / QRectF (as value objects) and the graphics values
// (Color, Shadow, FontDescriptor, ParagraphStyle, AttributedString, BezierPath, Bitmap,
// Image) have their own classes; ObjectRef goes through the ArchiveClassRegistry, and a
// placeholder that kept its entry writes that entry again. An object that appears several
// times is written once; a cycle through objects becomes a back reference.
class KeyedArchiver {
public:
    KeyedArchiver();
    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;

    // How bitmaps are kept: PNG, or uncompressed TIFF for archives that live only moments
    // (capture archives), where the time PNG takes to encode a large screen matters more
    // than the size. Readers take either.
    enum class BitmapEncoding { Png, UncompressedTiff };

    // The whole archive of `root` under the key "root".
    static QByteArray archivedData(const QVariant& root, Error* error = nullptr);
    static QByteArray archivedData(const QVariant& root, BitmapEncoding bitmaps,
                                   Error* error = nullptr);
    // The same archive written into `device` as it is made: bytes a coder streams (a
    // bitmap's uncompressed rows) go from their picture to the device without a copy in
    // memory. False with `error` set on failure; what was written by then stays in `device`.
    static bool writeArchive(const QVariant& root, BitmapEncoding bitmaps, QIODevice& device,
                             Error* error = nullptr);

    void setBitmapEncoding(BitmapEncoding encoding);
    BitmapEncoding bitmapEncoding() const;

    // Keyed encoding into the object being written (at the top: into "$top").
    void encodeObject(const QVariant& value, const QString& key);
    void encodeBool(bool value, const QString& key);
    void encodeInt(qint64 value, const QString& key);
    void encodeFloat(float value, const QString& key);
    void encodeDouble(double value, const QString& key);
    void encodeData(const QByteArray& value, const QString& key); // inline bytes
    // Inline bytes written by `write` (exactly `size` of them) only when the archive is.
    void encodeStreamedData(qint64 size, std::function<bool(QIODevice&)> write, const QString& key);
    void encodeString(const QString& value, const QString& key); // a string object
    void encodePoint(const QPointF& value, const QString& key);  // brace strings
    void encodeSize(const QSizeF& value, const QString& key);
    void encodeRect(const QRectF& value, const QString& key);
    // A property-list array of references, as the collection classes keep their members.
    void encodeArrayOfObjects(const QVariantList& values, const QString& key);

    // Makes the archive fail; coders call it for values they cannot write.
    void failWithError(const Error& error);
    bool hasFailed() const;

    // The archive of everything encoded so far; empty with `error` set after a failure.
    QByteArray finishEncoding(Error* error = nullptr);
    bool finishEncoding(QIODevice& device, Error* error = nullptr);

    static constexpr const char* kErrorDomain = "com.korvane.platform.archive";

private:
    quint64 encodeReference(const QVariant& value);
    void encodePlaceholderContents(const ArchivePlaceholder& placeholder);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Platform
