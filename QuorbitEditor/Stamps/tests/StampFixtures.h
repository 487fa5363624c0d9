/*
 * Writes small stamp files for tests and creates missing parent folders on the way. The PDF is put
 * together in memory with real byte offsets in its cross-reference table, so a PDF reader can open
 * it and find the terms. Raw bytes, such as a damaged PDF, can be written as they are.
 */
#pragma once

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>

// Stamp files made by the tests: PNGs of one colour and one-page PDFs with search terms.
namespace StampFixtures {

inline void writePng(const QString& path, const QColor& colour, int side = 24) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    image.save(path, "PNG");
}

// A 40 × 30 point page filled red, "/Keywords" in its document information.
inline QByteArray pdfWithKeywords(const QString& keywords) {
    const QByteArray content = "1 0 0 rg 0 0 40 30 re f";
    // References such as "4 0 R" are fixed text, so an object's place in this list decides its
    // number: index 3 becomes object 4.
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 40 30] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "\nendstream",
        "<< /Keywords (" + keywords.toLatin1() + ") >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, because the table must point at its
        // first byte. The header is 9 bytes long, so object 1 is listed as 0000000009.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R /Info 5 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

inline void writePdf(const QString& path, const QString& keywords) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(pdfWithKeywords(keywords));
}

inline void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(data);
}

} // namespace StampFixtures
