// Extracting texts for translation in the built editor under the test desktop: two projects
// selected in the library, the bottom bar's Translate, a name typed into the sheet.
#include "Common/VistrelCommon/Files/FileTextAttributes.h"
#include "Libraries/KorvaneKit/KRKLocalizationXLIFF.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/URLTagging.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using namespace EditorDesktop;

// The tests find a project's cell and canvas on the screen by its fill colour, so the colours must
// stay far apart from each other and from the near-white start project. kRed also has to keep its
// red more than 80 above its green for the canvas reader in the first test: 210 - 40 = 170.
const QColor kRed(210, 40, 40);
const QColor kBlue(40, 70, 210);

// A project of one colour with one text object.
void writeProjectWithText(const QString& path, const QColor& colour, const QString& guid,
                          const QString& text) {
    // The document is built in the test's own process, not in the editor started later, so the
    // annotation and document types are registered here. This runs on each call: a test that
    // writes two projects registers twice.
    QuorbitAnnotations::registerAll();
    QuorbitDocument::registerAll();
    auto document = std::make_shared<ImageDocument>();
    // The pixel image, the bitmap's size and the canvas share 300 x 200, so one pixel stands for
    // one point and the colour covers the whole canvas behind the text.
    QImage image(QSize(300, 200), QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(300, 200)));
    document->setCanvasSize(QSizeF(300, 200));
    auto object = std::make_shared<TextGraphic>();
    object->updatePointsForRect({20, 20, 200, 40});
    // The guid ties a translation to its text object: the RTF file in the second test names
    // "green-1" in its marker and must match what was set here.
    object->setGuid(guid);
    // The string is given the attributes that the object derives from its own graphic properties,
    // so the text and the object start out in agreement.
    object->setCurrentText(
        Platform::AttributedString(text, object->currentTextAttributesFromGraphicProperties()));
    document->addObject(object);
    Platform::Error error;
    // A fatal assertion needs a function that returns void, and it leaves just this helper: the
    // calling test goes on with the failure recorded.
    ASSERT_TRUE(document->writeToURL(path, DocumentFileTypes::kProjectType, &error))
        << error.description().toStdString();
}

// Looks over the whole screen, so the point can go straight to clickOnScreen without a window
// offset. A box under 20 pixels either way, say 19 x 40, counts as not found; the empty result
// lets a waitFor around the call try again while the grid is still being drawn.
std::optional<QPoint> centreOf(const QColor& colour) {
    const QRect box = boxOfColour(screenshot(), colour);
    if (box.width() < 20 || box.height() < 20)
        return std::nullopt;
    return box.center();
}

} // namespace

// What a translator does to the file: names the language and fills every target.
void fillTargets(const QString& path, const QHash<QString, QString>& translations) {
    // The file is read whole and closed first, because the same QFile object is opened again for
    // writing below.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString xml = QString::fromUtf8(file.readAll());
    file.close();
    // The language goes in beside the datatype attribute wherever that stands. The match is on the
    // exact spelling: if the attribute were written otherwise nothing would be replaced, and the
    // file would name no language, the case in which the import asks for one.
    xml.replace(QStringLiteral("datatype=\"plaintext\""),
                QStringLiteral("datatype=\"plaintext\" target-language=\"fr\""));
    // Matches a source followed by an empty target, written as <target/> or as <target></target>;
    // a target that already holds text is left as it is. The blanks between the two elements are
    // captured so that the layout can be put back unchanged.
    const QRegularExpression unit(
        QStringLiteral("<source>([^<]*)</source>(\\s*)<target\\s*(/>|></target>)"));
    // The result is built in a second string while xml stays untouched, so the match offsets stay
    // valid although the filled targets are longer. The index at marks the end of what has been
    // copied so far.
    QString out;
    qsizetype at = 0;
    for (auto match = unit.globalMatch(xml); match.hasNext();) {
        const auto m = match.next();
        // Copies what lies between the previous match and this one.
        out += xml.mid(at, m.capturedStart() - at);
        // The three-argument form of arg() fills the places in one pass, so a text that itself
        // holds "%2" is not expanded again. Lookup and insertion work on raw XML text with no
        // escaping, which suits the plain words passed in. With "Click here" as the source the
        // target becomes "Cliquez ici"; a source not in the hash gets an empty target.
        out += QStringLiteral("<source>%1</source>%2<target>%3</target>")
                   .arg(m.captured(1), m.captured(2), translations.value(m.captured(1)));
        at = m.capturedEnd();
    }
    // The rest after the last match; without a match, at is still 0 and this is the whole file.
    out += xml.mid(at);
    // Truncate drops the old content before the new is written. The file is closed when the QFile
    // goes out of scope at the return, so the text is on disk before the caller starts an import.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(out.toUtf8());
}

// Reads the project from disk, so it shows what was saved and not what an editor window holds. A
// project without a text object gives an empty string, which fails a comparison with an expected
// text instead of crashing.
QString textOfFirstObject(const QString& project) {
    const auto texts = savedObjectsOf<TextGraphic>(project);
    return texts.isEmpty() ? QString() : texts.first()->currentText().string();
}

