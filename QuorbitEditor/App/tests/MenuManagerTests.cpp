// The Share menu manager: menus built off the main thread and installed in order, and the
// installed menu following outputs that are renamed or removed.
#include "QuorbitEditor/App/MenuManager.h"

#include "Common/Sharing/OutputManager.h"
#include "Common/Sharing/SharingManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "QuorbitEditor/Document/tests/TestEditorWindow.h"
#include "QuorbitEditor/Preferences/OutputsPrefsController.h"
#include "TestSupport/TestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// 50 outputs named after the file they were built for. A test may hold the builds, as slow
// type checks would, so that configurations arrive while one is still being built.
class SlowOutputs {
public:
    // Closes the gate for builds that have yet to reach the wait in builder(); one already past it
    // runs on to its end.
    void hold() {
        std::lock_guard lock(m_gateMutex);
        m_held = true;
    }
    void release() {
        {
            // The flag changes under the mutex the builder waits with, so a build that has just
            // tested m_held cannot fall asleep and miss the wake-up below.
            std::lock_guard lock(m_gateMutex);
            m_held = false;
        }
        m_gate.notify_all();
    }
    // The returned function keeps a pointer to this object, so the object must outlive every build
    // that a manager starts with it.
    MenuManager::MenuBuilder builder() {
        return [this](const std::optional<QString>& path, bool isMultiSelect, const QString&) {
            {
                std::unique_lock lock(m_gateMutex);
                // The predicate lets a build through at once when nothing is held, and sends it
                // back to sleep after a spurious wake-up.
                m_gate.wait(lock, [this] { return !m_held; });
            }
            QList<ShareMenuEntry> menu;
            // Several items win over a path; with neither, the menu is named "nothing".
            const QString what = isMultiSelect ? QStringLiteral("several")
                                               : path.value_or(QStringLiteral("nothing"));
            for (int n = 0; n < 50; ++n) {
                ShareMenuEntry entry;
                entry.kind = ShareMenuEntry::Kind::Output;
                entry.title = QStringLiteral("%1 #%2").arg(what).arg(n);
                // The GUIDs G0 to G49 are the same for every file, so only the titles tell which
                // configuration a menu was built for.
                entry.profileGuid = QStringLiteral("G%1").arg(n);
                menu << entry;
            }
            ShareMenuEntry service;
            service.kind = ShareMenuEntry::Kind::Service;
            service.title = QStringLiteral("Service");
            menu << service;
            QMutexLocker lock(&m_mutex);
            // Recorded before the menu is returned, so a build can be counted here while its menu
            // is not installed yet. The tests therefore wait for built() and installed()
            // separately.
            m_built << what;
            // One build on the main thread turns this false for good; later builds cannot restore
            // it.
            m_offMainThread = m_offMainThread &&
                              QThread::currentThread() != QCoreApplication::instance()->thread();
            return menu;
        };
    }
    QStringList built() {
        QMutexLocker lock(&m_mutex);
        return m_built;
    }
    bool offMainThread() {
        QMutexLocker lock(&m_mutex);
        return m_offMainThread;
    }

private:
    QMutex m_mutex;
    QStringList m_built;
    bool m_offMainThread = true;
    // Guards m_held alone; the record of builds has its own lock, m_mutex.
    std::mutex m_gateMutex;
    std::condition_variable m_gate;
    bool m_held = false;
};

class MenuManagerTest : public ::testing::Test {
protected:
    QString firstTitle() const {
        const QList<QAction*> actions = manager.shareMenu()->actions();
        return actions.isEmpty() ? QString() : actions.first()->text();
    }
    // 50 outputs and the service make 51 actions. A menu that has lost an output or had its first
    // title renamed no longer counts as installed.
    bool installed(const QString& what) const {
        return firstTitle() == what + QStringLiteral(" #0") &&
               manager.shareMenu()->actions().size() == 51;
    }

    // The order of these members matters: manager is made last, from the others, and destroyed
    // first, while the outputs, bar and window it was given still exist.
    SlowOutputs outputs;
    QMenuBar bar;
    TestEditorWindow window;
    MenuManager manager{bar, window, outputs.builder()};
};

} // namespace

