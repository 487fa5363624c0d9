#include "Common/WebCapture/WebPageCaptureSheet.h"
#include "Common/WebCapture/WebPageCapturer.h"

#include "Platform/Core/Limits.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Image/ImageCodecs.h"
#include "TestSupport/LocalHttpServer.h"
#include "TestSupport/TestSupport.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWebEngineView>
#include <QWidget>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using TestSupport::LocalHttpServer;
using Kind = LocalHttpServer::Response::Kind;

namespace {

// The three notifications as they arrive, with the time since the capture started.
class Outcomes {
public:
    Outcomes() {
        m_clock.start();
        for (const char* name :
             {WebPageCapturer::kFinishedNotification, WebPageCapturer::kFailedNotification,
              WebPageCapturer::kCancelledNotification}) {
            m_tokens.push_back(Platform::NotificationCenter::defaultCenter().addObserver(
                QString::fromLatin1(name), nullptr, [this](const Platform::Notification& n) {
                    m_names << n.name;
                    m_userInfo << n.userInfo;
                    m_times << m_clock.elapsed();
                }));
        }
    }
    QStringList names() const { return m_names; }
    QVariantMap userInfo(int i) const { return m_userInfo.value(i); }
    qint64 time(int i) const { return m_times.value(i); }
    bool waitForAny(std::chrono::milliseconds timeout = 15s) const {
        return TestSupport::waitUntil([this] { return !m_names.isEmpty(); }, timeout);
    }

private:
    QElapsedTimer m_clock;
    std::vector<Platform::ObserverToken> m_tokens;
    QStringList m_names;
    QList<QVariantMap> m_userInfo;
    QList<qint64> m_times;
};

const QString kFinished = QString::fromLatin1(WebPageCapturer::kFinishedNotification);
const QString kFailed = QString::fromLatin1(WebPageCapturer::kFailedNotification);
const QString kCancelled = QString::fromLatin1(WebPageCapturer::kCancelledNotification);

Platform::Bitmap imageOf(const QVariantMap& userInfo) {
    return userInfo.value(QString::fromLatin1(WebPageCapturer::kImageKey))
        .value<Platform::Bitmap>();
}

// A page of exactly `height` points across 1024, red at the top and blue at the bottom.
QByteArray tallPage(int height) {
    return QStringLiteral("<!DOCTYPE html><html><body style='margin:0'>"
                          "<div style='width:1024px;height:%1px;background:"
                          "linear-gradient(#ff0000 0, #ff0000 100px, #00ff00 100px, "
                          "#00ff00 calc(100% - 100px), #0000ff calc(100% - 100px))'></div>"
                          "</body></html>")
        .arg(height)
        .toUtf8();
}

class WebPageCapturerTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(600, 400);
        window.show();
    }

    QWidget window;
    LocalHttpServer server;
};

