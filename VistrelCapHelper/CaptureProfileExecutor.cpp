#include "VistrelCapHelper/CaptureProfileExecutor.h"

#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/Pasteboard.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Display/DisplayServer.h"
#include "Platform/Display/PortalScreenshot.h"
#include "Platform/Image/ImageCodecs.h"

#include <QApplication>

#include <cmath>

namespace {

const QString kTable = QStringLiteral("VistrelHelper");

QString localized(const char* text) {
    return Platform::tr(kTable, QString::fromUtf8(text));
}

constexpr qint64 kDefaultRequiredFreeSpace = 1000000000;

// The controller whose callback is running must outlive it: it goes at the next turn.
void retire(std::unique_ptr<CaptureController> controller) {
    if (!controller)
        return;
    std::shared_ptr<CaptureController> held(controller.release());
    Platform::DispatchQueue::main()->async([held] {});
}

bool checkHDFreeSpaceForType(qint32 captureType, const std::function<std::optional<qint64>()>& available) {
    if (captureType != 0 && captureType != 2)
        return true;
    auto& own = Platform::UserDefaults::standardUserDefaults();
    const qint64 stored = own.integerForKey(QStringLiteral("UserPrefPreflightMinPreRecordSize"));
    const qint64 required = stored > 0 ? stored : kDefaultRequiredFreeSpace;
    if (own.boolForKey(QStringLiteral("HideDiskSpaceNeededAlert")))
        return true;
    const std::optional<qint64> free =
        available ? available() : Platform::FileSystem::availableSpace(URLVistrelDirectories::vistrelPendingCapturesURL());
    if (!free || *free >= required)
        return true;
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Critical;
    alert.messageText = localized("Disk space is low");
    alert.informativeText =
        localized("You may want to delete some files before recording. Do you want to continue recording?");
    alert.showsSuppressionButton = true;
    alert.buttons = {localized("Continue"), localized("Cancel")};
    const int response = alert.runModal();
    if (alert.suppressed)
        own.setBool(true, QStringLiteral("HideDiskSpaceNeededAlert"));
    return response == Platform::Alert::kFirstButtonReturn;
}

} // namespace

CaptureProfileExecutor& CaptureProfileExecutor::sharedExecutor() {
    static CaptureProfileExecutor* executor = new CaptureProfileExecutor();
    return *executor;
}

CaptureProfileExecutor::CaptureProfileExecutor(Services services) : m_services(std::move(services)) {}

CaptureProfileExecutor::~CaptureProfileExecutor() = default;

void CaptureProfileExecutor::setServices(Services services) {
    m_services = std::move(services);
}

Platform::Clock& CaptureProfileExecutor::clock() const {
    return m_services.clock ? *m_services.clock : Platform::Clock::system();
}

void CaptureProfileExecutor::beep() const {
    if (m_services.beep)
        m_services.beep();
    else
        QApplication::beep();
}

QString CaptureProfileExecutor::failedUnexpectedlyText() {
    return localized("The capture failed unexpectedly");
}

// --- options ------------------------------------------------------------------------------------

std::optional<QColor> CaptureProfileExecutor::colorForPref(const QString& key) {
    const QString value = Platform::UserDefaults::standardUserDefaults().stringForKey(key);
    const QStringList parts = value.split(QLatin1Char('-'));
    if (value.isEmpty() || parts.size() != 4)
        return std::nullopt;
    float c[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        c[i] = parts.at(i).toFloat(&ok);
        if (!ok || !std::isfinite(c[i]))
            return std::nullopt;
        c[i] = std::clamp(c[i], 0.0f, 1.0f);
    }
    return QColor::fromRgbF(c[0], c[1], c[2], c[3]);
}

