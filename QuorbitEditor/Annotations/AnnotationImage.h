#pragma once

#include "Platform/Graphics/Image.h"

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QSize>
#include <QSizeF>

#include <memory>
#include <optional>

// The picture of an image object: a one-page PDF (kept as its bytes, so it is archived as
// it came) or a bitmap, with the size in points it is shown at. Values share their data;
// a PDF is rendered at the pixel size a drawer asks for and the last renderings are kept.
class AnnotationImage {
public:
    AnnotationImage() = default;
    // None when the data is not a PDF with at least one page that Qt PDF can read.
    static std::optional<AnnotationImage> fromPdfData(const QByteArray& data);
    // One point per pixel unless `size` says otherwise; none for a null image.
    static std::optional<AnnotationImage> fromBitmap(const QImage& image, const QSizeF& size = {});
    // The best representation of a document image; none when it has no pixels.
    static std::optional<AnnotationImage> fromPlatformImage(const Platform::Image& image);
    // The PDF data or, for a bitmap, its PNG; none when neither can be made.
    static std::optional<AnnotationImage> fromArchivedData(const QByteArray& data);

    bool isNull() const { return !m_data; }
    bool isPdf() const;
    QSizeF size() const { return m_data ? m_size : QSizeF(); }
    // The same picture shown at another size.
    AnnotationImage withSize(const QSizeF& size) const;
    const QByteArray& pdfData() const;
    // The bitmap of a bitmap image; null for a PDF.
    QImage bitmap() const;
    // Premultiplied ARGB of the given pixel size (the picture stretched to it).
    QImage render(const QSize& pixelSize) const;
    // The archive form: the PDF bytes, or the pixels as PNG.
    QByteArray archivedData() const;

    bool operator==(const AnnotationImage& other) const;

private:
    struct Data;
    std::shared_ptr<Data> m_data;
    QSizeF m_size;
};

Q_DECLARE_METATYPE(AnnotationImage)
