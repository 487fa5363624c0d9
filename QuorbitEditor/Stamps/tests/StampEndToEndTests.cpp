// Stamps as a person meets them in the built editor under the test desktop: a stamp pack
// opened with the editor lands in the custom category, the Stamp tool and its gallery show it
// with the search-term hint once; a tile clicked and then the canvas clicked places that
// stamp; a tile dragged onto the canvas lands there.
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/StampImageGraphic.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Stamps/CustomStampKeywords.h"
#include "QuorbitEditor/Stamps/StampGalleryManager.h"
#include "QuorbitEditor/Stamps/StampImporter.h"
#include "QuorbitEditor/Stamps/tests/StampFixtures.h"
#include "QuorbitEditor/ToolProperties/FloatyController.h"
#include "TestSupport/TestSupport.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

namespace {

const QColor kCanvasColour(30, 160, 90);
const QColor kPackColour(250, 0, 250);  // the pack's first stamp
const QColor kOtherColour(0, 200, 250); // its second
const QColor kArrowRed(217, 26, 26);    // the built-in "Arrow Right" (0.85 0.1 0.1)

bool waitFor(const std::function<bool()>& condition) {
    return TestSupport::waitUntil(condition, std::chrono::seconds(30));
}

quint32 windowTitled(qint64 pid, const QString& title) {
    const QByteArray out = TestSupport::runTool(
        "xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name",
                    QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
    return out.split('\n').value(0).trimmed().toUInt();
}

using EditorDesktop::screenshot;

QByteArray pngOf(const QColor& colour, int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void writePack(const QString& path, const QList<QPair<QByteArray, QByteArray>>& files) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_filename(a, QFile::encodeName(path).constData());
    for (const auto& [name, data] : files) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, data.size());
        archive_write_header(a, entry);
        archive_write_data(a, data.constData(), size_t(data.size()));
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

class StampsInTheEditor : public ::testing::Test {
protected:
    void SetUp() override {
        QuorbitAnnotations::registerAll();
        QuorbitDocument::registerAll();
        QDir(QDir(URLVistrelDirectories::vistrelSharedGroupContainerURL())
                 .filePath("Stamps.localized"))
            .removeRecursively();
        project = dir.filePath("Stamped.vistproj");
        ASSERT_EQ(writePlainProject(project, QSize(600, 400), kCanvasColour), QString());
        Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
        defaults.setBool(false, QString::fromLatin1(FloatyController::kShowFloatyKey));
        defaults.removeObjectForKey(QString::fromLatin1(StampImporter::kDontShowHintKey));
        defaults.removeObjectForKey(QString::fromLatin1(StampGalleryManager::kStampSubpathKey));
        defaults.synchronize();
        editor = std::make_unique<EditorProcess>(QStringList{project});
        ASSERT_TRUE(waitFor([&] {
            window = windowTitled(editor->pid(), "Stamped");
            return window != 0;
        }));
        key("ctrl+0");
        ASSERT_TRUE(waitFor([&] {
            canvas = boxOfColour(screenshot(), kCanvasColour);
            return canvas.width() == 600 && canvas.height() == 400;
        }));
    }
    void key(const char* keys) {
        xdotool({"windowactivate", "--sync", QString::number(window)});
        xdotool({"key", "--clearmodifiers", QString::fromLatin1(keys)});
    }
    // As the file manager opens it: a second start hands the file over.
    void openWithEditor(const QString& path) {
        QProcess opener;
        opener.setProgram(EditorProcess::path());
        opener.setArguments({path});
        opener.setProcessChannelMode(QProcess::ForwardedChannels);
        opener.start();
        ASSERT_TRUE(opener.waitForFinished(30000));
    }
    // The pack opened with the editor, its search-term hint answered, and the tile of `colour`
    // shown in the sidebar; `before` the editor's windows before the hint.
    void openPackPastItsHint(const QString& pack, const QColor& colour, QList<quint32>& before,
                             QRect& tile) {
        before = visibleWindowsOfProcess(editor->pid());
        openWithEditor(pack);
        ASSERT_TRUE(waitForAnotherWindow(editor->pid(), before)) << "the search-term hint";
        xdotool({"key", "Return"});
        ASSERT_TRUE(waitFor(
            [&] { return visibleWindowsOfProcess(editor->pid()).size() == before.size(); }));
        ASSERT_TRUE(waitFor([&] {
            tile = inSidebar(screenshot(), colour);
            return tile.width() >= 30;
        }));
    }
    // Where a colour shows right of the canvas (the sidebar's gallery).
    QRect inSidebar(const QImage& shot, const QColor& colour) const {
        QRect box;
        for (int y = canvas.top() - 60; y < std::min(shot.height(), canvas.bottom() + 200); ++y)
            for (int x = canvas.right() + 20; x < shot.width(); ++x)
                if (y >= 0 && QColor(shot.pixel(x, y)) == colour)
                    box |= QRect(x, y, 1, 1);
        return box;
    }
    QList<std::shared_ptr<StampImageGraphic>> saveExpecting(qsizetype count) {
        QList<std::shared_ptr<StampImageGraphic>> found;
        waitFor([&] {
            saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
            found = savedObjectsOf<StampImageGraphic>(project);
            return found.size() == count;
        });
        return found;
    }
    void keepScreenshot(const QImage& shot, const char* name) {
        const QString folder = qEnvironmentVariable("VISTREL_TEST_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name);
        shot.copy(canvas.adjusted(-10, -80, 300, 10)).save(path);
        std::printf("screenshot: %s\n", qPrintable(path));
    }

    QTemporaryDir dir;
    QString project;
    std::unique_ptr<EditorProcess> editor;
    quint32 window = 0;
    QRect canvas;
};

bool near(const QColor& a, const QColor& b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST_F(StampsInTheEditor,
       AnOpenedPackShowsInTheCustomCategoryAndItsTilesPlaceTheirStampsByClickAndDrag) {
    // No stamp has been searched yet: qpdf comes with the first search that reads a PDF's terms.
    EXPECT_FALSE(TestSupport::mapsFile(editor->pid(), "libqpdf"));
    // Nor drawn from its PDF: Qt PDF comes with the first PDF picture read or drawn (the themes'
    // badges and the tools' default pictures are not read at start).
    EXPECT_FALSE(TestSupport::mapsFile(editor->pid(), "QuorbitAnnotationPdf.so"));
    EXPECT_FALSE(TestSupport::mapsFile(editor->pid(), "libQt6Pdf"));
    const QString pack = dir.filePath("Mine.vistrelstamps");
    writePack(pack,
              {{"magenta.png", pngOf(kPackColour, 40)}, {"cyan.png", pngOf(kOtherColour, 40)}});
    const QList<quint32> before = visibleWindowsOfProcess(editor->pid());
    openWithEditor(pack);
    const QString custom = QDir(URLVistrelDirectories::vistrelSharedGroupContainerURL())
                               .filePath("Stamps.localized/Custom.localized");
    EXPECT_TRUE(QFileInfo::exists(custom + "/magenta.png"));
    // The hint, once.
    ASSERT_TRUE(waitForAnotherWindow(editor->pid(), before)) << "the search-term hint";
    QImage shot = screenshot();
    keepScreenshot(shot, "stamps-pack-hint.png");
    xdotool({"key", "Return"});
    ASSERT_TRUE(
        waitFor([&] { return visibleWindowsOfProcess(editor->pid()).size() == before.size(); }));

    // The Stamp tool's gallery shows the custom category with the pack's two stamps.
    QRect magenta, cyan;
    const bool shown = waitFor([&] {
        shot = screenshot();
        magenta = inSidebar(shot, kPackColour);
        cyan = inSidebar(shot, kOtherColour);
        return magenta.width() >= 30 && cyan.width() >= 30;
    });
    if (!shown)
        shot.save(dir.filePath("failed.png")),
            shot.save(QStringLiteral("/tmp/stamps65-failed.png"));
    ASSERT_TRUE(shown) << "the pack's stamps in the sidebar";
    keepScreenshot(shot, "stamps-pack-in-gallery.png");

    // A click on the cyan tile, then on the canvas, places a cyan stamp there.
    clickOnScreen(cyan.center());
    const QPoint place(canvas.left() + 150, canvas.top() + 120);
    clickOnScreen(place);
    auto stamps = saveExpecting(1);
    ASSERT_EQ(stamps.size(), 1);
    ASSERT_TRUE(stamps[0]->image());
    const QImage placed = stamps[0]->image()->render(QSize(40, 40));
    EXPECT_TRUE(near(QColor(placed.pixel(20, 20)), kOtherColour))
        << "the saved stamp is the chosen one";
    ASSERT_TRUE(waitFor([&] {
        shot = screenshot();
        return near(QColor(shot.pixel(place)), kOtherColour);
    })) << "drawn where the canvas was clicked";

    // The magenta tile dragged onto the canvas lands where it is let go.
    const QPoint drop(canvas.left() + 420, canvas.top() + 260);
    dragAcross(magenta.center(), drop);
    stamps = saveExpecting(2);
    ASSERT_EQ(stamps.size(), 2);
    for (const auto& stamp : stamps)
        EXPECT_NEAR(stamp->boundingBox().width(), 40, 1) << "placed at its own size";
    ASSERT_TRUE(waitFor([&] {
        shot = screenshot();
        return near(QColor(shot.pixel(drop)), kPackColour);
    })) << "the dragged stamp drawn at the drop";
    keepScreenshot(shot, "stamps-clicked-and-dragged-onto-canvas.png");

    // A search in the custom category: its own stamps have no terms, the built-in arrow
    // ("arrow, right, pointer") comes from another category.
    clickOnScreen(QPoint(cyan.center().x(), cyan.top() - 22));
    xdotool({"type", "--delay", "30", "pointer"});
    QRect arrow;
    ASSERT_TRUE(waitFor([&] {
        shot = screenshot();
        arrow = inSidebar(shot, kArrowRed);
        return arrow.width() > 20 && !inSidebar(shot, kOtherColour).isValid() &&
               !inSidebar(shot, kPackColour).isValid();
    })) << "the built-in arrow found by its term, the pack's stamps gone";
    // Its term was read from its PDF, its tile drawn from it.
    EXPECT_TRUE(TestSupport::mapsFile(editor->pid(), "libqpdf"));
    EXPECT_TRUE(TestSupport::mapsFile(editor->pid(), "libQt6Pdf"));
    keepScreenshot(shot, "stamps-search-other-category.png");
    // Above the other category's matches, the header's title: dark text in the band just over
    // the arrow's line, which the search field does not reach.
    int ink = 0;
    for (int y = arrow.top() - 22; y < arrow.top() - 6; ++y)
        for (int x = canvas.right() + 20; x < shot.width(); ++x)
            ink += qGray(shot.pixel(x, y)) < 110;
    EXPECT_GT(ink, 30) << "the \"Other Categories\" header above the arrow";
    // The dropped stamp is still selected: the clicked arrow becomes its picture.
    clickOnScreen(arrow.center());
    ASSERT_TRUE(waitFor([&] { return near(QColor(screenshot().pixel(drop)), kArrowRed, 20); }))
        << "the selected stamp shows the arrow";
    stamps = saveExpecting(2);
    ASSERT_EQ(stamps.size(), 2);
    QStringList identifiers;
    for (const auto& stamp : stamps)
        identifiers.append(QFileInfo(stamp->identifier()).fileName());
    EXPECT_TRUE(identifiers.contains(QStringLiteral("01_Arrow Right.pdf")))
        << identifiers.join(", ").toStdString();
    EXPECT_TRUE(identifiers.contains(QStringLiteral("cyan.png")))
        << identifiers.join(", ").toStdString();
    keepScreenshot(screenshot(), "stamps-selected-stamp-takes-the-chosen-one.png");
}

TEST_F(StampsInTheEditor, EditSearchTermsAddsATermThatFindsTheStampAfterARestart) {
    const QString pack = dir.filePath("Terms.vistrelstamps");
    writePack(pack,
              {{"magenta.png", pngOf(kPackColour, 40)}, {"cyan.png", pngOf(kOtherColour, 40)}});
    QList<quint32> before;
    QRect cyan;
    ASSERT_NO_FATAL_FAILURE(openPackPastItsHint(pack, kOtherColour, before, cyan));

    // The tile's menu, chosen by the item's title.
    ASSERT_TRUE(EditorDesktop::chooseMenuItemNamed(
        editor->pid(),
        [&] {
            xdotool({"mousemove", "--sync", QString::number(cyan.center().x()),
                     QString::number(cyan.center().y())});
            xdotool({"click", "3"});
        },
        QStringLiteral("Edit Search Terms...")))
        << "the tile's menu did not take Edit Search Terms...";
    // The term editor is a pop-over below the tile, its token field taking the keys: a comma
    // makes "Ocean" a chip, and "Deep" is still being typed when Escape closes the pop-over.
    ASSERT_TRUE(waitForAnotherWindow(editor->pid(), before)) << "the term editor's pop-over";
    xdotool({"type", "--delay", "30", "Ocean, Deep"});
    keepScreenshot(screenshot(), "stamps-search-term-editor.png");
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitFor([&] {
        return visibleWindowsOfProcess(editor->pid()).size() == before.size();
    })) << "the pop-over closes";
    const QString cyanPath = QDir(URLVistrelDirectories::vistrelSharedGroupContainerURL())
                                 .filePath("Stamps.localized/Custom.localized/cyan.png");
    ASSERT_TRUE(waitFor([&] {
        CustomStampKeywords store(QDir(URLVistrelDirectories::vistrelSharedGroupContainerURL())
                                      .filePath("stampKeywords"));
        return store.keywordsForStamp(cyanPath) == QStringList({"ocean", "deep"});
    })) << "the terms stored, lower-cased";

    // After a restart the term finds the stamp, and only it.
    ASSERT_TRUE(editor->quit(window));
    editor = std::make_unique<EditorProcess>(QStringList{project});
    ASSERT_TRUE(waitFor([&] {
        window = windowTitled(editor->pid(), "Stamped");
        return window != 0;
    }));
    QImage shot;
    ASSERT_TRUE(waitFor([&] {
        shot = screenshot();
        canvas = boxOfColour(shot, kCanvasColour);
        cyan = inSidebar(shot, kOtherColour);
        return canvas.width() > 0 && cyan.width() >= 30;
    })) << "the Stamp tool's custom category again";
    clickOnScreen(QPoint(cyan.center().x(), cyan.top() - 22));
    xdotool({"type", "--delay", "30", "ocea"});
    ASSERT_TRUE(waitFor([&] {
        shot = screenshot();
        return inSidebar(shot, kOtherColour).width() >= 30 &&
               !inSidebar(shot, kPackColour).isValid();
    })) << "the stamp found by its new term";
    keepScreenshot(shot, "stamps-found-by-an-edited-term.png");
}

TEST_F(StampsInTheEditor, TheCategoryMenuOpensABuiltInCategoryWhoseFirstStampTheNextClickPlaces) {
    const QString pack = dir.filePath("Menu.vistrelstamps");
    writePack(pack, {{"cyan.png", pngOf(kOtherColour, 40)}});
    QList<quint32> before;
    QRect cyan;
    ASSERT_NO_FATAL_FAILURE(openPackPastItsHint(pack, kOtherColour, before, cyan));
    // The menu above the search field, chosen by the category's title.
    const QPoint categories(cyan.left() + 20, cyan.top() - 48);
    ASSERT_TRUE(EditorDesktop::chooseMenuItemNamed(
        editor->pid(), [&] { clickOnScreen(categories); }, QStringLiteral("Arrows")))
        << "the category menu did not take Arrows";
    QImage shot;
    ASSERT_TRUE(waitFor([&] {
        shot = screenshot();
        return inSidebar(shot, kArrowRed).width() > 20 && !inSidebar(shot, kOtherColour).isValid();
    })) << "the Arrows category in the gallery";
    keepScreenshot(shot, "stamps-category-menu-arrows.png");
    // Its first stamp was chosen with the category: a click on the canvas places it.
    const QPoint place(canvas.left() + 200, canvas.top() + 200);
    clickOnScreen(place);
    const auto stamps = saveExpecting(1);
    ASSERT_EQ(stamps.size(), 1);
    EXPECT_EQ(QFileInfo(stamps[0]->identifier()).fileName(), QStringLiteral("01_Arrow Right.pdf"));
    ASSERT_TRUE(waitFor([&] { return near(QColor(screenshot().pixel(place)), kArrowRed, 20); }))
        << "drawn there";
}

// The Stamp tool's properties hold the shadow of its stamp: a corner of the shadow picker
// chosen there, the next stamp placed casts that shadow, in the saved project and on the canvas.
TEST_F(StampsInTheEditor, TheShadowChosenInTheToolsPropertiesFallsFromTheNextStamp) {
    const QString pack = dir.filePath("Shadow.vistrelstamps");
    writePack(pack, {{"cyan.png", pngOf(kOtherColour, 40)}});
    QList<quint32> before;
    QRect cyan;
    ASSERT_NO_FATAL_FAILURE(openPackPastItsHint(pack, kOtherColour, before, cyan));
    clickOnScreen(cyan.center());

    // The picker: the one control of the panel below the gallery, in the controls' colour.
    const QColor control(250, 250, 252);
    QRect picker;
    QImage shot;
    ASSERT_TRUE(waitFor([&] {
        shot = screenshot();
        picker = QRect();
        for (int y = cyan.bottom() + 60; y < shot.height(); ++y)
            for (int x = canvas.right() + 20; x < shot.width(); ++x)
                if (QColor(shot.pixel(x, y)) == control)
                    picker |= QRect(x, y, 1, 1);
        return picker.width() >= 40 && picker.width() <= 64 && picker.height() >= 40 &&
               picker.height() <= 64;
    })) << "the shadow picker in the Stamp tool's properties";
    keepScreenshot(shot, "stamps-tool-properties-shadow.png");

    // Its lower right corner: a shadow down and to the right.
    clickOnScreen(QPoint(picker.right() - 4, picker.bottom() - 4));
    const QPoint place(canvas.left() + 200, canvas.top() + 150);
    clickOnScreen(place);
    const auto stamps = saveExpecting(1);
    ASSERT_EQ(stamps.size(), 1);
    ASSERT_TRUE(stamps[0]->shadow()) << "the stamp took the tool's shadow";
    EXPECT_GT(stamps[0]->shadow()->offset().x(), 0);
    ASSERT_TRUE(waitFor([&] {
        shot = screenshot();
        // Just right of the stamp's edge, and just below it: darker than the bare canvas.
        const QColor right(shot.pixel(place.x() + 21, place.y()));
        const QColor below(shot.pixel(place.x(), place.y() + 21));
        return right.green() < kCanvasColour.green() - 20 ||
               below.green() < kCanvasColour.green() - 20;
    })) << "its shadow drawn on the canvas";
    keepScreenshot(shot, "stamps-placed-with-shadow.png");
}