CaptureProfileStandIn CaptureProfileExecutor::profileFromPreset(const CaptureProfile& preset) {
    CaptureProfileStandIn profile;
    profile.captureType = preset.captureType;
    const auto selection = preset.selectionTask();
    profile.selectionType = selection ? selection->selectionType() : SelectionTypeTask::Region;
    profile.captureDelay = preset.captureDelay;
    profile.copyToClipboard = preset.copyToClipboard;
    profile.previewInEditor = preset.previewInEditor;
    profile.captureCursor = preset.captureCursor;
    if (const auto* repeat = dynamic_cast<const RepeatLastCaptureProfile*>(&preset)) {
        profile.isRepeatLast = true;
        profile.lastRegions = repeat->lastRegions;
        profile.lastChoice = qint32(repeat->lastChoice);
    }
    return profile;
}

CaptureOptionsRef CaptureProfileExecutor::captureOptionsForProfile(const CaptureProfileStandIn& profile) {
    auto options = std::make_shared<CaptureOptions>();
    const qint32 type = profile.captureType;
    options->videoMode = type == 2;
    options->autoStartVideoRecording =
        VistrelSharedUserDefaults::standardUserDefaults().boolForKey(QLatin1String(keySharedPref_AutoStartVideo));
    options->showScrollButtons = !options->videoMode;
    options->showFullScreenButton = true;
    options->showCursor = !options->videoMode;
    options->allowMultipleSelections = !options->videoMode;
    options->stopHotkey = HotkeyManager::sharedHotkeyManager().readableKeyComboForCaptureMode(2);
    options->captureCursor = profile.captureCursor;
    options->showMagnifier =
        Platform::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("shouldShowMagnifier"));
    const QColor orange(255, 128, 0);
    options->selectionColor = colorForPref(QStringLiteral("selectionColor")).value_or(orange);
    options->crosshairColor = colorForPref(QStringLiteral("crosshairColor")).value_or(orange);
    options->selectionLineWidth = 2.0f;
    options->magnifierImage = 0;
    options->allowToggleAspectGuides = type != 1;
    options->postControllerSizeOffset = QSizeF(20, 30);
    options->showAudioStatus = true;
    options->shouldCaptureSurroundingMenus = true;
    options->showDimensionsInPoints = true;
    options->doPostSelection = false;
    if (profile.selectionType == 2) {
        options->showScrollButtons = false;
        options->panoramicMode = true;
        options->showFullScreenButton = false;
        options->allowToggleAspectGuides = false;
    }
    return options;
}

// --- starting -----------------------------------------------------------------------------------

void CaptureProfileExecutor::startCaptureForType(qint32 captureType, qint32 selectionType) {
    Platform::log(QStringLiteral("Capture asked for type %d with selection type %d"), captureType, selectionType);
    // The disk check (and its question) comes once, when the preset's capture starts.
    if (m_inCapture || m_controller) {
        canCaptureForType(captureType);
        return;
    }
    auto preset = CaptureProfile::profileWithCaptureType(captureType);
    preset->setSelectionTask(SelectionTypeTask::taskWithSelectionType(selectionType));
    preset->applyPreferencesFromOldCaptureUI(VistrelSharedUserDefaults::standardUserDefaults());
    startCaptureForProfile(profileFromPreset(*preset));
}

bool CaptureProfileExecutor::canCaptureForType(qint32 captureType, Platform::Error*) {
    if (m_inCapture || m_controller) {
        // A capture key during a capture: a sound, and nothing else.
        Platform::log(QStringLiteral("A capture is in progress; this start is ignored"));
        beep();
        return false;
    }
    return checkHDFreeSpaceForType(captureType, m_services.availableSpace);
}

void CaptureProfileExecutor::startCaptureForProfile(const CaptureProfileStandIn& profile) {
    if (m_delegate)
        m_delegate->captureWillStartForProfile(profile);
    if (profile.selectionType == 6) {
        Platform::log(QStringLiteral("The web-page capture window is not in this build"));
        return;
    }
    if (!canCaptureForType(profile.captureType))
        return;
    m_inCapture = true;
    m_currentProfile = profile;
    if (m_delegate)
        m_delegate->captureStartedForProfile(profile);
    m_countdownInProgress = true;
    m_delayTimeRemaining = qint64(std::trunc(std::max(0.0, profile.captureDelay)));
    delayCaptureCountdown();
}

