#pragma once

#include "Platform/Core/ObserverToken.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace Platform {
class Clock;
}

// The editor's progress sheet: a message, a secondary text, a bar (0 to 100) and Cancel,
// shown as a sheet on the editor window at once or only when a job is still running after a
// delay. The setters may be called from any thread; their work runs on the main queue in the
// order of the calls.
class ProgressWindow : public std::enable_shared_from_this<ProgressWindow> {
public:
    // The window sheets go on; the editor installs its own.
    using ParentWindowProvider = std::function<QWidget*()>;

    static std::shared_ptr<ProgressWindow> progressWindowWithMessage(const QString& message,
                                                                     bool allowCancel);
    static std::shared_ptr<ProgressWindow> showWindowWithMessage(const QString& message,
                                                                 bool allowCancel = false);
    static std::shared_ptr<ProgressWindow> showDeterminateWindowWithMessage(const QString& message,
                                                                            bool allowCancel);
    static void setParentWindowProvider(ParentWindowProvider provider);
    // Runs `work` on a worker under an indeterminate sheet of `message` without Cancel, shown
    // at once, while a local loop keeps the windows painting and the session bus answered;
    // returns once the work is done. For a job a person waits on and may not run twice at once;
    // the work touches nothing the main thread uses meanwhile.
    static void runWithSheet(const QString& message, std::function<void()> work);
    // The clock delayed shows wait on (the system clock unless a test sets another).
    static void setClock(Platform::Clock* clock);

    ProgressWindow();
    virtual ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    QDialog* window() const { return m_window; }
    QProgressBar* progressBar() const { return m_progressBar; }
    QLabel* textField() const { return m_textField; }
    QLabel* progressField() const { return m_progressField; }
    QPushButton* cancelButton() const { return m_cancelButton; }

    bool wasCancelled() const { return m_wasCancelled; }
    bool allowCancel() const { return m_allowCancel; }
    void setAllowCancel(bool allow);
    void setOnCancelAction(std::function<void()> action) { m_onCancelAction = std::move(action); }
    qint64 modalResponse() const { return m_modalResponse; }
    qint64 delayInSeconds() const { return m_delayInSeconds; }
    void setDelayInSeconds(qint64 seconds) { m_delayInSeconds = seconds; }
    double delayedProgressThreshold() const { return m_threshold; }
    void setDelayedProgressThreshold(double threshold) { m_threshold = threshold; }

    void showProgressWindow();
    void delayedShowProgressWindow();
    void afterDelayOfShowProgressIfValueLessThan(qint64 seconds, double threshold);
    bool delayedShowProgressIsNecessary() const;
    double progressValue() const { return m_value; }

    void setMessage(const QString& message);
    void setProgressMessage(const QString& message);
    void percentageCompleted(float percent);
    void updateProgressValue(double value);
    void setIndeterminate(bool indeterminate);
    void closeWindow();
    void cancelPressed();
    // Part of the converter's progress interface; nothing to do.
    void convertedMP4FilePath(const QString&) {}

private:
    void onMain(std::function<void(ProgressWindow&)> work);
    void applyTheme();

    QPointer<QDialog> m_window;
    QPointer<QProgressBar> m_progressBar;
    QPointer<QLabel> m_textField;
    QPointer<QLabel> m_progressField;
    QPointer<QPushButton> m_cancelButton;
    std::atomic<bool> m_wasCancelled{false};
    std::atomic<bool> m_allowCancel{false};
    std::function<void()> m_onCancelAction;
    std::atomic<qint64> m_modalResponse{0};
    qint64 m_delayInSeconds = 1;
    double m_threshold = 50.0;
    double m_value = 0.0;
    bool m_shownAsSheet = false;
    Platform::ObserverToken m_themeObservation;
};
