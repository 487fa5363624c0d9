#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class QSoundEffect;

// Plays the helper's short capture sounds ("VistrelCountdown.aif" and "shutter", our own
// recordings among the resources) through the sound server. Without a server that answers,
// or without the sound, nothing is heard and that is logged once. Main thread.
class HelperSoundPlayer : public QObject {
    Q_OBJECT
public:
    HelperSoundPlayer();
    ~HelperSoundPlayer() override;

    // The resource file that stands for a sound name; empty for an unknown name.
    static QString resourceForSound(const QString& name);
    void play(const QString& name);
    // Whether a sound could not be heard (and that was logged).
    bool isSilent() const { return m_toldSilent; }
    // The effect of a sound once it has been played (for tests).
    QSoundEffect* effect(const QString& name) const { return m_effects.value(name); }

signals:
    void finishedPlaying(const QString& name);

private:
    void silent(const QString& why);

    QHash<QString, QSoundEffect*> m_effects;
    bool m_toldSilent = false;
};