void CaptureProfileExecutor::delayCaptureCountdown() {
    if (m_delayTimeRemaining > 0) {
        m_timer = clock().schedule(std::chrono::seconds(1), [this] {
            --m_delayTimeRemaining;
            delayCaptureCountdown();
        });
        return;
    }
    m_countdownInProgress = false;
    if (m_delayTimeRemaining != 0 || !m_currentProfile)
        return;
    // A moment for what was hidden before the capture to leave the screen.
    const CaptureProfileStandIn profile = *m_currentProfile;
    m_timer = clock().schedule(std::chrono::milliseconds(50), [this, profile] { doCaptureForProfile(profile); });
}

void CaptureProfileExecutor::doCaptureForProfile(const CaptureProfileStandIn& given) {
    CaptureProfileStandIn profile = given;
    bool repeatWithRegions = false;
    const QList<Platform::ScreenInfo> screens = m_services.controllerEnvironment.screens.isEmpty()
                                                    ? Platform::Screens::all()
                                                    : m_services.controllerEnvironment.screens;
    if (profile.isRepeatLast) {
        const QRectF first = profile.lastRegions.isEmpty() ? QRectF() : profile.lastRegions.first();
        if (!first.isNull()) {
            if (profile.lastChoice == 2)
                profile.captureType = 2;
            else if (profile.lastChoice == 3)
                profile.selectionType = 2;
            else
                profile.captureType = 1;
            profile.lastRegions = ensureRectsAreOnScreen(profile.lastRegions, screens);
            // Regions that are on no screen any more are not captured blind: a new
            // selection takes their place.
            repeatWithRegions = !profile.lastRegions.isEmpty();
        }
        m_pendingLastProfile = given;
    } else {
        CaptureProfileStandIn last = profile;
        last.isRepeatLast = true;
        last.lastRegions.clear();
        m_pendingLastProfile = last;
    }
    m_currentProfile = profile;
    if (profile.captureType == 2) {
        Platform::log(QStringLiteral("Video recording is not in this build"));
        return captureCancelled();
    }
    // The camera's picture needs nothing of the screens.
    if (profile.selectionType == SelectionTypeTask::Webcam)
        return startWebcamCapture();
    if (Platform::Display::DisplayServer::detect() == Platform::Display::DisplayServer::Kind::Wayland)
        return startPortalCapture();
    m_controller = std::make_unique<CaptureController>(this, captureOptionsForProfile(profile),
                                                       m_services.controllerEnvironment);
    switch (profile.selectionType) {
    case 3:
        if (repeatWithRegions)
            m_controller->startRepeatCapture(profile.lastRegions);
        else
            m_controller->startFullScreenCapture();
        return;
    case 4:
        Platform::log(QStringLiteral("Selection type %d is not in this build"), profile.selectionType);
        return captureCancelled();
    default:
        // A window is picked by a click on the region overlay.
        if (repeatWithRegions)
            m_controller->startRepeatCapture(profile.lastRegions);
        else
            m_controller->startSelectingRegion();
        return;
    }
}

void CaptureProfileExecutor::startPortalCapture() {
    if (!m_toldWaylandLimits) {
        m_toldWaylandLimits = true;
        Platform::log(QStringLiteral("%@"), Platform::Display::DisplayServer::waylandLimitationText());
    }
    m_portal = std::make_unique<Platform::Display::PortalScreenshot>();
    m_portal->capture(false, [this](const QImage& image, const Platform::Error& error) {
        if (image.isNull()) {
            if (error.code == Platform::Display::kPortalCancelled)
                return captureCancelled();
            return captureFailed(error.recoverySuggestion.isEmpty() ? error.message : error.recoverySuggestion,
                                 CaptureController::failedTitle());
        }
        const qreal scale = std::max<qreal>(1, image.devicePixelRatio());
        QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        pixels.setDevicePixelRatio(1);
        const QSizeF points(pixels.width() / scale, pixels.height() / scale);
        captureFinished(VistrelImageCapture::fromScreenImage(pixels, QRectF(QPointF(0, 0), points), scale), {});
    });
}

