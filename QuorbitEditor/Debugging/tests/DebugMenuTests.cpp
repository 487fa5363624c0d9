#include "Common/Cloud/VistrelCloud.h"
#include "QuorbitEditor/Debugging/VistrelDebugController.h"

#include "Common/VistrelCommon/Help/VistrelKRVRedirecter.h"
#include "Common/VistrelCommon/Settings/FeatureSwitchLoader.h"
#include "Common/VistrelCommon/Settings/FeatureSwitches.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/Shell/UpdateClient.h"
#include "TestSupport/TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

class DebugMenu : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Alert::setTestScript(
            [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
        Platform::Alert::clearRecordedAlerts();
        VistrelSharedUserDefaults::initializeSharedPrefs();
        shared().removeFeatureSwitchOverrides();
        defaults = std::make_unique<Platform::UserDefaults>(folder.file("editor.plist"));
        updater = std::make_unique<FeedUpdateClient>(*defaults, "2019.1.8", liveFeed);
    }
    void TearDown() override {
        shared().removeFeatureSwitchOverrides();
        Platform::Alert::setTestScript({});
    }

    static VistrelSharedUserDefaults& shared() {
        return VistrelSharedUserDefaults::standardUserDefaults();
    }

    static QStringList restartAlerts() {
        QStringList texts;
        for (const Platform::Alert& alert : Platform::Alert::recordedAlerts())
            texts.append(alert.messageText + " | " + alert.informativeText + " | " +
                         alert.buttons.join(","));
        return texts;
    }

    QMap<QString, bool> switchItems(const VistrelDebugController& controller) const {
        QMap<QString, bool> items;
        for (QAction* item : controller.featureSwitchMenu()->actions())
            items.insert(item->text(), item->isChecked());
        return items;
    }

    const QUrl liveFeed{"https://www.korvane.com/redirect.asp?target=live"};
    TestSupport::TemporaryFolder folder;
    std::unique_ptr<Platform::UserDefaults> defaults;
    std::unique_ptr<FeedUpdateClient> updater;
};

TEST_F(DebugMenu, SwitchesSetHereOutlastTheReleaseSetOfTheNextLaunch) {
    shared().configureFeatureSwitches(
        {{"On", true}, {"Off", false}, {"Counted", 1}, {"Named", "branch-7"}});
    {
        VistrelDebugController controller(updater.get(), liveFeed);
        // A switch that is no number gets no item.
        EXPECT_EQ(switchItems(controller),
                  (QMap<QString, bool>{{"On", true}, {"Off", false}, {"Counted", true}}));
        for (QAction* item : controller.featureSwitchMenu()->actions()) {
            if (item->text() == "Off")
                item->trigger();
        }
        EXPECT_TRUE(shared().isFeatureEnabled("Off"));
        EXPECT_EQ(restartAlerts(),
                  QStringList{"Restart required | You must restart Vistrel for the changes to "
                              "become effective. | OK"});
    }
    // The restart: the release set is written anew, and the switch still holds.
    shared().configureFeatureSwitches({{"On", true}, {"Off", false}});
    EXPECT_TRUE(shared().isFeatureEnabled("Off"));
    VistrelDebugController next(updater.get(), liveFeed);
    EXPECT_EQ(switchItems(next), (QMap<QString, bool>{{"On", true}, {"Off", true}}));

    // And over the real release set.
    FeatureSwitchLoader::loadFeatureSwitches();
    EXPECT_TRUE(shared().isFeatureEnabled("Off"));
    EXPECT_TRUE(shared().isFeatureEnabled(KRVFeatureSwitchingAnalyticsOnDevKey));
}

TEST_F(DebugMenu, EnvironmentsSwitchTheFeedTheRedirectHostAndTheMark) {
    VistrelDebugController controller(updater.get(), liveFeed);
    struct Case {
        QAction* item;
        QString feed;
        QString host;
    };
    const Case cases[] = {
        {controller.stageEnvironmentMenuItem(),
         "https://www-stage.korvane.com/redirect.asp?target=vistrelmacappcast&product=vistrelmac"
         "&ver=2019.1.8&lang=enu&os=mac",
         "www-stage.korvane.com"},
        {controller.devEnvironmentMenuItem(),
         "https://www-dev.korvane.com/redirect.asp?target=vistrelmacappcast&product=vistrelmac"
         "&ver=2019.1.8&lang=enu&os=mac",
         "www-dev.korvane.com"},
        {controller.liveEnvironmentMenuItem(), liveFeed.toString(), "www.korvane.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->text().toStdString());
        Platform::Alert::clearRecordedAlerts();
        c.item->trigger();
        controller.validateMenu();
        EXPECT_EQ(updater->feedURL().toString(), c.feed);
        EXPECT_EQ(Platform::UserDefaults::standardUserDefaults().stringForKey(
                      VistrelKRVRedirecter::kRedirectURLKey),
                  c.host);
        for (QAction* item :
             {controller.devEnvironmentMenuItem(), controller.stageEnvironmentMenuItem(),
              controller.liveEnvironmentMenuItem()}) {
            EXPECT_EQ(item->isChecked(), item == c.item) << item->text().toStdString();
            EXPECT_TRUE(item->isEnabled());
        }
        EXPECT_EQ(restartAlerts().size(), 1);
        // The cloud follows, remembered for both programs.
        EXPECT_EQ(VistrelCloud::activeEnvironment()->identifier(),
                  environmentIdentifierFromEnum(c.item->data().toInt()));
        EXPECT_EQ(shared().stringForKey(QLatin1String(VistrelCloud::kLastUsedEnvironmentKey)),
                  VistrelCloud::activeEnvironment()->identifier());
    }
    EXPECT_TRUE(environmentIdentifierFromEnum(3).isEmpty());
}

TEST_F(DebugMenu, ShownOnlyInBuildsThatAskForIt) {
    VistrelDebugController controller(updater.get(), liveFeed);
    bool exported = false;
    bool imageIsCurrent = false;
    controller.addTestAction(
        "Export Image Doc as PNG", [&] { exported = true; }, [&] { return imageIsCurrent; });
    QMenuBar without;
    without.addMenu("File");
    controller.setupDebugMenu(without, false);
    EXPECT_EQ(without.actions().size(), 1);

    QMenuBar with;
    with.addMenu("File");
    with.addMenu("Help");
    controller.setupDebugMenu(with, true);
    ASSERT_EQ(with.actions().size(), 3);
    EXPECT_EQ(with.actions().last()->menu(), controller.debugMenu());

    QAction* exportItem = controller.debugMenu()->actions().last();
    controller.validateMenu();
    EXPECT_FALSE(exportItem->isEnabled());
    imageIsCurrent = true;
    controller.validateMenu();
    EXPECT_TRUE(exportItem->isEnabled());
    exportItem->trigger();
    EXPECT_TRUE(exported);
}

} // namespace
