// Qt PDF (with the PDF engine it carries) is reached only through this plug-in:
// AnnotationImage.cpp loads it at the first PDF picture read or drawn, so an editor that shows
// none maps no PDF reader.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPdfDocument>
#include <QSize>
#include <QSizeF>

namespace {

// Loads from a buffer the document owns for its life.
struct LoadedPdf {
    QByteArray bytes;
    QBuffer buffer;
    QPdfDocument document;
    explicit LoadedPdf(const QByteArray& data) : bytes(data), buffer(&bytes) {
        buffer.open(QIODevice::ReadOnly);
        document.load(&buffer);
    }
    bool ok() const {
        return document.status() == QPdfDocument::Status::Ready && document.pageCount() > 0;
    }
};

} // namespace

// The first page's size in points; false when the data is no PDF with a page Qt PDF reads.
extern "C" __attribute__((visibility("default"))) bool
quorbitPdfFirstPageSize(const QByteArray* data, QSizeF* size) {
    LoadedPdf pdf(*data);
    if (!pdf.ok())
        return false;
    *size = pdf.document.pagePointSize(0);
    return true;
}

// The first page rendered at `pixelSize`; false when it cannot be read or rendered.
extern "C" __attribute__((visibility("default"))) bool
quorbitPdfRenderFirstPage(const QByteArray* data, const QSize* pixelSize, QImage* page) {
    LoadedPdf pdf(*data);
    if (!pdf.ok())
        return false;
    *page = pdf.document.render(0, *pixelSize);
    return !page->isNull();
}
