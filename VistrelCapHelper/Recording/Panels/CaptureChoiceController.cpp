/*
 * Builds the panel offered beside a selection and carries out the choice made on it. Each choice
 * works through the delegate: it adjusts the capture options, writes them back, and then either
 * takes the selection or hands it to a follow-up controller that this panel holds. The panoramic
 * choice may first pass through a tutorial whose answer arrives later by callback, so that path
 * guards against the panel being gone. Counters and flags in the shared settings decide whether a
 * hint pointing at the panoramic button appears when the panel is shown.
 */
#include "VistrelCapHelper/Recording/Panels/CaptureChoiceController.h"

#include "Common/VistrelCommon/Devices/AudioDeviceListController.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelCommon/Settings/OnboardingConstants.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KRVRegionSelection/SelectionProtocols.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Display/KeyCodes.h"
#include "VistrelCapHelper/CaptureController.h"
#include "VistrelCapHelper/CaptureProfileExecutor.h"
#include "VistrelCapHelper/CaptureUI/VTToolTip.h"
#include "VistrelCapHelper/Recording/Panels/PanoramicOnboardingViewController.h"
#include "VistrelCapHelper/Recording/Panels/VideoSelectionViewController.h"
#include "VistrelCapHelper/VistrelCapHelperServer.h"

#include <QPushButton>

namespace {

const QString kTable = QStringLiteral("VistrelHelper");

// The English text is itself the lookup key in the table, so rewording a literal passed here also
// changes the key that is looked up.
QString localized(const char* text) {
    return Platform::tr(kTable, QString::fromUtf8(text));
}

VistrelSharedUserDefaults& shared() {
    return VistrelSharedUserDefaults::standardUserDefaults();
}

// A local static, built on the first call, so a maker can be set without depending on the order in
// which globals are initialised.
CaptureChoiceController::PanoramicPanelMaker& panoramicPanelMaker() {
    static CaptureChoiceController::PanoramicPanelMaker maker;
    return maker;
}

} // namespace

// Read once, while a panel is constructed: set the maker before creating the panel, as an existing
// one keeps what it got.
void CaptureChoiceController::setPanoramicPanelMaker(PanoramicPanelMaker maker) {
    panoramicPanelMaker() = std::move(maker);
}

