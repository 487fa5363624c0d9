#include "VistrelCapHelper/HelperProgram.h"

#include "Common/Cloud/VistrelCloud.h"
#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelHotkeys/CaptureCommands.h"
#include "Common/VistrelLink/LinkOperations.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/PlugIns.h"
#include "Platform/Desktop/Application.h"
#include "Platform/Desktop/UserNotifications.h"
#include "Platform/Ipc/BusCredentials.h"
#include "Platform/Ipc/RemoteObjectProxy.h"
#include "VistrelCapHelper/CameraCaptureWindowController.h"
#include "VistrelCapHelper/CaptureProfileExecutor.h"
#include "VistrelCapHelper/CaptureUI/CaptureHelpWindowController.h"
#include "VistrelCapHelper/CaptureUI/CaptureProfileWebcamContentViewController.h"
#include "VistrelCapHelper/CaptureUI/RegionSelectionTutorialWindowController.h"
#include "VistrelCapHelper/HelperMediaPlugIn.h"
#include "VistrelCapHelper/HelperSurfaces.h"
#include "VistrelCapHelper/MobileSharingPlugIn.h"
#include "VistrelCapHelper/Recording/Panels/CaptureChoiceController.h"
#include "VistrelCapHelper/Recording/Panels/VideoCaptureHUDController.h"
#include "VistrelCapHelper/Recording/Panels/VideoCountdownController.h"
#include "VistrelCapHelper/Recording/Panels/VideoSelectionViewController.h"
#include "VistrelCapHelper/StatusItem.h"
#include "VistrelCapHelper/VistrelCapHelperServer.h"
#include "VistrelCapHelper/WebcamFrameSource.h"

#include <QGuiApplication>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

// The mobile-sharing plug-in, loaded at its first need.
struct MobileSharingLoad {
    MobileSharingHooks hooks;
    bool started = false;

    // Whether the controller runs (it is made at the first call).
    bool start() {
        if (started)
            return true;
        using Start = void (*)(const MobileSharingHooks*);
        const auto entry = Platform::PlugIns::resolveAs<Start>(
            QLatin1String(MobileSharingPlugIn::kPlugInFileName), MobileSharingPlugIn::kStartSymbol);
        if (!entry)
            return false;
        entry(&hooks);
        started = true;
        return true;
    }
    void call(const char* symbol) {
        using Entry = void (*)();
        if (const auto entry = Platform::PlugIns::resolveAs<Entry>(
                QLatin1String(MobileSharingPlugIn::kPlugInFileName), symbol))
            entry();
    }
};

// What the webcam surfaces see without the media plug-in: no camera, as on a machine without.
class NoWebcams final : public WebcamFrameSource {
public:
    QList<CaptureDevice> videoDevices() const override { return {}; }
    bool selectDevice(const std::optional<QString>& uniqueID) override { return !uniqueID; }
    bool prepareOutput() override { return false; }
    QWidget* makePreview(QWidget* parent) override { return new QWidget(parent); }
    void startRunning() override {}
    void stopRunning() override {}
    bool isRunning() const override { return false; }
    void setFrameHandler(FrameHandler) override {}
    Platform::ObserverToken observeDeviceChanges(std::function<void()>) override { return {}; }
};

// The cameras through the media plug-in, loaded at the first camera surface.
std::unique_ptr<WebcamFrameSource> makeWebcamFrameSource() {
    using Factory = WebcamFrameSource* (*)();
    const auto factory = Platform::PlugIns::resolveAs<Factory>(
        QLatin1String(HelperMediaPlugIn::kPlugInFileName), HelperMediaPlugIn::kWebcamSourceSymbol);
    std::unique_ptr<WebcamFrameSource> cameras(factory ? factory() : nullptr);
    if (!cameras)
        cameras = std::make_unique<NoWebcams>();
    return cameras;
}

enum class Handing { Taken, NoHelper, Failed };

// Hands a command line's capture to the helper that runs; says why when it cannot.
Handing handToRunningHelper(const CaptureCommands::Kind& kind) {
    Platform::Error error;
    // The helper answers on its main thread, which a launch or a capture still being taken
    // may hold for seconds on a loaded machine; a shortcut's process can wait that long, and
    // giving up early would report a capture the helper then takes as failed.
    Platform::RemoteObjectProxy::Options options;
    options.timeout = std::chrono::seconds(30);
    const auto helper = Platform::RemoteObjectProxy::connect(
        QString::fromLatin1(VistrelProcesses::kCaptureCommandServer),
        QString::fromLatin1(CaptureCommandOperations::kProtocol), options, &error);
    if (!helper) {
        // A helper that runs but serves no commands (it is quitting, or an older one): this
        // process cannot become the helper beside it.
        if (Platform::BusCredentials::session()
                ->processId(QString::fromLatin1(VistrelProcesses::kCaptureServer))
                .value_or(0) > 0) {
            std::fprintf(stderr,
                         "The running capture helper does not take captures from the "
                         "command line: %s\n",
                         qPrintable(error.message));
            return Handing::Failed;
        }
        return Handing::NoHelper;
    }
    if (!helper->call(CaptureCommandOperations::startCaptureOfKind.selector, {kind.name}, &error)) {
        std::fprintf(stderr, "The capture helper did not take the capture: %s\n",
                     qPrintable(error.message));
        return Handing::Failed;
    }
    return Handing::Taken;
}

} // namespace

