/*
 * Checks the XLIFF exchange from both ends: what the writer produces, what the reader accepts, and
 * how each refuses. Small builders make the project data and the XML text; the tests pass these
 * through the writer, the in-memory parser and the file reader, and compare texts, languages,
 * order and error codes. The file tests work in temporary folders of their own. Reading a file
 * answers through a callback, so that test needs a running event loop.
 */
#include "Libraries/KorvaneKit/KRKLocalizationXLIFF.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

KRKLocalizationDataInfo unit(const QString& file, const QString& guid, const QString& source,
                             std::optional<QString> target = std::nullopt,
                             std::optional<QString> sourceLanguage = std::nullopt,
                             std::optional<QString> targetLanguage = std::nullopt) {
    KRKLocalizationDataInfo info;
    info.fileURL = file;
    info.guid = guid;
    info.sourceText = source;
    info.destinationText = target;
    info.sourceLanguage = sourceLanguage;
    info.targetLanguage = targetLanguage;
    return info;
}

// The two units of "Capture one" stand on either side of the unit of "Capture two", so grouping by
// project changes the order and can be seen. The texts carry what a careless writer would lose:
// markup characters, blanks at both ends, a line break, a tab, quotes and a character outside the
// basic plane. Just g-2 has a translation and a target language.
KRKLocalizationData twoProjects() {
    KRKLocalizationData data;
    data.setProjectName(QStringLiteral("Strings & Co"));
    data.addDataInfoWithNoValidation(
        unit(QStringLiteral("/lib/Capture one.vistproj"), QStringLiteral("g-1"),
             QStringLiteral("Click <here> & wait"), std::nullopt, QStringLiteral("en")));
    data.addDataInfoWithNoValidation(
        unit(QStringLiteral("/lib/Capture two.vistproj"), QStringLiteral("g-2"),
             QStringLiteral("  two lines\n\tand blanks  "), QStringLiteral("deux lignes"),
             QStringLiteral("en"), QStringLiteral("fr")));
    data.addDataInfoWithNoValidation(
        unit(QStringLiteral("/lib/Capture one.vistproj"), QStringLiteral("g-3"),
             QStringLiteral("Größe 😀 \"quoted\""), std::nullopt, QStringLiteral("en")));
    return data;
}

// Wrats units in one file element. Passing empty fileAttributes leaves the target language out.
// Both values go into a single arg call, so a percent sign followed by a digit in the first is not
// taken for a place marker when the second is filled in.
QByteArray xliffWith(const QString& body,
                     const QString& fileAttributes = QStringLiteral("target-language=\"fr\"")) {
    return QStringLiteral("<?xml version=\"1.0\"?>"
                          "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">"
                          "<file original=\"file:///lib/A.vistproj\" source-language=\"en\" %1 "
                          "datatype=\"plaintext\"><body>%2</body></file></xliff>")
        .arg(fileAttributes, body)
        .toUtf8();
}

} // namespace

