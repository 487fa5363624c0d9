/*
 * Renames a file on disk through a small dialog while its extension stays as it is. The Rename
 * button runs attempt, which passes the typed text to the static renameItem: an empty string back
 * closes the dialog as accepted, and a message is shown under the field while the dialog stays
 * open. All the checks sit in renameItem, which needs no dialog and can be called by itself. After
 * acceptance the caller reads the new path from renamedPath.
 */
#include "QuorbitEditor/Library/RenameViewController.h"

#include "Platform/Core/FileSystem.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

RenameViewController::RenameViewController(const QString& path, QWidget* parent)
    : QDialog(parent), m_path(path) {
    setObjectName(QStringLiteral("RenameSheet"));
    setWindowTitle(tr("Rename"));
    m_name = new QLineEdit(QFileInfo(path).completeBaseName());
    m_name->setObjectName(QStringLiteral("RenameField"));
    m_name->selectAll();
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("RenameMessage"));
    m_message->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    QPushButton* rename = buttons->addButton(tr("Rename"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &RenameViewController::attempt);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_name);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
    // Only a button already inside the dialog becomes its default: made default before, the
    // dialog would choose the first button (Cancel) on showing, and Return would cancel.
    rename->setDefault(true);
}

void RenameViewController::attempt() {
    bool reset = false;
    const QString error = renameItem(m_path, m_name->text(), &m_renamedPath, &reset);
    if (error.isEmpty()) {
        accept();
        return;
    }
    if (reset)
        m_name->setText(QFileInfo(m_path).completeBaseName());
    m_message->setText(error);
    m_message->show();
}

bool RenameViewController::isLocked(const QString& path) {
    // A flag that can't be read counts as not set, and the permission checks below decide.
    if (Platform::FileSystem::isImmutable(path).value_or(false))
        return true;
    const QByteArray native = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // Renaming changes the folder's entry, so the folder must be writable too. access also fails
    // for a path that is gone, so a missing file counts as locked.
    return ::access(native.constData(), W_OK) != 0 || ::access(folder.constData(), W_OK) != 0;
}

QString RenameViewController::renameItem(const QString& path, const QString& newName,
                                         QString* newPath, bool* resetName) {
    if (resetName)
        *resetName = false;
    const auto refuse = [resetName](const QString& message, bool reset) {
        if (resetName)
            *resetName = reset;
        return message;
    };
    if (isLocked(path))
        return refuse(tr("File is Locked"), true);
    const QString name = newName.trimmed();
    // The extension is the file's own and stays; a slash would leave the folder.
    if (name.contains(QLatin1Char('.')) || name.contains(QLatin1Char('/')) ||
        name.contains(QChar(0)))
        return refuse(tr("Name cannot contain . or /"), true);
    // Files with this in their path are the editor's autosaves, which the library hides.
    if (name.contains(tr("(Autosaved)")))
        return refuse(tr("Name cannot contain (Autosaved)"), false);
    // The name is trimmed by now, so one made of blanks alone ends here.
    if (name.isEmpty())
        return refuse(tr("Name cannot be empty"), false);
    const QFileInfo info(path);
    // suffix is what follows the last dot, the counterpart of completeBaseName: "shot.png" renamed
    // to "trip" gives "trip.png", and a file without a suffix gets no dot.
    const QString suffix = info.suffix();
    const QString target =
        info.dir().filePath(suffix.isEmpty() ? name : name + QLatin1Char('.') + suffix);
    // An unchanged name is a success and must not reach the rename, whose target would be the file
    // itself.
    if (target == path) {
        if (newPath)
            *newPath = path;
        return {};
    }
    Platform::Error error;
    // A taken name is learnt from the rename's own EEXIST, with no separate test beforehand that
    // could be out of date.
    if (!Platform::FileSystem::renameNoReplace(path, target, &error))
        return error.code == EEXIST ? tr("Name already exists") : error.message;
    if (newPath)
        *newPath = target;
    return {};
}
