#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class QIODevice;

// A movie's sound playing on the default output. Qt Multimedia and the sound server's client
// are the plug-in's (MovieSoundPlugIn.cpp), loaded at the first movie played with sound, so an
// editor that plays none maps neither.
class MovieSoundOutput {
public:
    virtual ~MovieSoundOutput() = default;
    // The sound played since the start, in microseconds.
    virtual qint64 processedUSecs() const = 0;
    virtual void setVolume(float volume) = 0;
    virtual void stop() = 0;

    // Plays interleaved 32-bit float frames that `feed` gives; `failed` is told (with the
    // reason) when the output stops on an error, and must not delete the output inside the
    // call. Null when there is no output for that format, it does not start, or the plug-in
    // is missing (the loader logs why).
    static MovieSoundOutput* start(QIODevice* feed, int sampleRate, int channels, float volume,
                                   std::function<void(const QString&)> failed);
};
