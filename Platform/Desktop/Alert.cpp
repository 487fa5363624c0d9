#include "Platform/Desktop/Alert.h"

#include "Platform/Core/StringTables.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include <mutex>

namespace Platform {

namespace {

struct TestMode {
    std::mutex mutex;
    Alert::Script script;
    QList<Alert> recorded;
};

TestMode& testMode() {
    static TestMode mode;
    return mode;
}

// Runs the script when test mode is on; false when the alert must really be shown.
bool answerFromScript(Alert& alert, Alert::Answer* answer) {
    TestMode& mode = testMode();
    Alert::Script script;
    {
        std::lock_guard lock(mode.mutex);
        if (!mode.script)
            return false;
        script = mode.script;
        mode.recorded << alert;
    }
    *answer = script(alert);
    alert.suppressed = answer->suppressed;
    return true;
}

struct Box {
    QMessageBox* box;
    QList<QAbstractButton*> buttons;
    QCheckBox* check = nullptr;
};

Box makeBox(const Alert& alert, QWidget* parent) {
    Box made;
    made.box = new QMessageBox(parent);
    QMessageBox* box = made.box;
    box->setText(alert.messageText);
    box->setInformativeText(alert.informativeText);
    box->setIcon(alert.style == Alert::Style::Informational ? QMessageBox::Information
                 : alert.style == Alert::Style::Critical    ? QMessageBox::Critical
                                                            : QMessageBox::Warning);
    QStringList titles = alert.buttons;
    if (titles.isEmpty())
        titles << tr(QStringLiteral("Platform"), QStringLiteral("OK"));
    for (int i = 0; i < titles.size(); ++i) {
        const bool cancel = titles[i] == tr(QStringLiteral("Platform"), QStringLiteral("Cancel"));
        QPushButton* button = box->addButton(
            titles[i], i == 0 ? QMessageBox::AcceptRole
                              : (cancel ? QMessageBox::RejectRole : QMessageBox::ActionRole));
        if (i == 0)
            box->setDefaultButton(button);
        if (cancel)
            box->setEscapeButton(button);
        made.buttons << button;
    }
    if (alert.showsSuppressionButton) {
        made.check = new QCheckBox(
            alert.suppressionTitle.isEmpty()
                ? tr(QStringLiteral("Platform"), QStringLiteral("Do not show this message again"))
                : alert.suppressionTitle);
        made.check->setChecked(alert.suppressed);
        box->setCheckBox(made.check);
    }
    return made;
}

int responseOf(const Box& made) {
    const int index = static_cast<int>(made.buttons.indexOf(made.box->clickedButton()));
    // Closing the window answers like the last button, which is where Cancel sits.
    return Alert::kFirstButtonReturn +
           (index >= 0 ? index : static_cast<int>(made.buttons.size()) - 1);
}

} // namespace

int Alert::runModal() {
    Answer answer;
    if (answerFromScript(*this, &answer))
        return answer.response;
    Box made = makeBox(*this, nullptr);
    made.box->exec();
    const int response = responseOf(made);
    if (made.check)
        suppressed = made.check->isChecked();
    delete made.box;
    return response;
}

void Alert::beginSheet(QWidget* window, std::function<void(int, bool)> done) {
    Answer answer;
    if (answerFromScript(*this, &answer)) {
        done(answer.response, answer.suppressed);
        return;
    }
    Box made = makeBox(*this, window);
    made.box->setAttribute(Qt::WA_DeleteOnClose);
    made.box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(made.box, &QMessageBox::finished, made.box, [made, done](int) {
        done(responseOf(made), made.check && made.check->isChecked());
    });
    made.box->open();
}

void Alert::setTestScript(Script script) {
    TestMode& mode = testMode();
    std::lock_guard lock(mode.mutex);
    mode.script = std::move(script);
}

QList<Alert> Alert::recordedAlerts() {
    TestMode& mode = testMode();
    std::lock_guard lock(mode.mutex);
    return mode.recorded;
}

void Alert::clearRecordedAlerts() {
    TestMode& mode = testMode();
    std::lock_guard lock(mode.mutex);
    mode.recorded.clear();
}

} // namespace Platform
