/*
 * Stands in for the recorder process, the countdown and the on-screen controls, so that a
 * recording can be driven in a test with no process started and nothing drawn. The test and the
 * link share one script: the test sets the answers beforehand, and the link writes its calls and
 * state back into it. Connecting comes first, since the commands and most polls answer as failed
 * until the script is marked connected. The countdown moves only through the clock it is given and
 * reports to its delegate, while the controls run their completions before returning.
 */
#pragma once

#include "VistrelCapHelper/Recording/RecorderLink.h"

#include <QStringList>

#include <memory>

// A recorder that answers from its script and writes down what it was asked, in order.
struct FakeRecorderScript {
    bool launches = true;
    RecorderLink::ConnectResult connect = RecorderLink::ConnectResult::Connected;
    // Three outcomes can be scripted: true, false, or none for a pause that got no answer.
    std::optional<bool> pauseAnswer = true;
    double duration = 3.0;
    QString videoPath = QStringLiteral("/tmp/recording.mp4");
    // A call of this name answers none, as a recorder that stopped answering does.
    QString failing;
    // When set, stopRecording fails with this reason of the recorder's own.
    Platform::Error stopError;
    // When set, prepareRecording fails with this reason of the recorder's own.
    Platform::Error prepareError;

    // Commands in call order, method word first and arguments after it. Launching, terminating and
    // polling leave no entry here.
    QStringList calls;
    QStringList launchArguments;
    // Kept from launch so that a test can fire the recorder's events itself; the fake fires none
    // of them.
    RecorderLink::Events events;
    bool connected = false;
    bool recording = false;
    int terminations = 0;
};

class FakeRecorderLink : public RecorderLink {
public:
    explicit FakeRecorderLink(std::shared_ptr<FakeRecorderScript> script)
        : m_s(std::move(script)) {}

    // Arguments and events are stored even when the scripted launch fails. Launching does not
    // connect.
    bool launch(const QStringList& arguments, Events events) override {
        m_s->launchArguments = arguments;
        m_s->events = std::move(events);
        return m_s->launches;
    }
    ConnectResult connect(const QString& name) override {
        // Written down directly, because ok() would refuse a call made before the connection
        // exists.
        m_s->calls << QStringLiteral("connect ") + name;
        // Any result other than Connected also clears an earlier connection.
        m_s->connected = m_s->connect == ConnectResult::Connected;
        return m_s->connect;
    }
    bool isConnected() const override { return m_s->connected; }
    void terminate() override {
        m_s->connected = false;
        ++m_s->terminations;
    }
    bool setDirectoryURL(const QString& folder) override {
        return ok(QStringLiteral("setDirectoryURL ") + folder);
    }
    bool enableCrashReporting() override { return ok(QStringLiteral("enableCrashReporting")); }
    bool prepareRecording(const QRectF& r, double scale, const QString& audioID, bool cursor,
                          bool muted, bool systemAudio, bool available,
                          Platform::Error* error) override {
        // A scripted error wins over the connection state and `failing`, and leaves the bare word
        // "prepare" without arguments.
        if (!m_s->prepareError.isNull()) {
            m_s->calls << QStringLiteral("prepare");
            return Platform::fail(error, m_s->prepareError);
        }
        // The word to put in `failing` is "prepare", not the method's name. A rectangle at 10, 20
        // of 300 by 200 at scale 2 begins "prepare {{10, 20}, {300, 200}} scale 2"; flags appear
        // as 1 or 0.
        return ok(
            QStringLiteral(
                "prepare {{%1, %2}, {%3, %4}} scale %5 mic '%6' cursor %7 muted %8 system %9/%10")
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height())
                .arg(scale)
                .arg(audioID)
                .arg(cursor)
                .arg(muted)
                .arg(systemAudio)
                .arg(available));
    }
    bool startRecording() override {
        // The assignment is intended: a refused start also leaves `recording` false.
        return (m_s->recording = ok(QStringLiteral("startRecording")));
    }
    bool stopRecording(Platform::Error* error) override {
        // Cleared before the answer is known, so a failed stop still ends the recording. `error`
        // is filled only from stopError, not when the call itself goes unanswered.
        m_s->recording = false;
        if (!ok(QStringLiteral("stopRecording")))
            return false;
        return m_s->stopError.isNull() || Platform::fail(error, m_s->stopError);
    }
    bool cancelRecording() override {
        m_s->recording = false;
        return ok(QStringLiteral("cancelRecording"));
    }
    std::optional<bool> pauseRecording() override {
        if (!ok(QStringLiteral("pauseRecording")))
            return std::nullopt;
        return m_s->pauseAnswer;
    }
    bool resumeRecording() override { return ok(QStringLiteral("resumeRecording")); }
    bool setMuted(bool muted) override { return ok(QStringLiteral("setMuted %1").arg(muted)); }
    bool setSystemAudioEnabled(bool enabled) override {
        return ok(QStringLiteral("setSystemAudioEnabled %1").arg(enabled));
    }
    std::optional<bool> isRecording() override {
        return quiet(QStringLiteral("isRecording")) ? std::optional<bool>(m_s->recording)
                                                    : std::nullopt;
    }
    std::optional<double> duration() override {
        return quiet(QStringLiteral("duration")) ? std::optional<double>(m_s->duration)
                                                 : std::nullopt;
    }
    std::optional<QString> videoPath() override {
        // To make this poll fail, `failing` must be "videoURL".
        return quiet(QStringLiteral("videoURL")) ? std::optional<QString>(m_s->videoPath)
                                                 : std::nullopt;
    }
    void durationAsync(std::function<void(std::optional<double>)> done) override {
        done(duration());
    }
    // Fixed levels, delivered before returning, whatever the connection or `failing` says.
    void peakLevelsAsync(
        std::function<void(std::optional<double>, std::optional<double>)> done) override {
        done(-12.0, -30.0);
    }

