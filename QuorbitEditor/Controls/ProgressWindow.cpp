/*
 * Builds a small progress dialog in code and lets a job on another thread steer it. Message,
 * percentage and close calls are queued to the main thread, and each queued call holds a shared
 * reference, so the object has to be owned by a shared_ptr. Showing picks one of two forms, a
 * sheet on the provided parent or a centred window, and closing takes a different route for each.
 * Dismissing the dialog becomes a cancel request, which runs the owner's action and then closes; a
 * delayed show first checks that the job still needs it.
 */
#include "QuorbitEditor/Controls/ProgressWindow.h"

#include <QCoreApplication>

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

ProgressWindow::ParentWindowProvider& parentProvider() {
    static ProgressWindow::ParentWindowProvider provider;
    return provider;
}

Platform::Clock*& delayClock() {
    static Platform::Clock* clock = nullptr;
    return clock;
}

// Escape and the title bar's close button reach a dialog as reject(). A job's sheet must not
// vanish while the job runs on unseen: with Cancel offered they mean Cancel, without it
// nothing; only the job itself closes the sheet. The application's quit closes every window
// itself (not spontaneously): then the job is cancelled and the sheet goes, or a sheet left up
// would stop the quit.
class ProgressDialog : public QDialog {
public:
    std::function<void()> onDismiss;
    bool closingForTheJob = false;

    void closeEvent(QCloseEvent* event) override {
        if (!event->spontaneous() && !closingForTheJob) {
            if (onDismiss)
                onDismiss();
            // QDialog::closeEvent calls the virtual reject(), which hides the dialog only while
            // this flag is up; with it down the dialog stays and Qt ignores the close.
            closingForTheJob = true;
            QDialog::closeEvent(event);
            closingForTheJob = false;
            return;
        }
        QDialog::closeEvent(event);
    }

    void reject() override {
        if (closingForTheJob) {
            QDialog::reject();
            return;
        }
        if (onDismiss)
            onDismiss();
    }
};

} // namespace

void ProgressWindow::setParentWindowProvider(ParentWindowProvider provider) {
    parentProvider() = std::move(provider);
}

void ProgressWindow::setClock(Platform::Clock* clock) {
    delayClock() = clock;
}

ProgressWindow::ProgressWindow() {
    // The layout "ProgressWindow": message, secondary text, bar and Cancel.
    auto* dialog = new ProgressDialog;
    dialog->onDismiss = [this] {
        if (m_allowCancel)
            cancelPressed();
    };
    m_window = dialog;
    m_window->setObjectName(QStringLiteral("ProgressWindow"));
    m_window->setFixedWidth(420);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(20, 18, 20, 16);
    m_textField = new QLabel(m_window);
    QFont bold = m_textField->font();
    bold.setBold(true);
    m_textField->setFont(bold);
    m_textField->setWordWrap(true);
    m_progressBar = new QProgressBar(m_window);
    m_progressBar->setRange(0, 100);
    m_progressBar->setTextVisible(false);
    m_progressField = new QLabel(m_window);
    m_cancelButton = new QPushButton(
        Platform::tr(QStringLiteral("Localizable"), QStringLiteral("Cancel")), m_window);
    m_cancelButton->setVisible(false);
    layout->addWidget(m_textField);
    layout->addWidget(m_progressBar);
    layout->addWidget(m_progressField);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
    QObject::connect(m_cancelButton, &QPushButton::clicked, m_window, [this] { cancelPressed(); });
    QObject::connect(m_window, &QDialog::finished, m_window,
                     [this](int result) { m_modalResponse = result; });
    // The sheet wears the interface theme, as the window it lies on does.
    applyTheme();
    m_themeObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
        [this](const Platform::Notification&) { applyTheme(); });
}

void ProgressWindow::applyTheme() {
    // Once shown as a sheet the dialog belongs to its parent and is deleted with it; the QPointer
    // then reads null.
    if (m_window)
        m_window->setPalette(KRKThemeManager::sharedInstance().popoverAppearance());
}

ProgressWindow::~ProgressWindow() {
    // While the application ends, the last reference may go with a still-queued update that
    // Qt destroys under its posted-event lock: posting a deletion then would wait on that
    // lock for ever. The ending application takes the window with it.
    if (QCoreApplication::closingDown())
        return;
    // The cancel action may drop the last reference from inside the window's own signal.
    if (m_window)
        m_window->deleteLater();
}

std::shared_ptr<ProgressWindow> ProgressWindow::progressWindowWithMessage(const QString& message,
                                                                          bool allowCancel) {
    auto controller = std::make_shared<ProgressWindow>();
    controller->setAllowCancel(allowCancel);
    // Set directly, as setMessage would only queue the text and the sheet could first appear
    // without it.
    controller->m_textField->setText(message);
    controller->m_wasCancelled = false;
    controller->m_progressBar->setRange(0, 100);
    controller->m_delayInSeconds = 1;
    controller->m_threshold = 50.0;
    return controller;
}

std::shared_ptr<ProgressWindow> ProgressWindow::showWindowWithMessage(const QString& message,
                                                                      bool allowCancel) {
    auto controller = progressWindowWithMessage(message, allowCancel);
    controller->showProgressWindow();
    return controller;
}

