#include "Platform/Desktop/Alert.h"

#include "Platform/Core/StringTables.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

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

QWidget* windowAbove(const QWidget* window) {
    return window->parentWidget() ? window->parentWidget()->window() : nullptr;
}

// Whether a sheet keeps input from a window: the window it sits on, the windows above that
// one, and every other window that belongs to any of them (not the sheet's own).
bool sheetBlocks(const QWidget* sheet, const QWidget* window) {
    for (const QWidget* owner = window; owner; owner = owner->parentWidget())
        if (owner == sheet)
            return false;
    for (const QWidget* candidate = window; candidate; candidate = windowAbove(candidate))
        for (const QWidget* held = windowAbove(sheet); held; held = windowAbove(held))
            if (candidate == held)
                return true;
    return false;
}

// A window the sheet blocks can still be made active: another window of the editor brought
// forward takes the focus, and Qt passes it on to the window under the sheet instead of the
// sheet. The sheet then stays open, drawn inactive, and every key goes to a window that takes
// none: Return and Escape do nothing. While the sheet is open, it takes such an activation.
class SheetKeepsKeyboard : public QObject {
public:
    explicit SheetKeepsKeyboard(QMessageBox* sheet) : QObject(sheet), m_sheet(sheet) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::WindowActivate || !watched->isWidgetType())
            return false;
        const auto* activated = static_cast<QWidget*>(watched);
        if (!activated->isWindow() || !m_sheet->isVisible() ||
            QApplication::activeModalWidget() != m_sheet || !sheetBlocks(m_sheet, activated))
            return false;
        // After Qt has finished this activation; the window manager answers with the sheet's.
        QTimer::singleShot(0, m_sheet, [sheet = m_sheet] {
            if (sheet->isVisible() && !sheet->isActiveWindow())
                sheet->activateWindow();
        });
        return false;
    }

private:
    QMessageBox* m_sheet;
};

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
    if (window)
        new SheetKeepsKeyboard(made.box);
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
