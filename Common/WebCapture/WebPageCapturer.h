#pragma once

#include "Common/WebCapture/WebPageLoadWatcher.h"

#include "Platform/Graphics/Bitmap.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QUrl>

#include <chrono>
#include <memory>

class QWebEngineView;
class QWidget;
class WebPageCaptureSheet;

namespace Platform {
class WebFetch;
}

// Turns a web address into one bitmap. The address is first read as an image; anything
// else is loaded into an off-screen web view, which is given the size of the whole page once
// the page has settled and is then drawn into a bitmap. A progress sheet with a Cancel button
// sits on the parent window meanwhile. The outcome is told by one of three notifications on
// the default centre, never returned, each with the capturer as its object: the owner
// listens, tells its own capturer's outcome from another's, and calls stopCapture on failure
// and cancellation. After a failure the sheet shows the failure until its button is pressed,
// which is told as a cancellation. Main thread only.
class WebPageCapturer : public QObject {
public:
    static constexpr const char* kFinishedNotification =
        "com.korvane.vistrel.webPageCaptureFinished";
    static constexpr const char* kFailedNotification = "com.korvane.vistrel.webPageCaptureFailed";
    static constexpr const char* kCancelledNotification =
        "com.korvane.vistrel.webPageCaptureCancelled";
    // User info of the finished notification: a Platform::Bitmap and the QUrl captured.
    static constexpr const char* kImageKey = "webPageCaptureImageKey";
    static constexpr const char* kURLKey = "webPageCaptureURLKey";

    static constexpr int kWebViewWidth = 1024;
    static constexpr int kWebViewHeight = 800;
    // One limit on the whole capture, from its start to its outcome: reading, loading,
    // measuring and drawing. A page that keeps navigating or whose scripts keep the engine
    // busy fails when it is reached.
    static constexpr std::chrono::milliseconds kDefaultDeadline{60000};

    WebPageCapturer(const QUrl& url, QWidget* parentWindow);
    ~WebPageCapturer() override;

    QUrl URL() const { return m_url; }
    void setURL(const QUrl& url) { m_url = url; }
    QWidget* parentWindow() const { return m_parentWindow; }
    void setParentWindow(QWidget* window) { m_parentWindow = window; }
    WebPageCaptureSheet* progressSheet() const { return m_progressSheet.get(); }
    // None until the direct image attempt has failed.
    QWebEngineView* webView() const { return m_webView.get(); }

    // The settle delay and the load time-out, which also bounds the wait for every answer of
    // the engine; the clock their timers run on.
    void setTiming(WebPageLoadWatcher::Timing timing) { m_timing = timing; }
    WebPageLoadWatcher::Timing timing() const { return m_timing; }
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }
    std::chrono::milliseconds deadline() const { return m_deadline; }
    // The schemes the capturer reads and lets its web view load: http, https and data.
    static bool isAllowedScheme(const QUrl& url);
    void setClock(Platform::Clock& clock) { m_clock = &clock; }

    void startCapture();
    void stopCapture() { cleanup(); }

    // Reads the address as an image, without blocking, within the load time-out and the
    // download limits, and decodes it off the main thread when its header keeps within the
    // limits of a page; `done` learns whether an image was found and the finished
    // notification posted. An image over those limits fails the capture.
    void tryDirectImageCapture(std::function<void(bool captured)> done);
    void captureWebPage();
    void pageLoadFinished() { captureWebPage(); }
    void captureSucceededWithImageRep(const Platform::Bitmap& imageRep);
    void captureFailed();
    void captureCancelled();
    void updateJSWindowDevicePixelRatio();
    void cleanup();
    void alertDidEnd(int returnCode);

    // The engine's load callbacks, as the web view reports them for its page.
    void webViewDidStartProvisionalLoad();
    void webViewDidFinishLoad(bool ok);

    // The largest backing scale of the attached screens, at least 1.
    static double scaleFactor();
    // The script that tells a page the display scale.
    static QString devicePixelRatioScript(double scale);
    // The largest bitmap, in pixels a side, the page may be drawn into here: the limits of
    // outside input and of the graphics driver, whichever is smaller.
    static int maximumPageSide();
    // Whether a page drawn at `pixels` stays within the limits.
    static bool pageSizeAllowed(const QSize& pixels);

private:
    enum class Phase { Created, Working, Finished, Failed, Cancelled, Stopped };

    void startWebView();
    void sizeViewToPage(const QVariant& measured);
    void waitForViewport(const QSize& pointSize, int attempt);
    void waitForFrames(const QSize& pointSize, int attempt, const QImage& previous);
    void pollFrames(const QSize& pointSize, int attempt, const QImage& previous, int polls);
    // Runs a script in the capturer's own script world; `then` gets its answer later on the
    // main loop, unless the capture moved on meanwhile. An answer that does not come within
    // the load time-out fails the capture: a page's own script may keep the engine busy.
    void runScript(const char* script, std::function<void(const QVariant&)> then);
    void failWithLog(const QString& message);
    void stopTimers();
    void grabPage(const QSize& pointSize, int attempt, const QImage& previous);
    // Runs `then` on the main loop after `delay` unless the capture moved on meanwhile.
    void later(std::chrono::milliseconds delay, std::function<void()> then);
    bool isCurrent(quint64 generation, quint64 draw) const {
        return generation == m_generation && draw == m_drawSerial && m_phase == Phase::Working;
    }

    QUrl m_url;
    QPointer<QWidget> m_parentWindow;
    std::unique_ptr<WebPageCaptureSheet> m_progressSheet;
    std::unique_ptr<QWebEngineView> m_webView;
    std::unique_ptr<Platform::WebFetch> m_directFetch;
    std::unique_ptr<WebPageLoadWatcher> m_loadWatcher;
    WebPageLoadWatcher::Timing m_timing;
    Platform::Clock* m_clock;
    Platform::Timer m_drawTimer;
    Platform::Timer m_scriptTimer;
    Platform::Timer m_deadlineTimer;
    std::chrono::milliseconds m_deadline = kDefaultDeadline;
    Phase m_phase = Phase::Created;
    // Bumped by cleanup, so answers of the engine that arrive later are dropped.
    quint64 m_generation = 0;
    // Bumped by every new load and draw, so a draw that a navigation overtook is dropped.
    quint64 m_drawSerial = 0;
};
