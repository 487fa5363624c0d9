#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace Platform {

// A modal alert or a sheet on a window: a fixed title, text and buttons, answering with the
// platform's codes (the first button 1000, the second 1001, the third 1002). In test mode
// nothing is shown: each alert is recorded and answered by the script.
class Alert {
public:
    static constexpr int kFirstButtonReturn = 1000;
    static constexpr int kSecondButtonReturn = 1001;
    static constexpr int kThirdButtonReturn = 1002;

    enum class Style { Warning, Informational, Critical };

    QString messageText;
    QString informativeText;
    QStringList buttons; // in order; the first is the default, "Cancel" answers Escape
    Style style = Style::Warning;
    bool showsSuppressionButton = false;
    QString suppressionTitle; // empty for the standard "Do not show this message again"
    bool suppressed = false;  // the check box's state, read after the alert ends

    // Shows the alert and waits for an answer; an alert without buttons has "OK".
    int runModal();
    // Shows the alert as a sheet on `window` (modal alert when null) without blocking.
    void beginSheet(QWidget* window, std::function<void(int response, bool suppressed)> done);

    // The answer of the test script: the button code and the check box's state.
    struct Answer {
        int response = kFirstButtonReturn;
        bool suppressed = false;
    };
    using Script = std::function<Answer(const Alert&)>;
    // Enters test mode with `script`; an empty script leaves it.
    static void setTestScript(Script script);
    // The alerts shown in test mode, oldest first.
    static QList<Alert> recordedAlerts();
    static void clearRecordedAlerts();
};

} // namespace Platform
