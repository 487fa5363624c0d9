#include "QuorbitEditor/Annotations/PDFColorEditing.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

bool isAscii(const QByteArray& data) {
    return std::all_of(data.begin(), data.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Lines split at any terminator (CR, LF or CR LF); a last line without one counts too.
QList<QByteArray> splitLines(const QByteArray& data) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data.at(i);
        if (c != '\n' && c != '\r')
            continue;
        lines.append(data.mid(start, i - start));
        if (c == '\r' && i + 1 < data.size() && data.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < data.size())
        lines.append(data.mid(start));
    return lines;
}

QByteArray rgLine(const char* format, const PDFColorEditing::Rgb& c) {
    return QString::asprintf(format, c.red, c.green, c.blue).toLatin1();
}

template <typename F> QByteArray rewriteLines(const QByteArray& pdf, F&& rewrite) {
    if (!isAscii(pdf))
        return QByteArray();
    QByteArray out;
    out.reserve(pdf.size());
    for (const QByteArray& line : splitLines(pdf)) {
        out += rewrite(line);
        out += '\n';
    }
    return PDFColorEditing::rebuildCrossReference(out);
}

std::optional<AnnotationImage> imageFromRewrite(const AnnotationImage& image,
                                                const QByteArray& rewritten) {
    if (rewritten.isEmpty())
        return std::nullopt;
    const auto result = AnnotationImage::fromPdfData(rewritten);
    if (!result)
        return std::nullopt;
    return result->withSize(image.size());
}

} // namespace

PDFColorEditing::Rgb PDFColorEditing::deviceRgb(const Platform::Color& color) {
    const Platform::Color c = color.resolved();
    switch (c.model()) {
    case Platform::Color::Model::White:
        return {c.whiteComponent(), c.whiteComponent(), c.whiteComponent()};
    case Platform::Color::Model::Rgb:
        return {c.red(), c.green(), c.blue()};
    case Platform::Color::Model::Catalog:
        break;
    }
    return {1, 1, 1};
}

QByteArray PDFColorEditing::plainRewrite(const QByteArray& pdf, const Platform::Color& color) {
    const Rgb c = deviceRgb(color);
    return rewriteLines(pdf, [&](const QByteArray& line) {
        return line.endsWith(" rg") ? rgLine("%f %f %f rg", c) : line;
    });
}

QByteArray PDFColorEditing::taggedRewrite(const QByteArray& pdf, const Platform::Color& color) {
    const Rgb c = deviceRgb(color);
    const bool light = (c.red + c.green + c.blue) / 3 > 0.8;
    const double g = 146.0 / 255.0;
    const Rgb other = light ? Rgb{g, g, g} : Rgb{1, 1, 1};
    return rewriteLines(pdf, [&](const QByteArray& line) {
        if (line.endsWith("%Color1"))
            return rgLine("%.3f %.3f %.3f rg %%Color1", c);
        if (line.endsWith("rg"))
            return rgLine("%.3f %.3f %.3f rg", other);
        return line;
    });
}

QByteArray PDFColorEditing::rebuildCrossReference(const QByteArray& pdf) {
    return rebuild(pdf, Lengths::Rewritten);
}