void CaptureProfileExecutor::startWebcamCapture() {
    if (!m_services.openWebcamWindow) {
        Platform::log(QStringLiteral("There is no webcam window in this program"));
        return captureCancelled();
    }
    const std::weak_ptr<bool> alive = m_alive;
    m_webcam = m_services.openWebcamWindow(
        [this, alive](const Platform::Bitmap& picture) {
            if (!alive.expired() && m_webcam)
                captureFinished(VistrelImageCapture::createWithBitmap(picture), {});
        },
        [this, alive] {
            if (!alive.expired() && m_webcam)
                captureCancelled();
        });
    // Shown once it is held: a camera that fails at once cancels through the held window.
    WebcamCaptureSession* session = m_webcam.get();
    session->show();
}

// --- the web-page window ---------------------------------------------------------------------

void CaptureProfileExecutor::willStartWebPageCapture() {
    auto preset = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
    preset->setSelectionTask(SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Webpage));
    preset->applyPreferencesFromOldCaptureUI(VistrelSharedUserDefaults::standardUserDefaults());
    m_webPageProfile = profileFromPreset(*preset);
    if (m_delegate)
        m_delegate->webPageCaptureWillStart(*m_webPageProfile);
}

void CaptureProfileExecutor::webPageCaptureFinished(const Platform::Bitmap& bitmap, const QString& webURL) {
    auto capture = VistrelImageCapture::createWithBitmap(bitmap);
    capture->setWebURL(webURL);
    if (m_inCapture || m_controller) {
        // Another capture owns the finish path now; the page is kept for the editor to import.
        Platform::Error error;
        const auto path = m_services.writeCapture ? m_services.writeCapture(*capture, &error)
                                                  : CaptureArchive::writePendingCapture(*capture, &error);
        Platform::log(QStringLiteral("Web-page capture during another capture: %@"),
                      path ? *path : error.description());
        return;
    }
    if (!m_webPageProfile)
        willStartWebPageCapture();
    m_currentProfile = m_webPageProfile;
    m_webPageProfile.reset();
    captureFinished(std::move(capture), {});
}

void CaptureProfileExecutor::webPageCaptureCancelled() {
    if (!m_webPageProfile)
        return;
    m_webPageProfile.reset();
    if (m_inCapture || m_controller)
        return;
    captureCancelled();
}

// --- outcomes -----------------------------------------------------------------------------------

void CaptureProfileExecutor::captureCancelled() {
    if (m_delegate)
        m_delegate->captureCancelled();
    cleanUp();
}

void CaptureProfileExecutor::captureFailed(const QString& reason, const QString& title) {
    Platform::log(QStringLiteral("Capture failed: %@ %@"), title, reason);
    m_modalRunning = true;
    // The overlay has let go of the desktop before the alert comes up.
    Platform::DispatchQueue::main()->async([this, alive = std::weak_ptr<bool>(m_alive), reason, title] {
        if (alive.expired())
            return;
        Platform::Alert alert;
        alert.messageText = title.isEmpty() ? CaptureController::failedTitle() : title;
        alert.informativeText = reason;
        alert.buttons = {localized("OK")};
        alert.runModal();
        if (alive.expired())
            return;
        m_modalRunning = false;
        captureCancelled();
    });
}