// The written bytes are first walked with a plain XML reader, so that the layout is judged apart
// from the kit's own parser; a mistake shared by writer and parser would otherwise go unnoticed.
// Then the parser reads the same bytes back.
TEST(KRKLocalizationXLIFF, WrittenFilesReadBackWithEveryTextProjectAndLanguage) {
    const QByteArray written =
        KRKLocalizationXLIFFWriter(twoProjects(), QStringLiteral("com.Vistrel.QuorbitEditor"),
                                   QStringLiteral("Vistrel Editor"), QStringLiteral("1.0"))
            .xliff();

    // The layout a translation tool meets: one <file> per project in first-use order, the
    // project's file URL, the tool in the header, the units of that project in order.
    QXmlStreamReader xml(written);
    QStringList files, units, tools;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Checked at each start element, not just the root, so an element written outside the
        // XLIFF namespace is caught as well.
        EXPECT_EQ(xml.namespaceUri(), QStringLiteral("urn:oasis:names:tc:xliff:document:1.2"));
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("xliff")) {
            EXPECT_EQ(a.value("version"), QStringLiteral("1.2"));
        }
        // The attributes are joined with bars so that one comparison covers them all. An absent
        // one shows as nothing between two bars: "en||plaintext" is a file without a target
        // language.
        if (xml.name() == QLatin1String("file"))
            files << QStringList{a.value("original").toString(),
                                 a.value("source-language").toString(),
                                 a.value("target-language").toString(),
                                 a.value("datatype").toString(), a.value("product-name").toString()}
                         .join(QLatin1Char('|'));
        if (xml.name() == QLatin1String("tool"))
            tools << a.value("tool-id").toString() + QLatin1Char('|') +
                         a.value("tool-name").toString() + QLatin1Char('|') +
                         a.value("tool-version").toString();
        if (xml.name() == QLatin1String("trans-unit"))
            units << a.value("id").toString();
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(
        files,
        (QStringList{
            QStringLiteral("file:///lib/Capture%20one.vistproj|en||plaintext|Strings & Co"),
            QStringLiteral("file:///lib/Capture%20two.vistproj|en|fr|plaintext|Strings & Co")}));
    // The tool is named once in each file element, hence two equal entries for two projects.
    EXPECT_EQ(tools,
              QStringList(2, QStringLiteral("com.Vistrel.QuorbitEditor|Vistrel Editor|1.0")));
    // The units were added as g-1, g-2, g-3 but are grouped by project, and each group keeps the
    // order of adding.
    EXPECT_EQ(units, (QStringList{"g-1", "g-3", "g-2"}));

    Platform::Error error;
    // No language is given here, so the file's own count. The first project has none and the parse
    // still has to succeed.
    const auto read = KRKLocalizationXLIFFReader::parse(written, std::nullopt, &error);
    ASSERT_TRUE(read) << error.message.toStdString();
    EXPECT_EQ(read->projectName(), QStringLiteral("Strings & Co"));
    ASSERT_EQ(read->items().size(), 3);
    // Held in a variable so that the items outlive this statement while original refers to them.
    const KRKLocalizationData source = twoProjects();
    const auto& original = source.items();
    // The file's order is g-1, g-3, g-2, so places 0, 1, 2 read back are compared with places 0,
    // 2, 1 of the source.
    EXPECT_EQ(read->items()[0], original[0]);
    EXPECT_EQ(read->items()[1], original[2]);
    EXPECT_EQ(read->items()[2], original[1]);

    // A language the person chose stands for every unit.
    const auto chosen = KRKLocalizationXLIFFReader::parse(written, QStringLiteral("de"), &error);
    ASSERT_TRUE(chosen);
    for (const auto& item : chosen->items())
        EXPECT_EQ(item.targetLanguage, QStringLiteral("de"));
}

TEST(KRKLocalizationXLIFF, HostileAndForeignFilesAreRefusedWithAReason) {
    const QString goodUnit =
        QStringLiteral("<trans-unit id=\"g\"><source>a</source><target>b</target></trans-unit>");
    // Chopping 8 bytes removes exactly the closing </xliff> tag. The garbage is given with its
    // length of 10 because it begins with a zero byte, which would otherwise end the string at
    // once. The nested entity comes to just 8 times 8 letters, so its row does not rest on a size
    // limit; both DOCTYPE rows expect NotXLIFF, not ReadFailed.
    struct Case {
        const char* name;
        QByteArray xml;
        int code;
    } cases[] = {
        {"malformed", xliffWith(goodUnit).chopped(8), KRKLocalizationXLIFFReader::ReadFailed},
        {"not xml", QByteArray("\x00\xff garbage", 10), KRKLocalizationXLIFFReader::ReadFailed},
        {"empty", QByteArray(), KRKLocalizationXLIFFReader::ReadFailed},
        {"entity expansion",
         QByteArray("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaa\">"
                    "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><xliff version=\"1.2\"><file "
                    "original=\"file:///lib/A.vistproj\" target-language=\"fr\"><body><trans-unit "
                    "id=\"g\"><source>&b;</source></trans-unit></body></file></xliff>"),
         KRKLocalizationXLIFFReader::NotXLIFF},
        {"external entity",
         QByteArray(
             "<?xml version=\"1.0\"?><!DOCTYPE xliff SYSTEM \"file:///etc/passwd\"><xliff/>"),
         KRKLocalizationXLIFFReader::NotXLIFF},
        {"other root", QByteArray("<plist><array/></plist>"), KRKLocalizationXLIFFReader::NotXLIFF},
        {"no units", xliffWith(QString()), KRKLocalizationXLIFFReader::NoUnits},
        {"units without id",
         xliffWith(QStringLiteral("<trans-unit><source>a</source></trans-unit>")),
         KRKLocalizationXLIFFReader::NoUnits},
        {"no target language", xliffWith(goodUnit, QString()),
         KRKLocalizationXLIFFReader::NoTargetLanguage},
    };
    // Each refusal has to bring the domain, the code and a message together; the row's name is
    // printed when one of them fails.
    for (const auto& c : cases) {
        Platform::Error error;
        EXPECT_FALSE(KRKLocalizationXLIFFReader::parse(c.xml, std::nullopt, &error)) << c.name;
        EXPECT_EQ(error.domain, QString::fromLatin1(kKRKLocalizationXLIFFErrorDomain)) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name;
        EXPECT_FALSE(error.message.isEmpty()) << c.name;
    }

    // Code 2 is answered by reading again with the person's language.
    Platform::Error error;
    const auto again = KRKLocalizationXLIFFReader::parse(xliffWith(goodUnit, QString()),
                                                         QStringLiteral("fr"), &error);
    ASSERT_TRUE(again) << error.message.toStdString();
    EXPECT_EQ(again->items()[0].targetLanguage, QStringLiteral("fr"));
    // The file names its project as a file URL, while the data holds a plain local path.
    EXPECT_EQ(again->items()[0].fileURL, QStringLiteral("/lib/A.vistproj"));
}