// Runs one editor session from extraction through import and review to a second import of the
// changed file. The stages build on one another: the extracted file is the one that is filled in
// and imported, and the copy opened after the first import has to be still open when the second
// one rewrites it.
TEST(TranslationProgram,
     TranslateWritesTheSelectedProjectsTextsAndTheTranslatedFileComesBackAsCopies) {
    // The autosave directory is the library's folder. It is made first, and both projects are
    // written into it before the editor starts.
    ASSERT_TRUE(AutoSaveDirectoryHelper::createAutoSaveDirectory());
    const QDir library(AutoSaveDirectoryHelper::autoSaveDirectory());
    const QString red = library.filePath(QStringLiteral("Red.vistproj"));
    const QString blue = library.filePath(QStringLiteral("Blue.vistproj"));
    writeProjectWithText(red, kRed, QStringLiteral("red-1"), QStringLiteral("Click here"));
    writeProjectWithText(blue, kBlue, QStringLiteral("blue-1"), QStringLiteral("Open the menu"));
    // The start project and the XLIFF file stay out of the library folder. The directory is
    // declared before the editor, so it is removed after the editor object is destroyed.
    QTemporaryDir outside;
    const QString start = outside.filePath(QStringLiteral("Start.vistproj"));
    // writePlainProject answers with an error text; an empty one means success.
    ASSERT_EQ(writePlainProject(start, QSize(400, 300), QColor(250, 250, 250)), QString());

    EditorProcess editor({start});
    const quint32 window = waitForWindowNamed(editor.pid(), QStringLiteral("Start"));
    ASSERT_NE(window, 0u);
    keyTo(window, QStringLiteral("ctrl+l"));
    // The library takes over the same window: the id stays and the title changes. That is why
    // window serves below for the library as well as for the editor.
    ASSERT_TRUE(waitFor([&] { return windowName(window) == QStringLiteral("Vistrel Library"); }));
    std::optional<QPoint> redCell, blueCell;
    // The assignments inside the condition keep the points found for use after the wait. The blue
    // cell is looked for once the red one is there, and a try counts when both are found.
    ASSERT_TRUE(waitFor([&] { return (redCell = centreOf(kRed)) && (blueCell = centreOf(kBlue)); }))
        << "both projects in the grid";
    clickOnScreen(*redCell);
    // The key stays down across the click so that the second cell joins the selection instead of
    // replacing it. It must be released again, or the path typed later would arrive as Ctrl
    // shortcuts.
    TestSupport::runTool("xdotool", {"keydown", "ctrl"});
    clickOnScreen(*blueCell);
    TestSupport::runTool("xdotool", {"keyup", "ctrl"});

    std::optional<QPoint> translate;
    ASSERT_TRUE(waitFor([&] {
        // The lambda stores the place it found in the outer variable and returns whether there was
        // one; after a successful wait the optional can be dereferenced. The same pattern is used
        // for the other words below.
        return bool(translate = placeOfWord(screenshot(), QStringLiteral("Translate")));
    })) << "the bottom bar's Translate button";
    clickOnScreen(*translate);
    // The title carries the number of selected projects, so waiting for "2 Items" also proves that
    // the Ctrl click added the second cell.
    const quint32 sheet = waitForWindowNamed(
        editor.pid(), QStringLiteral("Extract Text from 2 Items for Translation"));
    ASSERT_NE(sheet, 0u) << "the extract sheet";
    // Saving an image does not create folders, so the folder is made before the first picture.
    // VISTREL_SCREENSHOT_DIR is a string literal that the compiler joins with the file name after
    // it.
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    screenshotOf(sheet).save(
        QStringLiteral(VISTREL_SCREENSHOT_DIR "/translation-extract-sheet.png"));

    // The file name field has the focus; a whole path puts the file where the test reads it.
    const QString destination = outside.filePath(QStringLiteral("Strings"));
    TestSupport::runTool("xdotool", {"type", "--delay", "30", destination});
    TestSupport::runTool("xdotool", {"key", "Return"});
    // The name was typed without an extension and the editor adds it: "Strings" becomes
    // "Strings.xliff". The base name returns below as the file's project name and as the tag on
    // the projects.
    const QString written = destination + QStringLiteral(".xliff");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(written); })) << "the XLIFF file";

    Platform::Error error;
    // Reads the file in the test's process, as it was extracted and before fillTargets changes it.
    const auto read = KRKLocalizationXLIFFReader::readFile(written, QStringLiteral("fr"), &error);
    ASSERT_TRUE(read) << error.message.toStdString();
    EXPECT_EQ(read->projectName(), QStringLiteral("Strings"));
    QStringList units;
    for (const auto& item : read->items())
        units << QFileInfo(item.fileURL).fileName() + QLatin1Char('=') + item.sourceText;
    // Sorted so that the check does not depend on the order in which the projects were extracted;
    // "Blue" comes before "Red".
    units.sort();
    EXPECT_EQ(units, (QStringList{"Blue.vistproj=Open the menu", "Red.vistproj=Click here"}));
    // The tags are polled, so the test does not rely on their being set by the time the file
    // exists.
    ASSERT_TRUE(waitFor([&] {
        return URLTagging::tags(red).contains(QStringLiteral("Strings")) &&
               URLTagging::tags(blue).contains(QStringLiteral("Strings"));
    })) << "both projects tagged";
    // The filter column's Tags section starts closed; opened, it lists the new tag.
    std::optional<QPoint> tagsHeader;
    ASSERT_TRUE(waitFor([&] {
        return bool(tagsHeader = placeOfWord(screenshotOf(window), QStringLiteral("Tags")));
    }));
    // A place read from a window's picture counts from that window's corner, while the mouse works
    // in screen coordinates. With the window at (100, 50), a word at (30, 200) is clicked at (130,
    // 250).
    const QPoint header = windowGeometry(window).topLeft() + *tagsHeader;
    // With --sync xdotool waits until the pointer has moved, so the clicks that follow land on the
    // header.
    TestSupport::runTool("xdotool", {"mousemove", "--sync", QString::number(header.x()),
                                     QString::number(header.y())});
    // Two clicks 80 ms apart make the double click that opens the section.
    TestSupport::runTool("xdotool", {"click", "--repeat", "2", "--delay", "80", "1"});
    EXPECT_TRUE(waitFor([&] {
        return bool(placeOfWord(screenshotOf(window), QStringLiteral("Strings")));
    })) << "the new tag under the filter column's Tags";
    screenshotOf(window).save(
        QStringLiteral(VISTREL_SCREENSHOT_DIR "/translation-extracted-library.png"));

    // The translator's work, then File > Import Translation...
    fillTargets(written, {{QStringLiteral("Click here"), QStringLiteral("Cliquez ici")},
                          {QStringLiteral("Open the menu"), QStringLiteral("Ouvrez le menu")}});
    std::optional<QPoint> fileMenu;
    ASSERT_TRUE(waitFor([&] {
        return bool(fileMenu = placeOfWord(screenshotOf(window), QStringLiteral("File")));
    }));
    const QRect frame = windowGeometry(window);
    clickOnScreen(frame.topLeft() + *fileMenu);
    std::optional<QPoint> item;
    // The open menu is looked for on the whole screen, so this place needs no window offset.
    // placeOfWord is given a single word, hence the last one of the entry.
    ASSERT_TRUE(waitFor([&] {
        return bool(item = placeOfWord(screenshot(), QStringLiteral("Translation...")));
    })) << "the File menu's Import Translation...";
    clickOnScreen(*item);
    // The sheet must be up before the path is typed, or the keys would go to whatever had the
    // focus until then.
    ASSERT_NE(waitForWindowNamed(editor.pid(), QStringLiteral("Import Translation")), 0u)
        << "the import sheet";
    TestSupport::runTool("xdotool", {"type", "--delay", "30", written});
    TestSupport::runTool("xdotool", {"key", "Return"});

    // A copy is named after its source and the language and lies beside the source: "Red" with
    // "fr" gives "Red_French.vistproj".
    const QString redCopy = library.filePath(QStringLiteral("Red_French.vistproj"));
    const QString blueCopy = library.filePath(QStringLiteral("Blue_French.vistproj"));
    const quint32 review =
        waitForWindowNamed(editor.pid(), QStringLiteral("Review Imported Translations"));
    ASSERT_NE(review, 0u) << "the review window";
    // The copies are looked for once, without a wait: they have to be on disk by the time the
    // review window is up.
    ASSERT_TRUE(QFile::exists(redCopy) && QFile::exists(blueCopy));
    EXPECT_EQ(textOfFirstObject(redCopy), QStringLiteral("Cliquez ici"));
    EXPECT_EQ(textOfFirstObject(blueCopy), QStringLiteral("Ouvrez le menu"));
    EXPECT_EQ(textOfFirstObject(red), QStringLiteral("Click here")) << "the source keeps its text";
    // Each copy carries the code of its language, and a tag named after the imported file.
    for (const QString& copy : {redCopy, blueCopy}) {
        EXPECT_EQ(URLVistrelCommon1::metadataStringValueForKey(
                      copy, QStringLiteral("com.Vistrel.metaDataLanguageCode")),
                  QStringLiteral("fr"));
        EXPECT_TRUE(URLTagging::tags(copy).contains(QStringLiteral("Strings")));
    }
    // The window is named before its rows are drawn: read it until both files show. The
    // reader may take an underscore for a blank.
    QString listed;
    EXPECT_TRUE(waitFor([&] {
        listed = recognisedText(screenshotOf(review));
        // The two copies must each be listed. Counting "French.vistproj" works whether the reader
        // saw "Red_French.vistproj" or "Red French.vistproj".
        return listed.contains(QStringLiteral("Red")) && listed.contains(QStringLiteral("Blue")) &&
               listed.count(QStringLiteral("French.vistproj")) == 2;
    })) << listed.toStdString();
    screenshotOf(review).save(
        QStringLiteral(VISTREL_SCREENSHOT_DIR "/translation-review-window.png"));

    // A click on a copy's row shows it in the editor.
    std::optional<QPoint> row;
    ASSERT_TRUE(waitFor([&] {
        // Both tries read the same picture. The short word is the fallback for when the underscore
        // was read as a blank and the name fell into two words.
        const QImage shot = screenshotOf(review);
        return bool(row = placeOfWord(shot, QStringLiteral("Red_French.vistproj"))) ||
               bool(row = placeOfWord(shot, QStringLiteral("Red")));
    })) << "the copy's row";
    clickOnScreen(windowGeometry(review).topLeft() + *row);
    // The copy opens in the window that showed the library, and its title is the file name without
    // the extension.
    ASSERT_TRUE(waitFor([&] { return windowName(window) == QStringLiteral("Red_French"); }))
        << windowName(window).toStdString();
    // The review window stands over the canvas; closed, the copy shows.
    keyTo(review, QStringLiteral("Escape"));
    // The text is read off the canvas alone, its red ground made white and the ink black.
    const auto canvasText = [&] {
        const QImage shot = screenshotOf(window);
        const QRect box = boxOfColour(shot, kRed);
        // Too narrow a red area means that the canvas is not in view yet; the empty text makes the
        // caller's wait try again, and no empty image is built.
        if (box.width() < 100)
            return QString();
        QImage ink(box.size(), QImage::Format_RGB32);
        for (int y = 0; y < box.height(); ++y)
            for (int x = 0; x < box.width(); ++x) {
                const QColor c = shot.pixelColor(box.left() + x, box.top() + y);
                // The ground is told by how far red exceeds green. kRed gives 210 - 40 = 170 and
                // turns white; a black or grey pixel gives 0 and turns black. An edge pixel
                // blended to (105, 20, 20) gives 85 and still counts as ground.
                ink.setPixel(x, y, c.red() - c.green() > 80 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
            }
        return recognisedText(ink);
    };
    // The result is kept and checked after the picture is saved, so a failure leaves a picture of
    // what the window showed.
    const bool shown = waitFor([&] { return canvasText().contains(QStringLiteral("Cliquez")); });
    screenshotOf(window).save(
        QStringLiteral(VISTREL_SCREENSHOT_DIR "/translation-copy-in-editor.png"));
    EXPECT_TRUE(shown) << "the copy's translated text on the canvas";

    // The translator changes a text and the file comes in again while the copy is open: the
    // editor shows the rewritten copy, not the one it had read before.
    {
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString xml = QString::fromUtf8(file.readAll());
        file.close();
        // Without this check a file lacking the old text would pass through replace() unchanged,
        // and the second import would bring nothing new to look for.
        ASSERT_TRUE(xml.contains(QStringLiteral("Cliquez ici")));
        xml.replace(QStringLiteral("Cliquez ici"), QStringLiteral("Appuyez ici"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(xml.toUtf8());
    }
    // The window now shows the copy instead of the library, so the menu's place is read afresh.
    std::optional<QPoint> editorFileMenu;
    ASSERT_TRUE(waitFor([&] {
        return bool(editorFileMenu = placeOfWord(screenshotOf(window), QStringLiteral("File")));
    }));
    clickOnScreen(windowGeometry(window).topLeft() + *editorFileMenu);
    ASSERT_TRUE(waitFor([&] {
        // item still holds the place from the first import, but each try assigns it anew, so an
        // old place cannot satisfy the wait.
        return bool(item = placeOfWord(screenshot(), QStringLiteral("Translation...")));
    })) << "the File menu's Import Translation... in the editor";
    clickOnScreen(*item);
    ASSERT_NE(waitForWindowNamed(editor.pid(), QStringLiteral("Import Translation")), 0u)
        << "the second import sheet";
    TestSupport::runTool("xdotool", {"type", "--delay", "30", written});
    TestSupport::runTool("xdotool", {"key", "Return"});
    // Both review windows bear the same title. The first was closed with Escape before the canvas
    // was read, so that this wait does not find it instead of the new one.
    const quint32 secondReview =
        waitForWindowNamed(editor.pid(), QStringLiteral("Review Imported Translations"));
    ASSERT_NE(secondReview, 0u) << "the second review window";
    // The second import writes to the same path as the first: the copy is replaced, not joined by
    // another under a new name.
    EXPECT_EQ(textOfFirstObject(redCopy), QStringLiteral("Appuyez ici"));
    ASSERT_TRUE(waitFor([&] {
        const QImage shot = screenshotOf(secondReview);
        return bool(row = placeOfWord(shot, QStringLiteral("Red_French.vistproj"))) ||
               bool(row = placeOfWord(shot, QStringLiteral("Red")));
    })) << "the copy's row after the second import";
    clickOnScreen(windowGeometry(secondReview).topLeft() + *row);
    // The title was "Red_French" before the click too, so it is the canvas text below that tells
    // the rewritten copy from the old one.
    ASSERT_TRUE(waitFor([&] { return windowName(window) == QStringLiteral("Red_French"); }))
        << windowName(window).toStdString();
    keyTo(secondReview, QStringLiteral("Escape"));
    // Keeps the last reading, so that a failure message can show what was on the canvas.
    QString reread;
    const bool rewritten =
        waitFor([&] { return (reread = canvasText()).contains(QStringLiteral("Appuyez")); });
    screenshotOf(window).save(
        QStringLiteral(VISTREL_SCREENSHOT_DIR "/translation-updated-copy-in-editor.png"));
    EXPECT_TRUE(rewritten) << "the rewritten copy on the canvas, read: " << reread.toStdString();
}

namespace {

// Right-clicks the cell and chooses the item menu's entry read off the screen.
bool chooseFromItemMenu(qint64 pid, const QPoint& cell, const QString& entry) {
    // The menu is noticed by the number of the process's visible windows going up, so the count is
    // taken before the right click. The cell is given in screen coordinates.
    const QList<quint32> before = visibleWindows(pid);
    TestSupport::runTool(
        "xdotool", {"mousemove", "--sync", QString::number(cell.x()), QString::number(cell.y())});
    TestSupport::runTool("xdotool", {"click", "3"});
    if (!waitFor([&] { return visibleWindows(pid).size() > before.size(); }))
        return false;
    std::optional<QPoint> item;
    // The entry is one word of the menu's text, such as "Language..." or "Info...". The caller
    // sees just false, so a picture of the screen is saved to tell a missing entry from a menu
    // that did not open.
    if (!waitFor([&] { return bool(item = placeOfWord(screenshot(), entry)); })) {
        screenshot().save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/translation-menu-failure.png"));
        return false;
    }
    clickOnScreen(*item);
    return true;
}

// Reads the language code stored with the file, afresh on each call, so it can be polled while the
// editor runs. A project whose language was never set gives no value, which the second test
// expects of the green project before its turn.
std::optional<QString> languageOf(const QString& path) {
    return URLVistrelCommon1::metadataStringValueForKey(
        path, QStringLiteral("com.Vistrel.metaDataLanguageCode"));
}

} // namespace

// Sets one project's language through each of two item menu entries, then imports an RTF file that
// names no language, with one text for an existing project and one for a missing project. The
// missing project gives the review an error, and the last part about the discard question depends
// on that error.
TEST(TranslationProgram,
     LanguagesAreSetInGetInfoAndEditLanguageAndAnRtfTranslationAsksForItsLanguage) {
    ASSERT_TRUE(AutoSaveDirectoryHelper::createAutoSaveDirectory());
    const QDir library(AutoSaveDirectoryHelper::autoSaveDirectory());
    const QColor green(40, 170, 60);
    const QColor yellow(230, 200, 30);
    const QString greenProject = library.filePath(QStringLiteral("Green.vistproj"));
    const QString yellowProject = library.filePath(QStringLiteral("Yellow.vistproj"));
    writeProjectWithText(greenProject, green, QStringLiteral("green-1"),
                         QStringLiteral("Save the file"));
    writeProjectWithText(yellowProject, yellow, QStringLiteral("yellow-1"),
                         QStringLiteral("Print"));
    QTemporaryDir outside;
    const QString start = outside.filePath(QStringLiteral("Start.vistproj"));
    ASSERT_EQ(writePlainProject(start, QSize(400, 300), QColor(250, 250, 250)), QString());
    // The translator's RTF: a hidden marker per text, the translation shown after it.
    const QString rtf = outside.filePath(QStringLiteral("Strings.rtf"));
    {
        QFile file(rtf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The parts of a marker are the guid, the project's address and the source text, with
        // blanks between them. The address and the text are percent-encoded so that their own
        // blanks do not split them: "Save the file" is written "Save%20the%20file". The visible
        // words up to \par are the translation.
        file.write(
            "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Helvetica;}}\\f0 {\\v VISTREL-UNIT "
            "green-1 " +
            QUrl::fromLocalFile(greenProject).toEncoded() +
            " Save%20the%20file}Enregistrer le fichier\\par" +
            // A project deleted since the extract: its line is an error in the review.
            "{\\v VISTREL-UNIT gone-1 " +
            QUrl::fromLocalFile(library.filePath(QStringLiteral("Gone.vistproj"))).toEncoded() +
            " Gone}Parti\\par}");
    }
    // The web browser the desktop's opener hands pages to: it notes what it was given.
    TestSupport::TemporaryFolder tools;
    // The folder is declared before the editor, so the script and its log are still there while
    // the editor runs.
    const QString browser = tools.file(QStringLiteral("browser"));
    const QString opened = tools.file(QStringLiteral("opened"));
    // The script appends its first argument to the log. The log's path is in single quotes, so a
    // blank in it does not break the command.
    TestSupport::writeFile(
        browser, QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(opened).toLocal8Bit());
    // The script must be executable to be started as a browser, and it is set up before the editor
    // process begins.
    QFile::setPermissions(browser, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TestSupport::openWebAddressesWith(tools, browser);

    EditorProcess editor({start});
    const quint32 window = waitForWindowNamed(editor.pid(), QStringLiteral("Start"));
    ASSERT_NE(window, 0u);
    keyTo(window, QStringLiteral("ctrl+l"));
    ASSERT_TRUE(waitFor([&] { return windowName(window) == QStringLiteral("Vistrel Library"); }));
    std::optional<QPoint> greenCell, yellowCell;
    ASSERT_TRUE(waitFor([&] {
        return (greenCell = centreOf(green)) && (yellowCell = centreOf(yellow));
    })) << "both projects in the grid";
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));

    // Translate with nothing selected opens the translation help; a second press closes it.
    std::optional<QPoint> translate;
    ASSERT_TRUE(waitFor(
        [&] { return bool(translate = placeOfWord(screenshot(), QStringLiteral("Translate"))); }));
    clickOnScreen(*translate);
    ASSERT_TRUE(waitFor([&] {
        return bool(placeOfWord(screenshot(), QStringLiteral("callouts")));
    })) << "the help's first topic";
    screenshot().save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/translation-help-popover.png"));
    // The place found before the first press is used again; the button has to stay put while the
    // help is open.
    clickOnScreen(*translate);
    EXPECT_TRUE(waitFor([&] { return !placeOfWord(screenshot(), QStringLiteral("callouts")); }))
        << "the help closed";

    // The item menu's Edit Language...: the pop-over's search has the keyboard.
    ASSERT_TRUE(chooseFromItemMenu(editor.pid(), *yellowCell, QStringLiteral("Language...")));
    ASSERT_TRUE(waitFor([&] { return bool(placeOfWord(screenshot(), QStringLiteral("Unknown"))); }))
        << "the language pop-over";
    TestSupport::runTool("xdotool", {"type", "--delay", "40", "French"});
    TestSupport::runTool("xdotool", {"key", "Return"});
    ASSERT_TRUE(waitFor([&] { return bool(placeOfWord(screenshot(), QStringLiteral("French"))); }));
    screenshot().save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/translation-edit-language.png"));
    TestSupport::runTool("xdotool", {"key", "Escape"});
    // The name typed is "French" and the code stored is "fr". It is polled from the file after the
    // pop-over has been told to close.
    EXPECT_TRUE(waitFor([&] { return languageOf(yellowProject) == QStringLiteral("fr"); }));
    EXPECT_EQ(languageOf(greenProject), std::nullopt) << "the other project is left alone";

    // Get Info's language section: a click into its search ("Search Languages"; the rename
    // field has the keyboard), a name and Return.
    // The grid is sorted by language: the cell may have moved.
    ASSERT_TRUE(waitFor([&] { return bool(greenCell = centreOf(green)); }));
    ASSERT_TRUE(chooseFromItemMenu(editor.pid(), *greenCell, QStringLiteral("Info...")));
    std::optional<QPoint> search;
    ASSERT_TRUE(waitFor([&] {
        return bool(search = placeOfWord(screenshot(), QStringLiteral("Languages")));
    })) << "Get Info's language section";
    EXPECT_TRUE(waitFor([&] { return bool(placeOfWord(screenshot(), QStringLiteral("Unknown"))); }))
        << "a project without a language";
    clickOnScreen(*search);
    TestSupport::runTool("xdotool", {"type", "--delay", "40", "German"});
    TestSupport::runTool("xdotool", {"key", "Return"});
    ASSERT_TRUE(waitFor([&] { return bool(placeOfWord(screenshot(), QStringLiteral("German"))); }));
    screenshot().save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/translation-get-info-language.png"));
    TestSupport::runTool("xdotool", {"key", "Escape"});
    EXPECT_TRUE(waitFor([&] { return languageOf(greenProject) == QStringLiteral("de"); }))
        << languageOf(greenProject).value_or(QStringLiteral("(none)")).toStdString();
    EXPECT_EQ(languageOf(yellowProject), QStringLiteral("fr")) << "the other project keeps its own";

    // File > Import Translation... with the RTF file and the sheet's "As in the file": the
    // language window asks, French typed and Return.
    std::optional<QPoint> fileMenu;
    ASSERT_TRUE(waitFor([&] {
        return bool(fileMenu = placeOfWord(screenshotOf(window), QStringLiteral("File")));
    }));
    clickOnScreen(windowGeometry(window).topLeft() + *fileMenu);
    std::optional<QPoint> item;
    ASSERT_TRUE(waitFor(
        [&] { return bool(item = placeOfWord(screenshot(), QStringLiteral("Translation..."))); }));
    clickOnScreen(*item);
    const quint32 sheet = waitForWindowNamed(editor.pid(), QStringLiteral("Import Translation"));
    ASSERT_NE(sheet, 0u) << "the import sheet";
    screenshotOf(sheet).save(
        QStringLiteral(VISTREL_SCREENSHOT_DIR "/translation-import-sheet.png"));
    TestSupport::runTool("xdotool", {"type", "--delay", "30", rtf});
    TestSupport::runTool("xdotool", {"key", "Return"});
    const quint32 chooser = waitForWindowNamed(editor.pid(), QStringLiteral("Choose a Language"));
    ASSERT_NE(chooser, 0u) << "the language window for a file that names none";
    TestSupport::runTool("xdotool", {"type", "--delay", "40", "French"});
    // Return is held back until the typed name can be read in the window, so that it confirms
    // French and not an earlier state.
    ASSERT_TRUE(waitFor(
        [&] { return bool(placeOfWord(screenshotOf(chooser), QStringLiteral("French"))); }));
    screenshotOf(chooser).save(
        QStringLiteral(VISTREL_SCREENSHOT_DIR "/translation-choose-language.png"));
    TestSupport::runTool("xdotool", {"key", "Return"});

    const QString copy = library.filePath(QStringLiteral("Green_French.vistproj"));
    const quint32 review =
        waitForWindowNamed(editor.pid(), QStringLiteral("Review Imported Translations"));
    ASSERT_NE(review, 0u);
    ASSERT_TRUE(QFile::exists(copy));
    // The same results as for an XLIFF file: a new copy with the translated text and an untouched
    // source. The copy's language comes from the language window, its tag from the name
    // "Strings.rtf".
    EXPECT_EQ(textOfFirstObject(copy), QStringLiteral("Enregistrer le fichier"));
    EXPECT_EQ(textOfFirstObject(greenProject), QStringLiteral("Save the file"));
    EXPECT_EQ(languageOf(copy), QStringLiteral("fr"));
    EXPECT_TRUE(URLTagging::tags(copy).contains(QStringLiteral("Strings")));
    EXPECT_TRUE(waitFor([&] {
        return recognisedText(screenshotOf(review)).contains(QStringLiteral("Gone"));
    })) << "the deleted project's row";
    screenshotOf(review).save(
        QStringLiteral(VISTREL_SCREENSHOT_DIR "/translation-review-window-error.png"));

    // The header's help button, at its right end, opens the review's help: online through the
    // redirect service, offline the help document.
    {
        const QRect frame = windowGeometry(review);
        // The button is clicked by a fixed distance from the window's corner, not by a word read
        // off the screen: 22 pixels in from the right edge and 20 down from the top. With right at
        // 899 and top at 100 that is (877, 120). If the header's layout changes, these numbers
        // must follow.
        clickOnScreen(QPoint(frame.right() - 8 - 14, frame.top() + 8 + 12));
        QString page;
        ASSERT_TRUE(waitFor([&] {
            // The log is opened anew on each try. It does not exist until the script has run, so a
            // failed open means "not yet", as does an empty file.
            QFile log(opened);
            return log.open(QIODevice::ReadOnly) &&
                   !(page = QString::fromUtf8(log.readAll()).trimmed()).isEmpty();
        })) << "no help page opened";
        EXPECT_TRUE(page.contains(QStringLiteral("HELP_TRANSLATION_ISSUES")) ||
                    page.contains(QStringLiteral("VistrelHelpOffline.pdf")))
            << page.toStdString();
    }

    // The list holds an error: closing it asks first. The box ticked and Discard: it closes and
    // the question is turned off.
    keyTo(review, QStringLiteral("Escape"));
    std::optional<QPoint> again, discard;
    ASSERT_TRUE(waitFor([&] {
        // Both words must be found in the same picture, so the question is fully drawn before
        // either is clicked.
        const QImage shot = screenshot();
        return bool(again = placeOfWord(shot, QStringLiteral("again"))) &&
               bool(discard = placeOfWord(shot, QStringLiteral("Discard")));
    })) << "the discard question";
    screenshot().save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/translation-review-discard.png"));
    // windowNamed gives 0 when no window has the title; here it must still find the review window
    // behind the question.
    EXPECT_NE(windowNamed(editor.pid(), QStringLiteral("Review Imported Translations")), 0u)
        << "open while it asks";
    // The box comes first, because Discard closes the question and takes the box with it.
    clickOnScreen(*again);
    clickOnScreen(*discard);
    EXPECT_TRUE(waitFor([&] {
        return windowNamed(editor.pid(), QStringLiteral("Review Imported Translations")) == 0u;
    })) << "closed after Discard";
    EXPECT_TRUE(waitFor([] {
        // A new object is made on each try, so no try rests on values that an earlier one had
        // loaded.
        const Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
        return defaults.boolForKey(QStringLiteral("key_suppressDiscardIssueListAlert"));
    })) << "the box's state kept";
}

// Goes through the help, the import sheet and the language window once more with the theme setting
// written beforehand. The help's ground is checked by its pixels, the two windows are saved as
// pictures, and the import is cancelled at the language window.
TEST(TranslationProgram, TheHelpTheImportSheetAndTheLanguageWindowInTheDarkTheme) {
    ASSERT_TRUE(AutoSaveDirectoryHelper::createAutoSaveDirectory());
    {
        // The editor is a separate process, so the setting must be stored before it starts;
        // synchronize() does that while the block is still open.
        Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
        defaults.setInteger(1, QStringLiteral("editorThemeMode402"));
        defaults.synchronize();
    }
    QTemporaryDir outside;
    const QString start = outside.filePath(QStringLiteral("Start.vistproj"));
    ASSERT_EQ(writePlainProject(start, QSize(400, 300), QColor(250, 250, 250)), QString());
    // A translated file that names no target language.
    const QString xliff = outside.filePath(QStringLiteral("NoLanguage.xliff"));
    {
        // The file element has a source language but no target language, which makes the import
        // ask. The block closes the file before the editor starts.
        QFile file(xliff);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "<?xml version=\"1.0\"?><xliff version=\"1.2\" "
            "xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">"
            "<file original=\"file:///nowhere/A.vistproj\" source-language=\"en\" "
            "datatype=\"plaintext\">"
            "<body><trans-unit "
            "id=\"g\"><source>a</source><target>b</target></trans-unit></body></file></xliff>");
    }
    EditorProcess editor({start});
    const quint32 window = waitForWindowNamed(editor.pid(), QStringLiteral("Start"));
    ASSERT_NE(window, 0u);
    keyTo(window, QStringLiteral("ctrl+l"));
    ASSERT_TRUE(waitFor([&] { return windowName(window) == QStringLiteral("Vistrel Library"); }));
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));

    std::optional<QPoint> translate;
    ASSERT_TRUE(waitFor(
        [&] { return bool(translate = placeOfWord(screenshot(), QStringLiteral("Translate"))); }));
    // No project has been selected in the library, so the button opens the help and not the
    // extract sheet.
    clickOnScreen(*translate);
    std::optional<QPoint> topic;
    ASSERT_TRUE(waitFor(
        [&] { return bool(topic = placeOfWord(screenshot(), QStringLiteral("callouts"))); }));
    {
        // The topics lie on the dark panel: about the first topic's words hardly a white pixel.
        const QImage shot = screenshot();
        shot.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/translation-help-popover-dark.png"));
        // Counts the bright pixels in an area of 160 x 40 around the word. That is 6400 pixels, so
        // fewer than 1280 may have a grey value above 235. Light letters stay below that limit,
        // while a white panel would exceed it.
        int white = 0, all = 0;
        for (int y = topic->y() - 20; y < topic->y() + 20; ++y)
            for (int x = topic->x() - 80; x < topic->x() + 80; ++x, ++all)
                white += qGray(shot.pixel(x, y)) > 235;
        EXPECT_LT(white, all / 5) << white << " of " << all << " pixels white";
    }
    // The help is closed, and seen to be closed, before the menu is used.
    clickOnScreen(*translate);
    ASSERT_TRUE(waitFor([&] { return !placeOfWord(screenshot(), QStringLiteral("callouts")); }));

    std::optional<QPoint> fileMenu;
    ASSERT_TRUE(waitFor([&] {
        return bool(fileMenu = placeOfWord(screenshotOf(window), QStringLiteral("File")));
    }));
    clickOnScreen(windowGeometry(window).topLeft() + *fileMenu);
    std::optional<QPoint> item;
    ASSERT_TRUE(waitFor(
        [&] { return bool(item = placeOfWord(screenshot(), QStringLiteral("Translation..."))); }));
    clickOnScreen(*item);
    const quint32 sheet = waitForWindowNamed(editor.pid(), QStringLiteral("Import Translation"));
    ASSERT_NE(sheet, 0u);
    screenshotOf(sheet).save(
        QStringLiteral(VISTREL_SCREENSHOT_DIR "/translation-import-sheet-dark.png"));
    TestSupport::runTool("xdotool", {"type", "--delay", "30", xliff});
    TestSupport::runTool("xdotool", {"key", "Return"});
    const quint32 chooser = waitForWindowNamed(editor.pid(), QStringLiteral("Choose a Language"));
    ASSERT_NE(chooser, 0u) << "the language window for an XLIFF file that names none";
    TestSupport::runTool("xdotool", {"type", "--delay", "40", "German"});
    ASSERT_TRUE(waitFor(
        [&] { return bool(placeOfWord(screenshotOf(chooser), QStringLiteral("German"))); }));
    screenshotOf(chooser).save(
        QStringLiteral(VISTREL_SCREENSHOT_DIR "/translation-choose-language-dark.png"));
    // Cancel ends the import: no review window.
    TestSupport::runTool("xdotool", {"key", "Escape"});
    // A language was typed but not confirmed, so Escape drops it. The review window is looked for
    // once, after the language window has gone.
    EXPECT_TRUE(waitFor(
        [&] { return windowNamed(editor.pid(), QStringLiteral("Choose a Language")) == 0u; }));
    EXPECT_EQ(windowNamed(editor.pid(), QStringLiteral("Review Imported Translations")), 0u);
}