bool CaptureProfileExecutor::copyImageToClipboard(const VistrelImageCapture& capture) {
    const Platform::Bitmap bitmap = capture.renderImage();
    if (bitmap.isNull())
        return false;
    const QByteArray png = Platform::ImageCodecs::write(bitmap, Platform::BitmapFileType::PNG);
    if (png.isEmpty())
        return false;
    Platform::Pasteboard& board = m_services.pasteboard ? *m_services.pasteboard : Platform::Pasteboard::general();
    const QString type = QString::fromLatin1(Platform::Pasteboard::kPng);
    board.declareTypes({type}, {});
    return board.setData(png, type);
}

void CaptureProfileExecutor::captureFinished(const std::shared_ptr<VistrelImageCapture>& captured,
                                             const CaptureChunkRef& cursor) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    if (!captured || (!captured->capture() && captured->captureImages().isEmpty())) {
        if (m_delegate)
            m_delegate->captureCancelled();
        captureFailed(failedUnexpectedlyText(), QString());
        shared.setBool(true, QLatin1String(Constants::kUserHasCaptured));
        return;
    }
    const bool copy = m_currentProfile ? m_currentProfile->copyToClipboard
                                       : shared.boolForKey(QStringLiteral("copyCaptureToClipboard"));
    const bool grabText = m_currentProfile && m_currentProfile->selectionType == 7;
    bool copied = false;
    const VistrelImageCapture& capture = *captured;
    if (copy && !grabText) {
        copied = copyImageToClipboard(capture);
        if (copied && m_services.notify)
            m_services.notify(localized("Capture Copied"), localized("Your content is ready to be pasted."));
    }
    shared.setBool(true, QLatin1String(Constants::kUserHasCaptured));

    Platform::Error error;
    std::optional<QString> path;
    if (m_services.writeCapture)
        path = m_services.writeCapture(capture, &error);
    else
        path = CaptureArchive::writePendingCapture(capture, &error);
    if (!path) {
        // Nothing was handed to the editor; the picture is kept where the user can paste it.
        Platform::log(QStringLiteral("The capture file was not written: %@"), error.description());
        if (!copied)
            copyImageToClipboard(capture);
        QString reason = error.message;
        if (!error.recoverySuggestion.isEmpty())
            reason += QLatin1Char(' ') + error.recoverySuggestion;
        reason += QLatin1Char(' ') + localized("The capture is on the clipboard.");
        return captureFailed(reason.trimmed(), CaptureController::failedTitle());
    }
    Platform::log(QStringLiteral("Capture written to %@"), *path);
    processRepeatImageCapture(capture, cursor);
    const bool edit = m_currentProfile ? m_currentProfile->previewInEditor
                                       : shared.boolForKey(QLatin1String(keySharedPref_EditAfterCapture));
    if (edit && m_delegate)
        m_delegate->captureFinishedShouldEdit();
    cleanUp();
    if (edit) {
        const QString written = *path;
        Platform::DispatchQueue::main()->async([this, alive = std::weak_ptr<bool>(m_alive), written] {
            if (!alive.expired() && m_delegate)
                m_delegate->openCaptureWithEditor(written);
        });
    }
}

void CaptureProfileExecutor::startLastCaptureProfile() {
    const std::optional<CaptureProfileStandIn> last = lastCaptureProfile();
    if (!last) {
        Platform::log(QStringLiteral("There is no last capture to repeat"));
        beep();
        return;
    }
    startCaptureForProfile(*last);
}

std::optional<CaptureProfileStandIn> CaptureProfileExecutor::lastCaptureProfile() {
    const QByteArray data =
        Platform::UserDefaults::standardUserDefaults().dataForKey(QLatin1String(kLastCaptureProfileKey));
    if (data.isEmpty())
        return std::nullopt;
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = CaptureProfiles::allowedClasses();
    Platform::Error error;
    const auto stored = Platform::KeyedUnarchiver::unarchivedObjectAs<RepeatLastCaptureProfile>(data, options, &error);
    if (!stored) {
        // Kept as it is, and read as no last capture.
        Platform::log(QStringLiteral("The last capture's preset cannot be read (%@); there is none to repeat"),
                      error.isNull() ? QStringLiteral("not a repeat preset") : error.description());
        return std::nullopt;
    }
    return profileFromPreset(*stored);
}