TEST_F(WebPageCapturerTest, ABitmapAddressIsReadDirectlyWithoutAWebView) {
    QImage pixels(40, 30, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(QColor(10, 200, 30));
    server.route("/shot.png", {Platform::ImageCodecs::write(Platform::Bitmap(pixels),
                                                            Platform::BitmapFileType::PNG),
                               "image/png"});
    Outcomes outcomes;
    WebPageCapturer capturer(server.url("/shot.png"), &window);
    capturer.startCapture();
    ASSERT_TRUE(outcomes.waitForAny());

    EXPECT_EQ(outcomes.names(), QStringList{kFinished});
    const Platform::Bitmap image = imageOf(outcomes.userInfo(0));
    EXPECT_EQ(image.image().size(), QSize(40, 30));
    EXPECT_EQ(image.image().pixelColor(20, 15), QColor(10, 200, 30));
    EXPECT_EQ(outcomes.userInfo(0).value(QString::fromLatin1(WebPageCapturer::kURLKey)).toUrl(),
              server.url("/shot.png"));
    EXPECT_EQ(capturer.webView(), nullptr);
    EXPECT_EQ(server.requestCount("/shot.png"), 1);
    EXPECT_FALSE(capturer.progressSheet()->isShown()) << "the sheet is removed on success";
}

TEST_F(WebPageCapturerTest, ATallPageIsCapturedWholeAfterItSettled) {
    server.route("/tall.html", {tallPage(3000)});
    Outcomes outcomes;
    WebPageCapturer capturer(server.url("/tall.html"), &window);
    capturer.startCapture();

    // The sheet while the page loads.
    WebPageCaptureSheet* sheet = capturer.progressSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isShown());
    EXPECT_EQ(sheet->window()->parentWidget(), &window);
    EXPECT_EQ(sheet->messageText(), "Capturing Web Page");
    EXPECT_EQ(sheet->informativeText(), server.url("/tall.html").toString());
    EXPECT_EQ(sheet->buttonTitle(), "Cancel");
    EXPECT_TRUE(sheet->isProgressAnimating());
    EXPECT_EQ(sheet->window()->findChild<QProgressBar*>()->size(), QSize(300, 20));

    ASSERT_TRUE(TestSupport::waitUntil([&] { return capturer.webView() != nullptr; }));
    EXPECT_EQ(capturer.webView()->size(), QSize(1024, 800));
    ASSERT_TRUE(outcomes.waitForAny());
    ASSERT_EQ(outcomes.names(), QStringList{kFinished});
    EXPECT_GE(outcomes.time(0), 2000) << "taken only after the page was quiet for 2 s";

    const Platform::Bitmap image = imageOf(outcomes.userInfo(0));
    EXPECT_EQ(image.size(), QSizeF(1024, 3000)) << "the whole page, not the 1024 x 800 view";
    ASSERT_EQ(image.image().size(), QSize(1024, 3000));
    EXPECT_EQ(image.image().pixelColor(512, 50), QColor(255, 0, 0));
    EXPECT_EQ(image.image().pixelColor(512, 1500), QColor(0, 255, 0));
    EXPECT_EQ(image.image().pixelColor(512, 2950), QColor(0, 0, 255)) << "drawn to the bottom";
    EXPECT_FALSE(sheet->isShown());

    // A later navigation of the page takes nothing again.
    capturer.webView()->page()->runJavaScript("location.reload()");
    TestSupport::waitUntil([] { return false; }, 500ms);
    EXPECT_EQ(outcomes.names(), QStringList{kFinished});
}

TEST_F(WebPageCapturerTest, APageWithFramesIsTakenOnce) {
    server.route("/frames.html", {"<html><body><iframe src='/a.html'></iframe>"
                                  "<iframe src='/b.html'></iframe></body></html>"});
    server.route("/a.html", {"<html><body><iframe src='/b.html'></iframe></body></html>"});
    server.route("/b.html", {"<html><body>b</body></html>"});
    Outcomes outcomes;
    WebPageCapturer capturer(server.url("/frames.html"), &window);
    capturer.setTiming({300ms, 10s});
    capturer.startCapture();
    ASSERT_TRUE(outcomes.waitForAny());
    TestSupport::waitUntil([] { return false; }, 800ms);
    EXPECT_EQ(outcomes.names(), QStringList{kFinished});
    EXPECT_EQ(server.requestCount("/b.html"), 2) << "every frame had loaded";
}

TEST_F(WebPageCapturerTest, AVectorImageIsLoadedInTheWebView) {
    server.route("/drawing.svg",
                 {"<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'>"
                  "<rect width='200' height='100' fill='#0000ff'/></svg>",
                  "image/svg+xml"});
    Outcomes outcomes;
    WebPageCapturer capturer(server.url("/drawing.svg"), &window);
    capturer.setTiming({300ms, 10s});
    capturer.startCapture();
    ASSERT_TRUE(outcomes.waitForAny());
    ASSERT_EQ(outcomes.names(), QStringList{kFinished});
    EXPECT_NE(capturer.webView(), nullptr);
    const QImage image = imageOf(outcomes.userInfo(0)).image();
    EXPECT_EQ(image.size(), QSize(1024, 800));
    EXPECT_EQ(image.pixelColor(100, 50), QColor(0, 0, 255));
}

