/*
 * Spreads one progress bar over several stages: a report overwrites the current stage's
 * percentage, and the mean over the stages goes to the bar. Stages advance one at a time, and
 * setting their number starts again from the first.
 */
#include "QuorbitEditor/TextRecognition/OCRProgressWindow.h"

#include <numeric>

std::shared_ptr<OCRProgressWindow> OCRProgressWindow::create(const QString& message,
                                                             bool allowCancel) {
    auto window = std::make_shared<OCRProgressWindow>();
    window->setAllowCancel(allowCancel);
    window->setMessage(message);
    window->setIndeterminate(false);
    return window;
}

void OCRProgressWindow::setNumStages(int stages) {
    std::lock_guard lock(m_mutex);
    // At least one slot, so that m_stage is a valid index and the mean never divides by zero.
    m_reportedProgress = QVector<double>(std::max(stages, 1), 0.0);
    m_stage = 0;
}

int OCRProgressWindow::numStages() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_reportedProgress.size());
}

int OCRProgressWindow::stage() const {
    std::lock_guard lock(m_mutex);
    return m_stage;
}

void OCRProgressWindow::setStageProgress(double percentage) {
    std::lock_guard lock(m_mutex);
    m_reportedProgress[m_stage] = percentage;
}

double OCRProgressWindow::sumReportedProgress() const {
    std::lock_guard lock(m_mutex);
    return std::accumulate(m_reportedProgress.begin(), m_reportedProgress.end(), 0.0);
}

double OCRProgressWindow::calcReportedProgress() const {
    // Both calls take m_mutex themselves, and std::mutex is not recursive, so no lock is held
    // here. Three stages at 100, 50 and 0 give 50.
    return sumReportedProgress() / numStages();
}

void OCRProgressWindow::nextStage() {
    std::lock_guard lock(m_mutex);
    if (m_stage + 1 < m_reportedProgress.size())
        ++m_stage;
}

void OCRProgressWindow::nextStageWithMessage(const QString& message) {
    setMessage(message);
    nextStage();
}

void OCRProgressWindow::progressReport(int percentage) {
    setStageProgress(percentage);
    percentageCompleted(static_cast<float>(calcReportedProgress()));
}
