// The tutorials the editor brings by itself and a tick that comes from doing the task, as a
// person meets them in the built editor on the test desktop: the first colour panel opened
// from the sidebar's colour well shows "Use the System Color Panel" and, once its "Got it" is
// pressed, never again; the first switch to Simplify on the toolbar shows "Simplify Your
// Images", whose "Got it" ticks its What's New row; drawing an arrow ticks the Getting Started
// row of marking up an image without its tutorial.
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/App/EditorToolbar.h"
#include "QuorbitEditor/App/ToolbarItemFactory.h"
#include "QuorbitEditor/App/tests/OnboardingDesktopSupport.h"
#include "QuorbitEditor/App/tests/ToolbarPictures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace EditorDesktop;
using namespace OnboardingDesktop;

namespace {

const QColor kCanvasColour(30, 160, 90);
const QColor kMagenta(255, 0, 255);

bool isViewable(quint32 window) {
    return TestSupport::runTool("xwininfo", {"-id", QString::number(window)})
        .contains("IsViewable");
}

// A project with a magenta arrow across the upper half of a plain canvas, and the toolbar with
// the Simplify button, as the customising sheet puts it. Writing the arrow marks the image as
// marked up in this home's preferences; that mark is taken back, as the person has drawn
// nothing yet.
QString writeArrowProject(const QString& path) {
    QuorbitAnnotations::registerAll();
    QuorbitDocument::registerAll();
    auto document = std::make_shared<ImageDocument>();
    QImage image(QSize(600, 400), QImage::Format_ARGB32_Premultiplied);
    image.fill(kCanvasColour);
    document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(600, 400)));
    document->setCanvasSize(QSizeF(600, 400));
    auto arrow = std::make_shared<LineGraphic>(QPointF(150, 300));
    arrow->setPoints({QPointF(150, 300), QPointF(350, 300)});
    arrow->setStrokeColor(Platform::Color::fromQColor(kMagenta));
    arrow->setStrokeWidth(6);
    document->addObject(arrow);
    Platform::Error error;
    if (!document->writeToURL(path, DocumentFileTypes::kProjectType, &error))
        return error.message;
    auto& own = Platform::UserDefaults::standardUserDefaults();
    own.removeObjectForKey(QStringLiteral("onboardingMarkedUpImagePref"));
    own.synchronize();
    Platform::UserDefaults defaults = editorStore();
    QVariantList items;
    for (const QString& id : ToolbarItemFactory::imageEditorDefaultItemIdentifiers())
        items << id;
    items.insert(2, ToolbarItemFactory::identifierForImageEditorToolWithToolType(19));
    defaults.setObject(QVariantMap{{"TB Item Identifiers", items}},
                       EditorToolbar::configurationKey(ToolbarItemFactory::kImageEditorToolbar));
    for (const char* key : {"onboardingMarkedUpImagePref", "onboardingSimplifyPref",
                            "onboardingSimplifyShownOnToolSwitch", "systemColorTutorialShown",
                            "lastUsedTool", "previousUsedTool", "SimplifyToolKey"})
        defaults.removeObjectForKey(QLatin1String(key));
    // No orb over the bell: this test is about the tutorials that come by themselves.
    defaults.setDouble(1.0, QStringLiteral("onboardingLastViewedVersionPref"));
    defaults.synchronize();
    return {};
}

// The colour well of the selected arrow in the sidebar: its menu, then "Colors..." with Space
// (pressed again while no picker shows: the key may come before the menu holds the keyboard).
// The picker's window, or 0.
quint32 openColourPanel(qint64 pid, QPoint well) {
    const QList<quint32> before = visibleWindows(pid);
    clickOnScreen(well);
    if (!waitFor(
            [&] {
                for (const quint32 shown : visibleWindows(pid))
                    if (!before.contains(shown))
                        return true;
                return false;
            },
            30s))
        return 0;
    quint32 picker = 0;
    for (int press = 0; press < 4 && !picker; ++press) {
        TestSupport::runTool("xdotool", {"key", "space"});
        waitFor(
            [&] {
                picker = windowNamed(pid, QStringLiteral("Colors"));
                return picker != 0 && isViewable(picker);
            },
            8s);
    }
    return picker;
}

void closeColourPanel(quint32 picker) {
    for (int press = 0; press < 5 && isViewable(picker); ++press) {
        keyTo(picker, QStringLiteral("Escape"));
        if (waitFor([&] { return !isViewable(picker); }, 5s))
            return;
    }
    ASSERT_FALSE(isViewable(picker)) << "the colour panel stays open";
}

} // namespace

