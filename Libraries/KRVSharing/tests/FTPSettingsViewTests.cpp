// The FTP output's settings view: an SFTP server's unknown key is accepted there for that
// server only, and a typed password goes to the secrets, never to the settings.
#include "Libraries/KRVSharing/KRVSharingPluginManager.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// Each step acts on the view's widgets and is then read back from the profile handed to it, so the
// view must write to that shared object at once; no save step stands between.
TEST(FTPSettingsView, AnOfferedHostKeyIsAcceptedForItsServerAndThePasswordStaysASecret) {
    KRVSharingPluginManager plugins{QStringLiteral(DEFAULT_PLUGINS)};
    plugins.loadAllBundles();
    KRVSharingPlugin* ftp =
        plugins.pluginForIdentifier(QStringLiteral("com.korvane.shareplugin.FTP"));
    ASSERT_TRUE(ftp);
    auto profile = std::make_shared<KRVSharingProfile>(
        KRVSharingProfile{"P",
                          "com.korvane.shareplugin.FTP",
                          {{"protocol", "sftp"},
                           {"host", "files.example.invalid"},
                           {"port", 2222},
                           {"offeredHostKey", "SHA256:abc"},
                           {"offeredHostKeyServer", "files.example.invalid:2222"}},
                          {}});
    // Declared before the view, so it is destroyed after it: the view's own deletion takes it out
    // of its parent's children and it is not deleted twice.
    QWidget parent;
    std::unique_ptr<QWidget> view(ftp->createSettingsView(profile, &parent));
    ASSERT_TRUE(view);
    // A child widget counts as visible only once its ancestors are shown, so the visibility checks
    // depend on this call.
    parent.show();
    auto* accept = view->findChild<QPushButton*>("acceptHostKey");
    auto* label = view->findChild<QLabel*>("hostKeyLabel");
    ASSERT_TRUE(accept && label);
    EXPECT_TRUE(accept->isVisible());
    EXPECT_TRUE(label->text().contains("SHA256:abc")) << label->text().toStdString();
    accept->click();
    EXPECT_EQ(profile->settings.value("acceptedHostKey").toString(), QStringLiteral("SHA256:abc"));
    EXPECT_EQ(profile->settings.value("acceptedHostKeyServer").toString(),
              QStringLiteral("files.example.invalid:2222"));
    EXPECT_FALSE(accept->isVisible());

    // setText emits textChanged but not textEdited, so the password must be stored by something
    // that also reacts to text set by code.
    view->findChild<QLineEdit*>("password")->setText("hunter2");
    EXPECT_EQ(profile->secrets.value("password").toString(), QStringLiteral("hunter2"));
    EXPECT_FALSE(profile->settings.contains("password"));

    // FTP has no host key: nothing to accept.
    view->findChild<QComboBox*>("protocol")->setCurrentIndex(0);
    EXPECT_EQ(profile->settings.value("protocol").toString(), QStringLiteral("ftp"));
    // The button was already hidden by the click; this checks that the change of protocol does not
    // bring it back.
    EXPECT_FALSE(accept->isVisible());
}
