/*
 * Starts the uploader installer as a child process and judges it by its exit code and by what it
 * leaves under a test root. The payload folder and the root are fixed at build time and shared, so
 * two runs at once would wipe each other's files. A test first lays out a payload with matching
 * checksums, then spoils one thing about it or seeds older settings, and only then runs the
 * installer. The refusal cases expect a distinct code and an untouched root, the successful ones
 * look at the installed files.
 */
#include "Platform/Core/PropertyList.h"
#include "TestSupport/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

const QString kPayload = QStringLiteral(VISTREL_UPLOADER_TEST_PAYLOAD);
const QString kRoot = QStringLiteral(VISTREL_UPLOADER_TEST_ROOT);
// Built from kRoot, so it has to stay below it: constants in one file are initialised in the order
// they are written.
const QString kSettings = kRoot + QStringLiteral("/etc/korvane/recorder/Uploader.plist");

QByteArray plist(const QVariantMap& map) {
    return Platform::PropertyList::serialize(map, Platform::PropertyListFormat::Xml);
}

QVariantMap readPlist(const QString& path) {
    return Platform::PropertyList::parse(TestSupport::readFile(path)).value_or(QVariant()).toMap();
}

// A payload of the four files with their sums; `tampered` names one changed after summing.
void layOutPayload(const QString& tampered = {}) {
    // Starting from nothing drops a loosened permission or a missing SHA256SUMS left by the case
    // before.
    QDir(kPayload).removeRecursively();
    QDir().mkpath(kPayload);
    const QList<std::pair<QString, QByteArray>> files{
        {QStringLiteral("KorvaneDrovelUploader"), "#!/bin/sh\nexit 0\n"},
        {QStringLiteral("Uploader.plist"),
         plist({{QStringLiteral("UploaderVersion"), QStringLiteral("2.1.1")},
                {QStringLiteral("defaultServer"), QString()}})},
        {QStringLiteral("com.korvane.drovel.uploader.service"),
         "[Service]\nExecStart=/usr/local/libexec/korvane/recorder/KorvaneDrovelUploader\n"},
        {QStringLiteral("com.korvane.drovel.uploader.conf"), "<busconfig/>\n"}};
    QByteArray sums;
    for (const auto& [name, data] : files) {
        // The sum is taken from the untouched data and written in the sha256sum layout: hex
        // digits, two spaces, name. For the tampered file the bytes stored below are longer than
        // the ones summed, so only that line stops matching.
        sums += QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex() + "  " +
                name.toUtf8() + '\n';
        TestSupport::writeFile(kPayload + QLatin1Char('/') + name,
                               name == tampered ? data + "tampered" : data);
    }
    TestSupport::writeFile(kPayload + QStringLiteral("/SHA256SUMS"), sums);
    // Only its owner may write it, whatever the umask: the installer refuses anything else.
    const QFile::Permissions readable =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QFile::setPermissions(kPayload, readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    // SHA256SUMS is already on disk and gets these permissions too. The program is laid out
    // without an execute bit, so the later check that the installed copy is executable shows the
    // installer's own doing.
    for (const QString& name : QDir(kPayload).entryList(QDir::Files))
        QFile::setPermissions(kPayload + QLatin1Char('/') + name, readable);
}

int runInstaller(const QStringList& arguments = {}) {
    QProcess installer;
    installer.start(QStringLiteral(VISTREL_UPLOADER_INSTALLER), arguments);
    installer.waitForFinished(30000);
    return installer.exitStatus() == QProcess::NormalExit ? installer.exitCode() : -1;
}

class UploaderInstallProgram : public ::testing::Test {
protected:
    void SetUp() override { QDir(kRoot).removeRecursively(); }
    void TearDown() override {
        QDir(kRoot).removeRecursively();
        QDir(kPayload).removeRecursively();
    }
    // A root that was never created counts as empty too, while a single leftover directory already
    // does not.
    static bool rootIsEmpty() {
        return !QFileInfo::exists(kRoot) ||
               QDir(kRoot).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
};

TEST_F(UploaderInstallProgram,
       RefusesAPayloadThatDiffersFromItsSumsOrOthersMayWriteOrAnyArgumentAndInstallsNothing) {
    for (const QString& tampered : {QStringLiteral("KorvaneDrovelUploader"),
                                    QStringLiteral("com.korvane.drovel.uploader.conf")}) {
        layOutPayload(tampered);
        EXPECT_EQ(runInstaller(), 3) << tampered.toStdString();
        EXPECT_TRUE(rootIsEmpty()) << tampered.toStdString();
    }
    // Sound again, so the 64 below can only come from the extra argument and the 2 after it only
    // from the missing sums file.
    layOutPayload();
    EXPECT_EQ(runInstaller({QStringLiteral("/tmp/elsewhere")}), 64) << "the caller names no path";
    EXPECT_TRUE(rootIsEmpty());
    QFile::remove(kPayload + QStringLiteral("/SHA256SUMS"));
    EXPECT_EQ(runInstaller(), 2);
    EXPECT_TRUE(rootIsEmpty());

    // A payload someone else may write is refused, however good its sums.
    for (const QString& name :
         {QStringLiteral("SHA256SUMS"), QStringLiteral("KorvaneDrovelUploader"), QString()}) {
        layOutPayload();
        // The empty name stands for the payload folder itself: write access there would let others
        // replace files whose own permissions are strict.
        const QString path = name.isEmpty() ? kPayload : kPayload + QLatin1Char('/') + name;
        // The content still matches its sums, which is why the expected code is 6 and not 3.
        QFile::setPermissions(path,
                              QFile::permissions(path) | QFile::WriteGroup | QFile::WriteOther);
        EXPECT_EQ(runInstaller(), 6) << "writable by others: " << path.toStdString();
        EXPECT_TRUE(rootIsEmpty()) << path.toStdString();
    }
}

TEST_F(UploaderInstallProgram, InstallsTheCheckedPayloadKeepingTheServerAndTeam) {
    layOutPayload();
    const QVariantMap previous{
        {QStringLiteral("UploaderVersion"), QStringLiteral("2.1")},
        {QStringLiteral("defaultServer"), QStringLiteral("https://video.example.invalid")},
        {QStringLiteral("teamId"), QStringLiteral("team-9")},
        {QStringLiteral("IgnoreSslCertificateErrors"), true}};
    QDir().mkpath(QFileInfo(kSettings).path());
    TestSupport::writeFile(kSettings, plist(previous));

    ASSERT_EQ(runInstaller(), 0);
    // The version comes from the payload (2.1 becomes 2.1.1), the server from the old settings,
    // since the payload carries an empty one.
    QVariantMap installed = readPlist(kSettings);
    EXPECT_EQ(installed.value(QStringLiteral("UploaderVersion")).toString(),
              QStringLiteral("2.1.1"));
    EXPECT_EQ(installed.value(QStringLiteral("defaultServer")).toString(),
              QStringLiteral("https://video.example.invalid"));
    EXPECT_EQ(installed.value(QStringLiteral("teamId")).toString(), QStringLiteral("team-9"));
    EXPECT_FALSE(installed.contains(QStringLiteral("IgnoreSslCertificateErrors")))
        << "never carried over unasked";
    const QString program =
        kRoot + QStringLiteral("/usr/local/libexec/korvane/recorder/KorvaneDrovelUploader");
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(
        kRoot + QStringLiteral("/etc/systemd/system/com.korvane.drovel.uploader.service")));
    EXPECT_TRUE(QFileInfo::exists(
        kRoot + QStringLiteral("/etc/dbus-1/system.d/com.korvane.drovel.uploader.conf")));

    // Asked and answered yes: the setting stays.
    TestSupport::writeFile(kSettings, plist(previous));
    // The old settings had to be written back first, because the run above replaced them with a
    // file that no longer holds the flag.
    ASSERT_EQ(runInstaller({QStringLiteral("--keep-ignoring-certificate-errors")}), 0);
    EXPECT_TRUE(readPlist(kSettings).value(QStringLiteral("IgnoreSslCertificateErrors")).toBool());
}

} // namespace
