/*
 * Decides whether an operation that flattens objects may go on, and reports the decision through a
 * callback. Both constructors only gather the count, the texts and the kind of alert;
 * showWarningDialogWithCompletion then takes the first answer that applies: nothing to flatten, a
 * stored suppression, or the user's choice in a modal alert.
 */
#include "QuorbitEditor/EditorCanvas/FlattenWarningDialog.h"

#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"

#include <QCoreApplication>

FlattenWarningDialog::FlattenWarningDialog(qint64 nonFlatObjectCount)
    : m_objectCount(nonFlatObjectCount),
      m_messageText(QCoreApplication::translate(
          "FlattenWarningDialog", "To continue, objects must be flattened on the canvas")),
      m_infoText(QCoreApplication::translate("FlattenWarningDialog",
                                             "Flattened objects cannot be moved or edited.")) {}

// Delegates first for the count, so the default texts are set and then replaced by the caller's.
FlattenWarningDialog::FlattenWarningDialog(qint64 nonFlatObjectCount, const QString& message,
                                           const QString& informationalText, bool infoOnly)
    : FlattenWarningDialog(nonFlatObjectCount) {
    m_messageText = message;
    m_infoText = informationalText;
    m_informationalOnly = infoOnly;
}

void FlattenWarningDialog::showWarningDialogWithCompletion(
    const std::function<void(bool)>& completion) const {
    // Shared by the exits below, so an empty completion is tolerated on each of them; the alert
    // then still runs, but its answer goes nowhere.
    const auto finish = [&](bool proceed) {
        if (completion)
            completion(proceed);
    };
    if (m_objectCount == 0) {
        finish(true);
        return;
    }
    const QString key =
        m_informationalOnly ? suppressFlattenWarningKey() : suppressInfoFlattenWarningKey();
    Platform::UserDefaults& defaults = Platform::UserDefaults::standardUserDefaults();
    if (defaults.boolForKey(key)) {
        finish(true);
        return;
    }
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Informational;
    alert.messageText = m_messageText;
    alert.informativeText = m_infoText;
    alert.showsSuppressionButton = true;
    if (m_informationalOnly)
        alert.buttons = {QCoreApplication::translate("FlattenWarningDialog", "OK")};
    else
        alert.buttons = {QCoreApplication::translate("FlattenWarningDialog", "Flatten All"),
                         QCoreApplication::translate("FlattenWarningDialog", "Don't Flatten")};
    const int response = alert.runModal();
    // With one button there is nothing to refuse, so an informational alert goes on whatever the
    // response. Otherwise only the second button, "Don't Flatten", stops the operation.
    const bool proceed = m_informationalOnly || response != Platform::Alert::kSecondButtonReturn;
    // "Do not show again" ticked together with "Don't Flatten" would otherwise refuse every
    // later flatten without asking; it is kept only with an answer that goes on.
    if (proceed)
        defaults.setBool(alert.suppressed, key);
    finish(proceed);
}
