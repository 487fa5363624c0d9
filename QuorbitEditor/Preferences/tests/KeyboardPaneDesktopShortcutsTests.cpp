// The Keyboard pane on a Wayland desktop that lets no program have global keys: each key's
// command shown, and the button that adds them to GNOME's own keyboard shortcuts. GNOME's
// settings are a store of the test's own (the keyfile back end in the test's home, the schemas
// compiled into the test's folder), never the machine's; each case runs in its own process,
// since GIO reads where its settings and schemas are once per process.
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Common/VistrelHotkeys/KeyboardPrefController.h"
#include "Common/VistrelHotkeys/ShortcutRecorder.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Desktop/DesktopShortcutSettings.h"
#include "Platform/Display/tests/FakeDesktopPortal.h"
#include "QuorbitEditor/Preferences/KeyboardPrefPane.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The two schemas as GNOME's settings daemon declares their keys.
const char kSchemas[] = R"(<schemalist>
  <schema id="org.gnome.settings-daemon.plugins.media-keys"
          path="/org/gnome/settings-daemon/plugins/media-keys/">
    <key name="custom-keybindings" type="as"><default>[]</default></key>
  </schema>
  <schema id="org.gnome.settings-daemon.plugins.media-keys.custom-keybinding">
    <key name="name" type="s"><default>''</default></key>
    <key name="command" type="s"><default>''</default></key>
    <key name="binding" type="s"><default>''</default></key>
  </schema>
</schemalist>
)";

const QString kMediaKeys = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
const QString kOne =
    QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding");
const QString kPaths =
    QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/");

class WaylandKeyboardPane : public ::testing::Test {
protected:
    // `gnome`: whether the desktop's settings know GNOME's custom shortcuts.
    void start(bool gnome) {
        // No schema of the machine is seen, and nothing reaches its dconf.
        const QString data = folder.file(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkpath(data));
        qputenv("XDG_DATA_DIRS", data.toUtf8());
        qputenv("GSETTINGS_BACKEND", "keyfile");
        if (gnome) {
            const QString schemas = folder.file(QStringLiteral("schemas"));
            ASSERT_TRUE(QDir().mkpath(schemas));
            QFile file(schemas + QStringLiteral("/vistrel-test-media-keys.gschema.xml"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(kSchemas);
            file.close();
            QProcess compile;
            compile.start(QStringLiteral("glib-compile-schemas"), {schemas});
            ASSERT_TRUE(compile.waitForFinished(60000));
            ASSERT_EQ(compile.exitCode(), 0) << compile.readAllStandardError().toStdString();
            qputenv("GSETTINGS_SCHEMA_DIR", schemas.toUtf8());
        }
        // A Wayland session whose bus has no portal offering global shortcuts.
        qputenv("WAYLAND_DISPLAY", "wayland-of-the-test");
        shared = std::make_unique<VistrelSharedUserDefaults>(QStringLiteral("test.keyboard.pane"));
        VistrelSharedUserDefaults::initializeSharedPrefs(*shared);
        manager = std::make_unique<HotkeyManager>(*shared);
        pane = std::make_unique<KeyboardPrefPane>(*manager, shared.get());
        ASSERT_TRUE(pane->paneView());
    }

    // What the `gsettings` tool reads from the same store: an independent reading.
    static QString gsettings(const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral("gsettings"), arguments);
        EXPECT_TRUE(tool.waitForFinished(60000));
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }
    static void gsettingsSet(const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral("gsettings"), QStringList{QStringLiteral("set")} + arguments);
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }
    void add() {
        auto* button =
            pane->paneView()->findChild<QPushButton*>(QStringLiteral("addDesktopShortcuts"));
        ASSERT_TRUE(button);
        button->click();
    }
    QString status() const {
        auto* label =
            pane->paneView()->findChild<QLabel*>(QStringLiteral("desktopShortcutsStatus"));
        return label ? label->text() : QStringLiteral("(no status line)");
    }

    TestSupport::TemporaryFolder folder;
    std::unique_ptr<VistrelSharedUserDefaults> shared;
    std::unique_ptr<HotkeyManager> manager;
    std::unique_ptr<KeyboardPrefPane> pane;
};

} // namespace

