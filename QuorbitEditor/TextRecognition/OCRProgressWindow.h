#pragma once

#include "Libraries/TextRecognition/OCRProgressProtocol.h"
#include "QuorbitEditor/Controls/ProgressWindow.h"

#include <QVector>

#include <mutex>

// The progress sheet of a recognition, its bar spread over stages (Edit Text: recognition,
// object detection, conversion). Reports come on the recognising threads; the bar moves on
// the main queue.
class OCRProgressWindow : public ProgressWindow, public OCRProgressProtocol {
public:
    static std::shared_ptr<OCRProgressWindow> create(const QString& message, bool allowCancel);

    void setNumStages(int stages);
    int numStages() const;
    int stage() const;
    void setStageProgress(double percentage);
    double sumReportedProgress() const;
    double calcReportedProgress() const;
    void nextStage();
    void nextStageWithMessage(const QString& message);

    // OCRProgressProtocol.
    void progressReport(int percentage) override;
    bool shouldCancelRecognition() const override { return wasCancelled(); }

private:
    mutable std::mutex m_mutex;
    QVector<double> m_reportedProgress{0.0};
    int m_stage = 0;
};