// Inline elements inside a source or target give up their text and vanish, so "Save " and the
// marked "now" become "Save now", and the note goes into neither text. Units with an empty target
// or with none still count as units.
TEST(KRKLocalizationXLIFF, TranslationToolMarkupAndEmptyTargetsAreReadAsText) {
    const auto read = KRKLocalizationXLIFFReader::parse(
        xliffWith(QStringLiteral(
            "<trans-unit id=\"a\"><source>Save <g id=\"1\">now</g></source>"
            "<target state=\"translated\">Enregistrer <g id=\"1\">maintenant</g></target>"
            "<note>keep short</note></trans-unit>"
            "<trans-unit id=\"b\"><source>Open</source><target/></trans-unit>"
            "<trans-unit id=\"c\"><source>Close</source></trans-unit>")),
        std::nullopt);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->items().size(), 3);
    EXPECT_EQ(read->items()[0].sourceText, QStringLiteral("Save now"));
    EXPECT_EQ(read->items()[0].destinationText, QStringLiteral("Enregistrer maintenant"));
    EXPECT_EQ(read->items()[0].targetLanguage, QStringLiteral("fr"));
    EXPECT_EQ(read->items()[0].sourceLanguage, QStringLiteral("en"));
    // No translation is no translation, never an empty text.
    EXPECT_EQ(read->items()[1].destinationText, std::nullopt);
    EXPECT_EQ(read->items()[2].destinationText, std::nullopt);
}

