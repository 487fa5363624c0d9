/*
 * Opens a tutorial in the shared viewer when a feature is first met: at a switch to the Simplify
 * tool and at the opening of the colour panel. install connects both triggers. Each trigger then
 * checks a stored key in the current services' defaults, and does nothing when there is no such
 * store.
 */
#include "QuorbitEditor/Onboarding/FirstUseTutorials.h"

#include "Common/VistrelCommon/Settings/OnboardingConstants.h"
#include "Libraries/KorvaneKit/KRKColorPicker.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Onboarding/OnboardingTasks.h"
#include "QuorbitEditor/Onboarding/TutorialViewerController.h"

#include <QCoreApplication>

namespace {
constexpr long long kSimplifyToolType = 19;
} // namespace

namespace FirstUseTutorials {

// Acts only on a change into the tool: old 3, new 19 can open the tutorial, while 19 to 19 or 19
// to 3 returns.
void toolTypeChanged(long long oldType, long long newType) {
    Platform::UserDefaults* defaults = OnboardingServices::current().defaults;
    const QString shownKey =
        QString::fromLatin1(OnboardingConstants::onboardingSimplifyShownOnToolSwitch);
    if (!defaults || newType != kSimplifyToolType || oldType == kSimplifyToolType ||
        defaults->boolForKey(shownKey))
        return;
    TutorialViewerController& viewer = TutorialViewerController::sharedTutorialController();
    viewer.loadHTMLTutorial(
        QStringLiteral("simplify"), QStringLiteral("ONBOARDING_SIMPLIFY"),
        QString::fromLatin1(OnboardingConstants::onboardingSimplifyPref), false, [shownKey] {
            // Can run after toolTypeChanged has returned, so it holds its own copy of the key and
            // looks the store up again, as the services can be replaced meanwhile.
            if (Platform::UserDefaults* store = OnboardingServices::current().defaults)
                store->setBool(true, shownKey);
        });
    //: Simplify onboarding title
    viewer.window()->setWindowTitle(
        QCoreApplication::translate("Onboarding", "Simplify Your Images"));
}

void colorPanelWillShow() {
    Platform::UserDefaults* defaults = OnboardingServices::current().defaults;
    if (!defaults ||
        defaults->boolForKey(QString::fromLatin1(Onboarding::kSystemColorTutorialShown)))
        return;
    TutorialViewerController& viewer = TutorialViewerController::sharedTutorialController();
    // The key tested above is also the one handed to the viewer, so the callback has nothing to
    // store.
    viewer.loadHTMLTutorial(QStringLiteral("system_colorpicker"), QStringLiteral(""),
                            QString::fromLatin1(Onboarding::kSystemColorTutorialShown), false,
                            [] {});
    viewer.window()->setWindowTitle(
        QCoreApplication::translate("Onboarding", "Use the System Color Panel"));
}

void install(const QString& toolSwitchNotification) {
    KRKColorPicker::setWillShowHook(&colorPanelWillShow);
    // Static, so that the token outlasts this call.
    static Platform::ObserverToken toolSwitches;
    toolSwitches = Platform::NotificationCenter::defaultCenter().addObserver(
        toolSwitchNotification, nullptr, [](const Platform::Notification& notification) {
            // A missing entry reads as 0: without NewToolType nothing opens, and without
            // OldToolType the switch counts as coming from another tool.
            toolTypeChanged(
                notification.userInfo.value(QStringLiteral("OldToolType")).toLongLong(),
                notification.userInfo.value(QStringLiteral("NewToolType")).toLongLong());
        });
}

} // namespace FirstUseTutorials
