#include "Common/WebCapture/WebPageCapturer.h"

#include "Common/VistrelCommon/Foundation/BundleVistrelCommon.h"
#include "Common/WebCapture/WebPageCaptureSheet.h"

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Image/ImageCodecs.h"
#include "Platform/Network/WebFetch.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace {

QString text(const char* english) {
    return Platform::tr(QString::fromLatin1(BundleVistrelCommon::kStringTable),
                        QString::fromUtf8(english));
}

// How often, and how many times, the drawing asks the engine whether it has caught up.
constexpr auto kPollInterval = 20ms;
// Grabs until two in a row agree: the engine hands its frames over in pieces after a resize.
constexpr int kMaxGrabs = 5;

// Measures the page in its own script world, so the page's scripts cannot answer for it:
// the whole document's size, whether the viewport scrolls, and the viewport's size.
const char* const kMeasureScript = R"JS((function() {
    var root = document.documentElement, body = document.body;
    function hidden(e) {
        if (!e) return false;
        var s = getComputedStyle(e);
        return s.overflow == 'hidden' || s.overflowY == 'hidden';
    }
    var width = Math.max(root ? root.scrollWidth : 0, body ? body.scrollWidth : 0);
    var height = Math.max(root ? root.scrollHeight : 0, body ? body.scrollHeight : 0);
    var scrolls = !(hidden(root) || (body && getComputedStyle(root).overflow == 'visible'
                                          && hidden(body)));
    return [width, height, scrolls, window.innerWidth, window.innerHeight];
})())JS";

const char* const kViewportScript = "[window.innerWidth, window.innerHeight]";
const char* const kRequestFramesScript =
    "window.__vistrelFramesDrawn = false;"
    "requestAnimationFrame(function() { requestAnimationFrame(function() {"
    "  window.__vistrelFramesDrawn = true; }); }); true";
const char* const kFramesDrawnScript = "window.__vistrelFramesDrawn === true";

// Requests of the page for anything but web addresses and inline data never leave the
// engine, so a page cannot read local files or other schemes through its resources.
class SchemeInterceptor final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (!WebPageCapturer::isAllowedScheme(info.requestUrl()))
            info.block(true);
    }
};

// A page that is only looked at: it opens no dialogs or windows, gets no devices and goes
// nowhere but to web addresses and inline data.
class CapturePage final : public QWebEnginePage {
public:
    explicit CapturePage(QObject* parent)
        : QWebEnginePage(parent), m_interceptor(new SchemeInterceptor(this)) {
        setUrlRequestInterceptor(m_interceptor);
        settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, Feature feature) {
                    setFeaturePermission(origin, feature, PermissionDeniedByUser);
                });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        // Empty frames ("about:blank", "about:srcdoc") load nothing from anywhere.
        if (WebPageCapturer::isAllowedScheme(url) || url.scheme() == QLatin1String("about"))
            return true;
        Platform::log(QStringLiteral("The web page capture refused to go to %@"), url.toString());
        return false;
    }
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}

private:
    SchemeInterceptor* m_interceptor;
};

// A number from a script, as a size in whole pixels that cannot overflow.
qint64 pixelsOf(const QVariant& value) {
    const double number = value.toDouble();
    if (!std::isfinite(number) || number <= 0)
        return 0;
    return static_cast<qint64>(std::min(std::ceil(number), 1e12));
}

int graphicsDriverSideLimit() {
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (shared)
        context.setShareContext(shared);
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return Platform::Limits::kMaxWebPageSide;
    GLint texture = 0;
    GLint viewport[2] = {0, 0};
    context.functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    context.functions()->glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    context.doneCurrent();
    int side = Platform::Limits::kMaxWebPageSide;
    for (GLint limit : {texture, viewport[0], viewport[1]})
        if (limit > 0)
            side = std::min(side, static_cast<int>(limit));
    return side;
}

} // namespace

WebPageCapturer::WebPageCapturer(const QUrl& url, QWidget* parentWindow)
    : m_url(url), m_parentWindow(parentWindow), m_clock(&Platform::Clock::system()) {}

