// Pictures of the capture tabs, light and dark, for a person to judge.
#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/Effects.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/UserDefaults.h"
#include "VistrelCapHelper/CaptureUI/CaptureModeImageViewController.h"
#include "VistrelCapHelper/CaptureUI/CaptureModeVideoViewController.h"
#include "VistrelCapHelper/CaptureUI/tests/CaptureModeTestAccess.h"
#include "VistrelCapHelper/tests/ListedDeviceSource.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// The checks cover only that the windows appear and the files are written; no pixel is compared,
// so a change in looks does not fail the test.
TEST(CaptureUIScreenshots, TheImageTabInBothThemes) {
    CaptureProfiles::registerAll();
    Effects::registerAll();
    QTemporaryDir dir;
    // The defaults and both preset files lie in the temporary directory, so neither the user's
    // presets nor those of an earlier run can get into the picture.
    Platform::UserDefaults own(dir.filePath("own.plist"));
    CaptureProfileArchiver archiver(dir.filePath(CaptureProfileArchiver::kSavedFileName),
                                    dir.filePath(CaptureProfileArchiver::kCurrentFileName), own);
    // The tabs are handed a pointer to a local object, which is why the last line of the test
    // takes it back before the archiver is destroyed.
    CaptureModeTestAccess::setArchiver(&archiver);
    // Saving a pixmap does not create missing folders, so the target directory has to exist first.
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    for (const QString& theme : {QStringLiteral("Light"), QStringLiteral("Dark")}) {
        // Set before the tab is made, so that whatever the tab draws or fetches while it is built
        // already belongs to this theme.
        KRKThemeManager::sharedInstance().setThemeKey(theme);
        auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
        profile->captureDelay = 3;
        profile->addCaptureEffectTask(
            CaptureEffectsTask::taskWithEffect(std::make_shared<BorderEffect>()));
        std::unique_ptr<CaptureModeViewController> tab(
            CaptureModeViewController::controllerWithProfile(profile, {}, {}));
        ASSERT_TRUE(tab);
        tab->updatePopUpButtons();
        tab->updateProfileBindings();
        tab->reloadItemsInView();
        tab->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
        // This cast is unchecked and relies on the factory making the image controller for an
        // Image preset.
        auto* image = static_cast<CaptureModeImageViewController*>(tab.get());
        image->timeDelayButtonClicked();
        KRKPopover* delay = image->timeDelayPopover();
        ASSERT_TRUE(delay);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(delay));
        // Runs the event loop a little longer after both windows are exposed, so that pending
        // layout and painting are done before the grab.
        QTest::qWait(80);
        // The tab with its delay pop-over beside it, as one picture.
        const QPixmap tabPicture = tab->grab();
        const QPixmap delayPicture = delay->grab();
        // Lines up the bottom of the pop-over with the bottom of its button, but never above the
        // tab's top. With a button at y = 300, 20 high, and a pop-over 120 high, the top is 300 +
        // 20 - 120 = 200; a pop-over 400 high would give -80 and is placed at 0.
        const int delayTop =
            std::max(0, image->timeDelayButton()->y() + image->timeDelayButton()->height() -
                            delayPicture.height());
        // As tall as the lower of the two bottom edges, because a pop-over pushed down to 0 can
        // reach below the tab.
        QPixmap both(tabPicture.width() + delayPicture.width() + 8,
                     std::max(tabPicture.height(), delayTop + delayPicture.height()));
        both.fill(theme == QStringLiteral("Dark") ? Qt::black : Qt::white);
        QPainter painter(&both);
        painter.drawPixmap(0, 0, tabPicture);
        painter.drawPixmap(tabPicture.width() + 8, delayTop, delayPicture);
        // The painter has to let go of the pixmap before it is saved.
        painter.end();
        ASSERT_TRUE(both.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/capture-tab-image-") +
                              theme.toLower() + QStringLiteral(".png")));
        delay->close();
    }
    // The theme manager is shared by the whole process, so the last theme of the loop would
    // otherwise carry over into later tests.
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Light"));
    CaptureModeTestAccess::setArchiver(nullptr);
}

