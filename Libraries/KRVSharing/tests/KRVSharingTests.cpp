// The plug-in host: which folders and files it trusts, and how profiles and their secrets
// are kept.
#include "Libraries/KRVSharing/KRVSharingPluginManager.h"
#include "Libraries/KRVSharing/KRVSharingProfileManager.h"

#include "Platform/Ipc/SecretStore.h"
#include "TestSupport/KeyringDaemon.h"
#include "TestSupport/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A copy of the test plug-ins in a folder of the test's own, with the modes asked.
QString pluginFolder(const QTemporaryDir& root, mode_t folderMode, mode_t fileMode) {
    // Builds the folder in three steps: make it, copy each library with its mode set, then set the
    // folder's own mode last. The modes are set with chmod because those of a new folder depend on
    // the umask and a copied file takes over its source's permissions.
    const QString folder = root.filePath(QStringLiteral("plugins"));
    QDir().mkpath(folder);
    for (const QString& name :
         QDir(QStringLiteral(TEST_SHARE_PLUGINS)).entryList({QStringLiteral("*.so")})) {
        const QString copy = QDir(folder).filePath(name);
        // QFile::copy does not overwrite, so a second call on the same root would keep the copies
        // already there; callers pass a fresh root.
        QFile::copy(QDir(QStringLiteral(TEST_SHARE_PLUGINS)).filePath(name), copy);
        ::chmod(QFile::encodeName(copy).constData(), fileMode);
    }
    ::chmod(QFile::encodeName(folder).constData(), folderMode);
    return folder;
}

} // namespace

TEST(KRVSharingPluginManager, LoadsOnlyFromAFolderAndFilesNoOneElseMayChange) {
    struct Case {
        const char* what;
        mode_t folder;
        mode_t file;
        int loaded;
    };
    // Each refused row adds a single write bit to the first one: 0775 is 0755 with the group's,
    // 0646 is 0644 with the others'. A count of 0 can therefore be put down to that one bit, while
    // the first row's 5 proves that the copies load at all.
    const Case cases[] = {
        {"owner-only folder and files", 0755, 0644, 5},
        {"folder writable by the group", 0775, 0644, 0},
        {"folder writable by others", 0757, 0644, 0},
        {"files writable by others", 0755, 0646, 0},
        {"files writable by the group", 0755, 0664, 0},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        // The constructor is given only the path; the identifiers are counted after
        // loadAllBundles, which each test here calls before it asks anything.
        KRVSharingPluginManager plugins(pluginFolder(root, c.folder, c.file));
        plugins.loadAllBundles();
        EXPECT_EQ(plugins.allPluginIdentifiers().size(), c.loaded) << c.what;
    }
}

TEST(KRVSharingPluginManager, AnswersForItsPluginsAndNothingForOthers) {
    // Declared before the manager, so the folder is removed from disk only after the manager is
    // gone.
    QTemporaryDir root;
    KRVSharingPluginManager plugins(pluginFolder(root, 0755, 0644));
    plugins.loadAllBundles();
    // "Mail Test" is the name the tests' plug-in gives under this identifier; the build's plug-in
    // with the same identifier answers "Email". The name is what tells the two apart further down.
    EXPECT_EQ(plugins.pluginNameForIdentifier(QStringLiteral("com.korvane.shareplugin.Email")),
              QStringLiteral("Mail Test"));
    EXPECT_TRUE(plugins.shareHandlerForIdentifier(QStringLiteral("com.korvane.shareplugin.Email")));
    EXPECT_FALSE(
        plugins.shareHandlerForIdentifier(QStringLiteral("com.korvane.shareplugin.GoogleDrive")));
    EXPECT_FALSE(plugins.pluginForIdentifier(QStringLiteral("com.korvane.shareplugin.Nowhere")));
    EXPECT_TRUE(plugins.pluginNameForIdentifier(QStringLiteral("com.korvane.shareplugin.Nowhere"))
                    .isEmpty());

    // The build's own folder holds the File output and nothing of the tests.
    KRVSharingPluginManager installed(QStringLiteral(DEFAULT_PLUGINS));
    installed.loadAllBundles();
    EXPECT_TRUE(installed.allPluginIdentifiers().contains(
        QStringLiteral("com.korvane.shareplugin.FileSystem")));
    // The identifier alone proves nothing, as the build may have an Email output too. The
    // condition passes when the identifier is missing and when it has another name, and fails only
    // for the tests' own plug-in.
    EXPECT_FALSE(installed.allPluginIdentifiers().contains(
                     QStringLiteral("com.korvane.shareplugin.Email")) &&
                 installed.pluginNameForIdentifier(QStringLiteral(
                     "com.korvane.shareplugin.Email")) == QStringLiteral("Mail Test"));
}