TEST_F(WebPageCapturerTest, APageThatNeverFinishesFailsAtTheTimeOut) {
    // The page itself arrives; an image on it never does, so its load never ends.
    server.route("/slow.html", {"<html><body><img src='/never.png'></body></html>"});
    server.route("/never.png", {"", "image/png", 200, Kind::NeverAnswer});
    // The page does not even answer: the direct read runs into the time-out first.
    server.route("/silent.html", {"", "text/html", 200, Kind::NeverAnswer});

    struct Case {
        const char* path;
        qint64 earliestMs; // the time-outs that pass before the failure
    };
    for (const Case& c : {Case{"/slow.html", 1500}, Case{"/silent.html", 3000}}) {
        SCOPED_TRACE(c.path);
        QElapsedTimer sinceTick;
        sinceTick.start();
        qint64 longestGap = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        ticker.start(20);

        Outcomes outcomes;
        WebPageCapturer capturer(server.url(c.path), &window);
        capturer.setTiming({2000ms, 1500ms});
        capturer.startCapture();
        ASSERT_TRUE(outcomes.waitForAny());
        ASSERT_EQ(outcomes.names(), QStringList{kFailed});
        EXPECT_GE(outcomes.time(0), c.earliestMs);
        EXPECT_LT(outcomes.time(0), c.earliestMs + 2000);
        EXPECT_TRUE(outcomes.userInfo(0).isEmpty());
        // Starting the web engine takes a moment of the main thread; waiting never does.
        EXPECT_LT(longestGap, 1000) << "the event loop was blocked";

        WebPageCaptureSheet* sheet = capturer.progressSheet();
        EXPECT_TRUE(sheet->isShown()) << "the failure stays until the user answers";
        EXPECT_EQ(sheet->messageText(), "The web page capture failed unexpectedly");
        EXPECT_EQ(sheet->informativeText(), "");
        EXPECT_EQ(sheet->buttonTitle(), "OK");
        EXPECT_FALSE(sheet->isProgressAnimating());

        // The owner stops the capture; OK then still tells it the sheet was dismissed.
        capturer.stopCapture();
        sheet->button()->click();
        EXPECT_EQ(outcomes.names(), (QStringList{kFailed, kCancelled}));
        EXPECT_FALSE(sheet->isShown());
    }
}

TEST_F(WebPageCapturerTest, CancelDuringLoadingPostsCancelledAndNothingElse) {
    server.route("/slow.html", {"<html><body><img src='/never.png'></body></html>"});
    server.route("/never.png", {"", "image/png", 200, Kind::NeverAnswer});
    Outcomes outcomes;
    WebPageCapturer capturer(server.url("/slow.html"), &window);
    capturer.setTiming({300ms, 1000ms});
    capturer.startCapture();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return capturer.webView() != nullptr; }));
    capturer.progressSheet()->button()->click();
    EXPECT_EQ(outcomes.names(), QStringList{kCancelled});
    TestSupport::waitUntil([] { return false; }, 1500ms); // past the time-out
    EXPECT_EQ(outcomes.names(), QStringList{kCancelled});
}

