/*
 * Checks how translated units become per-language copies of the projects they name. The helpers
 * save a small library on disk, build units for it, run the import and then read back texts,
 * metadata, tags and issue lines from what was written. Two pieces of state are shared across the
 * process: the default locale, which decides the language name in a copy's file name, and the
 * current issue list, which is cleared before an import and taken over afterwards. The remaining
 * tests cover refused units, RTF input, thumbnails and an import that runs in turns of the event
 * loop.
 */
#include "QuorbitEditor/Translation/TranslationImport.h"

#include "Common/VistrelCommon/Files/FileTextAttributes.h"
#include "Libraries/KorvaneKit/KRKIssueList.h"
#include "Libraries/KorvaneKit/KRKLocalizationRTFReader.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/URLTagging.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

const QString kProject = QString::fromLatin1(DocumentFileTypes::kProjectType);
// The metadata key under which an imported copy records its language.
const QString kLanguage = QStringLiteral("com.Vistrel.metaDataLanguageCode");

QString saveProject(const QString& path, const QList<QPair<QString, QString>>& texts) {
    QuorbitAnnotations::registerAll();
    QuorbitDocument::registerAll();
    ImageDocument document;
    document.setCanvasSize({400, 300});
    // Texts are stacked 60 apart and are 40 high, so they do not overlap: three of them start at
    // 20, 80 and 140 on the 300 high canvas.
    double y = 20;
    for (const auto& [guid, string] : texts) {
        auto object = std::make_shared<TextGraphic>();
        object->updatePointsForRect({20, y, 300, 40});
        y += 60;
        object->setGuid(guid);
        object->setCurrentText(Platform::AttributedString(
            string, object->currentTextAttributesFromGraphicProperties()));
        document.addObject(object);
    }
    Platform::Error error;
    EXPECT_TRUE(document.writeToURL(path, kProject, &error)) << error.description().toStdString();
    return path;
}

// One translated unit as a translation file would deliver it. A language of nullopt stands for a
// file that names none.
KRKLocalizationDataInfo unit(const QString& file, const QString& guid, const QString& source,
                             const QString& target, const std::optional<QString>& language) {
    KRKLocalizationDataInfo info;
    info.fileURL = file;
    info.guid = guid;
    info.sourceText = source;
    info.destinationText = target;
    info.targetLanguage = language;
    return info;
}

// Reads the texts back from disk in object order. A project that cannot be opened gives the single
// entry "unreadable", so a failed comparison tells it apart from a project without texts.
QStringList textsOf(const QString& path) {
    ImageDocument document;
    Platform::Error error;
    QStringList texts;
    if (!document.initWithContentsOfURL(path, kProject, &error))
        return {QStringLiteral("unreadable")};
    // Objects that are not text annotations fail the cast and are left out.
    for (const auto& object : document.objects())
        if (auto text = std::dynamic_pointer_cast<TextGraphicBase>(object))
            texts << text->currentText().string();
    return texts;
}

// Flattens the list to "file name: detail" lines, one for each detail, so a test can compare all
// that an import reported at once.
QStringList issueLines(const KRKIssueList& list) {
    QStringList lines;
    for (const auto& [url, issue] : list.issues())
        for (const auto& detail : issue->details())
            lines << QFileInfo(url).fileName() + QStringLiteral(": ") + detail.text;
    return lines;
}

// A temporary library with one project of three texts. The members depend on their order: folder
// is built from dir, so dir has to be declared first. The files go away with dir when the object
// is destroyed.
struct Library {
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("Library"));
    QString capture;
    Library() {
        QDir().mkpath(folder);
        capture = saveProject(QDir(folder).filePath(QStringLiteral("Capture.vistproj")),
                              {{"a", "Click here"}, {"b", "Save"}, {"c", "Close"}});
    }
    // Covers "a" and "b" and leaves out "c", so an import of this data has one text that stays as
    // it was and is reported.
    KRKLocalizationData data(const std::optional<QString>& language = QStringLiteral("fr")) const {
        KRKLocalizationData set;
        set.setProjectName(QStringLiteral("Strings"));
        set.addDataInfoWithNoValidation(unit(capture, "a", "Click here", "Cliquez ici", language));
        set.addDataInfoWithNoValidation(unit(capture, "b", "Save", "Enregistrer", language));
        return set;
    }
};

} // namespace