WebPageCapturer::~WebPageCapturer() {
    cleanup();
}

void WebPageCapturer::startCapture() {
    if (m_phase != Phase::Created)
        return;
    m_phase = Phase::Working;
    m_progressSheet = std::make_unique<WebPageCaptureSheet>(
        text("Capturing Web Page"), Platform::format(QStringLiteral("%@"), m_url.toString()),
        text("Cancel"));
    if (m_parentWindow) {
        m_parentWindow->raise();
        m_parentWindow->activateWindow();
    }
    QPointer<WebPageCapturer> self(this);
    m_progressSheet->beginSheet(m_parentWindow, [self](int returnCode) {
        if (self)
            self->alertDidEnd(returnCode);
    });
    m_progressSheet->startProgress();
    m_deadlineTimer = m_clock->schedule(m_deadline, [this] {
        m_deadlineTimer.detach();
        failWithLog(Platform::format(QStringLiteral("The web page %@ was not captured within "
                                                    "%lld seconds"),
                                     m_url.toString(),
                                     static_cast<long long>(m_deadline.count() / 1000)));
    });

    const quint64 generation = m_generation;
    tryDirectImageCapture([this, generation](bool captured) {
        if (!captured && generation == m_generation && m_phase == Phase::Working)
            startWebView();
    });
}

void WebPageCapturer::tryDirectImageCapture(std::function<void(bool)> done) {
    Platform::WebFetch::Options options;
    options.schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("data")};
    options.timeout = m_timing.timeout;
    // A page is recognised by its first bytes, so it is not downloaded twice.
    options.acceptHead = [](const QByteArray& head) {
        return !Platform::ImageCodecs::typeIdentifierOfData(head).isEmpty();
    };
    const quint64 generation = m_generation;
    m_directFetch = Platform::WebFetch::start(
        m_url, options,
        [this, generation, done](std::optional<QByteArray> body, const Platform::Error&) {
            if (generation != m_generation || m_phase != Phase::Working)
                return;
            const auto properties =
                body ? Platform::ImageCodecs::readProperties(*body) : std::nullopt;
            if (!properties) {
                done(false);
                return;
            }
            if (!pageSizeAllowed(properties->pixelSize)) {
                const QString message = Platform::format(
                    QStringLiteral("The image %@ is too large to capture (%d x %d pixels)"),
                    m_url.toString(), properties->pixelSize.width(),
                    properties->pixelSize.height());
                later(0ms, [this, message] { failWithLog(message); });
                return;
            }
            // Decoding a large image takes a while: not on the main thread.
            QPointer<WebPageCapturer> self(this);
            Platform::DispatchQueue::global()->async([self, generation, done, data = *body] {
                auto decoded = Platform::ImageCodecs::read(data);
                Platform::DispatchQueue::main()->async(
                    [self, generation, done, decoded = std::move(decoded)] {
                        if (!self || generation != self->m_generation ||
                            self->m_phase != Phase::Working)
                            return;
                        if (!decoded || decoded->bitmap.isNull()) {
                            done(false);
                            return;
                        }
                        self->captureSucceededWithImageRep(decoded->bitmap);
                        if (self)
                            done(true);
                    });
            });
        });
}

bool WebPageCapturer::isAllowedScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("data");
}

void WebPageCapturer::failWithLog(const QString& message) {
    if (m_phase != Phase::Working)
        return;
    Platform::log(QStringLiteral("%@"), message);
    captureFailed();
}

