#include "QuorbitEditor/Document/SavePanel.h"

#include "QuorbitEditor/Document/SaveDialogController.h"

SavePanel::~SavePanel() {
    // The document keeps its accessory after the panel has gone.
    if (accessoryController)
        accessoryController->savePanelClosed();
}

void SavePanel::setAllowedFileTypes(const QStringList& extensions) {
    m_allowedFileTypes = extensions;
}

void SavePanel::setDirectoryURL(const QString& folder) {
    m_directoryURL = folder;
}

void SavePanel::setNameFieldStringValue(const QString& name) {
    m_nameFieldStringValue = name;
}

void SavePanel::setMessage(const QString& message) {
    m_message = message;
}

void SavePanel::setAccessoryView(QWidget* view) {
    m_accessoryView = view;
}

bool SavePanel::runModal() {
    return false;
}
