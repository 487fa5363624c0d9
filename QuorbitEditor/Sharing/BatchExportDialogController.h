#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;

// The export panel's accessory: the format, the name field and the numbering check box.
// The format chosen last is remembered under "kPreviousExportFileType".
class BatchExportDialogController : public QWidget {
public:
    explicit BatchExportDialogController(const QString& fileName, QWidget* parent = nullptr);

    QString saveType() const { return m_saveType; }
    // The text of the name field.
    QString fileName() const;
    bool shouldSequenceName() const { return m_shouldSequenceName; }
    qint64 numberOfFiles() const { return m_numberOfFiles; }
    // The numbering check box shows only for several files.
    void setNumberOfFiles(qint64 count);
    // The name counts for one file, or for numbered names.
    bool shouldEnableNameField() const { return m_numberOfFiles == 1 || m_shouldSequenceName; }

    void changeFormat(int index);
    void autoIncrementChanged(bool on);

private:
    void updateControls();

    QString m_saveType;
    bool m_shouldSequenceName = false;
    qint64 m_numberOfFiles = 1;
    QComboBox* m_changeFormatDropdown = nullptr;
    QLineEdit* m_fileNameField = nullptr;
    QCheckBox* m_autoIncrementButton = nullptr;
};