void WebPageCapturer::startWebView() {
    if (!isAllowedScheme(m_url)) {
        // Told from a timer, as every outcome: the owner may drop the capturer on hearing it.
        later(0ms, [this] {
            failWithLog(Platform::format(
                QStringLiteral("The address %@ is not a web page the capture may load"),
                m_url.toString()));
        });
        return;
    }
    m_loadWatcher = std::make_unique<WebPageLoadWatcher>(
        *m_clock, m_timing, [this] { pageLoadFinished(); }, [this] { captureFailed(); });
    m_webView = std::make_unique<QWebEngineView>();
    auto* page = new CapturePage(m_webView.get());
    m_webView->setPage(page);
    // Without scroll bars the page lays out across the whole width it is given.
    page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    m_webView->setAttribute(Qt::WA_DontShowOnScreen);
    m_webView->resize(kWebViewWidth, kWebViewHeight);
    connect(page, &QWebEnginePage::loadStarted, this, [this] { webViewDidStartProvisionalLoad(); });
    connect(page, &QWebEnginePage::loadFinished, this,
            [this](bool ok) { webViewDidFinishLoad(ok); });
    m_webView->show();
    updateJSWindowDevicePixelRatio();
    page->load(m_url);
}

void WebPageCapturer::updateJSWindowDevicePixelRatio() {
    if (!m_webView)
        return;
    const QString script = devicePixelRatioScript(scaleFactor());
    QWebEnginePage* page = m_webView->page();
    page->runJavaScript(script, QWebEngineScript::MainWorld);
    // Said once, the scale would only reach the blank page before the load; the script is
    // therefore also run for every document the view creates.
    QWebEngineScript everyDocument;
    everyDocument.setName(QStringLiteral("devicePixelRatio"));
    everyDocument.setSourceCode(script);
    everyDocument.setInjectionPoint(QWebEngineScript::DocumentCreation);
    everyDocument.setWorldId(QWebEngineScript::MainWorld);
    everyDocument.setRunsOnSubFrames(true);
    const QList<QWebEngineScript> old = page->scripts().find(everyDocument.name());
    for (const QWebEngineScript& earlier : old)
        page->scripts().remove(earlier);
    page->scripts().insert(everyDocument);
}

void WebPageCapturer::webViewDidStartProvisionalLoad() {
    if (m_phase != Phase::Working || !m_loadWatcher)
        return;
    ++m_drawSerial; // a draw under way would take a page that is going away
    m_drawTimer.cancel();
    m_scriptTimer.cancel();
    m_loadWatcher->loadStarted();
}

void WebPageCapturer::webViewDidFinishLoad(bool ok) {
    if (m_phase != Phase::Working || !m_loadWatcher)
        return;
    // A load that failed is left to the time-out, like a load that never ends.
    if (!ok)
        return;
    m_loadWatcher->loadFinished(m_webView && m_webView->page()->isLoading());
}

void WebPageCapturer::captureWebPage() {
    if (m_phase != Phase::Working || !m_webView)
        return;
    ++m_drawSerial;
    runScript(kMeasureScript, [this](const QVariant& measured) { sizeViewToPage(measured); });
}

void WebPageCapturer::runScript(const char* script, std::function<void(const QVariant&)> then) {
    const quint64 generation = m_generation;
    const quint64 draw = m_drawSerial;
    QPointer<WebPageCapturer> self(this);
    // A page's script that never returns keeps the engine from answering at all.
    m_scriptTimer = m_clock->schedule(m_timing.timeout, [this] {
        m_scriptTimer.detach();
        failWithLog(Platform::format(QStringLiteral("The web page %@ did not answer within "
                                                    "%lld ms"),
                                     m_url.toString(),
                                     static_cast<long long>(m_timing.timeout.count())));
    });
    m_webView->page()->runJavaScript(QString::fromLatin1(script),
                                     QWebEngineScript::ApplicationWorld,
                                     [self, generation, draw, then](const QVariant& value) {
                                         if (!self || !self->isCurrent(generation, draw))
                                             return;
                                         self->m_scriptTimer.cancel();
                                         // Carried on outside the engine's callback: the owner may
                                         // drop the capturer, and the view with it, when it hears
                                         // the outcome.
                                         self->later(0ms, [then, value] { then(value); });
                                     });
}