int runCaptureHelperProgram(int argc, char** argv, const HelperProgramSetup& setup) {
    // A wrong command line is said before anything starts.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CaptureCommands::Request command = CaptureCommands::parseArguments(arguments);
    if (!command.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(command.error));
        return CaptureCommands::kUsageExitCode;
    }
    Platform::Application::prepareProcess();
    Platform::Application application(argc, argv);
    // The helper lives without windows; closing one of its windows never ends it.
    application.setQuitOnLastWindowClosed(false);
    const QString version =
        setup.version.isEmpty() ? QString::fromLatin1(VistrelProcesses::kVersion) : setup.version;
    Platform::Bundle::setMainIdentity(
        QString::fromLatin1(VistrelProcesses::kCaptureHelper.identifier),
        QStringLiteral("VistrelHelper2019"), version);
    if (command.kind) {
        switch (handToRunningHelper(*command.kind)) {
        case Handing::Taken:
            return 0;
        case Handing::Failed:
            return 1;
        case Handing::NoHelper:
            break; // this process becomes the helper and takes the capture itself
        }
    }
    auto server = std::make_shared<VistrelCapHelperServer>(version);
    if (command.kind)
        server->setLaunchCaptureCommand(*command.kind);
    if (!server->applicationDidFinishLaunching())
        return 1;
    if (server->isTerminating())
        return 1;
    // The cloud of the environment both programs last used; the editor's sign-ins and
    // sign-outs reach its account through the keyring.
    VistrelCloud::configureCloud(VistrelSharedUserDefaults::standardUserDefaults(),
                                 {version, version});
    const Platform::ObserverToken signIns = VistrelCloud::followOtherProgramsSignIns();
    // The cameras are opened at the first webcam capture, not at the launch.
    auto& executor = CaptureProfileExecutor::sharedExecutor();
    CaptureProfileExecutor::Services services = executor.services();
    services.openWebcamWindow = [](std::function<void(const Platform::Bitmap&)> picture,
                                   std::function<void()> cancelled) {
        static WebcamFrameSource* cameras = makeWebcamFrameSource().release();
        return CameraCaptureWindowController::openForCapture(
            *cameras, Platform::Clock::system(), std::move(picture), std::move(cancelled));
    };
    // The Video tab's webcam pane shows its own live picture while its pop-over is open.
    CaptureProfileWebcamContentViewController::setPreviewSourceProvider([] {
        static WebcamFrameSource* preview = makeWebcamFrameSource().release();
        return preview;
    });
    // The webcam picture's countdown and shutter are heard when a sound server answers.
    CameraCaptureWindowController::setSoundPlayer([](const QString& name) {
        using Play = void (*)(const QString&);
        static const auto play = Platform::PlugIns::resolveAs<Play>(
            QLatin1String(HelperMediaPlugIn::kPlugInFileName), HelperMediaPlugIn::kPlaySoundSymbol);
        if (play)
            play(name);
    });
    // The key legend of every region selection.
    services.makeHelpWindow = [](CaptureProfileExecutor::Services::HelpWindowForm form)
        -> std::shared_ptr<RegionSelectionHelpWindow> {
        using Form = CaptureHelpWindowController::Form;
        using Wanted = CaptureProfileExecutor::Services::HelpWindowForm;
        return std::make_shared<CaptureHelpWindowController>(form == Wanted::Video ? Form::Video
                                                             : form == Wanted::Panoramic
                                                                 ? Form::Panoramic
                                                                 : Form::Image);
    };
    // The tutorials before a first region capture and a first panoramic one.
    server->setTutorialMaker(
        [](const CaptureTutorialText& text) -> std::unique_ptr<CaptureTutorial> {
            if (text.scrollingButtonText.isEmpty())
                return std::make_unique<RegionSelectionTutorialWindowController>(
                    text.title, text.buttonText, text.videoName);
            return std::make_unique<RegionSelectionTutorialWindowController>(
                text.title, text.buttonText, text.scrollingButtonText, text.videoName);
        });
    services.displayRegionSelectionTutorial = [server](std::function<void(bool)> then) {
        server->displayRegionSelectionTutorial(std::move(then));
    };
    services.displayPanoramicScrollingTutorial = [server](std::function<void()> completion,
                                                          std::function<void()> cancel) {
        server->displayPanoramicScrollingTutorialWithCompletion(std::move(completion),
                                                                std::move(cancel));
    };
    // The panel beside a video selection.
    services.makeVideoSelectionPanel =
        [](const QString& audioID) -> std::shared_ptr<SelectionPostController> {
        return std::make_shared<VideoSelectionViewController>(audioID);
    };
    // The image-or-video choice beside an All-in-One region.
    services.makeCaptureChoicePanel = []() -> std::shared_ptr<SelectionPostController> {
        return std::make_shared<CaptureChoiceController>();
    };
    // The countdown over the rectangle before a recording starts.
    services.controllerEnvironment.recording.makeCountdown = [](VideoCountdownDelegate* delegate,
                                                                const QImage& backdrop) {
        return std::unique_ptr<VideoCountdown>(
            std::make_unique<VideoCountdownController>(delegate, backdrop));
    };
    // The recording controls beside the recorded rectangle, with its orange band.
    services.controllerEnvironment.recording.makeControls =
        [](const QRectF& rect, const QRectF& panelFrame, RecordingControlsDelegate* delegate) {
            // The camera the switch lays over the rectangle, opened only where a camera is listed.
            static WebcamFrameSource* cameras = makeWebcamFrameSource().release();
            return std::unique_ptr<RecordingControls>(std::make_unique<VideoCaptureHUDController>(
                rect, panelFrame, delegate, QList<Platform::ScreenInfo>{},
                Platform::Clock::system(), cameras));
        };
    HelperSurfaces surfaces(setup.devices);
    // A web-page preset started by its hot key or a repeat opens the surfaces' window.
    services.showWebPageWindow = [&surfaces] { surfaces.showWebPageCaptureHUD(); };
    executor.setServices(std::move(services));
    server->setHowToCaptureOnboardingHandler(
        [&surfaces] { surfaces.showHowToCaptureOnboarding(); });
    server->setCaptureCourseHandler(
        [&surfaces](bool running) { surfaces.captureCourseChanged(running); });
    server->setRecordingCourseHandler(
        [&surfaces](bool recording) { surfaces.recordingCourseChanged(recording); });
    surfaces.applicationDidFinishLaunching();
    // Mobile sharing: the server runs from now on while its switch is on; its plug-in is
    // loaded when the switch is first on, or for its window.
    Platform::UserNotifications connectNotices(QString::fromLatin1(Constants::VistrelBundleName));
    auto mobileSharing = std::make_shared<MobileSharingLoad>();
    MobileSharingHooks& connect = mobileSharing->hooks;
    connect.showProgress = [&surfaces](double fraction) { surfaces.showProgress(fraction); };
    connect.endProgress = [&surfaces] { surfaces.endProgress(); };
    connect.notify = [&connectNotices](const QString& title, const QString& text) {
        connectNotices.deliver({title, text, {}, {}, -1});
    };
    connect.writeCaptureInfo = [&executor](const std::shared_ptr<VistrelCapture>& capture,
                                           Platform::Error* error) {
        return executor.writeCaptureInfo(capture, error);
    };
    connect.alternateKeyHeld = [] {
        return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    };
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    if (shared.vistrelConnectEnabled())
        mobileSharing->start();
    // Once started, the controller follows the switch itself.
    const Platform::ObserverToken connectSwitch = shared.addObserver(
        QLatin1String(keySharedPref_krvConnect),
        [weak = std::weak_ptr<MobileSharingLoad>(mobileSharing)](
            const Platform::UserDefaults::Change&) {
            // Changes of the other process arrive on the main queue, ours on our own thread.
            Platform::DispatchQueue::main()->async([weak] {
                const auto load = weak.lock();
                if (load && !load->started &&
                    VistrelSharedUserDefaults::standardUserDefaults().vistrelConnectEnabled())
                    load->start();
            });
        });
    server->setVistrelConnectInfoHandler([mobileSharing] {
        if (mobileSharing->start())
            mobileSharing->call(MobileSharingPlugIn::kShowWindowSymbol);
    });
    const int code = application.exec();
    server->setVistrelConnectInfoHandler({});
    if (mobileSharing->started)
        mobileSharing->call(MobileSharingPlugIn::kEndSymbol);
    // The surfaces go before the server: it tells them nothing more.
    server->setCaptureCourseHandler({});
    server->setRecordingCourseHandler({});
    server->setTutorialMaker({});
    server->setHowToCaptureOnboardingHandler({});
    // The look-up of the default microphone may still wait on a slow sound server; it uses the
    // process's thread pool, which goes with main.
    if (!Platform::DispatchQueue::waitForGlobalTasks(std::chrono::seconds(5)))
        Platform::log(QStringLiteral("Background work still ran at the quit"));
    return code;
}
