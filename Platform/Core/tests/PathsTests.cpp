#include "Platform/Core/Bundle.h"
#include "Platform/Core/FileFaults.h"
#include "Platform/Core/Paths.h"

#include <QDir>
#include <QFileInfo>

#include "TestSupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using Platform::Paths;

namespace {

int modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

} // namespace

TEST(Paths, EverythingLivesUnderTheSandboxedHome) {
    const QString sandbox = qEnvironmentVariable("VISTREL_TEST_SANDBOX");
    ASSERT_FALSE(sandbox.isEmpty());
    for (const QString& path :
         {Paths::home(), Paths::appGroupContainer(), Paths::applicationSupport(), Paths::caches(),
          Paths::temporaryDirectory()}) {
        EXPECT_TRUE(path.startsWith(sandbox)) << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).isDir()) << path.toStdString();
    }
    EXPECT_TRUE(Paths::appGroupContainer().endsWith(QStringLiteral("/com.korvane.vistrel")));
    EXPECT_TRUE(Paths::applicationSupport().endsWith(QStringLiteral("/Vistrel 2019")));
    EXPECT_TRUE(Paths::caches().endsWith(QLatin1Char('/') + Platform::Bundle::main().identifier()));
}

TEST(Paths, TemporaryFoldersArePrivateAndUnpredictable) {
    const QString parent = Paths::temporaryDirectory();
    EXPECT_EQ(modeOf(parent), 0700);
    EXPECT_FALSE(parent.startsWith(QStringLiteral("/tmp/com.korvane")));
    const QString a = Paths::makeTemporaryDirectory(QStringLiteral("scan-"));
    const QString b = Paths::makeTemporaryDirectory(QStringLiteral("scan-"));
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_EQ(QFileInfo(a).absolutePath(), parent);
    EXPECT_EQ(modeOf(a), 0700);
    EXPECT_EQ(Paths::temporaryDirectory(), parent) << "made once per process";
}

TEST(Paths, EnsureDirectoryReportsWhatStoodInTheWay) {
    const QString base = Paths::makeTemporaryDirectory(QStringLiteral("ensure-"));
    Platform::Error error;
    EXPECT_TRUE(Paths::ensureDirectory(base + QStringLiteral("/a/b/c"), &error));
    EXPECT_TRUE(Paths::ensureDirectory(base + QStringLiteral("/a/b/c"), &error));

    QFile file(base + QStringLiteral("/file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(Paths::ensureDirectory(base + QStringLiteral("/file/sub"), &error));
    EXPECT_EQ(error.code, ENOTDIR);

    Platform::ScopedFileFaults faults;
    Platform::FileFaults::inject(Platform::FileOperation::CreateDirectory, EROFS, base);
    EXPECT_FALSE(Paths::ensureDirectory(base + QStringLiteral("/new"), &error));
    EXPECT_EQ(error.code, EROFS);
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/new")));
}

TEST(Bundle, FindsResourcesAndHelpersBesideTheProgram) {
    const Platform::Bundle& bundle = Platform::Bundle::main();
    // Test programs run from <build>/tests, so the bundle root is the build folder.
    EXPECT_TRUE(QFileInfo(bundle.resourcesPath()).isDir()) << bundle.resourcesPath().toStdString();
    EXPECT_TRUE(bundle.resourcesPath().endsWith(QStringLiteral("/share/Vistrel2019/Resources")));
    EXPECT_TRUE(QFileInfo(bundle.libexecPath()).isDir());
    EXPECT_TRUE(bundle.helperExecutable(QStringLiteral("no-such-helper")).isEmpty());
}