TEST_F(WebPageCapturerTest, APageOverTheSizeLimitFailsInsteadOfAllocating) {
    const int height = WebPageCapturer::maximumPageSide() + 1;
    server.route("/endless.html", {tallPage(height)});
    Outcomes outcomes;
    TestSupport::LogCapture log;
    WebPageCapturer capturer(server.url("/endless.html"), &window);
    capturer.setTiming({300ms, 10s});
    capturer.startCapture();
    ASSERT_TRUE(outcomes.waitForAny());
    EXPECT_EQ(outcomes.names(), QStringList{kFailed});
    EXPECT_TRUE(log.contains(QStringLiteral("The web page %1 is too large to capture (1024 x %2 "
                                            "pixels)")
                                 .arg(server.url("/endless.html").toString())
                                 .arg(height)))
        << log.messages().join('\n').toStdString();
    EXPECT_EQ(capturer.webView()->size(), QSize(1024, 800)) << "the view was never enlarged";
}

TEST_F(WebPageCapturerTest, OnlyWebAddressesAndInlineDataAreLoaded) {
    TestSupport::TemporaryFolder folder;
    const QString secret = folder.file(QStringLiteral("secret.html"));
    {
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html><body style='margin:0;background:#ff0000'>secret</body></html>");
    }
    const QUrl secretUrl = QUrl::fromLocalFile(secret);

    // A local file is refused at once, before any web view exists.
    {
        Outcomes outcomes;
        TestSupport::LogCapture log;
        WebPageCapturer capturer(secretUrl, &window);
        capturer.startCapture();
        ASSERT_TRUE(outcomes.waitForAny());
        EXPECT_EQ(outcomes.names(), QStringList{kFailed});
        EXPECT_EQ(capturer.webView(), nullptr);
        EXPECT_TRUE(
            log.contains(QStringLiteral("The address %1 is not a web page the capture may load")
                             .arg(secretUrl.toString())))
            << log.messages().join('\n').toStdString();
        EXPECT_EQ(capturer.progressSheet()->messageText(),
                  "The web page capture failed unexpectedly");
    }

    // A web page that tries to go to a local file, or show one in a frame, stays as it is.
    server.route("/lure.html",
                 {QStringLiteral("<html><body style='margin:0;background:#00ff00'>"
                                 "<iframe style='border:0;width:400px;height:300px' src='%1'>"
                                 "</iframe><script>location.href = '%1';</script></body></html>")
                      .arg(secretUrl.toString())
                      .toUtf8()});
    {
        Outcomes outcomes;
        WebPageCapturer capturer(server.url("/lure.html"), &window);
        capturer.setTiming({300ms, 10s});
        capturer.startCapture();
        ASSERT_TRUE(outcomes.waitForAny());
        ASSERT_EQ(outcomes.names(), QStringList{kFinished});
        const QImage image = imageOf(outcomes.userInfo(0)).image();
        EXPECT_EQ(image.pixelColor(600, 400), QColor(0, 255, 0));
        EXPECT_NE(image.pixelColor(100, 100), QColor(255, 0, 0)) << "the frame stayed empty";
    }

    // Inline data is a page like any other.
    {
        Outcomes outcomes;
        WebPageCapturer capturer(
            QUrl(QStringLiteral("data:text/html,<body style='margin:0;background:%230000ff'>")),
            &window);
        capturer.setTiming({300ms, 10s});
        capturer.startCapture();
        ASSERT_TRUE(outcomes.waitForAny());
        ASSERT_EQ(outcomes.names(), QStringList{kFinished});
        EXPECT_EQ(imageOf(outcomes.userInfo(0)).image().pixelColor(500, 400), QColor(0, 0, 255));
    }
}