TEST(TranslationImport, ACopyPerLanguageGetsTheTextsLanguageAndTagAndASecondImportUpdatesIt) {
    // The copy's name holds the language name in the default locale, so Capture_French is found
    // only under an English one.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    Library library;
    // The issue list is shared by the process. Clearing it first keeps lines from earlier work out
    // of the comparison below.
    KRKIssueList::currentIssueList().clear();
    // No language is passed, so the units' own "fr" decides.
    const auto first =
        TranslationImport::processData(library.data(), std::nullopt, {library.folder});
    const QString copy = QDir(library.folder).filePath(QStringLiteral("Capture_French.vistproj"));
    EXPECT_EQ(first.copies, QStringList{copy});
    EXPECT_TRUE(first.newTranslation);
    EXPECT_EQ(textsOf(copy), (QStringList{"Cliquez ici", "Enregistrer", "Close"}));
    // The source project keeps its texts: the translations go into the copy alone.
    EXPECT_EQ(textsOf(library.capture), (QStringList{"Click here", "Save", "Close"}));
    EXPECT_EQ(URLVistrelCommon1::metadataStringValueForKey(copy, kLanguage), QStringLiteral("fr"));
    EXPECT_TRUE(URLTagging::tags(copy).contains(QStringLiteral("Strings")));
    // The third text had no translation in the file.
    EXPECT_EQ(issueLines(*KRKIssueList::endIssueList()),
              QStringList{"Capture_French.vistproj: Source file contains additional callouts."});

    // The same data again finds the copy made above. It is updated under the same name, no second
    // file is reported, and newTranslation turns false.
    const auto second =
        TranslationImport::processData(library.data(), std::nullopt, {library.folder});
    EXPECT_EQ(second.copies, QStringList{copy});
    EXPECT_FALSE(second.newTranslation);
    EXPECT_EQ(textsOf(copy), (QStringList{"Cliquez ici", "Enregistrer", "Close"}));
    KRKIssueList::endIssueList();

    // The language chosen for a file that names none; names in the user's language.
    EXPECT_EQ(
        TranslationImport::processData(library.data(std::nullopt), QStringLiteral("de"),
                                       {library.folder})
            .copies,
        QStringList{QDir(library.folder).filePath(QStringLiteral("Capture_German.vistproj"))});
    // Under a German locale the same code gives the German name of the language, so the display
    // name follows the locale at the time of the call.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(TranslationImport::languageDisplayName(QStringLiteral("fr")),
              QStringLiteral("Französisch"));
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    // A code without a known language name comes back unchanged.
    EXPECT_EQ(TranslationImport::languageDisplayName(QStringLiteral("qqz")), QStringLiteral("qqz"));
    KRKIssueList::endIssueList();
}