TEST(CaptureUIScreenshots, TheAllInOneTabUnfoldedInBothThemes) {
    // Written before any tab is made, because the tab takes its folded or unfolded state from this
    // key while it is being built.
    Platform::UserDefaults::standardUserDefaults().setBool(true,
                                                           QStringLiteral("isAllInOneExpanded"));
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    for (const QString& theme : {QStringLiteral("Light"), QStringLiteral("Dark")}) {
        KRKThemeManager::sharedInstance().setThemeKey(theme);
        auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::AllInOne);
        profile->captureDelay = 5;
        // The host's size callback does nothing, so the tab is pictured at the size it has by
        // itself and not at one a host gave it.
        std::unique_ptr<CaptureModeViewController> tab(
            CaptureModeViewController::controllerWithProfile(profile, [](double, double) {}, {}));
        ASSERT_TRUE(tab);
        tab->updatePopUpButtons();
        tab->updateProfileBindings();
        tab->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
        QTest::qWait(80);
        ASSERT_TRUE(
            tab->grab().save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/capture-tab-all-in-one-") +
                             theme.toLower() + QStringLiteral(".png")));
    }
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Light"));
}

TEST(CaptureUIScreenshots, TheVideoTabWithItsMicrophonePaneInBothThemes) {
    CaptureProfiles::registerAll();
    QTemporaryDir dir;
    Platform::UserDefaults own(dir.filePath("own.plist"));
    CaptureProfileArchiver archiver(dir.filePath(CaptureProfileArchiver::kSavedFileName),
                                    dir.filePath(CaptureProfileArchiver::kCurrentFileName), own);
    CaptureModeTestAccess::setArchiver(&archiver);
    // Replaces the process's device source with a fixed list, so the pictures do not depend on the
    // hardware of the machine. The source that was installed before is kept and put back at the
    // end.
    const auto previous = DeviceSource::install(
        std::make_shared<ListedDeviceSource>(QList<CaptureDevice>{{"mic", "Test Microphone"}},
                                             QList<CaptureDevice>{{"cam", "Test Camera"}}, true));
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    for (const QString& theme : {QStringLiteral("Light"), QStringLiteral("Dark")}) {
        KRKThemeManager::sharedInstance().setThemeKey(theme);
        auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::Video);
        profile->startWithWebcam = true;
        // If the factory made another kind of controller, the cast would give null and the
        // assertion below would stop the test.
        std::unique_ptr<CaptureModeVideoViewController> tab(
            dynamic_cast<CaptureModeVideoViewController*>(
                CaptureModeViewController::controllerWithProfile(profile, [](double, double) {},
                                                                 {})));
        ASSERT_TRUE(tab);
        tab->updatePopUpButtons();
        tab->updateProfileBindings();
        tab->reloadItemsInView();
        tab->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
        tab->microphoneButtonClicked();
        KRKPopover* pane = tab->microphonePopover();
        ASSERT_TRUE(pane);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane));
        QTest::qWait(80);
        // A level a good way up the meter, as a voice would give (this list's microphone
        // gives none of its own).
        tab->microphoneContentViewController()->levelIndicator()->setDoubleValue(-18);
        // Grabbed straight after the level is set, with no event processing in between, so nothing
        // delivered later can change the meter first.
        const QPixmap tabPicture = tab->grab();
        const QPixmap panePicture = pane->grab();
        // Centres the pane on the top edge of the microphone switch, again not above 0: a switch
        // at y = 200 and a pane 100 high give 200 - 50 = 150.
        const int paneTop =
            std::max(0, tab->microphoneOnOffButton()->y() - panePicture.height() / 2);
        QPixmap both(tabPicture.width() + panePicture.width() + 8,
                     std::max(tabPicture.height(), paneTop + panePicture.height()));
        both.fill(theme == QStringLiteral("Dark") ? Qt::black : Qt::white);
        QPainter painter(&both);
        painter.drawPixmap(0, 0, tabPicture);
        painter.drawPixmap(tabPicture.width() + 8, paneTop, panePicture);
        painter.end();
        ASSERT_TRUE(both.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/capture-tab-video-") +
                              theme.toLower() + QStringLiteral(".png")));
        // Closed while the tab still exists, since the tab is destroyed at the end of this pass
        // and the next one opens a pane of its own.
        pane->close();
    }
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Light"));
    DeviceSource::install(previous);
    CaptureModeTestAccess::setArchiver(nullptr);
}