void WebPageCapturer::sizeViewToPage(const QVariant& measured) {
    const QVariantList values = measured.toList();
    if (values.size() < 5) {
        Platform::log(QStringLiteral("The web page %@ could not be measured"), m_url.toString());
        captureFailed();
        return;
    }
    const qint64 viewWidth = std::max<qint64>(pixelsOf(values[3]), m_webView->width());
    const qint64 viewHeight = std::max<qint64>(pixelsOf(values[4]), m_webView->height());
    qint64 width = 0;
    qint64 height = 0;
    if (values[2].toBool()) {
        // The whole page, which is never smaller than the part on show.
        width = std::max(pixelsOf(values[0]), viewWidth);
        height = std::max(pixelsOf(values[1]), viewHeight);
    } else {
        const double scale = scaleFactor();
        width = static_cast<qint64>(std::ceil(viewWidth * scale));
        height = static_cast<qint64>(std::ceil(viewHeight * scale));
    }
    const qreal ratio = m_webView->devicePixelRatioF();
    const qint64 pixelWidth = static_cast<qint64>(std::ceil(width * ratio));
    const qint64 pixelHeight = static_cast<qint64>(std::ceil(height * ratio));
    if (pixelWidth > std::numeric_limits<int>::max() ||
        pixelHeight > std::numeric_limits<int>::max() ||
        !pageSizeAllowed(QSize(static_cast<int>(pixelWidth), static_cast<int>(pixelHeight)))) {
        Platform::log(QStringLiteral("The web page %@ is too large to capture (%lld x %lld "
                                     "pixels)"),
                      m_url.toString(), pixelWidth, pixelHeight);
        captureFailed();
        return;
    }
    const QSize pointSize(static_cast<int>(width), static_cast<int>(height));
    m_webView->resize(pointSize);
    waitForViewport(pointSize, 0);
}

void WebPageCapturer::waitForViewport(const QSize& pointSize, int attempt) {
    runScript(kViewportScript, [this, pointSize, attempt](const QVariant& viewport) {
        const QVariantList values = viewport.toList();
        if (values.size() == 2 && pixelsOf(values[0]) == pointSize.width() &&
            pixelsOf(values[1]) == pointSize.height()) {
            waitForFrames(pointSize, 0, QImage());
            return;
        }
        if ((attempt + 1) * kPollInterval >= m_timing.timeout) {
            Platform::log(QStringLiteral("The web view did not take the size of the page %@"),
                          m_url.toString());
            captureFailed();
            return;
        }
        later(kPollInterval,
              [this, pointSize, attempt] { waitForViewport(pointSize, attempt + 1); });
    });
}

void WebPageCapturer::waitForFrames(const QSize& pointSize, int attempt, const QImage& previous) {
    m_webView->page()->runJavaScript(QString::fromLatin1(kRequestFramesScript),
                                     QWebEngineScript::ApplicationWorld, [](const QVariant&) {});
    pollFrames(pointSize, attempt, previous, 0);
}

void WebPageCapturer::pollFrames(const QSize& pointSize, int attempt, const QImage& previous,
                                 int polls) {
    runScript(kFramesDrawnScript,
              [this, pointSize, attempt, previous, polls](const QVariant& drawn) {
                  // A page that never draws a frame is taken as it is after the time-out's
                  // worth of polls.
                  if (drawn.toBool() || (polls + 1) * kPollInterval >= m_timing.timeout) {
                      grabPage(pointSize, attempt, previous);
                      return;
                  }
                  later(kPollInterval, [this, pointSize, attempt, previous, polls] {
                      pollFrames(pointSize, attempt, previous, polls + 1);
                  });
              });
}

void WebPageCapturer::grabPage(const QSize& pointSize, int attempt, const QImage& previous) {
    const QImage image =
        m_webView->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const qreal ratio = m_webView->devicePixelRatioF();
    const QSize expected(static_cast<int>(std::ceil(pointSize.width() * ratio)),
                         static_cast<int>(std::ceil(pointSize.height() * ratio)));
    if (image.isNull() || std::abs(image.width() - expected.width()) > 1 ||
        std::abs(image.height() - expected.height()) > 1) {
        Platform::log(QStringLiteral("The web page %@ could not be drawn into a bitmap"),
                      m_url.toString());
        captureFailed();
        return;
    }
    if (image != previous && attempt + 1 < kMaxGrabs) {
        waitForFrames(pointSize, attempt + 1, image);
        return;
    }
    captureSucceededWithImageRep(Platform::Bitmap(image, QSizeF(pointSize)));
}

