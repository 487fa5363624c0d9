#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/VideoComposition.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QTimer>

#include <memory>

class MovieSoundOutput;

// Plays one composition: a decode thread reads its pictures ahead into a short queue and the
// main thread shows each when its time comes, reporting the time every 1/60 s. Where the
// composition has a video composition (an animated GIF), its pictures are shown instead of
// the tracks' own. Seeks are exact: the picture shown is the one showing at that time.
// Where the composition has sound, it plays through the default audio output and the sound
// played is the clock; with no sound, or no output to play it, a monotonic timer is.
// Everything but the decoding runs on the thread that made the player.
class MoviePlayer : public QObject {
    Q_OBJECT
public:
    enum class Status { Unknown, ReadyToPlay, Failed };
    using MediaTime = Platform::Media::MediaTime;
    static constexpr int kQueueLength = 8;
    static constexpr int kReportIntervalMs = 1000 / 60;

    explicit MoviePlayer(QObject* parent = nullptr);
    ~MoviePlayer() override;

    // Replaces what plays, from time zero, paused; nothing plays with no composition. The
    // status becomes ReadyToPlay (or Failed) in a later turn of the event loop.
    void
    setComposition(std::shared_ptr<const Platform::Media::Composition> composition,
                   std::shared_ptr<Platform::Media::VideoComposition> videoComposition = nullptr);
    std::shared_ptr<const Platform::Media::Composition> composition() const {
        return m_composition;
    }
    Status status() const { return m_status; }
    const Platform::Error& error() const { return m_error; }

    void play();
    void pause();
    bool isPlaying() const { return m_playing; }
    // Zero until ready.
    MediaTime duration() const;
    MediaTime currentTime() const;
    // Exact, with no tolerance either way; clamped to the timeline.
    void seek(const MediaTime& time);
    // Pauses and moves one frame (of the nominal frame rate) either way.
    void stepByCount(int frames);
    double frameRate() const { return m_frameRate; }
    float volume() const { return m_volume; }
    void setVolume(float volume);

    // The size the pictures are shown at (device pixels; empty: their own). Where it is
    // smaller than the movie the pictures are decoded at that size (a size of another shape
    // gets the movie's shape inside it), never larger than their own; a change reopens the
    // decoding at the time showing once the sizes have settled for kResizeSettleMs.
    static constexpr int kResizeSettleMs = 150;
    void setPictureSize(QSize shown);
    // What the pictures are decoded at now; empty for their own size.
    QSize decodedSize() const { return m_decodedSize; }

    // The picture showing now (premultiplied BGRA); null before the first one arrives.
    const QImage& currentFrame() const { return m_frame; }
    // How many shown pictures came more than one frame interval late since playing began.
    int lateFrameCount() const { return m_lateFrames; }
    int shownFrameCount() const { return m_shownFrames; }
    // Whether the sound's output is the clock now (it is only while playing).
    bool isClockedBySound() const { return m_sink != nullptr; }

signals:
    void statusChanged(MoviePlayer::Status status);
    void frameChanged();
    // Every 1/60 s while a composition is loaded.
    void timeReported(const Platform::Media::MediaTime& time);
    void didPlayToEnd();

private:
    class Decoder;
    class SoundFeed;
    void tick();
    void startSound();
    QSize decodedSizeFor(QSize shown) const;
    void applyPictureSize();
    void stopSound();
    double clockSeconds() const;
    void takeFrames();

    std::shared_ptr<const Platform::Media::Composition> m_composition;
    std::unique_ptr<Decoder> m_decoder;
    Status m_status = Status::Unknown;
    Platform::Error m_error;
    QTimer m_timer;
    QTimer m_resize;
    bool m_playing = false;
    // The clock: seconds at the last start or seek, and the time since while playing.
    double m_baseSeconds = 0;
    QElapsedTimer m_sinceStart;
    // With sound: the sound played since the start, and when that last moved on, to run the
    // clock smoothly between the output's reports (never backwards).
    std::unique_ptr<SoundFeed> m_sound;
    std::unique_ptr<MovieSoundOutput> m_sink;
    mutable qint64 m_soundUSecs = 0;
    mutable QElapsedTimer m_soundMoved;
    mutable double m_lastClock = 0;
    double m_durationSeconds = 0;
    std::int32_t m_timescale = 600;
    double m_frameRate = 30;
    float m_volume = 1.0f;
    bool m_hasVideoComposition = false;
    QSize m_shownSize;
    QSize m_decodedSize;
    QImage m_frame;
    double m_frameSeconds = -1; // the shown picture's time
    quint64 m_generation = 0;   // pictures from before the last seek are dropped
    bool m_awaitingSeekFrame = false;
    int m_lateFrames = 0;
    int m_shownFrames = 0;
};
