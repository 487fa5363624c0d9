#pragma once

#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class VistrelRecorderAppDelegate;

// The window `-ShowDebugUI YES` shows: the capture rectangle, the scale and the system-audio
// switch, and buttons that record by hand through the delegate's actions.
class RecorderDebugWindow : public QWidget {
public:
    explicit RecorderDebugWindow(VistrelRecorderAppDelegate& delegate);

    QLineEdit* scaleTextField() const { return m_scale; }
    QCheckBox* systemAudioCheckBoxButton() const { return m_systemAudio; }

private:
    VistrelRecorderAppDelegate& m_delegate;
    QDoubleSpinBox* m_fields[4] = {};
    QLineEdit* m_scale = nullptr;
    QCheckBox* m_systemAudio = nullptr;
};
