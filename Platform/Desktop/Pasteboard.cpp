/*
 * Builds typed reads and writes of text, URLs, files and images on the declareTypes, setData and
 * data calls of the concrete pasteboards. Each writer converts its value to bytes, declares a
 * single type without an owner and supplies the data at once; readers reverse the conversion. It
 * also maps pasteboard type names to MIME names and provides the shared clipboard instance.
 */
#include "Platform/Desktop/Pasteboard.h"

#include "Platform/Core/Limits.h"
#include "Platform/Desktop/ClipboardPasteboard.h"
#include "Platform/Desktop/PasteboardOwner.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>

namespace Platform {

PasteboardOwner::~PasteboardOwner() = default;

Pasteboard::~Pasteboard() = default;

bool Pasteboard::writeString(const QString& text) {
    // Declaring comes first because setData accepts only declared types; it also replaces whatever
    // was there. No owner is needed, as the data follows immediately.
    declareTypes({QLatin1String(kString)}, {});
    return setData(text.toUtf8(), QLatin1String(kString));
}

std::optional<QString> Pasteboard::string() {
    const std::optional<QByteArray> bytes = data(QLatin1String(kString));
    // No text on the pasteboard gives nullopt, which callers can tell from an empty string.
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

bool Pasteboard::writeUrls(const QList<QUrl>& urls) {
    declareTypes({QLatin1String(kUrlList)}, {});
    return setData(encodeUrlList(urls), QLatin1String(kUrlList));
}

QList<QUrl> Pasteboard::urls() {
    const std::optional<QByteArray> bytes = data(QLatin1String(kUrlList));
    return bytes ? decodeUrlList(*bytes) : QList<QUrl>();
}

bool Pasteboard::writeFileNames(const QStringList& paths) {
    QList<QUrl> list;
    for (const QString& path : paths)
        list << QUrl::fromLocalFile(path);
    return writeUrls(list);
}

QStringList Pasteboard::fileNames() {
    QStringList paths;
    for (const QUrl& url : urls()) {
        // Web addresses and other URLs that are not local files are left out, so the result can be
        // shorter than urls().
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

bool Pasteboard::writeImage(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The image is encoded before anything is declared, so a null image or a failed encoding
    // leaves the current contents in place.
    if (image.isNull() || !QImageWriter(&buffer, "png").write(image))
        return false;
    declareTypes({QLatin1String(kPng)}, {});
    return setData(png, QLatin1String(kPng));
}

QStringList Pasteboard::imageTypes() {
    return {QLatin1String(kTiff), QLatin1String(kPng), QStringLiteral("image/jpeg"),
            QStringLiteral("image/bmp"), QStringLiteral("image/gif")};
}

QImage Pasteboard::image() {
    // Each type is decoded as its own format only: bytes under the PNG type that are
    // something else are refused, not handed to whichever decoder claims them.
    for (const auto& [type, format] : {std::pair{kPng, "png"}, std::pair{kTiff, "tiff"}}) {
        // PNG is tried before TIFF. Only an absent type moves on to the next; bytes that are
        // present but refused or undecodable end the search with a null image.
        const std::optional<QByteArray> bytes = data(QLatin1String(type));
        if (!bytes)
            continue;
        QBuffer buffer;
        buffer.setData(*bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format);
        reader.setAutoDetectImageFormat(false);
        // The reader takes the size without decoding the pixels, so an image over the limit is
        // refused before memory is allocated for it.
        const QSize size = reader.size();
        if (!Limits::imageSizeAllowed(size.width(), size.height()))
            return {};
        return reader.read();
    }
    return {};
}

std::optional<QString> Pasteboard::html() {
    const std::optional<QByteArray> bytes = data(QLatin1String(kHtml));
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

std::optional<QByteArray> Pasteboard::rtf() {
    return data(QLatin1String(kRtf));
}

// Several names can lead to one MIME type: "public.utf8-plain-text" and "NSStringPboardType" both
// give the plain string type, and file names share the URL list type.
QString Pasteboard::mimeType(const QString& typeName) {
    static const QHash<QString, QString> table{
        {QStringLiteral("VistrelDocumentPasteboardType"),
         QStringLiteral("application/x-vistrel-document")},
        {QStringLiteral("KRVVistrelPboardType"), QStringLiteral("application/x-vistrel-objects")},
        {QStringLiteral("public.utf8-plain-text"), QLatin1String(kString)},
        {QStringLiteral("NSStringPboardType"), QLatin1String(kString)},
        {QStringLiteral("public.html"), QLatin1String(kHtml)},
        {QStringLiteral("public.rtf"), QLatin1String(kRtf)},
        {QStringLiteral("public.png"), QLatin1String(kPng)},
        {QStringLiteral("public.tiff"), QLatin1String(kTiff)},
        {QStringLiteral("NSTIFFPboardType"), QLatin1String(kTiff)},
        {QStringLiteral("public.jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("public.jpeg-2000"), QStringLiteral("image/jp2")},
        {QStringLiteral("com.microsoft.bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral("com.compuserve.gif"), QStringLiteral("image/gif")},
        {QStringLiteral("com.adobe.pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("public.url"), QLatin1String(kUrlList)},
        {QStringLiteral("public.file-url"), QLatin1String(kUrlList)},
        {QStringLiteral("NSFilenamesPboardType"), QLatin1String(kUrlList)},
    };
    // A name with a slash is taken to be a MIME type already and passes through unchanged, so
    // converting twice gives the same result. An unlisted "com.example.note" becomes
    // "application/x-vistrel-type.com.example.note", which has a slash too.
    if (typeName.contains(QLatin1Char('/')))
        return typeName;
    const auto known = table.constFind(typeName);
    if (known != table.cend())
        return *known;
    // Other private types keep their name inside a private MIME name.
    return QStringLiteral("application/x-vistrel-type.") + typeName;
}

QByteArray Pasteboard::encodeUrlList(const QList<QUrl>& urls) {
    QByteArray bytes;
    // Each URL ends with CRLF, the last one included; an empty list gives no bytes.
    for (const QUrl& url : urls)
        bytes += url.toEncoded() + "\r\n";
    return bytes;
}

QList<QUrl> Pasteboard::decodeUrlList(const QByteArray& data) {
    QList<QUrl> list;
    for (QByteArray line : data.split('\n')) {
        line = line.trimmed();
        // Lines starting with "#" are comments in the URI list format.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Strict parsing drops a malformed line without losing the URLs around it.
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (url.isValid())
            list << url;
    }
    return list;
}

Pasteboard& Pasteboard::general() {
    // Created on the first call, which needs a running QGuiApplication, and never deleted, so its
    // destructor does not run during static destruction after the application is gone.
    static ClipboardPasteboard* pasteboard = new ClipboardPasteboard(QGuiApplication::clipboard());
    return *pasteboard;
}

} // namespace Platform
