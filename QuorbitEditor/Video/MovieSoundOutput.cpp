/*
 * Forwards the start of a movie's sound to a function looked up by name in a plug-in.
 */
#include "QuorbitEditor/Video/MovieSoundOutput.h"

#include "Platform/Core/PlugIns.h"

MovieSoundOutput* MovieSoundOutput::start(QIODevice* feed, int sampleRate, int channels,
                                          float volume,
                                          std::function<void(const QString&)> failed) {
    using Start =
        MovieSoundOutput* (*)(QIODevice*, int, int, float, std::function<void(const QString&)>*);
    // Looked up once, at the first call; a failed lookup is kept too, so later calls give null
    // without another try.
    static const auto startOutput = Platform::PlugIns::resolveAs<Start>(
        QStringLiteral("QuorbitMovieSound.so"), "quorbitStartMovieSound");
    // `failed` is this call's own parameter, so the plug-in has to take its contents before
    // returning.
    return startOutput ? startOutput(feed, sampleRate, channels, volume, &failed) : nullptr;
}
