// Exporting many captures at once: the names they take, the conversions by extension, files
// that fail beside files that do not, and the accessory's fields.
#include "QuorbitEditor/Sharing/BatchExportDialogController.h"
#include "QuorbitEditor/Sharing/BatchExporter.h"

#include "Platform/Core/FileFaults.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "TestSupport/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// The two colours differ by 210 in red, 30 in green and 110 in blue, far beyond the tolerance of
// near(), so an export made from the wrong source cannot pass.
const QColor kTeal(20, 150, 140);
const QColor kOrange(230, 120, 30);

// Registers the document types itself, so a test can begin with this call. A failed ASSERT leaves
// this helper but not the test that called it.
void writeProject(const QString& path, const QColor& colour, QSize size = QSize(120, 80)) {
    QuorbitDocument::registerAll();
    auto document = std::make_shared<ImageDocument>();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    // The bitmap and the canvas have one size, so the colour covers the whole canvas and any pixel
    // of a rendering can be checked.
    document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(size)));
    document->setCanvasSize(QSizeF(size));
    Platform::Error error;
    ASSERT_TRUE(document->writeToURL(path, DocumentFileTypes::kProjectType, &error))
        << error.description().toStdString();
}

// At 90 by 60 a picture is told from a project's default 120 by 80 by its size alone. QImage takes
// the format from the extension of the path.
void writePicture(const QString& path, const QColor& colour) {
    QImage image(90, 60, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path));
}

// Leaves room for the rounding of lossy formats: with the default, a red of 20 matches 26 but not
// 27. Alpha is not compared.
bool near(const QColor& a, const QColor& b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QStringList names(const QStringList& paths) {
    QStringList result;
    for (const QString& path : paths)
        result.append(QFileInfo(path).fileName());
    return result;
}

// Every entry of the folder, hidden ones too: a partial or temporary file shows here.
QStringList entries(const QString& folder) {
    // Sorted by name so that tests can compare with a fixed list: "Late (2).png" comes before
    // "Late.png", as a space sorts before a full stop.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Makes the callback's result a return value. A wait of more than 60 seconds is recorded as a
// failure and gives an empty Outcome, because ASSERT cannot be used in a function that returns a
// value.
BatchExporter::Outcome exportAndWait(const QStringList& sources, const QStringList& destinations) {
    std::optional<BatchExporter::Outcome> outcome;
    BatchExporter::exportFiles(sources, destinations,
                               [&](const BatchExporter::Outcome& done) { outcome = done; });
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return outcome.has_value(); }, std::chrono::seconds(60)));
    return outcome.value_or(BatchExporter::Outcome{});
}

TEST(BatchExporter, NamesAreNumberedTypedOrTheirOwnAndNeverTaken) {
    TestSupport::TemporaryFolder out;
    // The one file that exists in the folder; the case named "Taken" has to step round it.
    TestSupport::writeFile(out.file(QStringLiteral("Taken.png")), "already here");
    // These sources are not created: the names must come from the paths' text and the contents of
    // the target folder.
    const QStringList three{QStringLiteral("/a/Morning.vistproj"), QStringLiteral("/b/Noon.png"),
                            QStringLiteral("/c/Evening.vistproj")};
    struct Case {
        const char* what;
        QStringList sources;
        QString extension;
        QString name;
        bool numbered;
        QStringList expected;
    };
    // The typed name counts when numbering is on or there is a single source; "Report" without
    // numbering leaves three files their own names. In the Shot case no Shot.png is on disk, so
    // the second source gets "(2)" only if names already planned in the same call are compared
    // too. The movie keeps mp4 although jpg is asked for.
    const Case cases[] = {
        {"numbered, in the order given",
         three,
         "jpg",
         "Report",
         true,
         {"Report_1.jpg", "Report_2.jpg", "Report_3.jpg"}},
        {"several without numbering keep their names",
         three,
         "png",
         "Report",
         false,
         {"Morning.png", "Noon.png", "Evening.png"}},
        {"one file takes exactly the typed name",
         {QStringLiteral("/a/Morning.vistproj")},
         "tiff",
         "Cover",
         false,
         {"Cover.tiff"}},
        {"a name taken in the folder",
         {QStringLiteral("/a/Taken.vistproj")},
         "png",
         "Taken",
         false,
         {"Taken (2).png"}},
        {"two sources of one base name",
         {QStringLiteral("/a/Shot.png"), QStringLiteral("/b/Shot.vistproj")},
         "png",
         "",
         false,
         {"Shot.png", "Shot (2).png"}},
        {"a movie keeps its own extension",
         {QStringLiteral("/a/Clip.mp4"), QStringLiteral("/b/Still.png")},
         "jpg",
         "",
         false,
         {"Clip.mp4", "Still.jpg"}},
    };
    for (const Case& c : cases) {
        // Planning writes no file, so the cases can share one folder without changing each other's
        // results.
        const QStringList made =
            BatchExporter::destinationsFor(c.sources, out.path(), c.extension, c.name, c.numbered);
        EXPECT_EQ(names(made), c.expected) << c.what;
        // Sources come from different folders, yet each destination must lie directly in the
        // chosen one.
        for (const QString& path : made)
            EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(out.path()).absolutePath()) << c.what;
    }
}