namespace {

// The catalogue a plug-in's metadata must carry for what it answers itself, to print when the
// two part: the icon as the PNG of its premultiplied pixels.
QJsonObject catalogueOf(const KRVSharingPlugin& plugin, bool withDefaults) {
    QJsonObject catalogue{
        {"identifier", plugin.identifier()},
        {"name", plugin.pluginName()},
        {"description", plugin.humanReadableDescription()},
        {"types", QJsonArray::fromStringList(plugin.supportedUTITypes())},
        {"secretKeys", QJsonArray::fromStringList(plugin.secretSettingKeys())},
    };
    // Left out for a plug-in whose defaults depend on the user, since a fixed catalogue could not
    // hold them.
    if (withDefaults)
        catalogue.insert("defaultSettings", QJsonObject::fromVariantMap(plugin.defaultSettings()));
    // A plug-in without an icon gets no "icon" key rather than an empty one.
    if (const QImage icon = plugin.icon(); !icon.isNull()) {
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        icon.convertToFormat(QImage::Format_ARGB32_Premultiplied).save(&png, "PNG");
        // JSON cannot carry raw bytes; base64 is plain ASCII, so fromLatin1 loses nothing.
        catalogue.insert("icon", QString::fromLatin1(png.data().toBase64()));
    }
    return catalogue;
}

} // namespace

// The menus, the toolbar and a new output's profile ask only the catalogues, which map none
// of a plug-in's libraries (curl and TLS for FTP, the cloud's for the account's outputs); each
// answer is the plug-in's own, the icon to the pixel.
TEST(KRVSharingPluginManager, TheCataloguesAnswerAsTheirPlugInsWithoutLoadingThem) {
    struct Case {
        const char* file;
        const char* identifier;
        bool defaultsInCatalogue; // the File output's folder is the user's own
    };
    const Case cases[] = {
        {"FTP.so", "com.korvane.shareplugin.FTP", true},
        {"Plendor.so", "com.korvane.shareplugin.Plendor", true},
        {"MelvaroDrovel.so", "com.korvane.shareplugin.MelvaroDrovel", true},
        {"Slidewell.so", "com.korvane.shareplugin.Slidewell", true},
        {"Email.so", "com.korvane.shareplugin.Email", true},
        {"FileSystem.so", "com.korvane.shareplugin.FileSystem", false},
    };
    // The question of what is mapped is put for the test's own process, as plug-ins are loaded
    // into it.
    const qint64 self = QCoreApplication::applicationPid();
    KRVSharingPluginManager installed(QStringLiteral(DEFAULT_PLUGINS));
    installed.loadAllBundles();
    // Holds what was answered before any plug-in was asked for, so the second pass compares those
    // early answers and not ones given after loading.
    struct Answers {
        QString name, description;
        QStringList types, secretKeys;
        QVariantMap defaults;
        QImage icon;
    };
    QHash<QString, Answers> answered;
    for (const Case& c : cases) {
        const QString identifier = QString::fromLatin1(c.identifier);
        ASSERT_TRUE(installed.hasPlugin(identifier)) << c.identifier;
        // The reference points into the hash and may dangle after a later insertion, so it is used
        // only within this round.
        Answers& a = answered[identifier];
        a.name = installed.pluginNameForIdentifier(identifier);
        a.description = installed.descriptionForIdentifier(identifier);
        a.types = installed.supportedTypesForIdentifier(identifier);
        a.secretKeys = installed.secretSettingKeysForIdentifier(identifier);
        // The File output's defaults are not asked for in this pass; they are compared with the
        // plug-in's own after the check that nothing was loaded.
        if (c.defaultsInCatalogue)
            a.defaults = installed.defaultSettingsForIdentifier(identifier);
        a.icon = installed.iconForBundleIdentifier(identifier);
    }
    // Has to stand between the two passes: after all the questions, and before pluginForIdentifier
    // below brings the libraries in.
    for (const Case& c : cases)
        EXPECT_FALSE(TestSupport::mapsFile(self, c.file)) << c.file << " was loaded";
    EXPECT_FALSE(TestSupport::mapsFile(self, "libcurl"));

    for (const Case& c : cases) {
        const QString identifier = QString::fromLatin1(c.identifier);
        const KRVSharingPlugin* plugin = installed.pluginForIdentifier(identifier);
        ASSERT_TRUE(plugin) << c.file;
        // The counterpart of the check above: it shows that mapsFile does find these names once
        // they are loaded, so the earlier "not mapped" means something.
        EXPECT_TRUE(TestSupport::mapsFile(self, c.file));
        const Answers& a = answered[identifier];
        if (!c.defaultsInCatalogue) {
            EXPECT_EQ(installed.defaultSettingsForIdentifier(identifier),
                      plugin->defaultSettings());
        }
        const QJsonObject expected = catalogueOf(*plugin, c.defaultsInCatalogue);
        // Defaults are compared as JSON on both sides, so a number's C++ type makes no difference.
        // QImage equality also compares the format, so the plug-in's icon is converted first, and
        // the catalogue's icon must already be premultiplied. All of it is folded into one result
        // so that a mismatch prints the whole expected catalogue once.
        const bool same =
            a.name == plugin->pluginName() && a.description == plugin->humanReadableDescription() &&
            a.types == plugin->supportedUTITypes() && a.secretKeys == plugin->secretSettingKeys() &&
            (!c.defaultsInCatalogue || QJsonObject::fromVariantMap(a.defaults) ==
                                           expected.value("defaultSettings").toObject()) &&
            a.icon == plugin->icon().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_TRUE(same) << c.file << "'s catalogue should read:\n"
                          << QJsonDocument(expected).toJson().constData();
    }
}