TEST(OnboardingFirstUseProgram,
     SimplifyAndTheColourPanelShowTheirTutorialsTheFirstTimeAndDrawingTicksTheMarkUpRow) {
    EditorProcess::offersOnboarding = true;
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("Marked.vistproj"));
    ASSERT_EQ(writeArrowProject(project), QString());
    EditorProcess editor({project}, false, true);
    const quint32 window = waitForWindowNamed(editor.pid(), QStringLiteral("Marked"));
    ASSERT_NE(window, 0u) << editor.log().toStdString();
    keyTo(window, QStringLiteral("ctrl+0"));
    QRect canvas;
    ASSERT_TRUE(waitFor([&] {
        canvas = boxOfColour(screenshot(), kCanvasColour);
        return canvas.width() >= 560 && canvas.height() >= 360;
    }));
    canvas = QRect(canvas.topLeft(), QSize(600, 400));
    const auto onCanvas = [&](QPointF point) {
        return QPoint(canvas.left() + int(point.x()),
                      canvas.top() + canvas.height() - int(point.y()));
    };
    const QRect panel = panelAreaOf(window);
    QString said;

    // Nothing drawn yet: the mark-up row is open.
    ASSERT_NO_FATAL_FAILURE(openHelpItem(editor.pid(), window, QStringLiteral("Getting")));
    EXPECT_TRUE(rowShows(panel, QStringLiteral("Editing"), false, &said)) << said.toStdString();
    ASSERT_NO_FATAL_FAILURE(closeThePanel(window));

    // The colour panel's first opening brings its tutorial; "Got it" marks it seen.
    keyTo(window, QStringLiteral("ctrl+shift+m"));
    clickOnScreen(onCanvas(QPointF(250, 300)));
    const QRect frame = windowGeometry(window);
    const QRect sidebar(frame.right() - 260, frame.top(), 261, frame.height());
    QRect well;
    ASSERT_TRUE(waitFor([&] {
        well = boxOfColour(screenshot(), kMagenta, sidebar);
        return well.width() > 6 && well.height() > 6;
    })) << "the sidebar never showed the arrow's colour";
    quint32 picker = openColourPanel(editor.pid(), well.center());
    ASSERT_NE(picker, 0u) << "no colour panel";
    const QString colourTitle = QStringLiteral("Use the System Color Panel");
    quint32 tutorial = waitForWindowNamed(editor.pid(), colourTitle);
    ASSERT_NE(tutorial, 0u) << editor.log().toStdString();
    ASSERT_TRUE(waitFor(
        [&] {
            return screenReads({QStringLiteral("Got"), QStringLiteral("eyedropper")}, nullptr,
                               &said, windowGeometry(tutorial));
        },
        60s))
        << said.toStdString();
    ASSERT_TRUE(pressGotIt(editor.pid(), tutorial, colourTitle));
    EXPECT_TRUE(editorStoreHolds("systemColorTutorialShown"));
    ASSERT_NO_FATAL_FAILURE(closeColourPanel(picker));
    // Seen: the next opening shows the panel alone.
    picker = openColourPanel(editor.pid(), well.center());
    ASSERT_NE(picker, 0u) << "no colour panel the second time";
    EXPECT_EQ(windowNamed(editor.pid(), colourTitle), 0u);
    ASSERT_NO_FATAL_FAILURE(closeColourPanel(picker));

    // The first switch to Simplify brings its tutorial; its "Got it" ticks the What's New row.
    QPoint simplify;
    ASSERT_TRUE(waitFor([&] {
        const QImage shot = screenshot();
        simplify = findPicture(shot, QStringLiteral("editor-simplifyTool"), 24,
                               QRect(0, 0, shot.width(), shot.height() / 2),
                               KRKThemeManager::sharedInstance().textColor());
        return !simplify.isNull();
    })) << "no Simplify button on the toolbar";
    clickOnScreen(simplify);
    const QString simplifyTitle = QStringLiteral("Simplify Your Images");
    tutorial = waitForWindowNamed(editor.pid(), simplifyTitle);
    ASSERT_NE(tutorial, 0u) << editor.log().toStdString();
    ASSERT_TRUE(waitFor(
        [&] {
            return screenReads({QStringLiteral("Got"), QStringLiteral("palette")}, nullptr, &said,
                               windowGeometry(tutorial));
        },
        60s))
        << said.toStdString();
    ASSERT_TRUE(pressGotIt(editor.pid(), tutorial, simplifyTitle));
    EXPECT_TRUE(editorStoreHolds("onboardingSimplifyShownOnToolSwitch"));
    EXPECT_TRUE(editorStoreHolds("onboardingSimplifyPref"));

    // Drawing an arrow is marking the image up: the row ticks without its tutorial.
    keyTo(window, QStringLiteral("ctrl+shift+a"));
    dragOnScreen(onCanvas(QPointF(150, 150)), onCanvas(QPointF(420, 110)), 12);
    EXPECT_TRUE(editorStoreHolds("onboardingMarkedUpImagePref"));
    ASSERT_NO_FATAL_FAILURE(openHelpItem(editor.pid(), window, QStringLiteral("Getting")));
    EXPECT_TRUE(rowShows(panel, QStringLiteral("Editing"), true, &said)) << said.toStdString();
    ASSERT_NO_FATAL_FAILURE(closeThePanel(window));
    ASSERT_NO_FATAL_FAILURE(openHelpItem(editor.pid(), window, QStringLiteral("What's")));
    EXPECT_TRUE(rowShows(panel, QStringLiteral("Simplify"), true, &said)) << said.toStdString();
    ASSERT_NO_FATAL_FAILURE(closeThePanel(window));

    // Back to Simplify: its tutorial was seen and does not come again.
    clickOnScreen(simplify);
    ASSERT_NO_FATAL_FAILURE(openHelpItem(editor.pid(), window, QStringLiteral("Getting")));
    ASSERT_NO_FATAL_FAILURE(closeThePanel(window));
    EXPECT_EQ(windowNamed(editor.pid(), simplifyTitle), 0u);
    // Saved, so that quitting asks nothing about the drawn arrow.
    EXPECT_TRUE(waitFor(
        [&] {
            return saveAndWaitForWrite([&] { keyTo(window, QStringLiteral("ctrl+s")); }, project);
        },
        60s));
    EXPECT_TRUE(editor.quit(window));
}