void CaptureProfileExecutor::archiveLastCaptureProfile(const CaptureProfileStandIn& profile) {
    auto preset = CaptureProfile::profileWithCaptureType(profile.captureType);
    preset->setSelectionTask(SelectionTypeTask::taskWithSelectionType(profile.selectionType));
    preset->captureDelay = profile.captureDelay;
    preset->copyToClipboard = profile.copyToClipboard;
    preset->previewInEditor = profile.previewInEditor;
    preset->captureCursor = profile.captureCursor;
    auto repeat = RepeatLastCaptureProfile::withCaptureProfile(*preset);
    repeat->lastRegions = profile.lastRegions;
    repeat->lastChoice = profile.lastChoice;
    Platform::Error error;
    const QByteArray data = Platform::KeyedArchiver::archivedData(Platform::toVariant(repeat), &error);
    if (data.isEmpty()) {
        Platform::log(QStringLiteral("The last capture's preset could not be archived: %@"), error.description());
        return;
    }
    Platform::UserDefaults::standardUserDefaults().setObject(data, QLatin1String(kLastCaptureProfileKey));
}

void CaptureProfileExecutor::processRepeatImageCapture(const VistrelImageCapture& capture,
                                                       const CaptureChunkRef& cursor) {
    if (!m_pendingLastProfile)
        return;
    CaptureProfileStandIn last = *m_pendingLastProfile;
    last.lastRegions.clear();
    const QRectF frame = capture.frameRect();
    // Every selected region is remembered; the pointer's chunk is the only one left out.
    if (!capture.capture())
        for (const CaptureChunkRef& chunk : capture.captureImages())
            if (chunk != cursor)
                last.lastRegions << QRectF(chunk->origin() + frame.topLeft(), chunk->image().size());
    if (last.lastRegions.isEmpty())
        last.lastRegions << frame;
    last.lastChoice = last.selectionType == 2 ? 3 : 1;
    archiveLastCaptureProfile(last);
}

QList<QRectF> CaptureProfileExecutor::ensureRectsAreOnScreen(const QList<QRectF>& rects,
                                                             const QList<Platform::ScreenInfo>& screens) {
    QList<QRectF> kept;
    for (const QRectF& rect : rects) {
        if (rect.width() <= 0 || rect.height() <= 0)
            continue;
        const Platform::ScreenInfo* last = nullptr;
        for (const Platform::ScreenInfo& screen : screens) {
            const QRectF i = screen.frame.intersected(rect);
            if (i.width() > 0 && i.height() > 0)
                last = &screen;
        }
        if (!last)
            continue;
        kept << QRectF(rect.topLeft(), QSizeF(std::min(rect.width(), last->frame.width()),
                                              std::min(rect.height(), last->frame.height())));
    }
    return kept;
}

void CaptureProfileExecutor::cleanUp() {
    if (m_delegate)
        m_delegate->cleanUp();
    m_timer.cancel();
    m_delayTimeRemaining = -1;
    m_countdownInProgress = false;
    m_inCapture = false;
    if (m_controller)
        m_controller->cleanUp();
    retire(std::move(m_controller));
    if (m_webcam) {
        // The window may be the caller: it goes at the next turn.
        std::shared_ptr<WebcamCaptureSession> held(m_webcam.release());
        Platform::DispatchQueue::main()->async([held] {});
    }
    if (m_portal) {
        std::shared_ptr<Platform::Display::PortalScreenshot> held(m_portal.release());
        Platform::DispatchQueue::main()->async([held] {});
    }
    m_currentProfile.reset();
    m_pendingLastProfile.reset();
}
