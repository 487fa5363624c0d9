#pragma once

#include <QToolButton>

// The toggle of one sound source of a recording. It looks pressed, its title plain, while the
// source goes into the recording, and raised with its title struck through while it does not,
// whichever way its checked state reads: the microphone's toggle is checked while it is
// muted, the system sound's while it is recorded. Side by side the two then read alike.
class AudioSourceToggle : public QToolButton {
public:
    enum class WhenChecked { Mutes, Records };

    AudioSourceToggle(WhenChecked meaning, QWidget* parent = nullptr);

    // Whether the source is recorded as the toggle stands now.
    bool records() const { return isChecked() == (m_meaning == WhenChecked::Records); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WhenChecked m_meaning;
};