TEST(KRVSharingProfileManager, KeepsSettingsInFilesAndSecretsOnlyInTheKeyring) {
    // Started first and destroyed last, so the keyring is there for both managers; waiting for it
    // keeps the first save from running ahead of it.
    TestSupport::KeyringDaemon keyring;
    ASSERT_TRUE(keyring.waitUntilReady());
    QTemporaryDir folder;
    KRVSharingProfile profile;
    profile.guid = QStringLiteral("0A1B2C3D-0000-4000-8000-000000000001");
    // The password is put among the settings on purpose: the key list given to setProfile names it
    // as a secret, and the checks below expect it to have moved.
    profile.settings = {{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                        {QStringLiteral("password"), QStringLiteral("s3cret-Pa55")}};
    {
        // This manager lives only in the inner block, so the one created later starts without its
        // members and has to load the profile anew.
        KRVSharingProfileManager profiles;
        profiles.setSettingsPathOnDisk(folder.path());
        profiles.setProfile(profile, QStringLiteral("com.korvane.shareplugin.FTP"),
                            {QStringLiteral("password")});
        ASSERT_TRUE(profiles.saveProfiles());
    }
    QFile file(QDir(folder.path()).filePath(profile.guid + QStringLiteral(".json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    // Finding the host shows that the file really holds the settings; without it, an empty file
    // would pass the password check too.
    EXPECT_TRUE(stored.contains("127.0.0.1"));
    EXPECT_FALSE(stored.contains("s3cret-Pa55")) << stored.constData();

    KRVSharingProfileManager again;
    again.setSettingsPathOnDisk(folder.path());
    ASSERT_TRUE(again.loadProfiles());
    EXPECT_EQ(again.identifierForProfileGuid(profile.guid),
              QStringLiteral("com.korvane.shareplugin.FTP"));
    // The secret comes once the keyring answered.
    KRVSharingProfileRef read;
    // The profile is fetched anew on each try, since one fetched before the keyring's answer may
    // lack the password. The test for null comes first because the lambda reads through the
    // pointer.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        read = again.profileForGuid(profile.guid);
        return read && read->secrets.value(QStringLiteral("password")).isValid();
    }));
    EXPECT_EQ(read->settings.value(QStringLiteral("host")), QStringLiteral("127.0.0.1"));
    // Loading must not merge the secret back into the settings, or the next save would write it to
    // the file.
    EXPECT_FALSE(read->settings.contains(QStringLiteral("password")));
    EXPECT_EQ(read->secrets.value(QStringLiteral("password")), QStringLiteral("s3cret-Pa55"));

    // Removed: the file and the secret go.
    again.removeProfileWithProfileGuid(profile.guid);
    // The file is checked only after this save, so a removal counts as done on disk once
    // saveProfiles has returned.
    ASSERT_TRUE(again.saveProfiles());
    EXPECT_FALSE(file.exists());
    // Polled, because the keyring's entry may go a little later than the file. The entry is looked
    // up by the name the manager derives from the guid.
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return !Platform::SecretStore::load(KRVSharingProfileManager::secretName(profile.guid));
    }));
}