TEST_F(WebPageCapturerTest, APageThatNeverLetsGoFailsAtTheDeadline) {
    // Its script keeps the engine busy once the page has loaded, so no script answers.
    server.route("/spin.html",
                 {"<html><body>spinning<script>addEventListener('load', function() {"
                  " setTimeout(function() { for (;;) {} }, 50); });</script></body></html>"});
    // It reloads itself for ever, so it never settles.
    server.route("/restless.html", {"<html><head><meta http-equiv='refresh' content='0.1'></head>"
                                    "<body>again</body></html>"});
    struct Case {
        const char* path;
        const char* logged;
        qint64 earliestMs;
    };
    for (const Case& c : {Case{"/spin.html", "did not answer within 1500 ms", 1800},
                          Case{"/restless.html", "was not captured within 4 seconds", 4000}}) {
        SCOPED_TRACE(c.path);
        Outcomes outcomes;
        TestSupport::LogCapture log;
        WebPageCapturer capturer(server.url(c.path), &window);
        capturer.setTiming({300ms, 1500ms});
        capturer.setDeadline(4s);
        capturer.startCapture();
        ASSERT_TRUE(outcomes.waitForAny(10s));
        ASSERT_EQ(outcomes.names(), QStringList{kFailed});
        EXPECT_GE(outcomes.time(0), c.earliestMs);
        EXPECT_LT(outcomes.time(0), 6000);
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged)))
            << log.messages().join('\n').toStdString();
        WebPageCaptureSheet* sheet = capturer.progressSheet();
        EXPECT_EQ(sheet->messageText(), "The web page capture failed unexpectedly");
        EXPECT_EQ(sheet->buttonTitle(), "OK");
        capturer.stopCapture();
        TestSupport::waitUntil([] { return false; }, 300ms);
        EXPECT_EQ(outcomes.names(), QStringList{kFailed}) << "nothing follows the failure";
    }
}

TEST_F(WebPageCapturerTest, ADirectImageOverThePageLimitsFailsBeforeItIsDecoded) {
    QImage pixels(1, WebPageCapturer::maximumPageSide() + 1, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::white);
    server.route("/long.png", {Platform::ImageCodecs::write(Platform::Bitmap(pixels),
                                                            Platform::BitmapFileType::PNG),
                               "image/png"});
    Outcomes outcomes;
    TestSupport::LogCapture log;
    WebPageCapturer capturer(server.url("/long.png"), &window);
    capturer.startCapture();
    ASSERT_TRUE(outcomes.waitForAny());
    EXPECT_EQ(outcomes.names(), QStringList{kFailed});
    EXPECT_EQ(capturer.webView(), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("The image %1 is too large to capture (1 x %2 pixels)")
                                 .arg(server.url("/long.png").toString())
                                 .arg(pixels.height())))
        << log.messages().join('\n').toStdString();
}

TEST(WebPageCapturer, LimitsAndScript) {
    const int side = WebPageCapturer::maximumPageSide();
    EXPECT_GE(side, 4096);
    EXPECT_LE(side, Platform::Limits::kMaxWebPageSide);
    struct Case {
        QSize pixels;
        bool allowed;
    };
    for (const Case& c : {Case{{1024, 3000}, true}, Case{{1024, side}, true},
                          Case{{1024, side + 1}, false}, Case{{side + 1, 800}, false},
                          Case{{8192, 8193}, false}, // more pixels than a web page may have
                          Case{{0, 800}, false}}) {
        SCOPED_TRACE(c.pixels.height());
        EXPECT_EQ(WebPageCapturer::pageSizeAllowed(c.pixels), c.allowed);
    }

    EXPECT_EQ(WebPageCapturer::devicePixelRatioScript(1),
              "(function(){window.devicePixelRatio = 1;})();");
    EXPECT_EQ(WebPageCapturer::devicePixelRatioScript(2),
              "(function(){window.devicePixelRatio = 2;})();");
    EXPECT_GE(WebPageCapturer::scaleFactor(), 1.0);

    for (const char* allowed : {"http://a/b", "HTTPS://a/", "data:text/plain,x"})
        EXPECT_TRUE(WebPageCapturer::isAllowedScheme(QUrl(QString::fromLatin1(allowed))))
            << allowed;
    for (const char* refused : {"file:///etc/passwd", "ftp://a/", "javascript:1", "qrc:/x", ""})
        EXPECT_FALSE(WebPageCapturer::isAllowedScheme(QUrl(QString::fromLatin1(refused))))
            << refused;
}

} // namespace