// Each conversion the destination's extension asks for, checked by what the file holds.
TEST(BatchExporter, ConvertsByTheDestinationsExtension) {
    TestSupport::TemporaryFolder in, out;
    const QString project = in.file(QStringLiteral("Teal.vistproj"));
    writeProject(project, kTeal);
    const QString picture = in.file(QStringLiteral("Orange.png"));
    writePicture(picture, kOrange);
    const QString movie = in.file(QStringLiteral("Clip.mp4"));
    // The length is given because the data starts with zero bytes, at which a plain C string would
    // end: 4 bytes and 27 characters make 31. The literal is split because the "f" of "ftyp" is a
    // hex digit and would be read as part of \x18.
    TestSupport::writeFile(movie, QByteArray("\0\0\0\x18"
                                             "ftypmp42 not really a movie",
                                             31));

    struct Case {
        const char* what;
        QString source;
        QString name;
        std::function<void(const QString& written)> check;
    };
    // Builds a check for a rendered picture. The values are captured by copy since the check runs
    // after this call has returned; `magic` points to a string literal, which outlives both.
    const auto picturedAs = [](const QColor& colour, QSize size, const char* magic) {
        return [=](const QString& written) {
            // The leading bytes are checked apart from loading, as QImage can recognise a format
            // by content and would open a PNG named .jpg.
            EXPECT_TRUE(TestSupport::readFile(written).startsWith(magic)) << written.toStdString();
            const QImage image(written);
            // Stops before the pixel is read when the file did not load, since a null image has no
            // centre.
            ASSERT_EQ(image.size(), size) << written.toStdString();
            EXPECT_TRUE(near(image.pixelColor(size.width() / 2, size.height() / 2), colour))
                << written.toStdString();
        };
    };
    // Two rules are easy to miss here. "Teal.PDF" shows that the extension counts whatever its
    // case, and a project sent to a project name is copied, not written anew. The eight names all
    // differ, which the counts at the end rely on.
    const Case cases[] = {
        {"a project rendered to PNG", project, "Teal.png",
         picturedAs(kTeal, QSize(120, 80), "\x89PNG")},
        {"a project rendered to JPEG", project, "Teal.jpg",
         picturedAs(kTeal, QSize(120, 80), "\xFF\xD8")},
        {"a picture re-encoded", picture, "Orange.tiff", picturedAs(kOrange, QSize(90, 60), "II")},
        {"a project copied byte for byte", project, "Copy.vistproj",
         [&](const QString& written) {
             EXPECT_EQ(TestSupport::readFile(written), TestSupport::readFile(project));
         }},
        {"a picture made a project", picture, "Orange.vistproj",
         [](const QString& written) {
             auto document = std::make_shared<ImageDocument>();
             Platform::Error error;
             // Reading the result back as a project shows that the picture was converted and not
             // just copied under a new extension.
             ASSERT_TRUE(document->readFromURL(written, DocumentFileTypes::kProjectType, &error))
                 << error.description().toStdString();
             EXPECT_EQ(document->canvasRect().size().toSize(), QSize(90, 60));
         }},
        {"a project as a PDF", project, "Teal.PDF",
         [](const QString& written) {
             EXPECT_TRUE(TestSupport::readFile(written).startsWith("%PDF"));
         }},
        {"a picture as a PDF", picture, "Orange.pdf",
         [](const QString& written) {
             EXPECT_TRUE(TestSupport::readFile(written).startsWith("%PDF"));
         }},
        {"a movie copied", movie, "Clip.mp4",
         [&](const QString& written) {
             EXPECT_EQ(TestSupport::readFile(written), TestSupport::readFile(movie));
         }},
    };
    // All the cases go through one export, so different kinds of conversion also run side by side
    // in one batch.
    QStringList sources, destinations;
    for (const Case& c : cases) {
        sources.append(c.source);
        destinations.append(out.file(c.name));
    }
    const BatchExporter::Outcome outcome = exportAndWait(sources, destinations);
    EXPECT_EQ(outcome.failures, QStringList());
    // The order must match as well as the names. It is an ASSERT because the checks below open
    // these files.
    ASSERT_EQ(outcome.written, destinations);
    for (const Case& c : cases) {
        // The lambdas report failures at their own lines, which several cases share; the trace
        // adds which case was running.
        SCOPED_TRACE(c.what);
        c.check(out.file(c.name));
    }
    EXPECT_EQ(BatchExporter::completionMessage(outcome), QStringLiteral("Exported 8 files."));
    // Hidden files count here, so a temporary file left behind would make more than 8.
    EXPECT_EQ(entries(out.path()).size(), 8) << entries(out.path()).join(", ").toStdString();
}

