// The effects panel as a person meets it in the built editor: opened from the bottom bar,
// its rows clicked and their settings edited in a pop-over, the canvas checked in the screen's
// pixels and the saved project, Ctrl+Z taking each change back.
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/Effects/tests/EffectsEditorSupport.h"

#include "Common/Effects/BorderEffect.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/App/EditorToolbar.h"
#include "QuorbitEditor/App/ImageEditorViewController.h"
#include "QuorbitEditor/App/ToolbarItemFactory.h"
#include "QuorbitEditor/App/tests/ToolbarPictures.h"
#include "QuorbitEditor/Effects/EffectPasses.h"
#include "QuorbitEditor/Effects/EffectsGalleryCollectionView.h"
#include "QuorbitEditor/Effects/EffectsGalleryController.h"

#include <QDir>

#include <gtest/gtest.h>

namespace TF = ToolbarItemFactory;
using namespace EditorDesktop;
using namespace EffectsEditor;

namespace {

const QColor kCanvasColour(30, 160, 90);
const QSize kCapture(400, 300);

class EffectsPanelInTheEditor : public ::testing::Test {
protected:
    void SetUp() override {
        project = dir.filePath("Captured.vistproj");
        ASSERT_EQ(prepareEffectsEditor(project, kCapture, kCanvasColour,
                                       {QStringLiteral("BorderEffectIdentifier"),
                                        QStringLiteral("ShadowEffectIdentifier")}),
                  QString());
        EffectsGalleryController::registerDefaults();
    }
    void start() {
        editor = std::make_unique<EditorProcess>(QStringList{project});
        window = waitForWindowNamed(editor->pid(), QStringLiteral("Captured"));
        ASSERT_NE(window, 0u);
        TestSupport::runTool("xdotool", {"windowactivate", "--sync", QString::number(window)});
    }
    void key(const char* keys) { keyTo(window, QString::fromLatin1(keys)); }
    QRect frame() const { return windowGeometry(window); }
    // The sidebar: the window's trailing strip above the bottom bar, in screen pixels.
    QRect sidebar() const {
        const QRect f = frame();
        return QRect(f.right() - ImageEditorViewController::kSidebarWidth + 1, f.top() + 80,
                     ImageEditorViewController::kSidebarWidth, f.height() - 80 - 32);
    }
    // Where the text reader finds the word in that part of the screen, in screen pixels.
    std::optional<QPoint> word(const QRect& area, const QString& text) {
        const auto at = placeOfWord(screenshot().copy(area), text);
        return at ? std::optional<QPoint>(*at + area.topLeft()) : std::nullopt;
    }
    // At actual size, the captured pixels' place on the screen once `condition` holds of it.
    bool waitForCanvas(const std::function<bool(const QImage&, const QRect&)>& condition) {
        return waitFor([&] {
            key("ctrl+0");
            const QImage shot = screenshot();
            const QRect canvas = boxOfColour(shot, kCanvasColour);
            return canvas.size() == kCapture && condition(shot, canvas);
        });
    }
    // The styles the editor has stored, read afresh from its defaults file.
    int storedStyles() {
        Platform::UserDefaults d(Platform::UserDefaults::standardPath());
        const QVariant value =
            d.objectForKey(QString::fromLatin1(EffectsGalleryController::kEffectGalleryItemsKey));
        return value.isValid() ? int(EffectsGalleryController::itemsFromStoredValue(value).size())
                               : 4;
    }
    QStringList savedEffects() {
        saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
        QStringList names;
        if (const auto document = readProject(project))
            for (const auto& effect : document->appliedEffects())
                names << effect->className();
        names.sort();
        return names;
    }
    float savedBorderWidth() {
        saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
        const auto document = readProject(project);
        if (document)
            for (const auto& effect : document->appliedEffects())
                if (const auto border = std::dynamic_pointer_cast<BorderEffect>(effect))
                    return border->borderWidth();
        return 0;
    }

    QTemporaryDir dir;
    QString project;
    std::unique_ptr<EditorProcess> editor;
    quint32 window = 0;
};

} // namespace

