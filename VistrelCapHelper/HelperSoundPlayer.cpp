/*
 * Plays the capture sounds by name, keeping one loaded effect per name in m_effects and emitting
 * finishedPlaying() when a sound stops. When a sound cannot be heard, the reason goes to silent()
 * and the caller gets no error.
 */
#include "VistrelCapHelper/HelperSoundPlayer.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

HelperSoundPlayer::HelperSoundPlayer() = default;

HelperSoundPlayer::~HelperSoundPlayer() = default;

QString HelperSoundPlayer::resourceForSound(const QString& name) {
    if (name == QLatin1String("VistrelCountdown.aif"))
        return QStringLiteral("VistrelCountdown.wav");
    if (name == QLatin1String("shutter"))
        return QStringLiteral("shutter.wav");
    return {};
}

void HelperSoundPlayer::silent(const QString& why) {
    // Only the first reason is logged; later ones are dropped even when they differ, so repeated
    // countdowns do not fill the log.
    if (m_toldSilent)
        return;
    m_toldSilent = true;
    Platform::log(QStringLiteral("Capture sounds are silent: %@"), why);
}

void HelperSoundPlayer::play(const QString& name) {
    const QString file = Platform::Bundle::main().resourcePath(resourceForSound(name));
    if (resourceForSound(name).isEmpty() || !QFileInfo(file).isFile()) {
        silent(QStringLiteral("no sound named ") + name);
        return;
    }
    // Outputs are looked up on each call and before an effect is made, so a sound can be heard
    // once an output appears.
    if (QMediaDevices::audioOutputs().isEmpty()) {
        silent(QStringLiteral("no sound server answers"));
        return;
    }
    // The reference points into m_effects, so the assignment below also stores the new effect
    // there.
    QSoundEffect*& effect = m_effects[name];
    if (!effect) {
        // Loaded once and kept, as each countdown plays the same sound again.
        effect = new QSoundEffect(this);
        effect->setSource(QUrl::fromLocalFile(file));
        effect->setVolume(1.0);
        connect(effect, &QSoundEffect::statusChanged, this, [this, effect] {
            if (effect->status() == QSoundEffect::Error)
                silent(QStringLiteral("the sound server refused the sound"));
        });
        // The signal comes at the start and at the stop; the test lets only the stop through.
        connect(effect, &QSoundEffect::playingChanged, this, [this, effect, name] {
            if (!effect->isPlaying())
                emit finishedPlaying(name);
        });
    }
    effect->play();
}
