#include "QuorbitEditor/Document/FileSavePanel.h"

#include "Platform/Core/StringTables.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Document/SaveDialogController.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// The extensions of the entries: a type identifier stands for all its extensions.
QStringList extensionsOf(const QStringList& entries) {
    QStringList extensions;
    for (const QString& entry : entries) {
        const QStringList ofType = Platform::TypeIdentifiers::extensions(entry);
        for (const QString& extension : ofType.isEmpty() ? QStringList{entry} : ofType)
            if (!extensions.contains(extension))
                extensions.append(extension);
    }
    return extensions;
}

} // namespace

FileSavePanel::FileSavePanel(QWidget* parent) : m_dialog(new QFileDialog(parent)) {
    m_dialog->setObjectName(QStringLiteral("SavePanel"));
    m_dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    m_dialog->setAcceptMode(QFileDialog::AcceptSave);
    m_dialog->setFileMode(QFileDialog::AnyFile);
    // An existing file is replaced only after the dialog's own question.
    m_dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    m_dialog->setWindowTitle(
        Platform::tr(QStringLiteral("Localizable"), QStringLiteral("Save As")));
    m_dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    m_message = new QLabel(m_dialog);
    m_message->setObjectName(QStringLiteral("savePanelMessage"));
    m_message->setWordWrap(true);
    m_message->hide();
    if (auto* grid = qobject_cast<QGridLayout*>(m_dialog->layout()))
        grid->addWidget(m_message, grid->rowCount(), 0, 1, grid->columnCount());
    QObject::connect(
        m_dialog, &QFileDialog::directoryEntered, m_dialog, [this](const QString& folder) {
            if (auto document = std::dynamic_pointer_cast<MediaDocument>(delegate.lock()))
                document->panelDidChangeToDirectoryURL(*this, folder);
        });
}

FileSavePanel::~FileSavePanel() {
    if (accessoryController)
        accessoryController->savePanelClosed();
    delete m_dialog.data();
}

QLineEdit* FileSavePanel::nameField() const {
    return m_dialog ? m_dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
}

void FileSavePanel::setAllowedFileTypes(const QStringList& entries) {
    SavePanel::setAllowedFileTypes(entries);
    const QStringList extensions = extensionsOf(entries);
    if (!m_dialog || extensions.isEmpty())
        return;
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    const QString kind = Platform::TypeIdentifiers::description(
        Platform::TypeIdentifiers::typeForExtension(extensions.first()));
    m_dialog->setNameFilter(QStringLiteral("%1 (%2)").arg(
        kind.isEmpty() ? extensions.first().toUpper() : kind, patterns.join(QLatin1Char(' '))));
    m_dialog->setDefaultSuffix(extensions.first());
}

QString FileSavePanel::directoryURL() const {
    return m_dialog ? m_dialog->directory().absolutePath() : SavePanel::directoryURL();
}

void FileSavePanel::setDirectoryURL(const QString& folder) {
    SavePanel::setDirectoryURL(folder);
    if (m_dialog && !folder.isEmpty())
        m_dialog->setDirectory(folder);
}

QString FileSavePanel::nameFieldStringValue() const {
    if (const QLineEdit* field = nameField())
        return field->text();
    return SavePanel::nameFieldStringValue();
}

void FileSavePanel::setNameFieldStringValue(const QString& name) {
    SavePanel::setNameFieldStringValue(name);
    if (QLineEdit* field = nameField())
        field->setText(name);
    else if (m_dialog)
        m_dialog->selectFile(name);
}

void FileSavePanel::setMessage(const QString& message) {
    SavePanel::setMessage(message);
    if (m_message) {
        m_message->setText(message);
        m_message->setHidden(message.isEmpty());
    }
}

void FileSavePanel::setAccessoryView(QWidget* view) {
    SavePanel::setAccessoryView(view);
    if (!m_dialog || !view)
        return;
    if (auto* grid = qobject_cast<QGridLayout*>(m_dialog->layout()))
        grid->addWidget(view, grid->rowCount(), 0, 1, grid->columnCount());
}

bool FileSavePanel::runModal() {
    if (!m_dialog)
        return false;
    if (accessoryController)
        accessoryController->viewDidAppear();
    if (QLineEdit* field = nameField()) {
        field->setFocus();
        // The name without its extension is selected, ready to be typed over.
        const QString name = field->text();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        field->setSelection(0, int(dot > 0 ? dot : name.size()));
    }
    if (m_dialog->exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = m_dialog->selectedFiles();
    if (chosen.isEmpty())
        return false;
    setURL(chosen.first());
    return true;
}
