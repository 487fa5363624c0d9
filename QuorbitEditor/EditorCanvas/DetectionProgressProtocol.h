#pragma once

#include <QString>

#include <functional>

// The sheet a Smart Move detection reports into, its bar spread over stages (each detection
// on an image counts two: text recognition, then object detection). Reports and questions
// come from the detecting thread; the sheet moves on the main queue itself. The editor's
// text-recognition commands make it (OCRCommandsProtocol), so the canvas does not link the
// recognition engine.
class DetectionProgressProtocol {
public:
    virtual ~DetectionProgressProtocol() = default;
    virtual void setNumStages(int stages) = 0;
    virtual int numStages() const = 0;
    virtual void nextStage() = 0;
    virtual void progressReport(int percentage) = 0;
    // The overall progress over every stage, 0 to 100.
    virtual double calcReportedProgress() const = 0;
    virtual void setMessage(const QString& message) = 0;
    virtual bool wasCancelled() const = 0;
    // Run (on the main queue) when Cancel is pressed.
    virtual void setOnCancelAction(std::function<void()> action) = 0;
    // What the Cancel button does: marks the sheet cancelled and runs the cancel action.
    virtual void cancelPressed() = 0;
    // Main thread.
    virtual void show() = 0;
    virtual void close() = 0;
};