TEST_F(MenuManagerTest, TheLastConfigurationsMenuIsTheOneInstalledAndNoneIsBuiltOnTheMainThread) {
    // Creating the manager already asks for a menu with no file. Waiting for it before the gate
    // closes makes it the first of the four builds counted below.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return installed("nothing"); }));
    // With the gate closed, none of the next three builds can finish before all three have been
    // asked for.
    outputs.hold();
    manager.configureForDocumentURL(QStringLiteral("/captures/a.png"));
    manager.configureForDocumentURL(QStringLiteral("/captures/b.png"));
    manager.configureForMultiSelection();
    outputs.release();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outputs.built().size() == 4; },
                                       std::chrono::seconds(20)));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return installed("several"); }));
    EXPECT_EQ(outputs.built(),
              (QStringList{"nothing", "/captures/a.png", "/captures/b.png", "several"}))
        << "every configuration is built, in the order asked";
    EXPECT_TRUE(outputs.offMainThread());
    EXPECT_FALSE(manager.documentURL());

    // Nothing to refresh after several items or none; a file's menu is built again.
    manager.refreshShareList();
    manager.configureForEmptySelection();
    manager.refreshShareList();
    manager.configureForDocumentURL(QString());
    manager.configureForDocumentURL(QStringLiteral("/captures/c.png"));
    manager.refreshShareList();
    // Four builds came before; the empty selection, the empty path, c.png and its refresh add
    // four. The other two refreshes add none.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outputs.built().size() == 8; },
                                       std::chrono::seconds(20)));
    EXPECT_EQ(outputs.built().mid(4),
              (QStringList{"nothing", "nothing", "/captures/c.png", "/captures/c.png"}))
        << "a file without a path is an empty selection";
    ASSERT_TRUE(TestSupport::waitUntil([&] { return installed("/captures/c.png"); }));
    EXPECT_EQ(manager.documentURL().value_or(QString()), QStringLiteral("/captures/c.png"));
}

TEST_F(MenuManagerTest, TheInstalledMenuFollowsRenamedAndRemovedOutputsAndIgnoresMalformedNews) {
    manager.configureForDocumentURL(QStringLiteral("/captures/a.png"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return installed("/captures/a.png"); },
                                       std::chrono::seconds(20)));
    auto& center = Platform::NotificationCenter::defaultCenter();
    const QString renamed =
        QString::fromLatin1(OutputsPrefsController::kProfileRenamedNotification);
    const QString removed = QString::fromLatin1(OutputManager::kProfileRemovedNotification);

    center.post(renamed, nullptr, {{"profileGuid", "G0"}, {"profileName", "Team Folder"}});
    center.post(renamed, nullptr, {{"profileGuid", "G1"}});
    center.post(renamed, nullptr, {{"profileGuid", 7}, {"profileName", "Number"}});
    center.post(renamed, nullptr, {{"profileGuid", "NOT-SHOWN"}, {"profileName", "Elsewhere"}});
    // Read without a wait: the test relies on the posts having been handled by the time they
    // return.
    EXPECT_EQ(manager.menuItemForProfile("G0")->text(), QStringLiteral("Team Folder"));
    EXPECT_EQ(manager.menuItemForProfile("G1")->text(), QStringLiteral("/captures/a.png #1"));
    EXPECT_FALSE(manager.menuItemForProfile("NOT-SHOWN"));
    EXPECT_FALSE(manager.menuItemForProfile("Service")) << "services stand for no output";

    center.post(removed, nullptr, {{"profileGuid", "G2"}});
    center.post(removed, nullptr, {{"profileGuid", "NOT-SHOWN"}});
    center.post(removed, nullptr, {});
    EXPECT_FALSE(manager.menuItemForProfile("G2"));
    // Of the 51 actions only G2's has gone; the unknown GUID and the empty message removed
    // nothing.
    EXPECT_EQ(manager.shareMenu()->actions().size(), 50);
    EXPECT_EQ(manager.shareMenu()->actions().last()->text(), QStringLiteral("Service"));

    // An output added is listed for the file shown: the menu is built again.
    const qsizetype before = outputs.built().size();
    center.post(QString::fromLatin1(OutputManager::kProfileAddedNotification), nullptr,
                {{"profileGuid", "G50"}});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outputs.built().size() == before + 1; },
                                       std::chrono::seconds(20)));
    // The old menu cannot satisfy this wait: it has 50 actions and starts with "Team Folder".
    ASSERT_TRUE(TestSupport::waitUntil([&] { return installed("/captures/a.png"); }));
    // The new menu takes its titles from the builder again, so the name posted earlier is gone.
    EXPECT_EQ(manager.menuItemForProfile("G0")->text(), QStringLiteral("/captures/a.png #0"));
}

TEST(MenuManager, AMenuBuiltAfterTheManagerWentIsDropped) {
    QMenuBar bar;
    TestEditorWindow window;
    std::atomic_bool release{false};
    std::atomic_int built{0};
    auto manager = std::make_unique<MenuManager>(
        bar, window, [&](const std::optional<QString>&, bool, const QString&) {
            // Keeps the build from finishing until the manager has been destroyed.
            while (!release.load())
                std::this_thread::yield();
            ++built;
            return QList<ShareMenuEntry>{ShareMenuEntry{}};
        });
    // Has to return while the build may still be spinning: release is set only afterwards, so a
    // destructor that waited for the build would hang here.
    manager.reset();
    release = true;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return built.load() == 1; }));
    // Runs whatever the finished build may have queued for the main thread, which must cope with
    // the manager being gone; the second call takes up events queued during the first.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    SUCCEED() << "no menu was installed on a manager that is gone";
}
