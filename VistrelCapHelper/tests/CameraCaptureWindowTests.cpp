// The webcam picture window on fake cameras and frames, with time moved by hand.
#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/CapturePresets/CaptureProfile.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "VistrelCapHelper/CameraCaptureWindowController.h"
#include "VistrelCapHelper/CaptureProfileExecutor.h"
#include "VistrelCapHelper/WebcamFrameSource.h"
#include "VistrelCapHelper/tests/RecordingExecutorDelegate.h"

#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {

class FakeFrame final : public WebcamFrame {
public:
    FakeFrame(QImage image, std::atomic<int>& conversions)
        : m_image(std::move(image)), m_conversions(conversions) {}
    QImage toImage() const override {
        ++m_conversions;
        return m_image;
    }

private:
    QImage m_image;
    std::atomic<int>& m_conversions;
};

class FakeCameras final : public WebcamFrameSource {
public:
    QList<CaptureDevice> videoDevices() const override { return cameras; }
    bool selectDevice(const std::optional<QString>& uniqueID) override {
        selected = uniqueID;
        if (uniqueID && refusedInputs.contains(*uniqueID)) {
            selected.reset();
            return false;
        }
        return true;
    }
    bool prepareOutput() override { return outputWorks; }
    QWidget* makePreview(QWidget*) override { return nullptr; }
    void startRunning() override { running = true; }
    void stopRunning() override { running = false; }
    bool isRunning() const override { return running; }
    void setFrameHandler(FrameHandler handler) override { this->handler = std::move(handler); }
    Platform::ObserverToken observeDeviceChanges(std::function<void()> h) override {
        changed = std::move(h);
        return Platform::ObserverToken([this] { changed = nullptr; });
    }

    // A frame of one colour (a null image for one that cannot be read), from another thread as
    // the camera delivers them.
    void deliver(const QColor& colour) {
        QImage image;
        if (colour.isValid()) {
            image = QImage(64, 48, QImage::Format_ARGB32_Premultiplied);
            image.fill(colour);
            image.setPixelColor(0, 0, Qt::black); // marks the left edge
        }
        std::thread([&, image] {
            if (handler)
                handler(FakeFrame(image, conversions));
        }).join();
        QCoreApplication::processEvents();
    }

    QList<CaptureDevice> cameras{{"front", "Front Camera"}, {"usb", "USB Camera"}};
    QStringList refusedInputs;
    bool outputWorks = true;
    bool running = false;
    std::optional<QString> selected;
    FrameHandler handler;
    std::function<void()> changed;
    std::atomic<int> conversions{0};
};

class Outcome : public CameraCaptureWindowControllerDelegate {
public:
    void captureFinished(const Platform::Bitmap& picture) override { pictures << picture.image(); }
    void captureWebCamCancelled() override { ++cancellations; }
    QList<QImage> pictures;
    int cancellations = 0;
};

class CameraWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Alert::clearRecordedAlerts();
        Platform::Alert::setTestScript(
            [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
        auto& prefs = Platform::UserDefaults::standardUserDefaults();
        prefs.removeObjectForKey(
            QString::fromLatin1(CameraCaptureWindowController::kFlashScreenKey));
        prefs.removeObjectForKey(
            QString::fromLatin1(CameraCaptureWindowController::kPreviousSelectionKey));
        CameraCaptureWindowController::setSoundPlayer(
            [this](const QString& name) { sounds << name; });
    }
    void TearDown() override {
        Platform::Alert::setTestScript({});
        CameraCaptureWindowController::setSoundPlayer({});
    }
    std::unique_ptr<CameraCaptureWindowController> open() {
        auto window = std::make_unique<CameraCaptureWindowController>(cameras, clock);
        window->setCaptureDelegate(&outcome);
        window->showWindow();
        return window;
    }

    FakeCameras cameras;
    Platform::ManualClock clock;
    Outcome outcome;
    QStringList sounds;
};

} // namespace

