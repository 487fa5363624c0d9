/*
 * Runs the extraction of annotation texts into an XLIFF file end to end, on real project files
 * saved in temporary folders. Parameters are built from the project paths, and a single parameter
 * object then passes through extraction, outcome, writing, removal of textless sources and
 * tagging. That order matters, because later steps read what earlier ones stored in the object.
 * The written file is checked twice, by reading it back and by running an outside converter on it.
 * A second test covers titles, project names and the runs that end without a file.
 */
#include "QuorbitEditor/Translation/TranslationExtract.h"

#include "Common/VistrelCommon/Files/FileTextAttributes.h"
#include "Libraries/KorvaneKit/KRKLocalizationXLIFF.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/StepGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/URLTagging.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kProject = QString::fromLatin1(DocumentFileTypes::kProjectType);

// The guid is fixed by the caller, so a test can foretell the unit that the annotation turns into.
std::shared_ptr<TextGraphic> text(const QString& guid, const QString& string) {
    auto object = std::make_shared<TextGraphic>();
    object->updatePointsForRect({20, 20, 200, 40});
    object->setGuid(guid);
    // The attributes are taken from the object's own graphic properties, so the string has the
    // style the annotation itself would give it.
    object->setCurrentText(
        Platform::AttributedString(string, object->currentTextAttributesFromGraphicProperties()));
    return object;
}

// Saves a project holding these texts (guid, text) and, with `withStep`, a step after them.
QString saveProject(const QString& path, const QList<QPair<QString, QString>>& texts,
                    bool withStep = false) {
    // Registration comes before the document is built and is repeated on every call, so tests may
    // save projects in whatever order they like.
    QuorbitAnnotations::registerAll();
    QuorbitDocument::registerAll();
    ImageDocument document;
    document.setCanvasSize({400, 300});
    for (const auto& [guid, string] : texts)
        document.addObject(text(guid, string));
    if (withStep) {
        // Steps carry a text too, but their numbers are never translated.
        auto step = std::make_shared<StepGraphic>(QPointF(50, 50));
        // The first test compares the whole unit list, so a step that slipped into the extraction
        // would show up there as one more entry with this guid.
        step->setGuid(QStringLiteral("step"));
        step->setCurrentTextString(QStringLiteral("1"));
        document.addObject(step);
    }
    Platform::Error error;
    // A failed save is recorded with its reason but does not stop the caller, which still gets the
    // path back.
    EXPECT_TRUE(document.writeToURL(path, kProject, &error)) << error.description().toStdString();
    return path;
}

} // namespace

TEST(TranslationExtract, TextsOfEveryOpenedProjectAreCollectedInOrderAndWrittenAsXLIFF) {
    QTemporaryDir dir;
    const QString first =
        saveProject(dir.filePath(QStringLiteral("First.vistproj")),
                    {{"c-1", "Click here"}, {"c-2", "Then here"}, {"t-1", "Done"}}, true);
    // The project without texts sits between the two others, so the order of the units and the
    // skipping of empty sources are checked together.
    const QString empty = saveProject(dir.filePath(QStringLiteral("Empty.vistproj")), {});
    const QString second =
        saveProject(dir.filePath(QStringLiteral("Second.vistproj")), {{"c-9", "Open the menu"}});
    // The language is put on the file after the save, as metadata under this key. The first
    // project gets none, which is why its units are expected with "-" as language.
    URLVistrelCommon1::setMetadataStringValue(second, QStringLiteral("de"),
                                              QStringLiteral("com.Vistrel.metaDataLanguageCode"));

    // The destination has no extension here. Its last part serves as the project name, and writing
    // turns it into Strings.xliff further down.
    auto params = ExtractParams::extractParamsWithSourceURLs(
        {first, empty, second}, QString::fromLatin1(krkFileTypeXLIFF), dir.filePath("Strings"));
    EXPECT_EQ(params.projectName(), QStringLiteral("Strings"));
    TranslationExtract::performExtractionWithParams(params);
    // A source without texts is no error: the outcome is still a plain write.
    EXPECT_EQ(TranslationExtract::extractionOutcome(params), TranslationExtract::Outcome::Write);
    QStringList units;
    // Flattens a unit to file:guid:source:language, so one comparison covers content, order and
    // the missing step.
    for (const auto& item : params.translationData.items())
        units << QFileInfo(item.fileURL).fileName() + QLatin1Char(':') + item.guid +
                     QLatin1Char(':') + item.sourceText + QLatin1Char(':') +
                     item.sourceLanguage.value_or("-");
    EXPECT_EQ(units,
              (QStringList{"First.vistproj:c-1:Click here:-", "First.vistproj:c-2:Then here:-",
                           "First.vistproj:t-1:Done:-", "Second.vistproj:c-9:Open the menu:de"}));
    EXPECT_EQ(params.translationData.projectName(), QStringLiteral("Strings"));

    Platform::Error error;
    ASSERT_TRUE(TranslationExtract::writeParamsToDisk(params, &error))
        << error.message.toStdString();
    // Writing changes the parameters too: destURL now names the file really written, extension
    // included, and the reader below depends on that.
    EXPECT_EQ(params.destURL, dir.filePath(QStringLiteral("Strings.xliff")));
    const auto read =
        KRKLocalizationXLIFFReader::readFile(params.destURL, QStringLiteral("fr"), &error);
    ASSERT_TRUE(read) << error.message.toStdString();
    // Extracted units have no target language, while the reader fills in the one it is given.
    // Setting "fr" on the expected items makes the two lists comparable as wholes.
    auto expected = params.translationData.items();
    for (auto& item : expected)
        item.targetLanguage = QStringLiteral("fr");
    EXPECT_EQ(read->items(), expected);
    EXPECT_EQ(read->projectName(), QStringLiteral("Strings"));
    {
        // A translator's own tool takes the file: translate-toolkit's converter finds every source.
        const QString po = dir.filePath(QStringLiteral("Strings.po"));
        QProcess convert;
        convert.start(QStringLiteral("xliff2po"), {params.destURL, po});
        // The wait also fails when the program could not be started, so a machine without the
        // converter fails here and not at the exit code.
        ASSERT_TRUE(convert.waitForFinished(120000)) << "xliff2po (translate-toolkit) did not run";
        ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
        QFile file(po);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // In a PO file a source text stands behind msgid in quotes. These four contain no quotes
        // or backslashes, so they can be searched for without escaping.
        for (const char* source : {"Click here", "Then here", "Done", "Open the menu"})
            EXPECT_TRUE(text.contains(QStringLiteral("msgid \"%1\"").arg(QLatin1String(source))))
                << source;
    }

    // This has to come before the tagging: the empty project leaves srcURLArray here, and so it
    // stays untagged below.
    TranslationExtract::removeFilesWithNoStrings(params);
    EXPECT_EQ(params.srcURLArray, (QStringList{first, second}));
    TranslationExtract::addTagsToExtractedFilesWithParams(params);
    EXPECT_TRUE(URLTagging::tags(first).contains(QStringLiteral("Strings")));
    EXPECT_TRUE(URLTagging::tags(second).contains(QStringLiteral("Strings")));
    EXPECT_FALSE(URLTagging::tags(empty).contains(QStringLiteral("Strings")));
}