// A damaged project fails with its name while the others are exported; a file that came
// meanwhile under a planned name stays as it is.
TEST(BatchExporter, AFailedFileIsNamedAndTheOthersStillExport) {
    TestSupport::TemporaryFolder in, out;
    const QString good = in.file(QStringLiteral("Good.vistproj"));
    writeProject(good, kTeal);
    const QString damaged = in.file(QStringLiteral("Damaged.vistproj"));
    TestSupport::writeFile(damaged, "this is no project");
    const QString picture = in.file(QStringLiteral("Late.png"));
    writePicture(picture, kOrange);
    // The damaged project stands in the middle, so the picture after it shows that the batch goes
    // on past a failure.
    const QStringList sources{good, damaged, picture};
    // The folder is still empty at this point, so the plan holds Good.png, Damaged.png and
    // Late.png.
    const QStringList destinations =
        BatchExporter::destinationsFor(sources, out.path(), QStringLiteral("png"), {}, false);
    // Another program writes Late.png between the panel and the export.
    TestSupport::writeFile(out.file(QStringLiteral("Late.png")), "someone else's");

    const BatchExporter::Outcome outcome = exportAndWait(sources, destinations);
    // The outcome gives the path really used: the planned Late.png was taken by the time of
    // writing and became "Late (2).png".
    EXPECT_EQ(names(outcome.written), (QStringList{"Good.png", "Late (2).png"}));
    ASSERT_EQ(outcome.failures.size(), 1);
    // A failure begins with the name of the source, not of the planned Damaged.png, so the person
    // can find the file at fault.
    EXPECT_TRUE(outcome.failures.first().startsWith(QStringLiteral("Damaged.vistproj: ")))
        << outcome.failures.first().toStdString();
    EXPECT_EQ(TestSupport::readFile(out.file(QStringLiteral("Late.png"))),
              QByteArray("someone else's"));
    EXPECT_TRUE(near(QImage(out.file(QStringLiteral("Late (2).png"))).pixelColor(5, 5), kOrange));
    EXPECT_EQ(entries(out.path()), (QStringList{"Good.png", "Late (2).png", "Late.png"}))
        << "nothing partial";
    const QString message = BatchExporter::completionMessage(outcome);
    // The total is the written files and the failures together, 2 + 1 = 3, and the failure follows
    // on a line of its own.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Exported 2 of 3 files.\nDamaged.vistproj: ")))
        << message.toStdString();
}

