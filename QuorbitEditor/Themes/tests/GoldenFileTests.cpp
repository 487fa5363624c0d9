// The file contract with the other edition: a theme file and a style file written from fixed
// styles match the committed files byte for byte, and read back they write the same bytes; so
// does the archive the themes folder keeps of that theme.
// VISTREL_WRITE_GOLDEN=1 writes the files anew (a change of the contract, to be reviewed).
#include "ThemeTestSupport.h"

#include "Platform/Archive/KeyedArchiver.h"
#include "QuorbitEditor/Annotations/BrushGraphic.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/FillGraphic.h"
#include "QuorbitEditor/Annotations/HighlightGraphic.h"
#include "QuorbitEditor/Annotations/MagnifyGraphic.h"
#include "QuorbitEditor/Annotations/StepGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Themes/ToolThemeFiles.h"
#include "QuorbitEditor/Themes/fuzz/ThemeFuzzInput.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using Platform::Color;

namespace {

// Builds the nine styles both tests share, as new graphics on each call but with the same values
// and GUIDs. The order is part of the contract: GUIDs come from the position, the theme test takes
// the first item to be the line with the shadow, and both tests expect nine. A style added,
// removed or moved changes the golden files.
QList<GalleryItemRef> fixedStyles() {
    QList<GalleryItemRef> items;
    // The GUID is set before the graphic is wrapped and appended, so its number is the list size
    // plus one, padded to twelve decimal digits: the line gets
    // 00000000-0000-4000-8000-000000000001 and the magnifier the same ending in 9.
    const auto add = [&](std::shared_ptr<ShapeGraphic> object) {
        // Fixed, so that the stored archive, which keeps each style's GUID, is too.
        object->setGuid(QStringLiteral("00000000-0000-4000-8000-%1")
                            .arg(items.size() + 1, 12, 10, QLatin1Char('0')));
        items.append(GalleryItem::galleryItemWithGraphic(object));
    };
    auto line = std::make_shared<LineGraphic>();
    line->setFirstHeadStyle(0);
    line->setSecondHeadStyle(2);
    line->setStrokeColor(Color::rgb(1, 0, 0));
    line->setStrokeWidth(2.5f);
    // 0.29 has no exact binary form: as a float widened to double it is about 0.28999999, so the
    // bytes also pin how such a number is written. The 2.5 above is exact and would not show this.
    line->setOpacity(0.29f);
    // The only shadow set to a value here. Its offset is deliberately uneven, since the theme test
    // checks what reading makes of (-7.5, 1).
    line->setShadow(Platform::Shadow(QPointF(-7.5, 1), 2, Color::rgb(0, 0, 0, 0.5)));
    line->setLineStyle(1);
    add(line);
    auto ellipse = std::make_shared<RegularPolygonGraphic>();
    ellipse->setStyle(2);
    ellipse->setFillColor(std::nullopt);
    ellipse->setStrokeColor(Color::rgb(0, 0, 1));
    ellipse->setStrokeWidth(3.5f);
    ellipse->setShadow(std::nullopt);
    add(ellipse);
    auto callout = std::make_shared<CalloutGraphic>(QPointF(), true);
    callout->setPoints({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    callout->setBodyStyleNum(1);
    callout->setTailCount(1);
    callout->setFillColor(Color::rgb(1, 1, 0));
    callout->setStrokeColor(Color::rgb(0, 0, 0));
    callout->setFontName(QStringLiteral("DejaVu Sans"));
    callout->setFontSize(24);
    callout->setFontColor(Color::rgb(0, 0, 0));
    callout->setTextPadding(2.5);
    callout->setShadow(std::nullopt);
    add(callout);
    auto text = std::make_shared<TextGraphic>();
    text->setFontName(QStringLiteral("DejaVu Sans"));
    text->setFontSize(18);
    text->setFontColor(Color::rgb(1, 1, 1));
    text->setFontStrokeColor(Color::rgb(0, 0, 0));
    text->setFontStrokeWidth(2.0);
    text->setFontUnderline(1);
    text->setHorizontalTextAlignment(2);
    text->setShadow(std::nullopt);
    add(text);
    auto step = StepGraphic::graphicForStyle(3, Color::rgb(0, 0.5, 0));
    step->setNumberingStyle(1);
    step->setStrokeColor(Color::rgb(1, 1, 1));
    step->setShadow(std::nullopt);
    add(step);
    auto pen = std::make_shared<BrushGraphic>();
    pen->setStrokeColor(Color::rgb(0.5, 0, 0.5));
    pen->setStrokeWidth(4);
    pen->setShadow(std::nullopt);
    add(pen);
    // The last three styles set no shadow, so they carry whatever their classes start with; a
    // changed default that gets stored shows up as a golden difference.
    auto highlight = std::make_shared<HighlightGraphic>();
    highlight->setFillColor(Color::rgb(1, 1, 0, 0.5));
    add(highlight);
    auto fill = std::make_shared<FillGraphic>();
    fill->setStrokeColor(Color::rgb(1, 0, 0));
    fill->setVisibleTolerance(15);
    add(fill);
    auto magnify = std::make_shared<MagnifyGraphic>();
    magnify->setStrokeColor(Color::rgb(0, 0, 0));
    magnify->setMagnifyScale(200);
    magnify->setStrokeWidth(3);
    add(magnify);
    return items;
}

// Compares bytes with a committed file, or replaces that file in write mode. A failed ASSERT
// leaves only this helper, so the calling test goes on and can report the other files too.
void checkGolden(const QByteArray& written, const char* name) {
    const QString path =
        QStringLiteral(VISTREL_THEMES_TEST_DIR "/golden/") + QString::fromLatin1(name);
    // An unset or non-numeric variable reads as 0, so only the number 1 turns writing on. Such a
    // run returns before the comparison and says nothing about whether the bytes had changed.
    if (qEnvironmentVariableIntValue("VISTREL_WRITE_GOLDEN") == 1) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(written);
        return;
    }
    QFile file(path);
    // Opened without the Text flag, so line endings are not translated and the comparison stays
    // byte for byte.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    EXPECT_EQ(written, file.readAll()) << name << " differs from the committed file";
}

} // namespace

class GoldenFiles : public ThemeTest {};

TEST_F(GoldenFiles, ThemeAndStyleFilesMatchTheCommittedOnesAndReadBackTheSame) {
    ToolTheme theme(QStringLiteral("Golden"));
    theme.setColors({Color::rgb(0xE5 / 255.0, 0x39 / 255.0, 0x35 / 255.0),
                     Color::rgb(0x1E / 255.0, 0x88 / 255.0, 0xE5 / 255.0, 0.5)});
    theme.setToolStyles(fixedStyles());
    const QByteArray themeFile = ToolThemeFiles::themeFileData(theme);
    checkGolden(themeFile, "Golden.visttheme");
    // The form the themes folder keeps.
    checkGolden(theme.archivedData(), "Golden.themearchive");
    ToolTheme styles(QString{});
    styles.setToolStyles(fixedStyles());
    // Both kinds of file come from the same writer; this theme differs in having no colours set.
    const QByteArray stylesFile = ToolThemeFiles::themeFileData(styles);
    checkGolden(stylesFile, "Golden.vistrelstyles");
    for (const QByteArray& bytes : {themeFile, stylesFile}) {
        const auto read = ToolThemeFiles::readThemeData(bytes);
        // Must stop the test on failure, as the lines below dereference the theme.
        ASSERT_TRUE(read.theme) << read.why.toStdString();
        EXPECT_EQ(read.theme->toolStyles().size(), 9);
        // Reading keeps only a shadow's direction at the standard length, and its default colour;
        // after that one change, reading and writing again gives the same bytes.
        const QByteArray normalized = ToolThemeFiles::themeFileData(*read.theme);
        // Entry 0 is the line from fixedStyles, the one style with a known shadow.
        const QJsonObject arrow = QJsonDocument::fromJson(normalized)
                                      .object()
                                      .value(QStringLiteral("QuickStyles"))
                                      .toArray()[0]
                                      .toObject();
        // Only the sign of each part survives: -7.5 becomes -3 and 1 becomes 3. A missing key
        // would read as 0 and fail here as well.
        EXPECT_EQ(arrow.value(QStringLiteral("ShadowDirectionX")).toDouble(), -3);
        EXPECT_EQ(arrow.value(QStringLiteral("ShadowDirectionY")).toDouble(), 3);
        const auto again = ToolThemeFiles::readThemeData(normalized);
        ASSERT_TRUE(again.theme);
        EXPECT_EQ(ToolThemeFiles::themeFileData(*again.theme), normalized)
            << "read and written again, the same bytes";
    }
}

// Feeds every stored fuzz input to its entry point, where getting through without a crash is the
// check, then tests the archived styles reader on one good and one foreign archive.
TEST_F(GoldenFiles, TheFuzzCorporaReplayWithoutCrashing) {
    int replayed = 0;
    // The braced list needs four pairs of one type, so both entry points must keep the same
    // signature.
    for (const auto& [folder, input] :
         {std::pair{"ThemeFile/corpus", &ThemeFuzz::themeFileInput},
          std::pair{"ThemeFile/regressions", &ThemeFuzz::themeFileInput},
          std::pair{"ArchivedStyles/corpus", &ThemeFuzz::archivedStylesInput},
          std::pair{"ArchivedStyles/regressions", &ThemeFuzz::archivedStylesInput}}) {
        QDirIterator it(QStringLiteral(VISTREL_THEMES_FUZZ_DIR "/") + QLatin1String(folder),
                        QDir::Files);
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray data = file.readAll();
            input(reinterpret_cast<const std::uint8_t*>(data.constData()),
                  std::size_t(data.size()));
            ++replayed;
        }
    }
    // A missing folder simply yields no files, so this count, taken over all four folders
    // together, keeps a wrong path from passing as a replay of nothing.
    EXPECT_GE(replayed, 6);
    // An older style file of gallery items reads; one naming another class is refused whole.
    QVariantList items;
    for (const auto& item : fixedStyles())
        items.append(Platform::toVariant(item));
    const QByteArray archive = Platform::KeyedArchiver::archivedData(QVariant(items));
    const auto read = ToolThemeFiles::readArchivedStylesData(archive);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 9);
    ToolTheme holder(QStringLiteral("Holder"));
    // The holder lives on the stack, so the reference gets a deleter that does nothing; the
    // default one would delete it a second time.
    const QByteArray foreign = Platform::KeyedArchiver::archivedData(
        Platform::toVariant(Platform::ObjectRef(&holder, [](Platform::Object*) {})));
    QString why;
    // A refusal must also give its reason, which the caller may leave out, as the read above does.
    EXPECT_FALSE(ToolThemeFiles::readArchivedStylesData(foreign, &why));
    EXPECT_FALSE(why.isEmpty());
    // Write mode also renews this corpus seed. It is reached only when the archive was read back,
    // and comes after the replay, so a new seed is first replayed on the next run.
    if (qEnvironmentVariableIntValue("VISTREL_WRITE_GOLDEN") == 1) {
        QFile seed(QStringLiteral(VISTREL_THEMES_FUZZ_DIR
                                  "/ArchivedStyles/corpus/nine-styles.viststyles"));
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
        seed.write(archive);
    }
}
