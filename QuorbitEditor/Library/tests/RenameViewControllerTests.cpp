// Renaming a library item: what a name may be, a taken name, locked files, Escape.
#include "QuorbitEditor/Library/RenameViewController.h"

#include "TestSupport/QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

QString touch(const QString& path, const QByteArray& data = "data") {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return path;
}

TEST(RenameViewController, NamesTakenNamesAndRejectedNames) {
    const struct {
        const char* name;
        const char* error;   // empty: renamed
        const char* result;  // the file's name afterwards
    } cases[] = {
        {"shot.final", "", "shot.final.png"},         // the extension stays
        {"Meeting notes", "", "Meeting notes.png"},
        {"  padded  ", "", "padded.png"},
        {"shot", "", "shot.png"},                     // unchanged
        {"taken", "Name already exists", "shot.png"},
        {"", "Enter a name.", "shot.png"},
        {"a/b", "A name cannot contain “/”.", "shot.png"},
        {".hidden", "A name cannot begin with “.”.", "shot.png"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString shot = touch(dir.filePath(QStringLiteral("shot.png")), "mine");
        const QString taken = touch(dir.filePath(QStringLiteral("taken.png")), "other");
        QString renamed;
        EXPECT_EQ(RenameViewController::renameItem(shot, QString::fromUtf8(c.name), &renamed),
                  QString::fromUtf8(c.error)) << c.name;
        EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromUtf8(c.result)))) << c.name;
        QFile other(taken);
        ASSERT_TRUE(other.open(QIODevice::ReadOnly));
        EXPECT_EQ(other.readAll(), "other") << "the other file is never touched";
    }
}

TEST(RenameViewController, LockedFilesAreRefused) {
    QTemporaryDir dir;
    const QString shot = touch(dir.filePath(QStringLiteral("shot.png")));
    QProcess chattr;
    chattr.start(QStringLiteral("chattr"), {QStringLiteral("+i"), shot});
    const bool immutable = chattr.waitForFinished(10000) && chattr.exitCode() == 0;
    if (immutable) {
        EXPECT_TRUE(RenameViewController::isLocked(shot));
        EXPECT_EQ(RenameViewController::renameItem(shot, QStringLiteral("other")), "The file is locked.");
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), shot});
    }
    EXPECT_FALSE(RenameViewController::isLocked(shot));
    // A folder without write permission locks its files too (root writes anywhere).
    if (::geteuid() == 0)
        return;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    EXPECT_EQ(RenameViewController::renameItem(shot, QStringLiteral("other")), "The file is locked.");
    EXPECT_TRUE(QFile::exists(shot));
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(RenameViewController, EscapeLeavesTheFile) {
    QTemporaryDir dir;
    const QString shot = touch(dir.filePath(QStringLiteral("shot.png")));
    RenameViewController sheet(shot);
    EXPECT_EQ(sheet.nameField()->text(), "shot");
    sheet.nameField()->setText(QStringLiteral("changed"));
    QTimer::singleShot(0, &sheet, [&] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(sheet.nameField(), &escape);
    });
    EXPECT_EQ(sheet.exec(), QDialog::Rejected);
    EXPECT_TRUE(QFile::exists(shot));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("changed.png"))));
}

} // namespace
