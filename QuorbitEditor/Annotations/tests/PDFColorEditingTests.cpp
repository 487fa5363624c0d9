/*
 * Checks the recolouring of small PDF templates at two levels: the rewritten bytes, and the images
 * made from them. A hand-built one-page PDF feeds the text checks, while template files stand for
 * real input. Rewrites are compared line by line, rendered and sampled, and passed to the qpdf
 * tool where it is installed. The last test compares page sizes read directly from the bytes with
 * those Qt PDF reports, over shipped, recoloured and deliberately altered files.
 */
#include "ImageObjectsTestSupport.h"

#include "QuorbitEditor/Annotations/PDFColorEditing.h"
#include "TestSupport/TestSupport.h"

#include <QBuffer>
#include <QDirIterator>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Platform::Color;

namespace {

// A tiny template as the generator writes them, with a tagged fill and a stroke.
QByteArray fixture(const QByteArray& lines) {
    const QByteArray content = lines;
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    // The position in this list gives the object number: index 0 is object 1, the catalog, and
    // index 3 is object 4, the content stream. The "n 0 R" references in the texts depend on that
    // order.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 30 20] /Resources << >> /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "endstream",
    };
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so it points at the first digit of "1
        // 0 obj". Taken afterwards, it would name the next object.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // Also taken before appending: startxref must give the position of the word "xref" itself.
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    // Entries of a cross-reference table are 20 bytes long: ten digits, a space, five digits, a
    // space, the letter n, then a space and a newline. The space before the newline is part of
    // that length.
    for (qsizetype o : offsets)
        pdf += QString::asprintf("%010lld 00000 n \n", static_cast<long long>(o)).toLatin1();
    pdf +=
        "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// The grey fill paints the whole 30 × 20 page and the black one a 10 × 10 square on it. The last
// line ends in a newline too, so "endstream" starts a line of its own.
const QByteArray kLines = "q\n0.5 0.5 0.5 rg %Color1\n0 0 30 20 re\nf\n0 0 0 rg\n"
                          "0 0 0 RG\n5 5 10 10 re\nf\nQ\n";

// Whole lines are compared, so looking for "0 0 0 rg" cannot be satisfied by a longer line that
// merely contains it.
QList<QByteArray> linesOf(const QByteArray& data) {
    return data.split('\n');
}

// A strict reader's verdict, when qpdf is installed.
std::optional<bool> qpdfAccepts(const QByteArray& pdf) {
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    // Without the tool there is no verdict and callers skip the check. A temporary file that
    // cannot be opened counts as a rejection instead.
    if (qpdf.isEmpty())
        return std::nullopt;
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("t.pdf")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(pdf);
    // Closing flushes the buffered bytes to disk before the other process opens the file.
    file.close();
    QProcess process;
    process.start(qpdf, {QStringLiteral("--check"), file.fileName()});
    process.waitForFinished();
    // qpdf exits 0 for a sound file and 3 when it had to repair something.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

TEST(PDFColorEditing, PlainRewriteTurnsFillLinesIntoTheColour) {
    const QByteArray out = PDFColorEditing::plainRewrite(fixture(kLines), Color::rgb(1, 0, 0));
    const QList<QByteArray> lines = linesOf(out);
    // The plain rewrite writes components with six decimals, whereas the tagged one below uses
    // three, so the expected lines differ in form as well as in colour.
    EXPECT_TRUE(lines.contains("1.000000 0.000000 0.000000 rg"));
    EXPECT_FALSE(lines.contains("0 0 0 rg"));
    EXPECT_TRUE(lines.contains("0 0 0 RG")); // a stroke colour stays
    // "%Color1" ends the tagged line, so the plain rewrite leaves it.
    EXPECT_TRUE(lines.contains("0.5 0.5 0.5 rg %Color1"));
    EXPECT_FALSE(out.contains('\r'));
}

TEST(PDFColorEditing, TaggedRewriteMarksTheMainFillAndContrastsTheRest) {
    // The fill tagged %Color1 takes the colour asked for; the untagged fill takes a contrasting
    // grey. Red and dark grey are paired with white, while the very light 0.9, 0.9, 0.95 is paired
    // with the mid grey 0.573.
    const struct {
        Color color;
        QByteArray main, other;
    } cases[] = {
        {Color::rgb(1, 0, 0), "1.000 0.000 0.000 rg %Color1", "1.000 1.000 1.000 rg"},
        {Color::rgb(0.9, 0.9, 0.95), "0.900 0.900 0.950 rg %Color1", "0.573 0.573 0.573 rg"},
        // A grey converts straight to its RGB components.
        {Color::white(0.25), "0.250 0.250 0.250 rg %Color1", "1.000 1.000 1.000 rg"},
    };
    for (const auto& c : cases) {
        const QList<QByteArray> lines =
            linesOf(PDFColorEditing::taggedRewrite(fixture(kLines), c.color));
        EXPECT_TRUE(lines.contains(c.main)) << c.main.constData();
        EXPECT_TRUE(lines.contains(c.other)) << c.other.constData();
        EXPECT_TRUE(lines.contains("0 0 0 RG"));
    }
}

TEST(PDFColorEditing, RecolouredTemplatesAreSoundPdf) {
    const char* names[] = {"StepTool_Circle", "StepTool_CirclePointer", "StepTool_PointySquare",
                           "StepTool_Square"};
    for (const char* name : names) {
        const QByteArray data = templateData(QString::fromLatin1(name));
        ASSERT_FALSE(data.isEmpty()) << name;
        const auto image = AnnotationImage::fromPdfData(data);
        ASSERT_TRUE(image) << name;
        // A size other than the page's: the result keeps the image's.
        const AnnotationImage shown = image->withSize(QSizeF(80, 60));
        const auto red = PDFColorEditing::pdfImageWithColor(shown, Color::rgb(1, 0, 0));
        ASSERT_TRUE(red) << name;
        EXPECT_EQ(red->size(), QSizeF(80, 60));
        // The 40 × 40 render is sampled at its middle. The limits of 200 and 40 leave room for
        // colour rounding but still tell red from white, where green would be high as well.
        const QImage pixels = red->render(QSize(40, 40));
        ASSERT_FALSE(pixels.isNull());
        const QRgb centre = pixels.pixel(20, 20);
        EXPECT_GT(qRed(centre), 200) << name;
        EXPECT_LT(qGreen(centre), 40) << name;
        if (const auto verdict = qpdfAccepts(red->pdfData())) {
            EXPECT_TRUE(*verdict) << name;
        }
    }
    // The fixture skips the image step here, so qpdf judges the bytes of the tagged rewrite
    // directly.
    if (const auto verdict =
            qpdfAccepts(PDFColorEditing::taggedRewrite(fixture(kLines), Color::rgb(0, 0.5, 1)))) {
        EXPECT_TRUE(*verdict);
    }
}

TEST(PDFColorEditing, UnreadableTemplatesGiveNoImage) {
    const auto image = AnnotationImage::fromPdfData(fixture(kLines));
    ASSERT_TRUE(image);
    // The fixture itself loads as an image, so the missing colour is what leaves no result here.
    EXPECT_FALSE(PDFColorEditing::pdfImageWithColor(*image, std::nullopt));
    // Compressed (binary) content is not text to rewrite.
    QByteArray binary = fixture(kLines);
    // "%PDF-1.4\n" is nine bytes long, so the inserted comment becomes the second line. Its four
    // bytes above 127 are enough for the rewrite to return nothing.
    binary.insert(9, "%\xe2\xe3\xcf\xd3\n");
    EXPECT_TRUE(PDFColorEditing::plainRewrite(binary, Color::rgb(1, 0, 0)).isEmpty());
    // A document without objects or trailer.
    EXPECT_TRUE(PDFColorEditing::rebuildCrossReference("%PDF-1.4\nhello\n").isEmpty());
    // A bitmap has no PDF to rewrite.
    const auto bitmap = AnnotationImage::fromBitmap(QImage(4, 4, QImage::Format_ARGB32));
    EXPECT_FALSE(PDFColorEditing::pdfImageWithColor(*bitmap, Color::rgb(1, 0, 0)));
}

namespace {

// What Qt PDF itself answers for the first page's size: none when it reads no page.
std::optional<QSizeF> qtPdfPageSize(const QByteArray& data) {
    // QBuffer needs a byte array it may modify, hence the copy. The document reads through the
    // buffer, and being declared last it is destroyed first.
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        return std::nullopt;
    return document.pagePointSize(0);
}

QByteArray withPageEntry(const QByteArray& pdf, const QByteArray& entry) {
    QByteArray changed = pdf;
    changed.replace("/Resources << >>", entry + " /Resources << >>");
    // The inserted entry moves the bytes behind it, so offsets written earlier no longer fit and
    // the table is rebuilt. Otherwise a case would fail for its offsets and not for the entry it
    // is about.
    return PDFColorEditing::rebuildCrossReference(changed);
}

} // namespace

TEST(PDFColorEditing, PlainFormPageSizesAreQtPdfsAndOtherPdfsGoToIt) {
    // Every theme's badges are unarchived at start: their page sizes must be read without Qt
    // PDF, and be what Qt PDF reads, for every PDF the editor ships and each recolouring.
    struct Case {
        QString name;
        QByteArray data;
        bool plain; // answered without a PDF reader
    };
    QList<Case> cases;
    QDirIterator shipped(QStringLiteral(EDITOR_SOURCE_DIR), {QStringLiteral("*.pdf")}, QDir::Files,
                         QDirIterator::Subdirectories);
    while (shipped.hasNext()) {
        const QString path = shipped.next();
        if (!path.contains(QStringLiteral("/Resources/")))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray data = file.readAll();
        // Each shipped file gives three cases: as it is, plainly recoloured and tagged. The
        // minimum of 3 * 20 below therefore stands for twenty files.
        cases.append({path, data, true});
        cases.append({path + QStringLiteral(" red"),
                      PDFColorEditing::plainRewrite(data, Color::rgb(1, 0, 0)), true});
        cases.append({path + QStringLiteral(" tagged"),
                      PDFColorEditing::taggedRewrite(data, Color::white(0.25)), true});
    }
    ASSERT_GE(cases.size(), 3 * 20) << "the editor's PDFs were not found";
    const QByteArray circle = templateData(QStringLiteral("StepTool_Circle"));
    QByteArray writtenByQt;
    {
        // The inner block ends the painter, then the writer, then the buffer, in reverse order of
        // declaration. Only after that is writtenByQt a finished document.
        QBuffer buffer(&writtenByQt);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QSizeF(30, 20), QPageSize::Point));
        writer.setPageMargins(QMarginsF());
        QPainter painter(&writer);
        painter.fillRect(QRectF(0, 0, 10, 10), Qt::red);
    }
    QByteArray brokenOffset = circle;
    // One digit changes and the length stays the same, so a single table entry is wrong by one
    // byte. This case is not rebuilt, as that would repair it.
    brokenOffset.replace("0000000115 00000 n", "0000000116 00000 n");
    QByteArray otherOrigin = circle;
    // The box runs from (10, 5) to (50, 35), so the size is the difference of the corners, 40 ×
    // 30, and not the upper corner itself.
    otherOrigin.replace("/MediaBox [0 0 40 40]", "/MediaBox [10 5 50 35]");
    QByteArray twoKids = circle;
    twoKids.replace("/Kids [3 0 R] /Count 1", "/Kids [3 0 R 3 0 R] /Count 2");
    QByteArray brokenContent = circle;
    // The page's box is untouched, so its size is still answered although one drawing operand is
    // no longer a number.
    brokenContent.replace("39 20 m", "39 2x m");
    cases += {
        {QStringLiteral("the test fixture"), fixture(kLines), true},
        {QStringLiteral("another origin"), PDFColorEditing::rebuildCrossReference(otherOrigin),
         true},
        {QStringLiteral("damaged drawing"), PDFColorEditing::rebuildCrossReference(brokenContent),
         true},
        {QStringLiteral("rotated"), withPageEntry(circle, "/Rotate 90"), false},
        {QStringLiteral("cropped"), withPageEntry(circle, "/CropBox [0 0 20 10]"), false},
        {QStringLiteral("scaled units"), withPageEntry(circle, "/UserUnit 2"), false},
        {QStringLiteral("two pages"), PDFColorEditing::rebuildCrossReference(twoKids), false},
        {QStringLiteral("an offset off by one"), brokenOffset, false},
        {QStringLiteral("truncated"), circle.left(circle.size() - 30), false},
        {QStringLiteral("bytes after the end"), circle + "junk\n", false},
        {QStringLiteral("written by Qt"), writtenByQt, false},
        {QStringLiteral("header only"), QByteArray("%PDF-1.4\n%%EOF\n"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_FALSE(c.data.isEmpty());
        // Files that are not plain must be declined here, even when Qt PDF can read them, such as
        // the rotated page.
        EXPECT_EQ(PDFColorEditing::plainFormPageSize(c.data).has_value(), c.plain);
        const auto image = AnnotationImage::fromPdfData(c.data);
        const auto expected = qtPdfPageSize(c.data);
        // Both ways must also agree on failure: where Qt PDF reads no page, no image may come
        // back.
        ASSERT_EQ(image.has_value(), expected.has_value());
        if (image) {
            EXPECT_EQ(image->size(), *expected);
        }
    }
}
