/*
 * Builds the delete question as a critical alert, runs it modally and turns the pressed button
 * into a yes or no. The stored setting is read before the alert and written after it, and the file
 * count and unsaved state pick one of four titles.
 */
#include "QuorbitEditor/Tray/DeleteWarningDialog.h"

#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"

#include <QCoreApplication>

bool DeleteWarningDialog::runModal() const {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(kSuppressDeleteWarningKey);
    if (defaults.boolForKey(key) && !m_hasUnsavedChanges)
        return true;
    const char* context = "DeleteWarningDialog";
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Critical;
    // A count of 0 or 1 takes the singular wording, 2 or more the plural.
    if (m_fileCount < 2)
        alert.messageText =
            m_hasUnsavedChanges
                ? QCoreApplication::translate(
                      context,
                      "There are unsaved changes. Are you sure you want to delete this file?",
                      "Delete warning title")
                : QCoreApplication::translate(context, "Are you sure you want to delete this file?",
                                              "Delete warning title");
    else
        alert.messageText =
            m_hasUnsavedChanges
                ? QCoreApplication::translate(
                      context,
                      "There are unsaved changes. Are you sure you want to delete these files?",
                      "Delete warning title")
                : QCoreApplication::translate(context,
                                              "Are you sure you want to delete these files?",
                                              "Delete warning title");
    // The order matters: the return value below is tested against the first button, so putting
    // Cancel first would turn it into a yes.
    alert.buttons = {QCoreApplication::translate(context, "Delete"),
                     QCoreApplication::translate(context, "Cancel")};
    alert.showsSuppressionButton = !m_hasUnsavedChanges;
    const int response = alert.runModal();
    // With unsaved changes the check box was not offered, so its value must not overwrite the
    // stored setting.
    if (!m_hasUnsavedChanges)
        defaults.setBool(alert.suppressed, key);
    return response == Platform::Alert::kFirstButtonReturn;
}