TEST_F(EffectsPanelInTheEditor,
       TheBottomBarOpensThePanelWhoseRowsAndSettingsChangeTheCanvasWithUndo) {
    start();
    ASSERT_TRUE(
        waitForCanvas([](const QImage& shot, const QRect& c) { return !hasBand(shot, c, 2); }));
    // The bottom bar's Effects button, its rightmost.
    const QRect f = frame();
    const QRect bottomBar(f.left() + f.width() / 2, f.bottom() - 30, f.width() / 2, 31);
    std::optional<QPoint> effectsButton;
    ASSERT_TRUE(waitFor([&] { return bool(effectsButton = word(bottomBar, "Effects")); }))
        << "no Effects button";
    clickOnScreen(*effectsButton);
    // Eight rows, one per effect.
    QString rows;
    EXPECT_TRUE(waitFor([&] {
        rows = recognisedText(screenshot().copy(sidebar()));
        for (const char* name : {"Border", "Shadow", "Edges", "Fade", "Reflection", "Perspective",
                                 "Capture", "Filters"})
            if (!rows.contains(QLatin1String(name)))
                return false;
        return true;
    })) << "the panel shows: "
        << rows.toStdString();

    // A click on the Border row frames the capture and checks the toolbar's Border button.
    std::optional<QPoint> borderRow;
    ASSERT_TRUE(waitFor([&] { return bool(borderRow = word(sidebar(), "Border")); }));
    clickOnScreen(*borderRow);
    EXPECT_TRUE(waitForCanvas([](const QImage& shot, const QRect& c) {
        return hasBand(shot, c, 2);
    })) << "no 2-point border after the row's click";
    EXPECT_TRUE(waitFor([&] {
        return findPicture(screenshot(), "editor-effectBorder", 24,
                           QRect(f.left(), f.top(), f.width(), 110),
                           KRKThemeManager::sharedInstance().textColor())
            .isNull();
    })) << "the toolbar's Border button is not checked";
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    screenshotOf(window).save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/effects-panel.png"));

    // The chosen row's gear: the rightmost white on its blue.
    const QImage shot = screenshot();
    const QRgb blue = KRKThemeManager::sharedInstance().vistrelBlueColor().rgb();
    QPoint gear;
    bool onRow = false;
    for (int x = sidebar().right(); x > borderRow->x() + 40 && gear.isNull(); --x) {
        onRow = onRow || near(shot.pixel(x, borderRow->y() - 12), blue, 12);
        for (int dy = -6; onRow && dy <= 6; ++dy)
            if (near(shot.pixel(x, borderRow->y() + dy), qRgb(255, 255, 255), 20)) {
                gear = QPoint(x - 6, borderRow->y());
                break;
            }
    }
    ASSERT_FALSE(gear.isNull()) << "no gear on the chosen Border row";
    const QList<quint32> before = visibleWindowsOfProcess(editor->pid());
    clickOnScreen(gear);
    ASSERT_TRUE(waitForAnotherWindow(editor->pid(), before)) << "the gear opened no pop-over";
    // The width field has the keyboard: 6 grows the canvas by 4 on each side.
    TestSupport::runTool("xdotool", {"key", "--clearmodifiers", "ctrl+a"});
    TestSupport::runTool("xdotool", {"type", "6"});
    TestSupport::runTool("xdotool", {"key", "Return"});
    EXPECT_TRUE(waitFor([&] {
        const QImage now = screenshot();
        const QRect canvas = boxOfColour(now, kCanvasColour);
        return canvas.size() == kCapture && hasBand(now, canvas, 6);
    })) << "width 6 did not reach the canvas";
    screenshot().save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/effects-panel-border-settings.png"));
    TestSupport::runTool("xdotool", {"key", "Escape"});
    EXPECT_EQ(savedBorderWidth(), 6.0f);
    key("ctrl+z");
    EXPECT_TRUE(waitForCanvas([](const QImage& s, const QRect& c) { return hasBand(s, c, 2); }))
        << "Ctrl+Z did not bring the 2-point border back";
    EXPECT_EQ(savedBorderWidth(), 2.0f);

    // Clicking the row (where it was) again takes the border off; Ctrl+Z puts it back.
    clickOnScreen(*borderRow);
    EXPECT_TRUE(waitForCanvas([](const QImage& s, const QRect& c) { return !hasBand(s, c, 2); }))
        << "a second click left the border";
    key("ctrl+z");
    EXPECT_TRUE(waitForCanvas([](const QImage& s, const QRect& c) { return hasBand(s, c, 2); }));

    // The styles: the gallery starts below the "Effect Styles" divider.
    std::optional<QPoint> divider;
    ASSERT_TRUE(waitFor([&] { return bool(divider = word(sidebar(), "Styles")); }))
        << "no Effect Styles divider";
    const QPoint gallery(sidebar().left() + 1, divider->y() + 17);
    const auto cellCentre = [&](int index) {
        constexpr int side = EffectsGalleryCollectionView::kCellSide;
        return gallery + QPoint(12 + (index % 2) * (side + 8) + side / 2,
                                12 + (index / 2) * (side + 8) + side / 2);
    };
    // The border no style holds shows as a cell of its own, the first, which keeps it.
    clickOnScreen(cellCentre(0));
    EXPECT_TRUE(waitFor([&] { return storedStyles() == 5; }))
        << "the combination was not kept: " << storedStyles();
    // The empty area's menu restores the four built-in styles.
    const QList<quint32> beforeMenu = visibleWindowsOfProcess(editor->pid());
    TestSupport::runTool("xdotool", {"mousemove", "--sync", QString::number(sidebar().right() - 8),
                                     QString::number(gallery.y() + 40)});
    TestSupport::runTool("xdotool", {"click", "3"});
    ASSERT_TRUE(waitForAnotherWindow(editor->pid(), beforeMenu))
        << "no menu in the gallery's empty area";
    std::optional<QPoint> reset;
    const QRect around(sidebar().left() - 400, gallery.y() - 150, 900, 400);
    ASSERT_TRUE(waitFor([&] { return bool(reset = word(around, "Reset")); }))
        << "no Reset Default Quick Effects";
    clickOnScreen(*reset);
    EXPECT_TRUE(waitFor([&] { return storedStyles() == 4; }))
        << "stored after the reset: " << storedStyles();
    // The third style (after the cell of the border no style holds) applies its edge, shadow
    // and border.
    clickOnScreen(cellCentre(3));
    EXPECT_TRUE(waitFor([&] {
        return savedEffects() == QStringList{"BorderEffect", "EdgeEffect", "ShadowEffect"};
    })) << savedEffects().join(" ").toStdString();
    screenshotOf(window).save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/effects-panel-style.png"));
    // The first style takes every effect off.
    clickOnScreen(cellCentre(0));
    EXPECT_TRUE(waitFor([&] { return savedEffects().isEmpty(); }))
        << savedEffects().join(" ").toStdString();
}