TEST(TranslationImport, UnitsNamingFilesOutsideTheLibraryOrUnsafeCodesMakeNothing) {
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    Library library;
    QTemporaryDir elsewhere;
    const QString outside =
        saveProject(elsewhere.filePath(QStringLiteral("Outside.vistproj")), {{"a", "Click here"}});
    // The outside project reached through "..": it resolves outside the library.
    const QString sneaky = library.folder + QStringLiteral("/../") +
                           QDir(library.dir.path()).relativeFilePath(outside);
    // Makes sure the path with ".." does lead to a file. Otherwise the refusal could come from a
    // missing file and would say nothing about the location.
    ASSERT_TRUE(QFile::exists(sneaky));
    const QString notProject = QDir(library.folder).filePath(QStringLiteral("notes.txt"));
    // The file has to exist inside the library, so that its type is what remains to refuse it for.
    QFile(notProject).open(QIODevice::WriteOnly);
    // A unit that must produce no copy: the label for messages, the file and language code it
    // names, and the text its issue line must end with. A missing file has a line of its own; the
    // other cases share one.
    struct Case {
        const char* name;
        QString file;
        std::optional<QString> code;
        const char* line;
    } cases[] = {
        {"outside", outside, QStringLiteral("fr"), "Unable to create translation file"},
        {"dot dot", sneaky, QStringLiteral("fr"), "Unable to create translation file"},
        {"not a project", notProject, QStringLiteral("fr"), "Unable to create translation file"},
        {"missing", QDir(library.folder).filePath(QStringLiteral("Gone.vistproj")),
         QStringLiteral("fr"), "File Not Found Error. File may have been moved or deleted."},
        {"path code", library.capture, QStringLiteral("../x"), "Unable to create translation file"},
        {"slash code", library.capture, QStringLiteral("fr/../../x"),
         "Unable to create translation file"},
        {"no code", library.capture, std::nullopt, "Unable to create translation file"},
    };
    // Both folders are listed before the loop and compared after it, so a stray file from any case
    // is caught, even one written outside the library.
    const QStringList before = QDir(library.folder).entryList(QDir::Files);
    const QStringList beforeOutside = QDir(elsewhere.path()).entryList(QDir::Files);
    for (const auto& c : cases) {
        // Fresh data with a single unit per case, so the one issue line found can come from no
        // other unit.
        KRKLocalizationData data;
        data.setProjectName(QStringLiteral("Strings"));
        data.addDataInfoWithNoValidation(unit(c.file, "a", "Click here", "Cliquez ici", c.code));
        KRKIssueList::currentIssueList().clear();
        const auto result = TranslationImport::processData(data, std::nullopt, {library.folder});
        EXPECT_TRUE(result.copies.isEmpty()) << c.name;
        const QStringList lines = issueLines(*KRKIssueList::endIssueList());
        // Exactly one line per refusal. The check has to stop the test, because first() below
        // needs an element.
        ASSERT_EQ(lines.size(), 1) << c.name;
        // Just the end is compared, because the line starts with a file name that differs between
        // cases.
        EXPECT_TRUE(lines.first().endsWith(QString::fromUtf8(c.line)))
            << c.name << ": " << lines.first().toStdString();
    }
    EXPECT_EQ(QDir(library.folder).entryList(QDir::Files), before);
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files), beforeOutside);

    // A file of the user's own at the copy's name is never overwritten.
    const QString own = QDir(library.folder).filePath(QStringLiteral("Capture_French.vistproj"));
    // Saved directly and not by an import, so it has neither the language nor the tag seen on the
    // copy in the first test. There an existing copy was updated; here the file must keep its text
    // "Mine".
    saveProject(own, {{"z", "Mine"}});
    KRKIssueList::currentIssueList().clear();
    EXPECT_TRUE(TranslationImport::processData(library.data(), std::nullopt, {library.folder})
                    .copies.isEmpty());
    // The refusal is listed under the source project, not under the file that stands in the way.
    EXPECT_EQ(issueLines(*KRKIssueList::endIssueList()),
              QStringList{"Capture.vistproj: Unable to create translation file"});
    EXPECT_EQ(textsOf(own), QStringList{"Mine"});

    // Accepted codes are groups of letters joined by hyphens, such as the three groups of
    // zh-Hant-TW.
    for (const char* good : {"fr", "pt-BR", "zh-Hant-TW", "sr-Latn"})
        EXPECT_TRUE(TranslationImport::isValidLanguageCode(QString::fromLatin1(good))) << good;
    // Refused are the empty code, a single letter, path characters, an underscore, a hyphen with
    // nothing after it, and a group of nine letters, whether it comes first or later.
    for (const char* bad : {"", "f", "../x", "fr/", "fr_FR", "fr-", "abcdefghi", "fr-abcdefghi"})
        EXPECT_FALSE(TranslationImport::isValidLanguageCode(QString::fromLatin1(bad))) << bad;
}

TEST(TranslationImport, AnRtfTranslationUsesTheLanguageChosenForIt) {
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    Library library;
    // Builds the hidden RTF group that ties a translation to its unit: guid, file URL and source
    // text, parted by spaces. The source is percent-encoded, so "Click here" becomes Click%20here
    // and its own space does not split the fields.
    const auto marker = [&](const char* guid, const char* source) {
        return "{\\v VISTREL-UNIT " + QByteArray(guid) + ' ' +
               QUrl::fromLocalFile(library.capture).toEncoded() + ' ' +
               QUrl::toPercentEncoding(QString::fromLatin1(source)) + "}";
    };
    // The visible text between a marker and the next \par is the translation of that marker's
    // unit.
    const QByteArray rtf = "{\\rtf1\\ansi " + marker("a", "Click here") + "Cliquez ici\\par " +
                           marker("b", "Save") + "Enregistrer\\par}";
    const auto data = KRKLocalizationRTFReader::parse(rtf, QStringLiteral("Strings"));
    ASSERT_TRUE(data);
    KRKIssueList::currentIssueList().clear();
    // The markers name no language, so the "fr" passed here decides the copy's name and its
    // metadata.
    const auto result =
        TranslationImport::processData(*data, QStringLiteral("fr"), {library.folder});
    const QString copy = QDir(library.folder).filePath(QStringLiteral("Capture_French.vistproj"));
    EXPECT_EQ(result.copies, QStringList{copy});
    EXPECT_EQ(textsOf(copy), (QStringList{"Cliquez ici", "Enregistrer", "Close"}));
    EXPECT_EQ(URLVistrelCommon1::metadataStringValueForKey(copy, kLanguage), QStringLiteral("fr"));
    EXPECT_TRUE(URLTagging::tags(copy).contains(QStringLiteral("Strings")));
    KRKIssueList::endIssueList();
}