TEST_F(CameraWindowTest,
       TheCountdownShowsThreeTwoOneFlashesAndKeepsTheFirstFrameAfterThreeSeconds) {
    auto window = open();
    ASSERT_EQ(window->webcamCaptureErrorCode(), 0);
    EXPECT_TRUE(cameras.running);
    EXPECT_EQ(cameras.selected, "front");
    cameras.deliver(Qt::red);
    EXPECT_TRUE(outcome.pictures.isEmpty()) << "no picture before the button";

    window->captureButton()->click();
    EXPECT_TRUE(window->countingDown());
    EXPECT_FALSE(window->captureButton()->isEnabled());
    EXPECT_EQ(sounds, QStringList{"VistrelCountdown.aif"});
    // The digit at each moment of the countdown (the timer ticks every 0.15 s).
    const struct {
        std::chrono::milliseconds at;
        const char* digit;
        bool flash;
    } steps[] = {
        {0ms, "3", false},    {900ms, "3", false},  {1050ms, "2", false}, {1950ms, "2", false},
        {2100ms, "1", false}, {2850ms, "1", false}, {3000ms, "1", true},
    };
    std::chrono::milliseconds now{0};
    for (const auto& step : steps) {
        clock.advance(step.at - now);
        now = step.at;
        EXPECT_EQ(window->countdownText(), step.digit) << step.at.count();
        EXPECT_EQ(window->flashWindow() != nullptr, step.flash) << step.at.count();
        cameras.deliver(Qt::green);
        EXPECT_TRUE(outcome.pictures.isEmpty()) << "a frame before three seconds is not kept";
    }
    clock.advance(150ms);
    EXPECT_EQ(window->flashWindow(), nullptr);
    EXPECT_EQ(window->countdownText(), "");
    EXPECT_EQ(sounds.last(), "shutter");
    cameras.deliver(Qt::blue);
    cameras.deliver(Qt::yellow);
    ASSERT_EQ(outcome.pictures.size(), 1);
    EXPECT_EQ(outcome.pictures.first().pixelColor(32, 24), QColor(Qt::blue));
    EXPECT_EQ(outcome.pictures.first().pixelColor(0, 0), QColor(Qt::black)) << "not mirrored";
    EXPECT_EQ(outcome.cancellations, 0);
    EXPECT_EQ(cameras.conversions, 1) << "only the kept frame is converted";
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(cameras.running);
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

TEST_F(CameraWindowTest, WithoutTheFlashPreferenceNoFlashAndAMirroredPicture) {
    Platform::UserDefaults::standardUserDefaults().setBool(
        false, QString::fromLatin1(CameraCaptureWindowController::kFlashScreenKey));
    auto window = open();
    window->setMirror(true);
    window->takePicture();
    for (int i = 0; i < 20; ++i) {
        clock.advance(150ms);
        EXPECT_EQ(window->flashWindow(), nullptr);
    }
    clock.advance(150ms);
    cameras.deliver(Qt::blue);
    ASSERT_EQ(outcome.pictures.size(), 1);
    EXPECT_EQ(outcome.pictures.first().pixelColor(63, 0), QColor(Qt::black));
}

TEST_F(CameraWindowTest, SetUpFailuresShowTheirSheetAndClosingItCancels) {
    struct Case {
        const char* name;
        std::function<void(FakeCameras&)> arrange;
        qint64 code;
    };
    const Case cases[] = {
        {"no camera", [](FakeCameras& c) { c.cameras.clear(); }, 2},
        {"no input", [](FakeCameras& c) { c.refusedInputs << "front"; }, 3},
        {"no output", [](FakeCameras& c) { c.outputWorks = false; }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCameras failing;
        c.arrange(failing);
        Outcome ended;
        Platform::Alert::clearRecordedAlerts();
        CameraCaptureWindowController window(failing, clock);
        window.setCaptureDelegate(&ended);
        window.showWindow();
        EXPECT_EQ(window.webcamCaptureErrorCode(), c.code);
        const QList<Platform::Alert> alerts = Platform::Alert::recordedAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.first().messageText, "Unable to connect to the web camera");
        EXPECT_EQ(alerts.first().informativeText,
                  "Make sure the camera is not in use by another application, is properly set up, "
                  "and is connected to the computer.");
        EXPECT_EQ(window.cameraCaptureError()->domain, "WebCamCapture");
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(ended.cancellations, 1);
        EXPECT_TRUE(ended.pictures.isEmpty());
        EXPECT_FALSE(failing.running);
    }
}

TEST_F(CameraWindowTest, AFrameThatCannotBeReadLosesTheConnection) {
    auto window = open();
    window->takePicture();
    clock.advance(3150ms);
    cameras.deliver(QColor()); // unreadable
    EXPECT_EQ(window->webcamCaptureErrorCode(), 5);
    ASSERT_EQ(Platform::Alert::recordedAlerts().size(), 1);
    EXPECT_EQ(Platform::Alert::recordedAlerts().first().messageText, "Web camera connection lost");
    EXPECT_EQ(outcome.cancellations, 1);
    EXPECT_TRUE(outcome.pictures.isEmpty());
}

TEST_F(CameraWindowTest, CamerasAreChosenByTheRememberedNameAndReplacedWhenTheyGo) {
    auto& prefs = Platform::UserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(CameraCaptureWindowController::kPreviousSelectionKey);
    {
        prefs.setObject(QStringLiteral("USB Camera"), key);
        auto window = open();
        EXPECT_EQ(cameras.selected, "usb");
        EXPECT_EQ(window->videoPopup()->currentText(), "USB Camera");
        // Unplugged: the first camera left takes over.
        cameras.cameras = {{"front", "Front Camera"}};
        ASSERT_TRUE(cameras.changed);
        cameras.changed();
        EXPECT_EQ(cameras.selected, "front");
        EXPECT_EQ(window->selectedVideoDevice()->uniqueID, "front");
        EXPECT_EQ(window->videoPopup()->currentText(), "Front Camera");
        window->closeWindow();
        EXPECT_EQ(outcome.cancellations, 1) << "closed without a picture";
        EXPECT_EQ(prefs.stringForKey(key), "USB Camera");
    }
    {
        // A remembered camera that is not connected: the first one.
        cameras.cameras = {{"front", "Front Camera"}, {"usb", "USB Camera"}};
        prefs.setObject(QStringLiteral("Old Camera"), key);
        auto window = open();
        EXPECT_EQ(cameras.selected, "front");
        // Choosing in the pop-up is remembered at the close.
        window->setSelectedVideoDeviceWithTitle(QStringLiteral("USB Camera"));
        EXPECT_EQ(cameras.selected, "usb");
        window->cancelPicture();
        EXPECT_EQ(prefs.stringForKey(key), "USB Camera");
        EXPECT_EQ(outcome.cancellations, 2);
    }
}

TEST_F(CameraWindowTest, AFrameArrivingWhileTheWindowClosesIsIgnored) {
    auto window = open();
    window->takePicture();
    clock.advance(3150ms);
    FakeCameras::FrameHandler handler = cameras.handler;
    window->closeWindow();
    ASSERT_TRUE(handler);
    std::atomic<int> conversions{0};
    handler(FakeFrame(QImage(4, 4, QImage::Format_ARGB32_Premultiplied), conversions));
    QCoreApplication::processEvents();
    EXPECT_EQ(conversions, 0);
    EXPECT_TRUE(outcome.pictures.isEmpty());
    EXPECT_EQ(outcome.cancellations, 1);
}

namespace {

using ServerSide = HelperTest::RecordingExecutorDelegate;

CameraCaptureWindowController* shownCameraWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<CameraCaptureWindowController*>(widget);
            window && window->isVisible())
            return window;
    return nullptr;
}

} // namespace