TEST(TranslationExtract, NamesFailuresAndRefusedDestinationsAreSettledBeforeWriting) {
    EXPECT_EQ(TranslationExtract::menuTitleForItemCount(1), QStringLiteral("Translate Item..."));
    // Zero takes the plural title, just as two and seven do.
    for (int count : {0, 2, 7})
        EXPECT_EQ(TranslationExtract::menuTitleForItemCount(count),
                  QStringLiteral("Translate Items..."));

    QTemporaryDir dir;
    // With the extension given, the project name is the same as for the bare "Strings" in the
    // first test.
    EXPECT_EQ(ExtractParams::extractParamsWithSourceURLs({}, {}, dir.filePath("Strings.xliff"))
                  .projectName(),
              QStringLiteral("Strings"));

    // A project with nothing but a step, and a damaged one.
    const QString noTexts = saveProject(dir.filePath(QStringLiteral("NoTexts.vistproj")), {}, true);
    auto nothing = ExtractParams::extractParamsWithSourceURLs(
        {noTexts}, QString::fromLatin1(krkFileTypeXLIFF), dir.filePath("Nothing.xliff"));
    TranslationExtract::performExtractionWithParams(nothing);
    // The project opens without trouble but yields no unit, which is a different outcome from a
    // source that cannot be read.
    EXPECT_EQ(TranslationExtract::extractionOutcome(nothing),
              TranslationExtract::Outcome::NothingToWrite);
    EXPECT_TRUE(
        TranslationExtract::alertInformativeText(TranslationExtract::Outcome::NothingToWrite)
            .startsWith(QStringLiteral("Unable to extract text for translation.")));

    const QString damaged = dir.filePath(QStringLiteral("Damaged.vistproj"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an archive");
    }
    const QString good =
        saveProject(dir.filePath(QStringLiteral("Good.vistproj")), {{"g", "Fine"}});
    auto mixed = ExtractParams::extractParamsWithSourceURLs(
        {damaged, good}, QString::fromLatin1(krkFileTypeXLIFF), dir.filePath("Mixed.xliff"));
    TranslationExtract::performExtractionWithParams(mixed);
    // One bad source does not end the run: its path lands in errorArray, the good project still
    // gives its one unit, and the outcome becomes a question to the user.
    EXPECT_EQ(mixed.errorArray, QStringList{damaged});
    EXPECT_EQ(mixed.translationData.items().size(), 1);
    EXPECT_EQ(TranslationExtract::extractionOutcome(mixed),
              TranslationExtract::Outcome::AskToContinue);

    // Not XLIFF, and an unwritable place: an error and no file.
    Platform::Error error;
    // A copy of parameters that do hold a unit, so the refusal comes from the format and not from
    // a lack of texts.
    auto other = mixed;
    other.format = QStringLiteral("public.rtf");
    other.destURL = dir.filePath(QStringLiteral("Mixed.rtf"));
    EXPECT_FALSE(TranslationExtract::writeParamsToDisk(other, &error));
    EXPECT_FALSE(error.message.isEmpty());
    EXPECT_FALSE(QFile::exists(other.destURL));
    // Root may write in spite of the permission bits, so the check would mean nothing there and is
    // skipped.
    if (geteuid() != 0) {
        const QString locked = dir.filePath(QStringLiteral("locked"));
        ASSERT_TRUE(QDir().mkdir(locked));
        // Mode 0500 lets the owner list and enter the folder but create nothing in it.
        chmod(locked.toLocal8Bit().constData(), 0500);
        auto blocked = mixed;
        blocked.destURL = locked + QStringLiteral("/Strings");
        EXPECT_FALSE(TranslationExtract::writeParamsToDisk(blocked, &error));
        // Hidden files are listed as well, so a half-written temporary file with a leading dot
        // would be noticed.
        EXPECT_TRUE(QDir(locked).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // Write permission is given back before the temporary folder is cleaned up.
        chmod(locked.toLocal8Bit().constData(), 0700);
    }
}