// Covers the file reader's contract: one answer for each call, on the main thread, for a good file
// as well as for refused ones.
TEST(KRKLocalizationXLIFF, FilesAreReadOffTheMainThreadAndAnsweredOnItOnce) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.xliff"));
    const QString big = dir.filePath(QStringLiteral("big.xliff"));
    {
        // The inner block closes both files at its end, so that the contents are on disk before
        // the reader opens them.
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xliffWith(QStringLiteral(
            "<trans-unit id=\"g\"><source>a</source><target>b</target></trans-unit>")));
        QFile large(big);
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        // Sparse: the size alone must refuse it, before anything is read.
        ASSERT_TRUE(large.resize(KRKLocalizationXLIFFReader::kMaximumFileSize + 1));
    }
    struct Answer {
        int calls = 0;
        bool onMainThread = false;
        std::optional<KRKLocalizationData> data;
        Platform::Error error;
    };
    const auto read = [](const QString& path) {
        // Shared with the callback, so an answer that comes after the wait has given up still has
        // somewhere to write.
        auto answer = std::make_shared<Answer>();
        KRKLocalizationXLIFFReader::readFileURL(
            path,
            [answer](const std::optional<KRKLocalizationData>& data, const Platform::Error& error) {
                ++answer->calls;
                // The application object lives on the main thread, so its thread stands for that
                // one.
                answer->onMainThread =
                    QThread::currentThread() == QCoreApplication::instance()->thread();
                answer->data = data;
                answer->error = error;
            });
        // Waiting has to run the event loop, since an answer delivered to this thread cannot
        // arrive while it is blocked. Ten seconds is the limit, not the usual time.
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer->calls > 0; }, 10000));
        // One more turn of the loop gives a wrongly repeated answer the chance to arrive before
        // the calls are counted.
        QCoreApplication::processEvents();
        return answer;
    };
    const auto ok = read(good);
    EXPECT_EQ(ok->calls, 1);
    EXPECT_TRUE(ok->onMainThread);
    ASSERT_TRUE(ok->data);
    EXPECT_EQ(ok->data->items()[0].destinationText, QStringLiteral("b"));

    // One byte over the limit, a missing file and a folder in place of a file: each comes back
    // through the same callback, with the same code and no data.
    for (const QString& path : {big, dir.filePath(QStringLiteral("missing.xliff")), dir.path()}) {
        const auto refused = read(path);
        EXPECT_EQ(refused->calls, 1);
        EXPECT_TRUE(refused->onMainThread);
        EXPECT_FALSE(refused->data) << path.toStdString();
        EXPECT_EQ(refused->error.code, KRKLocalizationXLIFFReader::ReadFailed);
    }
    EXPECT_TRUE(read(big)->error.message.contains(QStringLiteral("64 MB")));
}

// Covers replacing an existing file, and failing in a folder that cannot be written to and in one
// that does not exist.
TEST(KRKLocalizationXLIFF, WritingReplacesWholeOrLeavesTheOldFileAndNoPartialOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Strings.xliff"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const KRKLocalizationXLIFFWriter writer(twoProjects(), QStringLiteral("id"),
                                            QStringLiteral("n"), QStringLiteral("1"));
    Platform::Error error;
    ASSERT_TRUE(writer.writeToURL(path, &error)) << error.message.toStdString();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), writer.xliff());
    // Hidden files are listed too, so a temporary file left behind under a dotted name would show
    // up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Strings.xliff"});

    // Permission bits do not hold back the superuser, for whom the write below would succeed, so
    // this part is skipped there.
    if (geteuid() != 0) {
        const QString locked = dir.filePath(QStringLiteral("locked"));
        ASSERT_TRUE(QDir().mkdir(locked));
        // Mode 0500 lets the owner list and enter the folder but create nothing in it, so neither
        // the file nor a temporary one beside it can be made.
        ASSERT_EQ(chmod(locked.toLocal8Bit().constData(), 0500), 0);
        EXPECT_FALSE(writer.writeToURL(locked + QStringLiteral("/Strings.xliff"), &error));
        EXPECT_FALSE(error.message.isEmpty());
        EXPECT_TRUE(QDir(locked).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // Write permission is given back so that the temporary folder can be cleared even if
        // something was left inside.
        chmod(locked.toLocal8Bit().constData(), 0700);
    }
    // Missing parent folders are a failure; the writer is not expected to create them.
    EXPECT_FALSE(writer.writeToURL(dir.filePath(QStringLiteral("no/such/folder/x.xliff")), &error));
}

// A kind is recognised from a file name, whatever the case of its extension, or from a type
// identifier or MIME type. The bare word "xliff" has no dot and is no match, nor is the empty
// string, and "a.xml" is refused although XLIFF is itself XML.
TEST(KRKLocalizationXLIFF, ExchangeFileKindsAreKnownByTypeAndName) {
    for (const char* yes : {"a.xliff", "A.XLF", krkFileTypeXLIFF, "application/xliff+xml"})
        EXPECT_TRUE(isXLIFFUTI(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"a.xml", "a.rtf", "xliff", ""})
        EXPECT_FALSE(isXLIFFUTI(QString::fromLatin1(no))) << no;
    for (const char* yes : {"a.rtf", "B.RTF", "text/rtf"})
        EXPECT_TRUE(isRTFUTI(QString::fromLatin1(yes))) << yes;
    EXPECT_FALSE(isRTFUTI(QStringLiteral("a.xliff")));
}