void WebPageCapturer::later(std::chrono::milliseconds delay, std::function<void()> then) {
    m_drawTimer = Platform::Clock::system().schedule(delay, std::move(then));
}

void WebPageCapturer::stopTimers() {
    m_drawTimer.cancel();
    m_scriptTimer.cancel();
    m_deadlineTimer.cancel();
}

void WebPageCapturer::captureSucceededWithImageRep(const Platform::Bitmap& imageRep) {
    if (m_phase != Phase::Working)
        return;
    // One capture ends once: a page that navigates again later is not taken again.
    m_phase = Phase::Finished;
    if (m_loadWatcher)
        m_loadWatcher->reset();
    stopTimers();
    QPointer<WebPageCapturer> self(this);
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kFinishedNotification), this,
        QVariantMap{{QString::fromLatin1(kImageKey), QVariant::fromValue(imageRep)},
                    {QString::fromLatin1(kURLKey), m_url}});
    if (self && self->m_progressSheet)
        m_progressSheet->endSheet(Platform::Alert::kSecondButtonReturn);
}

void WebPageCapturer::captureFailed() {
    if (m_phase != Phase::Working)
        return;
    m_phase = Phase::Failed;
    if (m_loadWatcher)
        m_loadWatcher->reset();
    stopTimers();
    QPointer<WebPageCapturer> self(this);
    Platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kFailedNotification),
                                                       this);
    if (!self || !m_progressSheet)
        return;
    m_progressSheet->setMessageText(text("The web page capture failed unexpectedly"));
    m_progressSheet->setInformativeText(QString());
    m_progressSheet->setButtonTitle(text("OK"));
    m_progressSheet->stopProgress();
}

void WebPageCapturer::captureCancelled() {
    if (m_phase == Phase::Working || m_phase == Phase::Failed) {
        m_phase = Phase::Cancelled;
        if (m_loadWatcher)
            m_loadWatcher->reset();
        stopTimers();
        m_directFetch.reset();
    }
    Platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kCancelledNotification),
                                                       this);
}

void WebPageCapturer::alertDidEnd(int returnCode) {
    if (returnCode == Platform::Alert::kFirstButtonReturn)
        captureCancelled();
}

void WebPageCapturer::cleanup() {
    ++m_generation;
    ++m_drawSerial;
    if (m_phase == Phase::Working)
        m_phase = Phase::Stopped;
    m_directFetch.reset();
    if (m_loadWatcher)
        m_loadWatcher->reset();
    stopTimers();
    if (m_webView) {
        // Never called from inside one of the view's callbacks: the outcome is always told
        // from a timer, so the view can go at once.
        m_webView->page()->disconnect(this);
        m_webView->stop();
        m_webView.reset();
    }
}

double WebPageCapturer::scaleFactor() {
    double scale = 1;
    for (const Platform::ScreenInfo& screen : Platform::Screens::all())
        scale = std::max(scale, static_cast<double>(screen.backingScale));
    return scale;
}

QString WebPageCapturer::devicePixelRatioScript(double scale) {
    return Platform::format(QStringLiteral("(function(){window.devicePixelRatio = %.0f;})();"),
                            scale);
}

int WebPageCapturer::maximumPageSide() {
    static const int side = graphicsDriverSideLimit();
    return side;
}

bool WebPageCapturer::pageSizeAllowed(const QSize& pixels) {
    const qint64 width = pixels.width();
    const qint64 height = pixels.height();
    return Platform::Limits::imageSizeAllowed(width, height) && width <= maximumPageSide() &&
           height <= maximumPageSide() && width * height <= Platform::Limits::kMaxWebPagePixels;
}
