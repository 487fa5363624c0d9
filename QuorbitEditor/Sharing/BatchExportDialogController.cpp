/*
 * Builds the controls that the export panel shows below its folder list and keeps their state for
 * the exporter to read. The constructor settles the format first, then fills the controls and
 * connects them, so filling them triggers no handler. Afterwards a chosen format is stored at once
 * in the standard defaults, while the file count and the numbering box both lead to
 * updateControls, which derives what is enabled and shown from those two values.
 */
#include "QuorbitEditor/Sharing/BatchExportDialogController.h"

#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Sharing/BatchExporter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

BatchExportDialogController::BatchExportDialogController(const QString& fileName, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("BatchExportDialog"));
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(BatchExporter::kPreviousExportFileTypeKey);
    m_saveType = defaults.stringForKey(key);
    const QStringList types = ImageDocument::writableTypes();
    // A remembered type this version cannot write falls back to PNG, and PNG is remembered.
    if (!types.contains(m_saveType)) {
        m_saveType = QString::fromLatin1(DocumentFileTypes::kPNGType);
        defaults.setObject(m_saveType, key);
    }

    m_changeFormatDropdown = new QComboBox(this);
    m_changeFormatDropdown->setObjectName(QStringLiteral("changeFormatDropdown"));
    for (const QString& type : types)
        m_changeFormatDropdown->addItem(DocumentFileTypes::humanReadableStringForUTIType(type),
                                        type);
    // The lookup goes by the type kept as item data, so the translated labels play no part in it.
    m_changeFormatDropdown->setCurrentIndex(m_changeFormatDropdown->findData(m_saveType));
    m_fileNameField = new QLineEdit(fileName, this);
    m_fileNameField->setObjectName(QStringLiteral("fileNameField"));
    m_autoIncrementButton = new QCheckBox(tr("Number the files"), this);
    m_autoIncrementButton->setObjectName(QStringLiteral("autoIncrementButton"));

    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(tr("Format:"), m_changeFormatDropdown);
    form->addRow(tr("Name:"), m_fileNameField);
    form->addRow(QString(), m_autoIncrementButton);
    // QComboBox emits activated only for a choice made by the user, so selecting an entry from
    // code does not rewrite the remembered format.
    connect(m_changeFormatDropdown, &QComboBox::activated, this,
            &BatchExportDialogController::changeFormat);
    connect(m_autoIncrementButton, &QCheckBox::toggled, this,
            &BatchExportDialogController::autoIncrementChanged);
    // The count starts at 1, so until setNumberOfFiles is called the name can be edited and the
    // numbering box is hidden.
    updateControls();
}

QString BatchExportDialogController::fileName() const {
    return m_fileNameField->text();
}

void BatchExportDialogController::setNumberOfFiles(qint64 count) {
    m_numberOfFiles = count;
    updateControls();
}

void BatchExportDialogController::changeFormat(int index) {
    const QString type = m_changeFormatDropdown->itemData(index).toString();
    // An index outside the list yields no data and thus an empty type; the format chosen before
    // then stays.
    if (type.isEmpty())
        return;
    m_saveType = type;
    Platform::UserDefaults::standardUserDefaults().setObject(
        type, QString::fromLatin1(BatchExporter::kPreviousExportFileTypeKey));
}

void BatchExportDialogController::autoIncrementChanged(bool on) {
    m_shouldSequenceName = on;
    updateControls();
}

// Has to run after each change of the count or the numbering. With 3 files the box shows and the
// name field stays disabled until the box is ticked.
void BatchExportDialogController::updateControls() {
    m_fileNameField->setEnabled(shouldEnableNameField());
    m_autoIncrementButton->setHidden(m_numberOfFiles == 1);
}