CaptureChoiceController::CaptureChoiceController(QList<Platform::ScreenInfo> screens,
                                                 QWidget* parent)
    : DimensionsController(screens, parent) {
    setObjectName(QStringLiteral("CaptureChoice"));
    m_video = std::make_unique<VideoSelectionViewController>(
        shared().stringForKey(AudioDeviceListController::kAudioDevice), screens);
    // The first call fetches the stored function, the second pair of parentheses runs it. The test
    // is needed because calling an empty `std::function` throws.
    if (panoramicPanelMaker())
        m_panoramic = panoramicPanelMaker()();
    setFixedSize(kPanelSize);
    m_toolTips = new VTToolTipView(this);
    m_toolTips->setGeometry(QRect(QPoint(0, 0), kPanelSize));
    m_toolTips->setBackgroundFillColor(QColor::fromRgbF(0.129f, 0.129f, 0.129f, 1));
    dimensionsRow()->setParent(m_toolTips);
    dimensionsRow()->setGeometry(kDimensionsFrame);
    m_imageButton = new QPushButton(localized("Image"), m_toolTips);
    m_imageButton->setObjectName(QStringLiteral("imageChoiceButton"));
    m_imageButton->setGeometry(kImageFrame);
    m_videoButton = new QPushButton(localized("Video"), m_toolTips);
    m_videoButton->setObjectName(QStringLiteral("videoChoiceButton"));
    m_videoButton->setGeometry(kVideoFrame);
    m_panoramicButton = new QPushButton(localized("Panoramic"), m_toolTips);
    m_panoramicButton->setObjectName(QStringLiteral("panoChoiceButton"));
    m_panoramicButton->setGeometry(kPanoramicFrame);
    m_redoButton = new QPushButton(localized("Restart"), m_toolTips);
    // The two small buttons continue the row of the frames in the header: Panoramic ends at 182 +
    // 80 = 262, this one spans 268 to 310 and Cancel 314 to 356, which leaves the same margin of
    // 10 in the width of 366 as on the left.
    m_redoButton->setGeometry(268, 40, 42, 24);
    m_redoButton->setToolTip(localized("Restart"));
    m_cancelButton = new QPushButton(localized("Cancel"), m_toolTips);
    m_cancelButton->setGeometry(314, 40, 42, 24);
    // Without a focus policy neither a click nor Tab moves the keyboard focus onto a button.
    for (QPushButton* button :
         {m_imageButton, m_videoButton, m_panoramicButton, m_redoButton, m_cancelButton})
        button->setFocusPolicy(Qt::NoFocus);
    connect(m_imageButton, &QPushButton::clicked, this, [this] { chooseImage(); });
    connect(m_videoButton, &QPushButton::clicked, this, [this] { chooseVideo(); });
    connect(m_panoramicButton, &QPushButton::clicked, this, [this] { choosePanoramic(); });
    connect(m_redoButton, &QPushButton::clicked, this, [this] { pressedRedo(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { pressedCancel(); });
    m_toolTips->awakeFromNib();
}

// The hint is created without a parent, so destroying the panel does not take it along; it has to
// be closed here. The `QPointer` reads null if the hint was deleted earlier.
CaptureChoiceController::~CaptureChoiceController() {
    if (m_onboarding)
        m_onboarding->closePopover();
}

// Without options the selection is still taken, just with nothing changed. Video mode is cleared
// explicitly, so a value set by `chooseVideo` on the same options does not carry over.
void CaptureChoiceController::chooseImage() {
    if (!delegate())
        return;
    forceUpdateSelectionRects();
    if (const CaptureOptionsRef options = delegate()->captureOptions()) {
        options->videoMode = false;
        delegate()->setCaptureOptions(options);
    }
    Platform::log(QStringLiteral("The choice: an image"));
    delegate()->select();
}

// The options are kept in a variable because they are needed again at the end, where they may be
// null: then the video controller still takes over, but nothing starts by itself.
void CaptureChoiceController::chooseVideo() {
    if (!delegate())
        return;
    forceUpdateSelectionRects();
    const CaptureOptionsRef options = delegate()->captureOptions();
    if (options) {
        options->videoMode = true;
        options->showScrollButtons = false;
        options->showCursor = false;
        options->allowMultipleSelections = false;
        delegate()->setCaptureOptions(options);
    }
    Platform::log(QStringLiteral("The choice: a video"));
    m_video->setCaptureChoicePanel(this);
    // Passes a plain pointer, ownership staying with this panel. It comes before `select`, so that
    // with automatic start the video controller is already in place when the selection is taken.
    delegate()->setPostController(m_video.get());
    if (options && options->autoStartVideoRecording)
        delegate()->select();
}

// Choosing panoramic marks the hint as seen at once, even if the tutorial that follows is
// cancelled. The tutorial is skipped when panoramic was used before or when there is no server to
// display it.
void CaptureChoiceController::choosePanoramic() {
    if (!delegate())
        return;
    forceUpdateSelectionRects();
    didShowOnboarding();
    if (m_onboarding)
        m_onboarding->closePopover();
    if (shared().boolForKey(QLatin1String(Constants::kUserHasUsedPanoramic)))
        return startPanoramic();
    VistrelCapHelperServer* server = VistrelCapHelperServer::sharedInstance();
    if (!server)
        return startPanoramic();
    Platform::log(QStringLiteral("The choice: the panoramic tutorial first"));
    // Out of sight under the tutorial, as the selection waits for its answer.
    setWindowOpacity(0);
    // The tutorial may be answered after the panel is destroyed; both callbacks then find a null
    // pointer and do nothing.
    const QPointer<CaptureChoiceController> panel(this);
    server->displayPanoramicScrollingTutorialWithCompletion(
        [panel] {
            if (!panel)
                return;
            panel->setWindowOpacity(1);
            panel->startPanoramic();
        },
        [panel] {
            if (panel)
                panel->pressedCancel();
        });
}

// Checks the delegate again because it can be reached from the tutorial's callback, long after
// `choosePanoramic` checked it.
void CaptureChoiceController::startPanoramic() {
    if (!delegate())
        return;
    if (const CaptureOptionsRef options = delegate()->captureOptions()) {
        options->panoramicMode = true;
        delegate()->setCaptureOptions(options);
    }
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Image Panoramic Capture"),
                                                      QStringLiteral("Capture"));
    Platform::log(QStringLiteral("The choice: a panoramic capture"));
    if (m_panoramic)
        return delegate()->setPostController(m_panoramic.get());
    // The running capture turns this selection into a panoramic one, its HUD in place of
    // this panel; without one, the executor starts a panoramic capture of its own. On the
    // next turn: the switch lets go of this panel, which must not happen inside its own click.
    Platform::DispatchQueue::main()->async([] {
        // The lambda captures nothing, so it still works if the panel is gone by then, and it asks
        // for the running capture at the moment it runs.
        CaptureProfileExecutor& executor = CaptureProfileExecutor::sharedExecutor();
        if (CaptureController* controller = executor.captureController())
            return controller->initiatePanoramicCapture();
        executor.startPanoramicCapture();
    });
}

void CaptureChoiceController::pressedRedo() {
    if (delegate())
        delegate()->redoSelection();
}

void CaptureChoiceController::pressedCancel() {
    if (delegate())
        delegate()->cancelSelection();
}

QStringList CaptureChoiceController::presetSizes() const {
    return delegate() ? delegate()->presetSizes() : QStringList();
}

// All four conditions must hold. The count is read before `showOnboarding` raises it: on the very
// first showing it is 0 and the answer is no, on the second it is 1 and the hint may appear.
bool CaptureChoiceController::shouldShowOnboarding() {
    auto& s = shared();
    return s.boolForKey(QLatin1String(keySharedPref_AutoShowOnboarding)) &&
           !s.boolForKey(QLatin1String(OnboardingConstants::onboardingPanoTutorialSeen)) &&
           !s.boolForKey(QLatin1String(Constants::kUserHasUsedPanoramic)) &&
           s.integerForKey(QLatin1String(OnboardingConstants::onboardingPanoTutorialCount)) > 0;
}

void CaptureChoiceController::didShowOnboarding() {
    shared().setBool(true, QLatin1String(OnboardingConstants::onboardingPanoTutorialSeen));
}

void CaptureChoiceController::showOnboarding() {
    if (shouldShowOnboarding() && !m_onboarding) {
        // Placed once the panel stands where the selection put it.
        const QPointer<CaptureChoiceController> panel(this);
        Platform::DispatchQueue::main()->async([panel] {
            // Checked anew because things can change before the queued block runs: the panel may
            // be deleted or hidden, or an earlier block, queued by another quick showing, may
            // already have made the hint.
            if (!panel || !panel->isVisible() || panel->m_onboarding)
                return;
            panel->m_onboarding = new PanoramicOnboardingViewController();
            panel->m_onboarding->showFromButton(panel->m_panoramicButton);
        });
    }
    // Counts each showing, whether or not the hint was due, and must stay after the check above;
    // raised first, the count would let the hint appear on the first showing.
    shared().incrementValueForKey(QLatin1String(OnboardingConstants::onboardingPanoTutorialCount));
}

void CaptureChoiceController::willShowWindow() {
    DimensionsController::willShowWindow();
    showOnboarding();
}

// The hint is an object of its own, not a child of the panel, so it would not disappear with it.
void CaptureChoiceController::willHideWindow() {
    if (m_onboarding)
        m_onboarding->closePopover();
    m_toolTips->dismissAllToolTips();
    DimensionsController::willHideWindow();
}

// True tells the caller that the key was used up; any other key is left to it.
bool CaptureChoiceController::keyDown(int keyCode) {
    if (keyCode != KeyCodes::kEnterKeyCode)
        return false;
    chooseImage();
    return true;
}