private:
    // Logs first and judges after, so refused calls are listed too. Only the first word is
    // compared: "setMuted 1" fails when `failing` is "setMuted".
    bool ok(const QString& call) {
        m_s->calls << call;
        return m_s->connected && call.section(QLatin1Char(' '), 0, 0) != m_s->failing;
    }
    // The polls are answered without being written down.
    bool quiet(const QString& call) const { return m_s->connected && call != m_s->failing; }

    std::shared_ptr<FakeRecorderScript> m_s;
};

#include "Platform/Core/Clock.h"
#include "VistrelCapHelper/Recording/RecordingControls.h"
#include "VistrelCapHelper/Recording/VideoCountdown.h"

// The countdown's cycles on a clock, with nothing drawn.
class FakeCountdown : public VideoCountdown {
public:
    FakeCountdown(VideoCountdownDelegate* delegate, Platform::Clock& clock)
        : m_delegate(delegate), m_clock(clock) {}
    void showCentredIn(const QRectF&) override {}
    void startWaitingAnimation() override {
        m_state = State::Waiting;
        m_timer = m_clock.schedule(kWaitingCycle, [this] {
            // Idle is set before the delegate is told, because the delegate may start the
            // countdown from this call and a later reset would overwrite Counting.
            m_state = State::Idle;
            m_delegate->videoCountdownWaitFinished();
        });
    }
    void startCountdownAnimation() override {
        m_state = State::Counting;
        m_timer = m_clock.schedule(kCountdown, [this] {
            m_state = State::Idle;
            m_delegate->videoCountdownFinished();
        });
    }
    void restartCountdown() override {
        // Restarting during the wait goes straight to counting; when idle it does nothing.
        if (m_state != State::Idle)
            startCountdownAnimation();
    }
    bool isWaiting() const override { return m_state == State::Waiting; }
    bool isCountingDown() const override { return m_state == State::Counting; }
    // Ends either cycle without telling the delegate.
    void close() override {
        m_timer.cancel();
        m_state = State::Idle;
    }

private:
    enum class State { Idle, Waiting, Counting };
    // Neither the delegate nor the clock is owned; both must outlive the countdown.
    VideoCountdownDelegate* m_delegate;
    Platform::Clock& m_clock;
    Platform::Timer m_timer;
    State m_state = State::Idle;
};

// The controls' state, every completion run at once.
class FakeControls : public RecordingControls {
public:
    void show() override { m_visible = true; }
    void hide() override { m_visible = false; }
    bool isVisible() const override { return m_visible; }
    void showRecorderHUD() override { m_visible = true; }
    void hideRecorderHUD() override { m_visible = false; }
    // Called unchecked, as in minimizeUI, so a completion must be given;
    // displayResumeWithCompletion accepts an empty one.
    void countDownEnded(Completion then) override { then(); }
    void displayResumeWithCompletion(Completion then) override {
        if (then)
            then();
    }
    void enable() override {}
    bool isFullscreenOnOneMonitor() const override { return false; }
    void minimizeUI(Completion then) override { then(); }
    void webcamSwitch(bool on) override { m_webcam = on; }
    void toggleWebcam() override { m_webcam = !m_webcam; }
    bool isRecordingWebcam() const override { return m_webcam; }
    void systemAudioInUse() override { systemAudioTaken = true; }
    QWidget* sheetWindow() const override { return nullptr; }

    // Set by systemAudioInUse and not reset by the fake.
    bool systemAudioTaken = false;

private:
    // Shared by the controls and the recorder HUD, so hiding either hides both.
    bool m_visible = false;
    bool m_webcam = false;
};
