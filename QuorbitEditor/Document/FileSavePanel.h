#pragma once

#include "QuorbitEditor/Document/SavePanel.h"

#include <QFileDialog>
#include <QPointer>

class QLabel;
class QLineEdit;

// The editor's save panel: Qt's own file dialog, not the desktop's. The desktop's file
// chooser (the portal, or a native dialog) cannot hold an accessory with a format pop-up, a
// quality slider or other options, so the dialog is always Qt's, with the accessory and the
// message in its layout. It asks before replacing a file and is window-modal on its parent.
class FileSavePanel : public SavePanel {
public:
    explicit FileSavePanel(QWidget* parent);
    ~FileSavePanel() override;

    QFileDialog* dialog() const { return m_dialog; }

    void setAllowedFileTypes(const QStringList& extensions) override;
    QString directoryURL() const override;
    void setDirectoryURL(const QString& folder) override;
    QString nameFieldStringValue() const override;
    void setNameFieldStringValue(const QString& name) override;
    void setMessage(const QString& message) override;
    void setAccessoryView(QWidget* view) override;
    bool runModal() override;

private:
    QLineEdit* nameField() const;

    QPointer<QFileDialog> m_dialog;
    QLabel* m_message = nullptr;
};
