// Renaming a library item: what a name may be, a taken name, locked files, Escape.
#include "QuorbitEditor/Library/RenameViewController.h"

#include "TestSupport/QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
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
        const char* error;  // empty: renamed
        const char* result; // the file's name afterwards
        bool reset;         // the field gives way to the present name
    } cases[] = {
        {"Meeting notes", "", "Meeting notes.png", false}, // the extension stays
        {"  padded  ", "", "padded.png", false},
        {"shot", "", "shot.png", false}, // unchanged
        {"taken", "Name already exists", "shot.png", false},
        {"", "Name cannot be empty", "shot.png", false},
        {"   ", "Name cannot be empty", "shot.png", false},
        {"shot.final", "Name cannot contain . or /", "shot.png", true},
        {".hidden", "Name cannot contain . or /", "shot.png", true},
        {"a/b", "Name cannot contain . or /", "shot.png", true},
        {"../up", "Name cannot contain . or /", "shot.png", true},
        {"Notes (Autosaved)", "Name cannot contain (Autosaved)", "shot.png", false},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString shot = touch(dir.filePath(QStringLiteral("shot.png")), "mine");
        const QString taken = touch(dir.filePath(QStringLiteral("taken.png")), "other");
        QString renamed;
        bool reset = !c.reset;
        EXPECT_EQ(
            RenameViewController::renameItem(shot, QString::fromUtf8(c.name), &renamed, &reset),
            QString::fromUtf8(c.error))
            << c.name;
        EXPECT_EQ(reset, c.reset) << c.name;
        EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromUtf8(c.result)))) << c.name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << c.name;
        QFile other(taken);
        ASSERT_TRUE(other.open(QIODevice::ReadOnly));
        EXPECT_EQ(other.readAll(), "other") << "the other file is never touched";
    }
}

TEST(RenameViewController, ARefusedNameWithADotGivesWayToThePresentNameOnTheSheet) {
    QTemporaryDir dir;
    const QString shot = touch(dir.filePath(QStringLiteral("shot.png")));
    RenameViewController sheet(shot);
    sheet.show();
    const auto message = [&] { return sheet.findChild<QLabel*>(QStringLiteral("RenameMessage")); };
    for (const auto& [typed, shown, left] :
         {std::tuple("shot.final", "Name cannot contain . or /", "shot"),
          std::tuple("", "Name cannot be empty", "")}) {
        sheet.nameField()->setText(QString::fromUtf8(typed));
        for (QPushButton* button : sheet.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Rename"))
                button->click();
        EXPECT_EQ(message()->text(), QString::fromUtf8(shown));
        EXPECT_FALSE(message()->isHidden());
        EXPECT_EQ(sheet.nameField()->text(), QString::fromUtf8(left));
        EXPECT_TRUE(QFile::exists(shot));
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
        EXPECT_EQ(RenameViewController::renameItem(shot, QStringLiteral("other")),
                  "File is Locked");
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), shot});
    }
    EXPECT_FALSE(RenameViewController::isLocked(shot));
    // A folder without write permission locks its files too (root writes anywhere).
    if (::geteuid() == 0)
        return;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    EXPECT_EQ(RenameViewController::renameItem(shot, QStringLiteral("other")), "File is Locked");
    EXPECT_TRUE(QFile::exists(shot));
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The keys a person ends the sheet with, typed into its name field while it shows.
TEST(RenameViewController, ReturnAndEnterRenameAndEscapeLeavesTheFile) {
    const struct {
        Qt::Key key;
        QDialog::DialogCode result;
        const char* left; // the file's name afterwards
    } cases[] = {
        {Qt::Key_Return, QDialog::Accepted, "changed.png"},
        {Qt::Key_Enter, QDialog::Accepted, "changed.png"},
        {Qt::Key_Escape, QDialog::Rejected, "shot.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        QTemporaryDir dir;
        const QString shot = touch(dir.filePath(QStringLiteral("shot.png")));
        RenameViewController sheet(shot);
        EXPECT_EQ(sheet.nameField()->text(), "shot");
        sheet.nameField()->setText(QStringLiteral("changed"));
        QTimer::singleShot(0, &sheet, [&] {
            QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
            QCoreApplication::sendEvent(sheet.nameField(), &press);
        });
        EXPECT_EQ(sheet.exec(), c.result);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QString::fromUtf8(c.left)});
    }
}

} // namespace
