#pragma once

#include <QVector>

// An open microphone whose input level is metered while it lives. Nothing is played.
class AudioMeter {
public:
    virtual ~AudioMeter() = default;
    // The average power of each channel of each connection of the input, in dBFS, oldest
    // connection first; empty while nothing has been measured.
    virtual QVector<QVector<float>> channelAveragePowerLevels() const = 0;
};
