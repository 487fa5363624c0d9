/*
 * Builds a save dialog with an extra row of controls and turns its end into a single callback. The
 * constructor sets up the dialog and the row, the message setters change texts, and
 * beginSheetModalForWindow() attaches the dialog to a window, connects its finished signal and
 * opens it. That handler reads the chosen file and format, schedules both dialog and panel for
 * deletion and then calls the completion, so a panel serves one question only.
 */
#include "Libraries/KorvaneKit/KRKExtractPanel.h"

#include "Libraries/KorvaneKit/KRKLocalizationXLIFF.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

KRKExtractPanel* KRKExtractPanel::krkExtractPanel(QWidget* parent) {
    return new KRKExtractPanel(parent);
}

KRKExtractPanel::KRKExtractPanel(QWidget* parent) : QObject(parent) {
    m_dialog = new QFileDialog(parent);
    m_dialog->setObjectName(QStringLiteral("KRKExtractPanel"));
    // The accessory row needs the toolkit's own dialog; a desktop portal's has no room for it.
    m_dialog->setOption(QFileDialog::DontUseNativeDialog);
    m_dialog->setAcceptMode(QFileDialog::AcceptSave);
    m_dialog->setFileMode(QFileDialog::AnyFile);
    m_dialog->setNameFilter(tr("XLIFF (*.xliff *.xlf)"));
    m_dialog->setLabelText(QFileDialog::Accept, tr("Extract"));
    m_dialog->setWindowTitle(tr("Extract for Translation"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A Documents folder can be configured yet absent on disk, so the home folder stands in for
    // it.
    m_dialog->setDirectory(QDir(documents).exists() ? documents : QDir::homePath());

    auto* accessory = new QWidget(m_dialog);
    accessory->setObjectName(QStringLiteral("KRKExtractPanelAccessory"));
    auto* row = new QHBoxLayout(accessory);
    row->setContentsMargins(0, 0, 0, 0);
    m_accessory = new QLabel(accessory);
    m_accessory->setWordWrap(true);
    auto* formatLabel = new QLabel(tr("Format:"), accessory);
    m_format = new QComboBox(accessory);
    m_format->setObjectName(QStringLiteral("KRKExtractPanelFormat"));
    // The identifier travels as item data, apart from the translated label, so the completion gets
    // the same value in every language.
    m_format->addItem(tr("XLIFF"), QString::fromLatin1(krkFileTypeXLIFF));
    auto* help = new QPushButton(QStringLiteral("?"), accessory);
    help->setObjectName(QStringLiteral("KRKExtractPanelHelp"));
    help->setToolTip(tr("Help"));
    help->setFixedWidth(28);
    connect(help, &QPushButton::clicked, this, [this] {
        // Looked up at click time, so the block may be set or replaced after construction; without
        // one the button does nothing.
        if (m_help)
            m_help();
    });
    row->addWidget(m_accessory, 1);
    row->addWidget(formatLabel);
    row->addWidget(m_format);
    row->addWidget(help);
    // rowCount() is one past the last used row, so the accessory lands below the dialog's own
    // controls and spans their full width.
    if (auto* grid = qobject_cast<QGridLayout*>(m_dialog->layout()))
        grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
}

void KRKExtractPanel::setPanelMessageForItemCount(int count) {
    m_dialog->setWindowTitle(count == 1
                                 ? tr("Extract Text from 1 Item for Translation")
                                 : tr("Extract Text from %1 Items for Translation").arg(count));
}

void KRKExtractPanel::setAccessoryMessage(const QString& message) {
    m_accessory->setText(message);
}

void KRKExtractPanel::beginSheetModalForWindow(QWidget* window, Completion completion) {
    // setParent() without flags would turn the dialog into a plain child widget; passing its
    // present flags keeps it a window.
    if (window && m_dialog->parentWidget() != window)
        m_dialog->setParent(window, m_dialog->windowFlags());
    m_dialog->setWindowModality(Qt::WindowModal);
    // Shared because the handler's own captures are const and the functor may be copied; it makes
    // a second finished signal, arriving before the deferred deletion, do nothing.
    auto answered = std::make_shared<bool>(false);
    connect(m_dialog, &QFileDialog::finished, this, [this, completion, answered](int result) {
        if (*answered)
            return;
        *answered = true;
        const QStringList files = m_dialog->selectedFiles();
        const QString destination =
            result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString();
        const QString format = m_format->currentData().toString();
        // Deferred deletion, since this code runs inside a signal of the dialog and a lambda whose
        // context is the panel.
        m_dialog->deleteLater();
        deleteLater();
        completion(destination, format);
    });
    m_dialog->open();
}