TEST_F(EffectsPanelInTheEditor, ThePanelInTheDarkTheme) {
    Platform::UserDefaults d(Platform::UserDefaults::standardPath());
    d.setInteger(1, QStringLiteral("editorThemeMode402"));
    d.setInteger(ImageEditorViewController::EffectsShown,
                 QString::fromLatin1(ImageEditorViewController::kEditorSidebarStateKey));
    d.synchronize();
    start();
    // The panel shows at start; the Shadow row's click draws the shadow in dark too.
    std::optional<QPoint> shadowRow;
    ASSERT_TRUE(waitFor([&] { return bool(shadowRow = word(sidebar(), "Shadow")); }))
        << "no panel in the dark theme";
    clickOnScreen(*shadowRow);
    EXPECT_TRUE(waitFor([&] { return savedEffects() == QStringList{"ShadowEffect"}; }));
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    screenshotOf(window).save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/effects-panel-dark.png"));
    // Choosing a tool shows its settings in the panel's place.
    key("ctrl+shift+r"); // Shape
    QString shown;
    EXPECT_TRUE(waitFor([&] {
        shown = recognisedText(screenshot().copy(sidebar()));
        return shown.contains(QLatin1String("Outline")) &&
               !shown.contains(QLatin1String("Reflection"));
    })) << "after choosing the Shape tool the sidebar shows: "
        << shown.toStdString();
}
