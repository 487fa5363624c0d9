// The editor's first start as a person meets it on the test desktop (X11, no sound server):
// the tutorial project is copied into the autosave folder and shown, and no permissions window
// comes up, as there is nothing to grant; a later start leaves the tutorial alone.
#include "QuorbitEditor/App/EditorAppDelegate.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Shell/VistrelPermissions.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace EditorDesktop;

namespace {

// The tutorial picture's heading band.
const QColor kTutorialBand(0, 122, 204);

struct ShowsTheTutorial {
    ShowsTheTutorial() { EditorProcess::showsTutorialProject = true; }
    ~ShowsTheTutorial() { EditorProcess::showsTutorialProject = false; }
};

} // namespace

TEST(FirstRunProgram, AFirstStartShowsTheTutorialProjectAndNoPermissionsAndALaterOneNeither) {
    ShowsTheTutorial first;
    const QString copy =
        QDir(AutoSaveDirectoryHelper::autoSaveDirectory())
            .filePath(QString::fromLatin1(EditorAppDelegate::kTutorialProjectName));
    QFile::remove(copy);
    quint32 window = 0;
    {
        EditorProcess editor({}, false, true);
        window = waitForWindowNamed(editor.pid(), QStringLiteral("VistrelTutorialImage"));
        ASSERT_NE(window, 0u) << editor.log().toStdString();
        EXPECT_TRUE(QFileInfo::exists(copy)) << copy.toStdString();
        // The picture itself on the canvas: its heading band, far more of its colour than the
        // window's own blue buttons hold.
        int bandPixels = 0;
        EXPECT_TRUE(waitFor([&] {
            const QImage shot = screenshot().convertToFormat(QImage::Format_RGB32);
            bandPixels = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const QRgb p = shot.pixel(x, y);
                    bandPixels += std::abs(qRed(p) - kTutorialBand.red()) <= 3 &&
                                  std::abs(qGreen(p) - kTutorialBand.green()) <= 3 &&
                                  std::abs(qBlue(p) - kTutorialBand.blue()) <= 3;
                }
            return bandPixels > 20000;
        })) << bandPixels
            << " pixels of the band's colour";
        // Nothing to grant on X11 and no sound server to lack a monitor: no window asks, and
        // the version is stored, so no later start looks again.
        Platform::UserDefaults editorDefaults(Platform::UserDefaults::standardPath());
        EXPECT_TRUE(waitFor([&] {
            editorDefaults.synchronize();
            return !editorDefaults.stringForKey(VistrelPermissions::kLastSystemRunKey).isEmpty();
        }));
        EXPECT_EQ(windowNamed(editor.pid(), QStringLiteral("Vistrel needs additional permissions")),
                  0u);
        EXPECT_FALSE(editor.log().contains(QStringLiteral("openDefaultTrayItems error")))
            << editor.log().toStdString();
        ASSERT_TRUE(editor.quit(window));
    }
    Platform::UserDefaults editorDefaults(Platform::UserDefaults::standardPath());
    EXPECT_TRUE(
        editorDefaults.boolForKey(QString::fromLatin1(EditorAppDelegate::kTutorialAssetsShownKey)));

    // A later start of the same version copies nothing again.
    QFile::remove(copy);
    EditorProcess again({}, false, true);
    ASSERT_NE(waitForMainWindow(again.pid()), 0u) << again.log().toStdString();
    EXPECT_EQ(windowNamed(again.pid(), QStringLiteral("VistrelTutorialImage")), 0u);
    EXPECT_FALSE(QFileInfo::exists(copy));
}
