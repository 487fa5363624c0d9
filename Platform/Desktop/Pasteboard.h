#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

namespace Platform {

class PasteboardOwner;

// A pasteboard: types declared with an owner, each type's data given at once or provided
// by the owner when first read. Types are MIME names; the system's own types are private
// MIME names (see mimeType()).
class Pasteboard {
public:
    static constexpr const char* kString = "text/plain";
    static constexpr const char* kHtml = "text/html";
    static constexpr const char* kRtf = "text/rtf";
    static constexpr const char* kUrlList = "text/uri-list";
    static constexpr const char* kPng = "image/png";
    static constexpr const char* kTiff = "image/tiff";
    // The image types other programs put on the clipboard, in the order they are read:
    // TIFF, PNG (what X programs offer first), JPEG, BMP, GIF.
    static QStringList imageTypes();

    virtual ~Pasteboard();

    // Replaces the contents with `types`, none of them holding data yet; returns the new
    // change count. A previous owner hears that it lost the pasteboard.
    virtual int declareTypes(const QStringList& types, std::weak_ptr<PasteboardOwner> owner) = 0;
    // Gives data for a declared type; an undeclared type is refused.
    virtual bool setData(const QByteArray& data, const QString& type) = 0;
    virtual QStringList types() const = 0;
    // The data of `type`, asking the owner for data it declared without any.
    virtual std::optional<QByteArray> data(const QString& type) = 0;
    virtual int changeCount() const = 0;

    bool hasType(const QString& type) const { return types().contains(type); }

    // The common kinds, each declaring its own type when it writes alone.
    bool writeString(const QString& text);
    std::optional<QString> string();
    bool writeUrls(const QList<QUrl>& urls);
    QList<QUrl> urls();
    bool writeFileNames(const QStringList& paths);
    // The local files among the URLs.
    QStringList fileNames();
    bool writeImage(const QImage& image);
    // PNG or TIFF data; images over the size limits are refused unread.
    QImage image();
    std::optional<QString> html();
    std::optional<QByteArray> rtf();

    // The MIME name of one of the system's pasteboard type names; MIME names pass unchanged.
    static QString mimeType(const QString& typeName);

    static QByteArray encodeUrlList(const QList<QUrl>& urls);
    static QList<QUrl> decodeUrlList(const QByteArray& data);

    // The system clipboard.
    static Pasteboard& general();
};

} // namespace Platform