TEST_F(WaylandKeyboardPane, EachKeysCommandIsShownAndTheButtonAddsThemToGnomesShortcuts) {
    start(/*gnome=*/true);
    const QString helper = VistrelProcesses::executable(VistrelProcesses::kCaptureHelper);
    const struct {
        quint32 mode;
        const char* kind;
        const char* binding;
    } keys[] = {
        {5, "region", "<Super><Shift>c"},
        {11, "all-in-one", "<Super><Shift>o"},
        {0, "image", "<Super><Shift>s"},
        {1, "window", "<Super><Shift>m"},
        {4, "menu", "<Super><Shift>e"},
        {2, "video", "<Super><Shift>v"},
        {1000, "start-pause", "<Super><Shift>space"},
        {10, "repeat", "<Super><Shift>r"},
    };
    for (const auto& key : keys) {
        auto* command = pane->paneView()->findChild<QLineEdit*>(
            QStringLiteral("captureCommand%1").arg(key.mode));
        ASSERT_TRUE(command) << key.mode;
        EXPECT_EQ(command->text(), helper + QStringLiteral(" --capture ") + key.kind);
        EXPECT_TRUE(command->isReadOnly());
    }
    // A shortcut of the person's own is there before.
    const QString own = kPaths + QStringLiteral("custom0/");
    gsettingsSet(
        {kMediaKeys, QStringLiteral("custom-keybindings"), QStringLiteral("['%1']").arg(own)});
    gsettingsSet(
        {kOne + QLatin1Char(':') + own, QStringLiteral("command"), QStringLiteral("xterm")});
    // The image key moved to Super+Alt+F5 before the button.
    manager->storeKeyCombo(KeyCombo{96, 0x1000 | 0x800}, 0);

    add();
    add(); // a second press replaces ours in place
    EXPECT_TRUE(status().contains(QStringLiteral("keyboard settings"))) << status().toStdString();

    QStringList listed;
    for (const auto& key : keys)
        listed << QStringLiteral("'%1vistrel-%2/'").arg(kPaths, QString::fromLatin1(key.kind));
    EXPECT_EQ(gsettings({QStringLiteral("get"), kMediaKeys, QStringLiteral("custom-keybindings")}),
              QStringLiteral("['%1', %2]").arg(own, listed.join(QStringLiteral(", "))));
    EXPECT_EQ(gsettings({QStringLiteral("get"), kOne + QLatin1Char(':') + own,
                         QStringLiteral("command")}),
              QStringLiteral("'xterm'"));
    for (const auto& key : keys) {
        SCOPED_TRACE(key.kind);
        const QString schema = kOne + QLatin1Char(':') + kPaths + QStringLiteral("vistrel-") +
                               key.kind + QLatin1Char('/');
        EXPECT_EQ(gsettings({QStringLiteral("get"), schema, QStringLiteral("command")}),
                  QStringLiteral("'%1 --capture %2'").arg(helper, QString::fromLatin1(key.kind)));
        EXPECT_EQ(gsettings({QStringLiteral("get"), schema, QStringLiteral("binding")}),
                  key.mode == 0 ? QStringLiteral("'<Super><Alt>F5'")
                                : QStringLiteral("'%1'").arg(QString::fromLatin1(key.binding)));
        EXPECT_TRUE(gsettings({QStringLiteral("get"), schema, QStringLiteral("name")})
                        .startsWith(QStringLiteral("'Vistrel: ")));
    }
    // Where the store was written: the test's home, never the machine's dconf.
    EXPECT_TRUE(QFile::exists(
        qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config")) +
        QStringLiteral("/glib-2.0/settings/keyfile")));
}

TEST_F(WaylandKeyboardPane, WithoutGnomesSettingsTheButtonSaysSoAndWritesNothing) {
    start(/*gnome=*/false);
    ASSERT_TRUE(pane->paneView()->findChild<QLineEdit*>(QStringLiteral("captureCommand5")));
    add();
    EXPECT_TRUE(status().contains(QStringLiteral("keeps no custom keyboard shortcuts")))
        << status().toStdString();
    EXPECT_FALSE(Platform::DesktopShortcutSettings::available());
    EXPECT_FALSE(QFile::exists(
        qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config")) +
        QStringLiteral("/glib-2.0/settings/keyfile")));
}

// A desktop whose portal offers global shortcuts but hangs before it says so: the pane opens
// without waiting on it, showing each key's command the whole time the portal is silent, and
// becomes the pane of a desktop that binds our keys once its answer comes.
TEST_F(WaylandKeyboardPane, APortalThatDoesNotAnswerHoldsNothingAndItsLateOfferHidesTheCommands) {
    FakeDesktopPortal portal;
    ASSERT_TRUE(portal.registered);
    portal.hold();
    start(/*gnome=*/false);
    QWidget* view = pane->paneView();
    const QList<QWidget*> commandOnly = {
        view->findChild<QLineEdit*>(QStringLiteral("captureCommand5")),
        view->findChild<QLineEdit*>(QStringLiteral("captureCommand1000")),
        view->findChild<QPushButton*>(QStringLiteral("addDesktopShortcuts")),
        view->findChild<QLabel*>(QStringLiteral("desktopShortcutsStatus")),
    };
    for (QWidget* widget : commandOnly) {
        ASSERT_TRUE(widget);
        EXPECT_FALSE(widget->isHidden()) << widget->objectName().toStdString();
    }
    EXPECT_TRUE(pane->showsCommands());
    // The pane stays usable while the portal is silent: its button answers.
    add();
    EXPECT_TRUE(status().contains(QStringLiteral("keeps no custom keyboard shortcuts")))
        << status().toStdString();
    EXPECT_TRUE(pane->showsCommands());

    portal.answerAgain();
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return !pane->showsCommands(); }, std::chrono::seconds(60)));
    for (QWidget* widget : commandOnly)
        EXPECT_TRUE(widget->isHidden()) << widget->objectName().toStdString();
    EXPECT_TRUE(
        view->findChild<ShortcutRecorder*>(QStringLiteral("hotkeyMode5"))->isVisibleTo(view));
    bool introSaysKeys = false;
    for (const QLabel* label : view->findChildren<QLabel*>())
        introSaysKeys |=
            label->text() == QStringLiteral("Global shortcuts start a capture from any program.");
    EXPECT_TRUE(introSaysKeys);
    EXPECT_EQ(view->width(), 600);
}

TEST(KeyboardPaneBindings, CombinationsAreWrittenAsGnomeNamesKeys) {
    const struct {
        quint32 flags;
        qint64 keyCode;
        const char* binding;
    } cases[] = {
        {0x1000 | 0x200, 8, "<Super><Shift>c"},
        {0x1000 | 0x800 | 0x200 | 0x100, 2, "<Super><Alt><Shift><Control>d"},
        {0x100, 44, "<Control>slash"},
        {0x800, 87, "<Alt>KP_5"},
        {0x200, 116, "<Shift>Prior"},
        {0x100, 999, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::DesktopShortcutSettings::bindingForCombo(c.flags, c.keyCode),
                  QString::fromLatin1(c.binding))
            << c.flags << " " << c.keyCode;
}
