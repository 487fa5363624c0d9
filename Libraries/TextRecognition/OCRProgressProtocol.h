#pragma once

// The listener of one recognition. Reports come on the recognising thread; a listener that
// shows them moves to the main queue itself.
class OCRProgressProtocol {
public:
    virtual ~OCRProgressProtocol() = default;
    virtual void progressReport(int percentage) = 0;
    // Asked with every progress event of the engine; true stops the recognition, which then
    // answers nothing.
    virtual bool shouldCancelRecognition() const { return false; }
};
