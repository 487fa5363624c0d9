// How the helper asks for the editor (one argument with the request, never a shell), and its
// preferences.
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Workspace.h"
#include "VistrelCapHelper/VistrelCapHelperServer.h"
#include "VistrelCapHelper/WorkspaceMonitor.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct RecordingWorkspace : Platform::Workspace {
    struct Launch {
        QString executable;
        QStringList arguments;
    };
    QList<Launch> launches;
    std::optional<qint64> launch(const QString& executable, const QStringList& arguments,
                                 Platform::Error*) override {
        launches << Launch{executable, arguments};
        return 4242;
    }
    QList<Platform::RunningProcess> runningProcesses(const QStringList&) override { return {}; }
    bool endProcess(qint64, const QString&, std::chrono::milliseconds, Platform::Error*) override {
        return false;
    }
    bool openUrl(const QUrl&) override { return false; }
    void revealFile(const QString&) override {}
};

} // namespace

TEST(WorkspaceMonitor, LaunchRequestsTravelAsOneArgumentWithTheAbsentValueSpelledOut) {
    auto workspace = std::make_shared<RecordingWorkspace>();
    Platform::Workspace::setShared(workspace);
    struct Row {
        std::function<bool()> request;
        QString argument;
    };
    const Row rows[] = {
        {&WorkspaceMonitor::launchVistrelAndShowEditor, "-launchWindow Editor (null)"},
        {&WorkspaceMonitor::launchVistrelAndShowCapturePreferences,
         "-launchWindow CapturePreferences (null)"},
        {[] { return WorkspaceMonitor::launchVistrelAndShowSharingPreferences("p-7"); },
         "-launchWindow SharingPreferences p-7"},
        {[] { return WorkspaceMonitor::launchVistrelAndShowSharingPreferences(QString()); },
         "-launchWindow SharingPreferences (null)"},
        {&WorkspaceMonitor::launchVistrelAndCheckForUpdates,
         "-launchWindow CheckForUpdates (null)"},
    };
    for (const Row& row : rows) {
        workspace->launches.clear();
        ASSERT_TRUE(row.request());
        ASSERT_EQ(workspace->launches.size(), 1);
        EXPECT_EQ(workspace->launches[0].arguments, QStringList{row.argument});
        EXPECT_EQ(workspace->launches[0].executable, WorkspaceMonitor::urlForMyVistrel());
    }
    EXPECT_TRUE(WorkspaceMonitor::urlForMyVistrel().endsWith("/bin/Vistrel2019"));
    Platform::Workspace::setShared(nullptr);
}

TEST(CapHelperPrefsHelper, AnOlderCaptureCountBecomesTheSharedRegisteredValueOnlyWhenPositive) {
    auto& own = Platform::UserDefaults::standardUserDefaults();
    struct Row {
        QVariant count; // invalid: absent
        qint64 shared;
        bool hasCaptured;
    };
    // Registered values stay for the process: the one row that registers comes last.
    const Row rows[] = {{QVariant(), 0, false}, {0, 0, false}, {-3, 0, false}, {7, 7, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count.toString().toStdString());
        if (row.count.isValid())
            own.setInteger(row.count.toLongLong(), QStringLiteral("captureLaunchCount"));
        else
            own.removeObjectForKey(QStringLiteral("captureLaunchCount"));
        CapHelperPrefsHelper::migrateCaptureCountPrefToSharedDefaults();
        auto& store = VistrelSharedUserDefaults::standardUserDefaults();
        EXPECT_EQ(store.integerForKey(QStringLiteral("captureLaunchCount")), row.shared);
        EXPECT_EQ(store.boolForKey(QStringLiteral("userHasCaptured")), row.hasCaptured);
    }
}