TEST(KRVSharingProfileManager, SetsDamagedAndMisnamedFilesAsideAndKeepsTheRest) {
    QTemporaryDir folder;
    const QString good = QStringLiteral("11111111-2222-4333-8444-555555555555");
    KRVSharingProfileManager profiles;
    profiles.setSettingsPathOnDisk(folder.path());
    // The profile's own plug-in field is left empty; the identifier comes from setProfile's second
    // argument.
    profiles.setProfile({good, {}, {{QStringLiteral("folder"), QStringLiteral("/tmp")}}, {}},
                        QStringLiteral("com.korvane.shareplugin.FileSystem"));
    ASSERT_TRUE(profiles.saveProfiles());
    // A failed ASSERT leaves only this lambda, not the test. The file is closed when the lambda
    // returns, so its data is on disk before the second manager reads the folder.
    const auto write = [&](const QString& name, const QByteArray& data) {
        QFile out(QDir(folder.path()).filePath(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
    };
    // This one fails at parsing. The two after it are valid JSON with the same keys as each other,
    // so they can be refused only for what their guid says.
    write(QStringLiteral("broken.json"), "{ not json");
    // A guid naming a path outside the folder is no guid.
    write(QStringLiteral("evil.json"),
          R"({"guid": "../../evil", "pluginIdentifier": "x", "settings": {}})");
    // A file whose name and guid differ.
    write(QStringLiteral("AAAA.json"),
          R"({"guid": "BBBB", "pluginIdentifier": "x", "settings": {}})");

    KRVSharingProfileManager again;
    again.setSettingsPathOnDisk(folder.path());
    // Damaged files do not make loading fail as a whole: it still reports success and the good
    // profile is the single one left.
    ASSERT_TRUE(again.loadProfiles());
    ASSERT_EQ(again.allProfiles().size(), 1);
    EXPECT_EQ(again.allProfiles().first()->guid, good);
    const QStringList left = QDir(folder.path()).entryList(QDir::Files);
    // Three stand for broken.json, evil.json and AAAA.json: they are renamed, not deleted, so
    // their content stays at hand. The good file's name has no such mark and is not counted.
    EXPECT_EQ(left.filter(QStringLiteral(".corrupt-")).size(), 3) << left.join(", ").toStdString();
}

namespace {

// What a share reported, for handlers run directly.
class RecordingDelegate : public KRVSharingProgressDelegate {
public:
    bool shareUpdateProgress(float, const KRVSharingProfileRef&, const KRVSharingCaptureInfoRef&,
                             qint64, qint64) override {
        return true;
    }
    void shareCompletedSuccessfully(const KRVSharingProfileRef&, const KRVSharingCaptureInfoRef&,
                                    const std::optional<QString>& message) override {
        // A share that ends without a message gives just "done: ", so tests look at the prefix.
        result = QStringLiteral("done: ") + message.value_or(QString());
    }
    void shareFailed(const KRVSharingProfileRef&, const KRVSharingCaptureInfoRef&,
                     const KRVSharingError& error) override {
        result = QStringLiteral("failed: ") + error.failureReason;
    }
    void shareCancelled(const KRVSharingProfileRef&, const KRVSharingCaptureInfoRef&) override {
        result = "cancelled";
    }
    // Holds the last outcome only and is not cleared between shares; its prefix tells which
    // callback wrote it.
    QString result;
};

void writeExecutable(const QString& path, const QByteArray& script) {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(script);
    // Closed before it is made executable: the script must be written out in full, and Linux
    // refuses to run a file that is still open for writing.
    out.close();
    ::chmod(QFile::encodeName(path).constData(), 0755);
}

} // namespace

TEST(EmailOutput, TheMailProgramGetsAKeptCopyAsAttachmentAndAFailedStartIsToldWithItsMeaning) {
    KRVSharingPluginManager installed(QStringLiteral(DEFAULT_PLUGINS));
    installed.loadAllBundles();
    const QString email = QStringLiteral("com.korvane.shareplugin.Email");
    // Makes sure that the build's plug-in is under test and not the tests' "Mail Test", which
    // shares its identifier.
    ASSERT_EQ(installed.pluginNameForIdentifier(email), QStringLiteral("Email"));
    QTemporaryDir work;
    const QString picture = work.filePath(QStringLiteral("shot.png"));
    QImage(4, 4, QImage::Format_RGB32).save(picture);

    // The test's mail program: a desktop entry for mailto addresses that writes what it got;
    // xdg-open hands addresses to such entries on a display.
    const QString got = work.filePath(QStringLiteral("mailto.txt"));
    const QString handler = work.filePath(QStringLiteral("test-mail"));
    // The script writes its first argument without a newline, so the file's content is exactly the
    // address it was given.
    writeExecutable(handler, "#!/bin/sh\nprintf '%s' \"$1\" > '" + got.toUtf8() + "'\n");
    // Qt takes these folders from the XDG variables, which the xdg tools started from this process
    // inherit, so both look in the same places.
    const QString applications =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications";
    QDir().mkpath(applications);
    {
        // Both files are closed at the end of this block, so they are complete before the share
        // looks for a mail program.
        QFile entry(applications + "/test-mail.desktop");
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        // The %u is replaced by the one address to open and becomes the script's first argument;
        // the MimeType line declares the entry as able to open mailto addresses.
        entry.write("[Desktop Entry]\nType=Application\nName=Test Mail\nExec=" + handler.toUtf8() +
                    " %u\nMimeType=x-scheme-handler/mailto;\n");
        QFile list(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   "/mimeapps.list");
        QDir().mkpath(QFileInfo(list).path());
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        // Names the entry as the default, so it is chosen even where another mail program is
        // installed.
        list.write("[Default Applications]\nx-scheme-handler/mailto=test-mail.desktop\n");
    }
    auto profile = std::make_shared<KRVSharingProfile>(
        KRVSharingProfile{"G", email, {{"recipient", "ada@example.invalid"}}, {}});
    auto info = std::make_shared<KRVSharingCaptureInfo>();
    info->fileURL = picture;
    // The attachment is named after this title and not after shot.png, which gives "Weekly
    // Report.png" below.
    info->title = QStringLiteral("Weekly Report");
    RecordingDelegate delegate;
    installed.shareHandlerForIdentifier(email)->shareCapture(info, &delegate, profile);
    // Read straight after shareCapture, without waiting: the handler must have reported its
    // outcome by the time it returns.
    ASSERT_TRUE(delegate.result.startsWith("done: ")) << delegate.result.toStdString();
    // The mail program is a process of its own and may write after the share was reported done,
    // hence the separate wait. A size above 0 also rules out the moment when the shell has created
    // the file but written nothing.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QFileInfo(got).size() > 0; },
                                       std::chrono::seconds(20)));
    QFile mailto(got);
    ASSERT_TRUE(mailto.open(QIODevice::ReadOnly));
    // The address is decoded before comparing, so "Weekly%20Report.png" matches the plain path
    // with its space.
    const QString address = QUrl::fromPercentEncoding(mailto.readAll());
    const QString kept =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
            .filePath(QStringLiteral("com.Korvane.Vistrel2019/Outgoing/Weekly Report.png"));
    EXPECT_TRUE(address.startsWith("mailto:ada@example.invalid")) << address.toStdString();
    EXPECT_TRUE(address.contains(kept)) << address.toStdString();
    EXPECT_TRUE(QFileInfo(kept).isFile()) << "the attachment must outlive the share";

    // An xdg-email that finds no mail program: the share fails with what that means.
    const QString bin = work.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    writeExecutable(bin + "/xdg-email", "#!/bin/sh\nexit 3\n");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ":" + path);
    installed.shareHandlerForIdentifier(email)->shareCapture(info, &delegate, profile);
    // PATH belongs to the whole process, so it is put back at once for whatever runs next.
    qputenv("PATH", path);
    EXPECT_EQ(delegate.result,
              QStringLiteral("failed: No mail program is set up on this computer."));
    // Cutting 4 characters takes off ".png", so the path checked ends in "Weekly Report (2).png".
    // The first share's copy still holds the plain name, so a second copy is looked for under this
    // one.
    EXPECT_FALSE(QFileInfo::exists(kept.chopped(4) + " (2).png"))
        << "no copy is left for a failed share";
}
