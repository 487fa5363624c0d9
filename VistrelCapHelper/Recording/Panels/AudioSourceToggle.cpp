#include "VistrelCapHelper/Recording/Panels/AudioSourceToggle.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

AudioSourceToggle::AudioSourceToggle(WhenChecked meaning, QWidget* parent)
    : QToolButton(parent), m_meaning(meaning) {
    setCheckable(true);
}

void AudioSourceToggle::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style draws a checked button pressed: the state it is given is whether the sound
    // is recorded, not whether the button is checked.
    option.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_Raised);
    if (records()) {
        option.state |= QStyle::State_On;
    } else {
        option.state |= QStyle::State_Off;
        if (!isDown())
            option.state |= QStyle::State_Raised;
        option.font.setStrikeOut(true);
    }
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}