// A folder that takes no file: every file is reported, none counted, nothing left there.
TEST(BatchExporter, AnUnwritableFolderReportsEveryFileAndLeavesNothing) {
    TestSupport::TemporaryFolder in, out;
    const QString project = in.file(QStringLiteral("Teal.vistproj"));
    writeProject(project, kTeal);
    const QString picture = in.file(QStringLiteral("Orange.png"));
    writePicture(picture, kOrange);
    const QStringList sources{project, picture};
    // Planned once and used in all three rounds, which works because no round may leave a file
    // that would take a name.
    const QStringList destinations =
        BatchExporter::destinationsFor(sources, out.path(), QStringLiteral("jpg"), {}, false);
    // Making, filling and renaming a file are made to fail in turn; the outcome must be the same
    // whichever step stops the export.
    for (const auto operation : {Platform::FileOperation::Create, Platform::FileOperation::Write,
                                 Platform::FileOperation::Rename}) {
        Platform::ScopedFileFaults faults;
        // EROFS is the error a read-only file system gives.
        Platform::FileFaults::inject(operation, EROFS, out.path());
        const BatchExporter::Outcome outcome = exportAndWait(sources, destinations);
        EXPECT_TRUE(outcome.written.isEmpty());
        // Checked with ASSERT because the two entries are then read by index.
        ASSERT_EQ(outcome.failures.size(), 2);
        EXPECT_TRUE(outcome.failures[0].startsWith(
            QStringLiteral("Teal.vistproj: Teal.jpg could not be written")))
            << outcome.failures[0].toStdString();
        EXPECT_TRUE(outcome.failures[1].startsWith(QStringLiteral("Orange.png: ")))
            << outcome.failures[1].toStdString();
        EXPECT_TRUE(BatchExporter::completionMessage(outcome).startsWith(
            QStringLiteral("Exported 0 of 2 files.")));
        // The folder is looked at in every round, so a partial file left by a failed write or
        // rename is noticed; the number printed tells which operation it was.
        EXPECT_EQ(entries(out.path()), QStringList()) << int(operation);
    }
}

TEST(BatchExportDialogController, TheNameFieldAndNumberingFollowTheCountAndTheFormatIsRemembered) {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(BatchExporter::kPreviousExportFileTypeKey);
    // Starts from a stored type that the dialog does not know, so the result does not depend on
    // what earlier tests left in the shared defaults.
    defaults.setObject(QStringLiteral("com.example.unknown"), key);
    {
        BatchExportDialogController one(QStringLiteral("Morning"));
        one.setNumberOfFiles(1);
        EXPECT_EQ(one.saveType(), QLatin1String(DocumentFileTypes::kPNGType))
            << "an unknown type falls back to PNG";
        // The fallback is stored too, replacing the unknown type.
        EXPECT_EQ(defaults.stringForKey(key), QLatin1String(DocumentFileTypes::kPNGType));
        auto* field = one.findChild<QLineEdit*>(QStringLiteral("fileNameField"));
        auto* numbering = one.findChild<QCheckBox*>(QStringLiteral("autoIncrementButton"));
        ASSERT_TRUE(field && numbering);
        EXPECT_EQ(field->text(), QStringLiteral("Morning"));
        EXPECT_TRUE(field->isEnabled());
        // The dialog is not shown, so isVisible() would be false for each of its widgets;
        // isHidden() tells whether this one was hidden itself.
        EXPECT_TRUE(numbering->isHidden());
    }
    BatchExportDialogController three(QStringLiteral("Morning"));
    three.setNumberOfFiles(3);
    auto* field = three.findChild<QLineEdit*>(QStringLiteral("fileNameField"));
    auto* numbering = three.findChild<QCheckBox*>(QStringLiteral("autoIncrementButton"));
    auto* format = three.findChild<QComboBox*>(QStringLiteral("changeFormatDropdown"));
    ASSERT_TRUE(field && numbering && format);
    EXPECT_FALSE(numbering->isHidden());
    EXPECT_FALSE(field->isEnabled()) << "several files keep their own names";
    // With numbering on, the typed name becomes the base of each file's name, so the field opens
    // for editing again.
    numbering->setChecked(true);
    EXPECT_TRUE(three.shouldSequenceName());
    EXPECT_TRUE(field->isEnabled());
    // The row is found by the type it carries, so the order of the list may change. findData gives
    // -1 for a type that is not listed, which the next check catches.
    const int jpeg = format->findData(QString::fromLatin1(DocumentFileTypes::kJPEGType));
    ASSERT_GE(jpeg, 0);
    EXPECT_TRUE(format->itemText(jpeg).startsWith(QStringLiteral("jpg - ")))
        << format->itemText(jpeg).toStdString();
    // Called directly with the row, so the choice is stored at once, without the dialog being
    // accepted.
    three.changeFormat(jpeg);
    EXPECT_EQ(three.saveType(), QLatin1String(DocumentFileTypes::kJPEGType));
    EXPECT_EQ(defaults.stringForKey(key), QLatin1String(DocumentFileTypes::kJPEGType));
    // A new dialog, made while the other still exists, can know the choice only from the defaults.
    EXPECT_EQ(BatchExportDialogController(QStringLiteral("x")).saveType(),
              QLatin1String(DocumentFileTypes::kJPEGType));
}

} // namespace
