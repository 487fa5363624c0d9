// At its first device question the helper registers the sound server's default microphone as
// the shared choice, under the test's own server (whose default source is "vistrel_mic").
#include "Common/VistrelCommon/Devices/AudioDeviceListController.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "TestSupport/TestSupport.h"
#include "VistrelCapHelper/VistrelCapHelperServer.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

TEST(CapHelperPrefsHelper, TheDefaultMicrophoneIsRegisteredOffTheMainThreadAndAStoredChoiceWins) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    const QString key = AudioDeviceListController::kAudioDevice;
    const std::string server = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
    ASSERT_FALSE(server.empty()) << "needs the test's sound server";
    struct Row {
        const char* what;
        bool withServer;
        QString stored; // empty: nothing stored
        QString expected;
    };
    // Registered values stay for the process: the row without a server comes first.
    const Row rows[] = {
        {"no sound server", false, {}, {}},
        {"nothing stored", true, {}, QStringLiteral("vistrel_mic")},
        {"a stored choice", true, QStringLiteral("mic-kept"), QStringLiteral("mic-kept")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        setenv("PULSE_SERVER", row.withServer ? server.c_str() : "unix:/nonexistent/native", 1);
        if (row.stored.isEmpty())
            shared.removeObjectForKey(key);
        else
            shared.setObject(row.stored, key);
        bool finished = false;
        bool onMainThread = false;
        CapHelperPrefsHelper::registerDefaultAudioDevice([&] {
            finished = true;
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return finished; }, std::chrono::seconds(20)));
        EXPECT_TRUE(onMainThread);
        EXPECT_EQ(shared.stringForKey(key), row.expected);
    }
    setenv("PULSE_SERVER", server.c_str(), 1);
}
