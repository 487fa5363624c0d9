// libqpdf is reached only through this plug-in (CustomStampKeywords.cpp loads it at the first
// stamp whose PDF is asked for its terms), so an editor that never searches its stamps does
// not map it.
#include <QByteArray>
#include <QString>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <memory>

namespace {

void open(QPDF& pdf, const QByteArray& name, const QByteArray& bytes) {
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile(name.constData(), bytes.constData(), size_t(bytes.size()));
}

} // namespace

// The document information's keywords of the PDF in `bytes`: 1 with them in `keywords`, 0
// when it has none, -1 when it cannot be parsed (`failure` says why).
extern "C" __attribute__((visibility("default"))) int
vistrelStampPdfKeywords(const QByteArray* name, const QByteArray* bytes, QString* keywords,
                        QString* failure) {
    try {
        QPDF pdf;
        open(pdf, *name, *bytes);
        QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
        if (!info.isDictionary())
            return 0;
        QPDFObjectHandle found = info.getKey("/Keywords");
        if (!found.isString())
            return 0;
        *keywords = QString::fromStdString(found.getUTF8Value());
        return 1;
    } catch (const std::exception& error) {
        *failure = QString::fromLocal8Bit(error.what());
        return -1;
    }
}

// The PDF in `bytes` written again with `keywords` as its document information's keywords;
// false when it cannot be parsed or written (`failure` says why).
extern "C" __attribute__((visibility("default"))) bool
vistrelStampPdfWithKeywords(const QByteArray* name, const QByteArray* bytes,
                            const QString* keywords, QByteArray* written, QString* failure) {
    try {
        QPDF pdf;
        open(pdf, *name, *bytes);
        QPDFObjectHandle trailer = pdf.getTrailer();
        QPDFObjectHandle info = trailer.getKey("/Info");
        if (!info.isDictionary()) {
            info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        info.replaceKey("/Keywords", QPDFObjectHandle::newUnicodeString(keywords->toStdString()));
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        *written = QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                              qsizetype(buffer->getSize()));
        return true;
    } catch (const std::exception& error) {
        *failure = QString::fromLocal8Bit(error.what());
        return false;
    }
}
