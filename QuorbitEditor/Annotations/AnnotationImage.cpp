#include "QuorbitEditor/Annotations/AnnotationImage.h"

#include "Platform/Core/Limits.h"
#include "Platform/Core/PlugIns.h"
#include "QuorbitEditor/Annotations/PDFColorEditing.h"

#include <QBuffer>

#include <mutex>

struct AnnotationImage::Data {
    QByteArray pdf;
    QImage bitmap;
    std::mutex cacheMutex;
    // The last few sizes drawn, newest first: one picture shared by objects of several sizes
    // (placeholders of one shape and colour) renders each size once, not on every repaint.
    QList<QImage> cache;
    // The bitmap's PNG, made on the first write: the bitmap never changes, and every later
    // save of the document (autosaves too) would otherwise encode it again.
    std::mutex encodedMutex;
    QByteArray encoded;
};

namespace {

bool isPdfHeader(const QByteArray& data) {
    return data.startsWith("%PDF-");
}

// Qt PDF is a plug-in (PdfPagePlugIn.cpp), loaded at the first PDF read or drawn; without it
// no PDF picture is made (the loader logs why).
constexpr const char* kPdfPlugInFileName = "QuorbitAnnotationPdf.so";

bool firstPageSize(const QByteArray& data, QSizeF* size) {
    using FirstPageSize = bool (*)(const QByteArray*, QSizeF*);
    static const auto read = Platform::PlugIns::resolveAs<FirstPageSize>(
        QLatin1String(kPdfPlugInFileName), "quorbitPdfFirstPageSize");
    return read && read(&data, size);
}

QImage renderFirstPage(const QByteArray& data, const QSize& pixelSize) {
    using RenderFirstPage = bool (*)(const QByteArray*, const QSize*, QImage*);
    static const auto render = Platform::PlugIns::resolveAs<RenderFirstPage>(
        QLatin1String(kPdfPlugInFileName), "quorbitPdfRenderFirstPage");
    QImage page;
    if (!render || !render(&data, &pixelSize, &page))
        return QImage();
    return page;
}

} // namespace

std::optional<AnnotationImage> AnnotationImage::fromPdfData(const QByteArray& data) {
    if (!isPdfHeader(data))
        return std::nullopt;
    // The shipped templates and their recolourings (every theme's badges, unarchived at start)
    // are in the plain form whose page is read without the PDF reader; any other PDF is read
    // by it.
    QSizeF size;
    if (const auto plain = PDFColorEditing::plainFormPageSize(data))
        size = *plain;
    else if (!firstPageSize(data, &size))
        return std::nullopt;
    if (!(size.width() > 0 && size.height() > 0))
        return std::nullopt;
    AnnotationImage image;
    image.m_data = std::make_shared<Data>();
    image.m_data->pdf = data;
    image.m_size = size;
    return image;
}

std::optional<AnnotationImage> AnnotationImage::fromBitmap(const QImage& bitmap,
                                                           const QSizeF& size) {
    if (bitmap.isNull())
        return std::nullopt;
    AnnotationImage image;
    image.m_data = std::make_shared<Data>();
    image.m_data->bitmap = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image.m_size = size.isEmpty() ? QSizeF(bitmap.size()) : size;
    return image;
}

std::optional<AnnotationImage> AnnotationImage::fromPlatformImage(const Platform::Image& image) {
    const Platform::Bitmap best = image.bestRepresentation();
    if (best.isNull())
        return std::nullopt;
    return fromBitmap(best.image(), image.size().isEmpty() ? best.size() : image.size());
}

std::optional<AnnotationImage> AnnotationImage::fromArchivedData(const QByteArray& data) {
    if (isPdfHeader(data))
        return fromPdfData(data);
    QImage bitmap;
    if (!bitmap.loadFromData(data, "PNG"))
        return std::nullopt;
    return fromBitmap(bitmap);
}

bool AnnotationImage::isPdf() const {
    return m_data && !m_data->pdf.isEmpty();
}

AnnotationImage AnnotationImage::withSize(const QSizeF& size) const {
    AnnotationImage copy = *this;
    copy.m_size = size;
    return copy;
}

const QByteArray& AnnotationImage::pdfData() const {
    static const QByteArray none;
    return m_data ? m_data->pdf : none;
}

QImage AnnotationImage::bitmap() const {
    return m_data ? m_data->bitmap : QImage();
}

QImage AnnotationImage::render(const QSize& pixelSize) const {
    if (!m_data || pixelSize.isEmpty() ||
        !Platform::Limits::imageSizeAllowed(pixelSize.width(), pixelSize.height()))
        return QImage();
    if (!isPdf()) {
        if (m_data->bitmap.size() == pixelSize)
            return m_data->bitmap;
        return m_data->bitmap.scaled(pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    constexpr qsizetype kCachedSizes = 16;
    std::lock_guard lock(m_data->cacheMutex);
    for (qsizetype i = 0; i < m_data->cache.size(); ++i)
        if (m_data->cache[i].size() == pixelSize) {
            if (i > 0)
                m_data->cache.move(i, 0);
            return m_data->cache.first();
        }
    const QImage page = renderFirstPage(m_data->pdf, pixelSize);
    if (page.isNull())
        return QImage();
    m_data->cache.prepend(page.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    if (m_data->cache.size() > kCachedSizes)
        m_data->cache.removeLast();
    return m_data->cache.first();
}

QByteArray AnnotationImage::archivedData() const {
    if (!m_data)
        return QByteArray();
    if (isPdf())
        return m_data->pdf;
    std::lock_guard lock(m_data->encodedMutex);
    if (m_data->encoded.isEmpty()) {
        QBuffer buffer(&m_data->encoded);
        buffer.open(QIODevice::WriteOnly);
        m_data->bitmap.save(&buffer, "PNG");
    }
    return m_data->encoded;
}

bool AnnotationImage::operator==(const AnnotationImage& other) const {
    if (m_data == other.m_data)
        return m_size == other.m_size;
    if (!m_data || !other.m_data || m_size != other.m_size)
        return false;
    return m_data->pdf == other.m_data->pdf && m_data->bitmap == other.m_data->bitmap;
}
