// Sharing as a person meets it in the built editor: an output chosen in the Share menu
// writes the shown capture where the output says, and the desktop hears of it.
#include "Common/Sharing/OutputManager.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"

#include "Platform/Core/Bundle.h"

#include <QDBusConnection>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QColor kCanvasColour(200, 60, 40);
const QString kFilePlugin = QStringLiteral("com.korvane.shareplugin.FileSystem");

// A notification server of the test's own, on the test's private bus.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    bool start() {
        auto bus = QDBusConnection::sessionBus();
        return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    QStringList shown;

public slots:
    quint32 Notify(const QString&, quint32, const QString&, const QString& title, const QString& body,
                   const QStringList&, const QVariantMap&, int) {
        shown << title + QStringLiteral(" | ") + body;
        return quint32(shown.size());
    }
    void CloseNotification(quint32) {}
};

quint32 windowNamed(qint64 pid, const QString& title) {
    const QByteArray out = TestSupport::runTool(
        "xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid), "--name",
                    QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
    return out.split('\n').value(0).trimmed().toUInt();
}

// An output as the Outputs pane leaves it: a File output writing into `folder`.
QString addFileOutput(const QString& name, const QString& folder) {
    OutputManager::Options options;
    options.groupFolder = URLVistrelDirectories::vistrelSharedGroupContainerURL();
    options.pluginsFolder = OutputManager::pluginInstallPath();
    OutputManager outputs(options);
    const QString guid = outputs.addOutputWithName(name, kFilePlugin);
    if (guid.isEmpty())
        return {};
    KRVSharingProfileRef profile = outputs.profileManager().profileForGuid(guid);
    profile->settings.insert(QStringLiteral("folder"), folder);
    outputs.profileManager().setProfile(*profile, kFilePlugin);
    outputs.profileManager().saveProfiles();
    return guid;
}

QStringList picturesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

} // namespace

TEST(SharingProgram, ShareMenuFileOutputWritesTheShownCaptureIntoItsFolderAndNotifies) {
    FakeNotifications notifications;
    ASSERT_TRUE(notifications.start());
    QTemporaryDir target;
    ASSERT_FALSE(addFileOutput(QStringLiteral("Shots Folder"), target.path()).isEmpty())
        << "the File plug-in is not in " << OutputManager::pluginInstallPath().toStdString();

    QuorbitDocument::registerAll();
    const QString autosave = AutoSaveDirectoryHelper::defaultAutoSaveDirectory();
    ASSERT_TRUE(QDir().mkpath(autosave));
    const QString name = QStringLiteral("2026-12-27_12-00-00");
    const QString project = QDir(autosave).filePath(name + QStringLiteral(".vistproj"));
    ASSERT_EQ(writePlainProject(project, QSize(320, 200), kCanvasColour), QString());
    EditorProcess editor(QStringList{project});
    quint32 window = 0;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        window = windowNamed(editor.pid(), name);
        return window != 0;
    }, std::chrono::seconds(30)));

    // Share ▸ the output: the menu opens on its first item, the output.
    const auto shareOnce = [&] {
        const QList<quint32> before = visibleWindowsOfProcess(editor.pid());
        xdotool({"windowactivate", "--sync", QString::number(window)});
        xdotool({"key", "--clearmodifiers", "alt+s"});
        if (!waitForAnotherWindow(editor.pid(), before))
            return false;
        xdotool({"key", "Return"});
        return true;
    };
    ASSERT_TRUE(shareOnce()) << "the Share menu did not open";
    ASSERT_TRUE(TestSupport::waitUntil([&] { return picturesIn(target.path()).size() == 1; }, std::chrono::seconds(30)))
        << picturesIn(target.path()).join(", ").toStdString();
    const QString written = QDir(target.path()).filePath(picturesIn(target.path()).first());
    EXPECT_EQ(QFileInfo(written).fileName(), name + QStringLiteral(".png"));
    const QImage image(written);
    ASSERT_EQ(image.size(), QSize(320, 200));
    for (const QPoint at : {QPoint(0, 0), QPoint(160, 100), QPoint(319, 199)})
        EXPECT_EQ(image.pixelColor(at).rgb(), kCanvasColour.rgb()) << at.x() << "," << at.y();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !notifications.shown.isEmpty(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(notifications.shown.first().startsWith(QStringLiteral("File | "))) << notifications.shown.first().toStdString();
    EXPECT_TRUE(notifications.shown.first().contains(name + QStringLiteral(".png")));

    // A second share never replaces the first file.
    ASSERT_TRUE(shareOnce());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return picturesIn(target.path()).size() == 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(picturesIn(target.path()), (QStringList{name + QStringLiteral(" (2).png"), name + QStringLiteral(".png")}));
    EXPECT_EQ(QImage(written).size(), QSize(320, 200));

    editor.quit(window);
    QDir(autosave).removeRecursively();
}

#include "SharingProgramTests.moc"