TEST(TranslationImport, ThumbnailsComeFromTheStoredPreviewFittedAtTheScale) {
    Library library;
    const QImage one = TranslationImport::thumbnailForURL(library.capture, 1.0);
    ASSERT_FALSE(one.isNull()) << "the project's stored preview";
    // Neither side may exceed the box, and one side has to reach it: together these checks mean
    // the image is fitted with its proportions kept.
    EXPECT_LE(one.width(), TranslationImport::kThumbnailWidth);
    EXPECT_LE(one.height(), TranslationImport::kThumbnailHeight);
    EXPECT_TRUE(one.width() == TranslationImport::kThumbnailWidth ||
                one.height() == TranslationImport::kThumbnailHeight)
        << "a 400 x 300 preview fills the box on one side";
    const QImage two = TranslationImport::thumbnailForURL(library.capture, 2.0);
    // Scale 2 doubles the pixels and sets the device pixel ratio to match, so the picture is drawn
    // at the same size. The tolerance of one pixel allows for rounding each side.
    EXPECT_NEAR(two.width(), one.width() * 2, 1);
    EXPECT_NEAR(two.height(), one.height() * 2, 1);
    EXPECT_EQ(two.devicePixelRatio(), 2.0);
    // A file that does not exist gives a null image, which the caller can test for.
    EXPECT_TRUE(TranslationImport::thumbnailForURL(
                    QDir(library.folder).filePath(QStringLiteral("gone.vistproj")), 1.0)
                    .isNull());
}

TEST(TranslationImport,
     AnImportInTurnsLetsTheEventLoopRunBetweenProjectsAndEndsAsTheWholeImportDoes) {
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    Library library;
    KRKLocalizationData data;
    data.setProjectName(QStringLiteral("Strings"));
    QStringList sources;
    // Three projects with one unit each. The library's own Capture project is named by no unit and
    // takes no part in this import.
    for (const char* name : {"One", "Two", "Three"}) {
        const QString path = saveProject(
            QDir(library.folder).filePath(QLatin1String(name) + QStringLiteral(".vistproj")),
            {{"a", "Click here"}});
        sources << path;
        data.addDataInfoWithNoValidation(
            unit(path, "a", "Click here", "Cliquez ici", QStringLiteral("fr")));
    }
    KRKIssueList::currentIssueList().clear();
    // The receiver that the import is bound to: as the end of the test shows, its destruction ends
    // the import.
    QObject context;
    // Stays empty until the callback runs, so it doubles as the flag that ends the waiting loop.
    std::optional<TranslationImport::Result> finished;
    // A timer that fires on every turn the import leaves: it counts the copies made so far.
    QList<int> copiesSeen;
    QTimer probe;
    // With an interval of zero the timer fires whenever the event loop gets a pass.
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // Counts the copies on disk, not the calls, so the probe sees real progress without any
        // help from the import.
        int made = 0;
        for (const QString& source : sources)
            made +=
                QFile::exists(TranslationImport::copyPathForSource(source, QStringLiteral("fr")));
        copiesSeen << made;
    });
    probe.start();
    TranslationImport::processDataInTurns(
        data, std::nullopt, {library.folder}, &context,
        [&](const TranslationImport::Result& result) { finished = result; });
    EXPECT_FALSE(finished) << "nothing is made before the event loop runs";
    QElapsedTimer clock;
    clock.start();
    // The loop gives up after 30 seconds, so an import that never finishes fails at the check
    // below and does not hang the run.
    while (!finished && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    probe.stop();
    ASSERT_TRUE(finished);
    QStringList expected;
    for (const QString& source : sources)
        expected << TranslationImport::copyPathForSource(source, QStringLiteral("fr"));
    // The copies are listed in the order in which the units were added.
    EXPECT_EQ(finished->copies, expected);
    EXPECT_TRUE(finished->newTranslation);
    for (const QString& copy : expected)
        EXPECT_EQ(textsOf(copy), QStringList{QStringLiteral("Cliquez ici")});
    // Both in-between counts have to turn up. An import done in one go would let the probe see 0
    // and then 3.
    EXPECT_TRUE(copiesSeen.contains(1) && copiesSeen.contains(2))
        << "the loop ran between the projects";
    KRKIssueList::endIssueList();

    // Gone before its turn, the receiver makes nothing more and hears nothing.
    for (const QString& copy : expected)
        QFile::remove(copy);
    KRKIssueList::currentIssueList().clear();
    bool called = false;
    {
        // Destroyed at the closing brace, before the event loop has had a chance to run a turn.
        QObject shortLived;
        TranslationImport::processDataInTurns(
            data, std::nullopt, {library.folder}, &shortLived,
            [&](const TranslationImport::Result&) { called = true; });
    }
    // Two passes give a turn that was still queued the chance to run and be noticed.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
    // The copies of the first run were deleted above, so a file found here could come only from
    // the abandoned import.
    for (const QString& copy : expected)
        EXPECT_FALSE(QFile::exists(copy));
    KRKIssueList::endIssueList();
}