void ProgressWindow::runWithSheet(const QString& message, std::function<void()> work) {
    struct Run {
        bool done = false;
        QEventLoop* loop = nullptr;
    };
    auto run = std::make_shared<Run>();
    const auto sheet = showWindowWithMessage(message, false);
    sheet->setIndeterminate(true);
    Platform::DispatchQueue::global()->async([work = std::move(work), run] {
        work();
        // Completion is handed to the main queue, where the caller of this method waits, so done
        // and loop are touched on one thread and need no lock.
        Platform::DispatchQueue::main()->async([run] {
            run->done = true;
            if (run->loop)
                run->loop->quit();
        });
    });
    // If completion has already run, the loop must not start: its quit would never come.
    if (!run->done) {
        QEventLoop loop;
        run->loop = &loop;
        loop.exec();
        run->loop = nullptr;
    }
    // This only queues the close, and the queued call keeps the controller after sheet goes out of
    // scope.
    sheet->closeWindow();
}

std::shared_ptr<ProgressWindow>
ProgressWindow::showDeterminateWindowWithMessage(const QString& message, bool allowCancel) {
    auto controller = showWindowWithMessage(message, allowCancel);
    controller->m_progressBar->setRange(0, 100);
    return controller;
}

void ProgressWindow::setAllowCancel(bool allow) {
    m_allowCancel = allow;
    // Withheld by hiding it.
    m_cancelButton->setVisible(allow);
}

void ProgressWindow::showProgressWindow() {
    QWidget* parent = parentProvider() ? parentProvider()() : nullptr;
    m_modalResponse = 0;
    if (parent) {
        m_window->setParent(parent, Qt::Sheet);
        m_window->setWindowModality(Qt::WindowModal);
        m_shownAsSheet = true;
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        m_window->adjustSize();
        // Subtracting the window's own centre turns the screen's centre into a top-left corner: on
        // 1920 by 1080 free pixels, a 420 by 120 window goes to (959 - 209, 539 - 59), or (750,
        // 480).
        m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    }
    m_window->open();
}

bool ProgressWindow::delayedShowProgressIsNecessary() const {
    // With the threshold at 50, a job at 30 gets its sheet and one at 60 is left to finish
    // without; a cancelled job, or one with a nonzero dialog result, gets none.
    return !m_wasCancelled && m_modalResponse == 0 && m_value < m_threshold;
}

void ProgressWindow::delayedShowProgressWindow() {
    // A weak reference, so that a waiting timer doesn't keep the controller of a finished job
    // alive; if it is gone, nothing is shown.
    std::weak_ptr<ProgressWindow> weak = weak_from_this();
    Platform::Clock& clock = delayClock() ? *delayClock() : Platform::Clock::system();
    clock.after(std::chrono::seconds(m_delayInSeconds), [weak] {
        if (std::shared_ptr<ProgressWindow> controller = weak.lock())
            if (controller->delayedShowProgressIsNecessary())
                controller->showProgressWindow();
    });
}

void ProgressWindow::afterDelayOfShowProgressIfValueLessThan(qint64 seconds, double threshold) {
    // Both are stored before the timer starts: the delay is read at once, the threshold when the
    // time is up.
    m_delayInSeconds = seconds;
    m_threshold = threshold;
    delayedShowProgressWindow();
}

void ProgressWindow::onMain(std::function<void(ProgressWindow&)> work) {
    // Each queued call keeps the controller until it has run.
    std::shared_ptr<ProgressWindow> self = shared_from_this();
    Platform::DispatchQueue::main()->async([self, work = std::move(work)] { work(*self); });
}

void ProgressWindow::setMessage(const QString& message) {
    onMain([message](ProgressWindow& w) {
        w.m_textField->setText(message);
        // repaint() draws at once, so the text shows even if the main thread stays busy
        // afterwards.
        w.m_window->repaint();
    });
}

void ProgressWindow::setProgressMessage(const QString& message) {
    onMain([message](ProgressWindow& w) {
        w.m_progressField->setText(message);
        w.m_window->repaint();
    });
}

void ProgressWindow::percentageCompleted(float percent) {
    onMain([percent](ProgressWindow& w) { w.updateProgressValue(double(percent)); });
}

// Touches the widgets on the calling thread, so a worker goes through percentageCompleted. A value
// of 49.9 shows as 49 and still counts as below a threshold of 50.
void ProgressWindow::updateProgressValue(double value) {
    if (m_progressBar->maximum() == 0)
        m_progressBar->setRange(0, 100);
    // The bar shows whole per cent; the threshold test reads the exact value.
    m_value = value;
    m_progressBar->setValue(int(value));
    m_progressBar->repaint();
}

void ProgressWindow::setIndeterminate(bool indeterminate) {
    onMain([indeterminate](ProgressWindow& w) {
        // A range of 0 to 0 is what makes QProgressBar show a busy indicator; the next reported
        // value restores 0 to 100.
        if (indeterminate)
            w.m_progressBar->setRange(0, 0);
        else
            w.m_progressBar->setRange(0, 100);
    });
}

void ProgressWindow::closeWindow() {
    onMain([](ProgressWindow& w) {
        if (w.m_shownAsSheet && w.m_window->isVisible()) {
            // done(1) hides the sheet without a close event and reports 1 through finished, which
            // lands in m_modalResponse.
            w.m_window->done(1);
        } else {
            auto* dialog = static_cast<ProgressDialog*>(w.m_window.data());
            // Without the flag, closeEvent would take this close for the application's quit and
            // run the cancel path.
            dialog->closingForTheJob = true;
            w.m_window->close();
            dialog->closingForTheJob = false;
        }
    });
}

void ProgressWindow::cancelPressed() {
    // Raised before the action runs, so the action already sees wasCancelled() as true.
    m_wasCancelled = true;
    std::weak_ptr<ProgressWindow> weak = weak_from_this();
    // The copy keeps the callable alive if the action replaces it or drops the controller, which
    // the weak reference then detects.
    if (std::function<void()> action = m_onCancelAction)
        action();
    if (std::shared_ptr<ProgressWindow> controller = weak.lock())
        controller->closeWindow();
}
