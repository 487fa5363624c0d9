/*
 * Asks for a translation file and its language in a file dialog with an extra row. The constructor
 * builds the whole dialog, beginSheetModalForWindow shows it and returns at once, and the dialog's
 * finished signal delivers the answer. A panel serves one request: once answered, it and its
 * dialog are scheduled for deletion.
 */
#include "Libraries/KorvaneKit/KRKMergePanel.h"

#include "Libraries/KorvaneKit/KRKLanguageViewController.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

KRKMergePanel* KRKMergePanel::krkMergePanel(QWidget* parent) {
    return new KRKMergePanel(parent);
}

KRKMergePanel::KRKMergePanel(QWidget* parent) : QObject(parent) {
    m_dialog = new QFileDialog(parent);
    m_dialog->setObjectName(QStringLiteral("KRKMergePanel"));
    // The accessory row needs the toolkit's own dialog; a desktop portal's has no room for it.
    m_dialog->setOption(QFileDialog::DontUseNativeDialog);
    m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_dialog->setFileMode(QFileDialog::ExistingFile);
    m_dialog->setNameFilters({tr("Translations (*.xliff *.xlf *.rtf)"), tr("XLIFF (*.xliff *.xlf)"),
                              tr("Rich Text (*.rtf)")});
    m_dialog->setLabelText(QFileDialog::Accept, tr("Import"));
    m_dialog->setWindowTitle(tr("Import Translation"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    m_dialog->setDirectory(QDir(documents).exists() ? documents : QDir::homePath());

    auto* accessory = new QWidget(m_dialog);
    accessory->setObjectName(QStringLiteral("KRKMergePanelAccessory"));
    auto* row = new QHBoxLayout(accessory);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(tr("Language:"), accessory);
    m_language = new QComboBox(accessory);
    m_language->setObjectName(QStringLiteral("KRKMergePanelLanguage"));
    m_language->setToolTip(tr("The language of a file that does not name its own"));
    // The empty code stored with this entry is what the completion receives when the choice is
    // left to the file.
    m_language->addItem(tr("As in the file"), QString());
    for (const auto& [code, name] : KRKLanguageViewController::availableLanguages())
        m_language->addItem(name, code);
    label->setBuddy(m_language);
    auto* help = new QPushButton(QStringLiteral("?"), accessory);
    help->setObjectName(QStringLiteral("KRKMergePanelHelp"));
    help->setToolTip(tr("Help"));
    help->setFixedWidth(28);
    connect(help, &QPushButton::clicked, this, [this] {
        // Looked up at the click, so the handler may be set after construction; without one the
        // button does nothing.
        if (m_help)
            m_help();
    });
    row->addWidget(label);
    row->addWidget(m_language, 1);
    row->addWidget(help);
    // Goes below the last row of the dialog's own grid and spans all its columns.
    if (auto* grid = qobject_cast<QGridLayout*>(m_dialog->layout()))
        grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
}

void KRKMergePanel::beginSheetModalForWindow(QWidget* window, Completion completion) {
    // setParent without flags would turn the dialog into a plain child widget, so its window flags
    // are passed along.
    if (window && m_dialog->parentWidget() != window)
        m_dialog->setParent(window, m_dialog->windowFlags());
    m_dialog->setWindowModality(Qt::WindowModal);
    // Shared because the lambda outlives this call; it makes a second finished signal do nothing.
    auto answered = std::make_shared<bool>(false);
    connect(m_dialog, &QFileDialog::finished, this, [this, completion, answered](int result) {
        if (*answered)
            return;
        *answered = true;
        const QStringList files = m_dialog->selectedFiles();
        const QString file =
            result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString();
        const QString language = m_language->currentData().toString();
        // Deferred, because the dialog is still emitting its signal here. The file and language
        // were read out beforehand.
        m_dialog->deleteLater();
        deleteLater();
        completion(file, language);
    });
    m_dialog->open();
}
