/*
 * Builds the whole debug window in its constructor and leaves the work to the delegate. Changes in
 * the rectangle's fields are written to the delegate at once, and a button click calls one of its
 * actions. The scale field and the system-audio box have no connection here; the delegate receives
 * pointers to them at the end. The window keeps a reference to the delegate, which must therefore
 * outlive it.
 */
#include "VistrelRecorder/RecorderDebugWindow.h"

#include "VistrelRecorder/VistrelRecorderAppDelegate.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

RecorderDebugWindow::RecorderDebugWindow(VistrelRecorderAppDelegate& delegate)
    : m_delegate(delegate) {
    setWindowTitle(QStringLiteral("Vistrel Recorder"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const char* names[4] = {"Origin X", "Origin Y", "Width", "Height"};
    const double values[4] = {delegate.captureOriginX(), delegate.captureOriginY(),
                              delegate.captureWidth(), delegate.captureHeight()};
    for (int i = 0; i < 4; ++i) {
        auto* field = new QDoubleSpinBox;
        // The range has to come before the value: a new QDoubleSpinBox stops at 99.99 and would
        // cut a width of 1024 down to that. Negative origins need the lower bound.
        field->setRange(-100000, 100000);
        field->setValue(values[i]);
        form->addRow(QString::fromLatin1(names[i]), field);
        m_fields[i] = field;
        // Connected after setValue, so filling in the starting value does not write it back to the
        // delegate. `i` is captured by value, which ties each field to its own setter.
        connect(field, &QDoubleSpinBox::valueChanged, this, [this, i](double value) {
            switch (i) {
            case 0:
                m_delegate.setCaptureOriginX(value);
                break;
            case 1:
                m_delegate.setCaptureOriginY(value);
                break;
            case 2:
                m_delegate.setCaptureWidth(value);
                break;
            default:
                m_delegate.setCaptureHeight(value);
                break;
            }
        });
    }
    m_scale = new QLineEdit(QStringLiteral("1.0"));
    form->addRow(QStringLiteral("Scale"), m_scale);
    m_systemAudio = new QCheckBox(QStringLiteral("System Audio"));
    form->addRow(QString(), m_systemAudio);
    // The widgets were made without a parent; adding their layout to the window's layout makes the
    // window their owner.
    layout->addLayout(form);
    auto* buttons = new QGridLayout;
    const struct {
        const char* title;
        void (VistrelRecorderAppDelegate::*action)();
    } actions[] = {
        {"Start", &VistrelRecorderAppDelegate::startRecording},
        {"Stop", &VistrelRecorderAppDelegate::stopRecording},
        {"Pause", &VistrelRecorderAppDelegate::pauseRecording},
        {"Resume", &VistrelRecorderAppDelegate::resumeRecording},
        {"Toggle Mute", &VistrelRecorderAppDelegate::toggleMute},
        {"Toggle System Audio", &VistrelRecorderAppDelegate::toggleEnableSystemAudio},
        {"Open Output Folder", &VistrelRecorderAppDelegate::openOutputFolder},
    };
    int index = 0;
    for (const auto& entry : actions) {
        auto* button = new QPushButton(QString::fromLatin1(entry.title));
        // The member pointer is copied into the closure because the table is gone once the
        // constructor returns, long before a click.
        connect(button, &QPushButton::clicked, this,
                [this, action = entry.action] { (m_delegate.*action)(); });
        // Two buttons to a row: index 3 lands in row 1, column 1, and the seventh button, index 6,
        // alone in row 3.
        buttons->addWidget(button, index / 2, index % 2);
        ++index;
    }
    layout->addLayout(buttons);
    delegate.setDebugControls(m_scale, m_systemAudio);
}