TEST_F(CameraWindowTest, AWebcamSelectionOpensTheWindowAndItsPictureOrItsEndFinishesTheCapture) {
    CaptureProfiles::registerAll();
    const struct {
        const char* name;
        bool hasCamera;
        bool takePicture;
        QStringList after; // the server's calls once the capture has started
    } cases[] = {
        {"a picture", true, true, {"edit", "clean up", "open capture-1"}},
        {"closed", true, false, {"cancelled", "clean up"}},
        {"no camera", false, false, {"cancelled", "clean up"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCameras devices;
        if (!c.hasCamera)
            devices.cameras.clear();
        Platform::Alert::clearRecordedAlerts();
        QList<QImage> written;
        CaptureProfileExecutor::Services services;
        services.clock = &clock;
        services.beep = [] {};
        services.writeCapture = [&](const VistrelImageCapture& capture,
                                    Platform::Error*) -> std::optional<QString> {
            written << capture.renderImage().image();
            return QStringLiteral("capture-%1").arg(written.size());
        };
        services.openWebcamWindow = [&](std::function<void(const Platform::Bitmap&)> picture,
                                        std::function<void()> cancelled) {
            return CameraCaptureWindowController::openForCapture(devices, clock, std::move(picture),
                                                                 std::move(cancelled));
        };
        ServerSide server;
        CaptureProfileExecutor executor(services);
        executor.setDelegate(&server);
        executor.startCaptureForProfile(*HelperTest::imagePreset(SelectionTypeTask::Webcam));
        EXPECT_EQ(shownCameraWindow(), nullptr) << "not before the wait";
        clock.advance(50ms);
        CameraCaptureWindowController* window = shownCameraWindow();
        if (c.hasCamera) {
            ASSERT_NE(window, nullptr);
            if (c.takePicture) {
                window->takePicture();
                clock.advance(3150ms);
                devices.deliver(Qt::blue);
            } else {
                window->closeWindow();
            }
        } else {
            EXPECT_EQ(window, nullptr);
            ASSERT_EQ(Platform::Alert::recordedAlerts().size(), 1);
            EXPECT_EQ(Platform::Alert::recordedAlerts().first().messageText,
                      "Unable to connect to the web camera");
        }
        const QStringList expected = QStringList{"will start", "started 1"} + c.after;
        EXPECT_TRUE(
            TestSupport::waitUntil([&] { return server.calls.size() >= expected.size(); }, 2s));
        EXPECT_EQ(server.calls, expected);
        ASSERT_EQ(written.size(), c.takePicture ? 1 : 0);
        if (c.takePicture) {
            EXPECT_EQ(written.first().pixelColor(32, 24), QColor(Qt::blue));
        }
        EXPECT_FALSE(executor.inCapture());
        EXPECT_EQ(shownCameraWindow(), nullptr);
        EXPECT_FALSE(devices.running);
        // The window goes at the next turn, before the fake cameras do.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
