// Extracting texts for translation in the built editor under the test desktop: two projects
// selected in the library, the bottom bar's Translate, a name typed into the sheet.
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "Libraries/KorvaneKit/KRKLocalizationXLIFF.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/URLTagging.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace EditorDesktop;

const QColor kRed(210, 40, 40);
const QColor kBlue(40, 70, 210);

// A project of one colour with one text object.
void writeProjectWithText(const QString& path, const QColor& colour, const QString& guid,
                          const QString& text) {
    QuorbitAnnotations::registerAll();
    QuorbitDocument::registerAll();
    auto document = std::make_shared<ImageDocument>();
    QImage image(QSize(300, 200), QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(300, 200)));
    document->setCanvasSize(QSizeF(300, 200));
    auto object = std::make_shared<TextGraphic>();
    object->updatePointsForRect({20, 20, 200, 40});
    object->setGuid(guid);
    object->setCurrentText(
        Platform::AttributedString(text, object->currentTextAttributesFromGraphicProperties()));
    document->addObject(object);
    Platform::Error error;
    ASSERT_TRUE(document->writeToURL(path, DocumentFileTypes::kProjectType, &error))
        << error.description().toStdString();
}

std::optional<QPoint> centreOf(const QColor& colour) {
    const QRect box = boxOfColour(screenshot(), colour);
    if (box.width() < 20 || box.height() < 20)
        return std::nullopt;
    return box.center();
}

} // namespace

TEST(TranslationProgram, TranslateWritesTheSelectedProjectsTextsAndTagsThem) {
    ASSERT_TRUE(AutoSaveDirectoryHelper::createAutoSaveDirectory());
    const QDir library(AutoSaveDirectoryHelper::autoSaveDirectory());
    const QString red = library.filePath(QStringLiteral("Red.vistproj"));
    const QString blue = library.filePath(QStringLiteral("Blue.vistproj"));
    writeProjectWithText(red, kRed, QStringLiteral("red-1"), QStringLiteral("Click here"));
    writeProjectWithText(blue, kBlue, QStringLiteral("blue-1"), QStringLiteral("Open the menu"));
    QTemporaryDir outside;
    const QString start = outside.filePath(QStringLiteral("Start.vistproj"));
    ASSERT_EQ(writePlainProject(start, QSize(400, 300), QColor(250, 250, 250)), QString());

    EditorProcess editor({start});
    const quint32 window = waitForWindowNamed(editor.pid(), QStringLiteral("Start"));
    ASSERT_NE(window, 0u);
    keyTo(window, QStringLiteral("ctrl+l"));
    ASSERT_TRUE(waitFor([&] { return windowName(window) == QStringLiteral("Vistrel Library"); }));
    std::optional<QPoint> redCell, blueCell;
    ASSERT_TRUE(waitFor([&] { return (redCell = centreOf(kRed)) && (blueCell = centreOf(kBlue)); }))
        << "both projects in the grid";
    clickOnScreen(*redCell);
    TestSupport::runTool("xdotool", {"keydown", "ctrl"});
    clickOnScreen(*blueCell);
    TestSupport::runTool("xdotool", {"keyup", "ctrl"});

    std::optional<QPoint> translate;
    ASSERT_TRUE(waitFor([&] { return bool(translate = placeOfWord(screenshot(), QStringLiteral("Translate"))); }))
        << "the bottom bar's Translate button";
    clickOnScreen(*translate);
    const quint32 sheet =
        waitForWindowNamed(editor.pid(), QStringLiteral("Extract Text from 2 Items for Translation"));
    ASSERT_NE(sheet, 0u) << "the extract sheet";
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    screenshotOf(sheet).save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/translation-extract-sheet.png"));

    // The file name field has the focus; a whole path puts the file where the test reads it.
    const QString destination = outside.filePath(QStringLiteral("Strings"));
    TestSupport::runTool("xdotool", {"type", "--delay", "30", destination});
    TestSupport::runTool("xdotool", {"key", "Return"});
    const QString written = destination + QStringLiteral(".xliff");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(written); })) << "the XLIFF file";

    Platform::Error error;
    const auto read = KRKLocalizationXLIFFReader::readFile(written, QStringLiteral("fr"), &error);
    ASSERT_TRUE(read) << error.message.toStdString();
    EXPECT_EQ(read->projectName(), QStringLiteral("Strings"));
    QStringList units;
    for (const auto& item : read->items())
        units << QFileInfo(item.fileURL).fileName() + QLatin1Char('=') + item.sourceText;
    units.sort();
    EXPECT_EQ(units, (QStringList{"Blue.vistproj=Open the menu", "Red.vistproj=Click here"}));
    ASSERT_TRUE(waitFor([&] {
        return URLTagging::tags(red).contains(QStringLiteral("Strings")) &&
               URLTagging::tags(blue).contains(QStringLiteral("Strings"));
    })) << "both projects tagged";
    screenshotOf(window).save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/translation-extracted-library.png"));
}