QByteArray PDFColorEditing::rebuild(const QByteArray& pdf, Lengths lengths) {
    if (!isAscii(pdf))
        return QByteArray();
    static const QRegularExpression objectStart(QStringLiteral("(?m)^(\\d+) (\\d+) obj\\b"));
    const QString text = QString::fromLatin1(pdf);
    struct Object {
        int number;
        QString body; // from "N G obj" through "endobj"
    };
    QList<Object> objects;
    auto it = objectStart.globalMatch(text);
    qsizetype headerEnd = -1;
    while (it.hasNext()) {
        const auto match = it.next();
        const qsizetype end = text.indexOf(QStringLiteral("endobj"), match.capturedEnd());
        if (end < 0)
            return QByteArray();
        if (headerEnd < 0)
            headerEnd = match.capturedStart();
        objects.append({match.captured(1).toInt(),
                        text.mid(match.capturedStart(), end + 6 - match.capturedStart())});
    }
    const qsizetype trailerAt = text.lastIndexOf(QStringLiteral("trailer"));
    if (objects.isEmpty() || trailerAt < 0)
        return QByteArray();
    const qsizetype dictStart = text.indexOf(QStringLiteral("<<"), trailerAt);
    const qsizetype dictEnd = text.indexOf(QStringLiteral("startxref"), trailerAt);
    if (dictStart < 0 || dictEnd < dictStart)
        return QByteArray();
    QString trailer = text.mid(dictStart, dictEnd - dictStart).trimmed();

    // Each stream's length is what lies between "stream" + EOL and the EOL before "endstream".
    static const QRegularExpression lengthEntry(QStringLiteral("/Length (\\d+)"));
    int highest = 0;
    for (Object& object : objects) {
        highest = std::max(highest, object.number);
        const qsizetype streamAt = object.body.indexOf(QStringLiteral("stream\n"));
        const qsizetype endAt = object.body.lastIndexOf(QStringLiteral("\nendstream"));
        if (streamAt < 0 || endAt < streamAt)
            continue;
        const qsizetype length = endAt - (streamAt + 7);
        const QString dictionary = object.body.left(streamAt);
        const auto stated = lengthEntry.match(dictionary);
        if (!stated.hasMatch())
            return QByteArray();
        if (lengths == Lengths::Checked) {
            // The end-of-line before "endstream" may be counted in the data or not.
            const qsizetype given = stated.captured(1).toLongLong();
            if (given != length && !(given == length + 1 && object.body.at(endAt) == u'\n'))
                return QByteArray();
            continue;
        }
        QString fixed = dictionary;
        fixed.replace(lengthEntry, QStringLiteral("/Length %1").arg(length));
        object.body = fixed + object.body.mid(streamAt);
    }
    static const QRegularExpression sizeEntry(QStringLiteral("/Size \\d+"));
    if (!trailer.contains(sizeEntry))
        return QByteArray();
    trailer.replace(sizeEntry, QStringLiteral("/Size %1").arg(highest + 1));

    QByteArray out = text.left(headerEnd).toLatin1();
    QList<qsizetype> offsets(highest + 1, -1);
    for (const Object& object : objects) {
        offsets[object.number] = out.size();
        out += object.body.toLatin1();
        out += '\n';
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(highest + 1) + "\n0000000000 65535 f \n";
    for (int n = 1; n <= highest; ++n) {
        if (offsets[n] < 0)
            out += "0000000000 65535 f \n";
        else
            out += QString::asprintf("%010lld 00000 n \n", static_cast<long long>(offsets[n]))
                       .toLatin1();
    }
    out +=
        "trailer\n" + trailer.toLatin1() + "\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

std::optional<QSizeF> PDFColorEditing::plainFormPageSize(const QByteArray& pdf) {
    if (!pdf.startsWith("%PDF-") || pdf.contains("/CropBox") || pdf.contains("/Rotate") ||
        pdf.contains("/UserUnit") || rebuild(pdf, Lengths::Checked) != pdf)
        return std::nullopt;
    const QString text = QString::fromLatin1(pdf);
    // The object's dictionary when it is one, its text from "<<" on.
    const auto object = [&](const QString& number) -> QString {
        const QRegularExpression start(QStringLiteral("(?m)^%1 0 obj\n(<<.*)$").arg(number));
        const auto match = start.match(text);
        return match.hasMatch() ? match.captured(1) : QString();
    };
    static const QRegularExpression root(
        QStringLiteral("trailer\n<<[^\n]*/Root (\\d+) 0 R[^\n]*>>\nstartxref\n\\d+\n%%EOF\n$"));
    const auto rootMatch = root.match(text);
    if (!rootMatch.hasMatch())
        return std::nullopt;
    static const QRegularExpression catalog(
        QStringLiteral("^<< /Type /Catalog /Pages (\\d+) 0 R >>$"));
    const auto catalogMatch = catalog.match(object(rootMatch.captured(1)));
    if (!catalogMatch.hasMatch())
        return std::nullopt;
    static const QRegularExpression pages(
        QStringLiteral("^<< /Type /Pages /Kids \\[(\\d+) 0 R\\] /Count 1 >>$"));
    const auto pagesMatch = pages.match(object(catalogMatch.captured(1)));
    if (!pagesMatch.hasMatch())
        return std::nullopt;
    static const QRegularExpression page(
        QStringLiteral("^<< /Type /Page /Parent (\\d+) 0 R /MediaBox \\[(-?[\\d.]+) (-?[\\d.]+) "
                       "(-?[\\d.]+) (-?[\\d.]+)\\] /Resources << >> /Contents \\d+ 0 R >>$"));
    const auto pageMatch = page.match(object(pagesMatch.captured(1)));
    if (!pageMatch.hasMatch() || pageMatch.captured(1) != catalogMatch.captured(1))
        return std::nullopt;
    const double box[] = {pageMatch.captured(2).toDouble(), pageMatch.captured(3).toDouble(),
                          pageMatch.captured(4).toDouble(), pageMatch.captured(5).toDouble()};
    const QSizeF size(std::abs(box[2] - box[0]), std::abs(box[3] - box[1]));
    if (!(size.width() > 0 && size.height() > 0))
        return std::nullopt;
    return size;
}

std::optional<AnnotationImage>
PDFColorEditing::pdfImageWithColor(const AnnotationImage& image,
                                   const std::optional<Platform::Color>& color) {
    if (!color || !image.isPdf())
        return std::nullopt;
    return imageFromRewrite(image, plainRewrite(image.pdfData(), *color));
}

std::optional<AnnotationImage>
PDFColorEditing::pdfSUIImageWithColor(const AnnotationImage& image,
                                      const std::optional<Platform::Color>& color, bool) {
    // Greys and RGB colours give the same device components either way here: the flag only
    // chose a colour space on the original platform, whose conversions we treat as sRGB.
    if (!color || !image.isPdf())
        return std::nullopt;
    return imageFromRewrite(image, taggedRewrite(image.pdfData(), *color));
}
