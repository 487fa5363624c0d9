/*
 * Runs the server that mobile devices pair with and upload to, and turns received pictures and
 * movies into captures. Changes of the shared preferences reach the apply methods through the main
 * queue, and these start, stop or adjust the server; a non-null m_server is what counts as
 * switched on. While it runs, the fileReceiver methods follow each upload from its announcement to
 * success, cancellation or error, updating the progress, the pairing window and the alerts. Sleep
 * stops the server without touching the preference, so waking can start it again from that
 * preference.
 */
#include "VistrelCapHelper/VistrelConnectController.h"

#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/CaptureInfo/VistrelVideoCapture.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KRVConnect/KRVConnectServer/QRCodeImage.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/SleepWakeSource.h"
#include "Platform/Image/ImageCodecs.h"
#include "VistrelCapHelper/VistrelConnectWindowController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Holds one owning reference, so the shared controller lives at least until it is replaced here.
std::shared_ptr<VistrelConnectController> g_shared;

QString tr(const char* text) {
    return QCoreApplication::translate("VistrelConnectController", text);
}

VistrelSharedUserDefaults& shared() {
    return VistrelSharedUserDefaults::standardUserDefaults();
}

QString key(const char* name) {
    return QString::fromLatin1(name);
}

} // namespace

// Construction takes two steps because initialize hands out weak_from_this, which is still empty
// inside a constructor. A controller made without this call observes nothing and starts no server.
std::shared_ptr<VistrelConnectController> VistrelConnectController::create(Services services) {
    std::shared_ptr<VistrelConnectController> controller(
        new VistrelConnectController(std::move(services)));
    controller->initialize();
    return controller;
}

// Null until setSharedInstance has been called. The raw pointer does not keep the controller
// alive, so it must not be held across a replacement.
VistrelConnectController* VistrelConnectController::sharedInstance() {
    return g_shared.get();
}

void VistrelConnectController::setSharedInstance(
    std::shared_ptr<VistrelConnectController> controller) {
    // Replacing the instance drops the reference to the former one; if that was the last, its
    // destructor closes its window and server. Passing null clears the slot.
    g_shared = std::move(controller);
}

// Each missing service gets a default. Members are initialised in the order the header declares
// them, so m_services has to come before m_clock, and m_clock before m_database, whose default is
// built on that clock.
VistrelConnectController::VistrelConnectController(Services services)
    : m_services(std::move(services)),
      m_clock(m_services.clock ? m_services.clock : &Platform::Clock::system()),
      m_database(m_services.database ? m_services.database
                                     : KRVConnectServerDatabase::database(*m_clock)),
      m_uploadFolder(m_services.uploadFolder.isEmpty()
                         ? QDir(URLVistrelDirectories::vistrelSharedTemporaryURL())
                               .filePath(QStringLiteral("MobileUploads"))
                         : m_services.uploadFolder) {}

void VistrelConnectController::initialize() {
    std::weak_ptr<VistrelConnectController> weak = weak_from_this();
    // Wraps a member function as a preference observer. The change itself is ignored: the member
    // reads the current value when it runs, so several quick changes end in the latest state.
    auto onMain = [weak](void (VistrelConnectController::*member)()) {
        return [weak, member](const Platform::UserDefaults::Change&) {
            // Changes of the other process arrive on the main queue; ours on our thread,
            // which is the main one too.
            Platform::DispatchQueue::main()->async([weak, member] {
                // The controller may be gone by the time the queued block runs; the weak pointer
                // then makes it do nothing.
                if (auto self = weak.lock())
                    ((*self).*member)();
            });
        };
    };
    m_observers.push_back(shared().addObserver(
        key(keySharedPref_krvConnect), onMain(&VistrelConnectController::applyKRVConnectPref)));
    m_observers.push_back(
        shared().addObserver(key(keySharedPref_krvConnectFullSizeImages),
                             onMain(&VistrelConnectController::applyFullSizeImagePref)));
    m_observers.push_back(
        shared().addObserver(key(keySharedPref_krvConnectFriendlyName),
                             onMain(&VistrelConnectController::applyFriendlyName)));
    // The keyring answers after the window showed its code; a refusal shows in the window.
    m_database->setPersistenceObserver([weak] {
        if (auto self = weak.lock(); self && self->m_window)
            self->m_window->updateKeyringNote();
    });
    // Sleep handling is optional; without this service the server simply stays as the preference
    // left it.
    if (m_services.sleepWake) {
        m_sleepWakeToken = m_services.sleepWake->observe([weak](bool goingToSleep) {
            if (auto self = weak.lock())
                goingToSleep ? self->receiveSleepNotification() : self->receiveWakeNotification();
        });
    }
    // Switching is published before start, which replaces it with Running or, through stop, with
    // Failed.
    if (shared().vistrelConnectEnabled()) {
        shared().setVistrelConnectState(VistrelSharedUserDefaults::ConnectStateSwitching);
        start();
    } else {
        shared().setVistrelConnectState(VistrelSharedUserDefaults::ConnectStateOff);
    }
}

// The weak pointers given to the callbacks have expired by now, so their lock() yields null. The
// window goes before the server and the members because it was built with references to this
// controller and its clock.
VistrelConnectController::~VistrelConnectController() {
    m_observers.clear();
    if (m_window)
        delete m_window.data();
    m_server.reset();
}

void VistrelConnectController::start() {
    // A negative stored port is raised to 0 before the unsigned cast: -5 gives 0, where the bare
    // cast would give a huge number.
    const quint64 port = static_cast<quint64>(
        std::max<qint64>(0, shared().integerForKey(key(keySharedPref_krvConnectPort))));
    const QString name = shared().stringForKey(key(keySharedPref_krvConnectFriendlyName));
    auto environment = m_services.environment.value_or(KRVConnectServer::Environment::system());
    // A supplied environment without a clock takes the controller's, so that the server and the
    // pairing database's default share one time source.
    if (!environment.clock)
        environment.clock = m_clock;
    m_server = std::make_unique<KRVConnectServer>(port, QStringLiteral("vistrel"), name, m_database,
                                                  environment);
    // Has to follow the creation of m_server, since it returns at once without one, and precedes
    // the start so that the size limit is set before uploads can arrive.
    applyFullSizeImagePref();
    Platform::Error error;
    if (m_server->startWithError(&error)) {
        // Clearing the old error lets a later stop publish Off instead of Failed.
        m_serverStartError = {};
        m_serverDidReceiveSomething = false;
        // The factory gets a weak pointer; a strong one would make controller and server keep each
        // other alive.
        m_server->addReceiverFactory(std::make_shared<FileReceiverFactory>(weak_from_this()));
        shared().setVistrelConnectState(VistrelSharedUserDefaults::ConnectStateRunning);
        if (m_startErrorObserver)
            m_startErrorObserver();
        return;
    }
    Platform::log(QStringLiteral("VistrelConnectController - serverStartError = %@"),
                  error.description());
    // Must be stored before stop, which reads it to choose between Failed and Off. The observer
    // runs in between, while m_server is still set.
    m_serverStartError = error;
    if (m_startErrorObserver)
        m_startErrorObserver();
    stop();
}

void VistrelConnectController::stop() {
    shared().setVistrelConnectState(m_serverStartError.isNull()
                                        ? VistrelSharedUserDefaults::ConnectStateOff
                                        : VistrelSharedUserDefaults::ConnectStateFailed);
    // Every upload in flight hears that its server was stopped before this returns.
    m_server.reset();
    // The pairing code came from the server that has just gone, so the next picture needs one from
    // its successor.
    m_code.reset();
}

// Acts only when preference and server disagree. That makes repeated calls harmless, such as the
// observer's call arriving after showConnectMobileDevicesPanel has already made the change
// directly.
void VistrelConnectController::applyKRVConnectPref() {
    const bool enabled = shared().vistrelConnectEnabled();
    if (enabled && !m_server)
        start();
    else if (!enabled && m_server)
        stop();
}

void VistrelConnectController::applyFullSizeImagePref() {
    if (!m_server)
        return;
    const bool full = shared().boolForKey(key(keySharedPref_krvConnectFullSizeImages));
    // Counted each time the setting is applied while on, which includes every server start and not
    // just a change by the user.
    if (full)
        DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Fullsize Tavix"),
                                                          QStringLiteral("Story"));
    m_server->setMaximumImageDimension(full ? 0 : 1024);
}

// Nothing is lost without a server, as start reads the name itself.
void VistrelConnectController::applyFriendlyName() {
    if (m_server)
        m_server->setFriendlyName(shared().stringForKey(key(keySharedPref_krvConnectFriendlyName)));
}

void VistrelConnectController::showConnectMobileDevicesPanel() {
    if (m_window) {
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    // Remembers that the panel, not the user, switched the server on. Example: preference off,
    // panel opened and released with nothing received, and releaseConnectMobileDevicesPanel turns
    // the preference off again.
    m_serverStartedAutomatically = !shared().vistrelConnectEnabled();
    if (m_serverStartedAutomatically) {
        shared().setVistrelConnectEnabled(true);
        // The observation runs on the main queue; the window needs the server now.
        applyKRVConnectPref();
    }
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Connect Mobile"),
                                                      QStringLiteral("Story"));
    // If the alternate key is held while the panel opens, the window stays when an upload begins.
    // Without that service the answer is no.
    m_userWantsToKeepWindowOpen = m_services.alternateKeyHeld && m_services.alternateKeyHeld();
    m_window = new VistrelConnectWindowController(*this, *m_clock);
    m_window->show();
    // In front, as the person asked for it from the editor: a window manager keeps a window of
    // another program than the active one behind it otherwise.
    m_window->raise();
    m_window->activateWindow();
}

void VistrelConnectController::releaseConnectMobileDevicesPanel() {
    m_window = nullptr;
    // A server that has received something stays on, even if only the panel had started it.
    if (m_serverStartedAutomatically && !m_serverDidReceiveSomething) {
        shared().setVistrelConnectEnabled(false);
        applyKRVConnectPref();
    }
    m_serverStartedAutomatically = false;
}

// Closes the window while leaving server and preference alone, unlike
// releaseConnectMobileDevicesPanel.
void VistrelConnectController::closeWindow() {
    if (!m_window)
        return;
    VistrelConnectWindowController* window = m_window;
    // Cleared before the close, so anything that runs during it already sees no window and a
    // nested call returns at once.
    m_window = nullptr;
    window->closeWithoutRelease();
}

// Gives an empty image when no server is running or no code can be made, so callers must check for
// a null picture.
QImage VistrelConnectController::connectionImageWithWidth(int width) {
    if (!m_server || !m_server->isRunning())
        return {};
    // A code stays on screen while it is valid: every picture is not a new credential.
    if (!m_code || !m_database->hasQRCodeID(m_code->qrCodeID))
        m_code = m_server->newPairingCode();
    if (!m_code)
        return {};
    return QRCodeImage::imageWithServerConnectionInfo(*m_code, width);
}

std::optional<QString> VistrelConnectController::currentCodeIdentifier() const {
    if (!m_code)
        return std::nullopt;
    return m_code->qrCodeID;
}

void VistrelConnectController::forgetPairedDevices() {
    m_database->clearQRCodeIDs();
    // Dropping the code along with the stored IDs makes the next connectionImageWithWidth create a
    // new one.
    m_code.reset();
}

Platform::Error VistrelConnectController::keyringRefusal() const {
    return m_database->keyringRefusal();
}

bool VistrelConnectController::pairingsPersist() const {
    return m_database->pairingsPersist();
}

void VistrelConnectController::updateProgress(double fraction, const ReceivedFile& file) {
    // Keyed by transfer, so parallel uploads keep separate entries and a new report overwrites the
    // previous one.
    m_progress.insert(file.transfer, fraction);
    reportProgress();
}

void VistrelConnectController::endProgressForFile(const ReceivedFile& file) {
    m_progress.remove(file.transfer);
    reportProgress();
}

// Shows the plain average of the running transfers, whatever their sizes: 0.5 and 1.0 give 0.75.
// Ended files leave the average, so it can fall: with 1.0 and 0.2 it is 0.6, and 0.2 once the
// first has ended. The empty case returns early, which also avoids dividing by zero.
void VistrelConnectController::reportProgress() {
    if (m_progress.isEmpty()) {
        if (m_services.endProgress)
            m_services.endProgress();
        return;
    }
    double sum = 0;
    for (double fraction : std::as_const(m_progress))
        sum += fraction;
    if (m_services.showProgress)
        m_services.showProgress(sum / static_cast<double>(m_progress.size()));
}

void VistrelConnectController::fileReceiverWillReceiveFile(const ReceivedFile& file) {
    updateProgress(0, file);
    // Set before the window closes, because this flag is what keeps an automatically started
    // server on.
    m_serverDidReceiveSomething = true;
    if (!m_userWantsToKeepWindowOpen)
        closeWindow();
}

void VistrelConnectController::fileReceiverDidReceiveProgress(const ReceivedFile& file,
                                                              double fraction) {
    // A late report of a file that already ended shows nothing.
    if (m_progress.contains(file.transfer))
        updateProgress(fraction, file);
}

void VistrelConnectController::fileReceiverDidCancelFile(const ReceivedFile& file) {
    endProgressForFile(file);
    // Stopping the server for sleep also cancels its uploads, and m_sleeping tells that case from
    // a cancellation on the device.
    const QString text = m_sleeping ? tr("The upload stopped because the computer went to sleep.")
                                    : tr("Upload cancelled by mobile device.");
    reportError(file, Platform::Error{QString::fromLatin1(kErrorDomain), -1, text});
}

void VistrelConnectController::fileReceiverDidReceiveError(const ReceivedFile& file,
                                                           const Platform::Error& error) {
    // The entry goes before the alert, so the progress display does not wait for the user to
    // dismiss it.
    endProgressForFile(file);
    reportError(file, error);
}

void VistrelConnectController::reportError(const ReceivedFile& file, const Platform::Error& error) {
    Platform::log(QStringLiteral("VistrelConnectController receiveError = %@"),
                  error.description());
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Informational;
    alert.messageText = tr("Error Receiving File");
    // The description is a sentence with its own full stop.
    QString description = error.message;
    // The template ends in its own full stop, so one is taken off here: “Upload cancelled by
    // mobile device.” would otherwise end in two.
    if (description.endsWith(QLatin1Char('.')))
        description.chop(1);
    // Both values go into a single arg call, so a file name that happens to contain %2 is not
    // itself filled in.
    alert.informativeText =
        tr("Vistrel failed to receive the file “%1” %2.").arg(file.displayName, description);
    alert.runModal();
}

// Ends the handling of an upload that cannot become a capture: the file is deleted first, then the
// user is told. The log has the path, the alert the display name.
void VistrelConnectController::rejectFile(const ReceivedFile& file) {
    Platform::log(QStringLiteral("VistrelConnectController rejected file:%@"), file.path);
    QFile::remove(file.path);
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Informational;
    alert.messageText = tr("Unexpected File");
    alert.informativeText = tr("The file “%1” was rejected by Vistrel.  The file may be damaged or "
                               "in an unsupported format.")
                                .arg(file.displayName);
    alert.runModal();
}

void VistrelConnectController::notifyUserAboutFile(const QString& archivePath) {
    // Names the archive written for the capture, which may differ from the name of the uploaded
    // file.
    if (m_services.notify)
        m_services.notify(
            tr("File Received"),
            tr("The file “%1” was received via Mobile Sharing and added to the Capture Tray.")
                .arg(QFileInfo(archivePath).fileName()));
}

void VistrelConnectController::fileReceiverDidReceiveFile(const ReceivedFile& file) {
    endProgressForFile(file);
    // The type is judged by the extension alone, in lower case, so IMG_1.JPG is looked up as jpg.
    // A picture must then also decode; a movie's content is not examined here.
    const QString type =
        Platform::TypeIdentifiers::typeForExtension(QFileInfo(file.path).suffix().toLower());
    std::shared_ptr<VistrelCapture> capture;
    bool isImage = false;
    if (Platform::TypeIdentifiers::conformsTo(type, QStringLiteral("public.image"))) {
        Platform::Error error;
        auto decoded = Platform::ImageCodecs::readFile(file.path, &error);
        if (!decoded) {
            Platform::log(QStringLiteral("The received picture could not be read: %@"),
                          error.description());
            return rejectFile(file);
        }
        auto image = VistrelImageCapture::createWithBitmap(decoded->bitmap);
        if (!image)
            return rejectFile(file);
        image->captureMetadata()->setAppName(QStringLiteral("Korvane Tavix"));
        capture = image;
        isImage = true;
    } else if (Platform::TypeIdentifiers::conformsTo(type, QStringLiteral("public.movie"))) {
        // The capture refers to the received file by its path, which is why only pictures are
        // removed further down.
        capture = VistrelVideoCapture::create(file.path);
    } else {
        return rejectFile(file);
    }
    Platform::Error error;
    // Without a writeCaptureInfo service there is no result, and the file takes the same path as a
    // failed write.
    const auto written =
        m_services.writeCaptureInfo ? m_services.writeCaptureInfo(capture, &error) : std::nullopt;
    // The picture's pixels are in the archive now; a movie stays where its capture points.
    if (isImage)
        QFile::remove(file.path);
    if (!written) {
        Platform::log(QStringLiteral("The received file's capture was not written: %@"),
                      error.description());
        reportError(file, error);
        return;
    }
    notifyUserAboutFile(*written);
    // Reached only after the capture was written, so rejected and failed files are not counted.
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Tavix Import"),
                                                      QStringLiteral("Story"));
}

void VistrelConnectController::receiveSleepNotification() {
    // Must be set before stop, whose cancellations read it to choose their message.
    m_sleeping = true;
    // A restart still pending from a recent wake would otherwise bring the server up during the
    // new sleep.
    m_wakeTimer.cancel();
    // The window goes without switching the server off: waking brings it back as it was.
    closeWindow();
    // The panel is gone, so the server no longer depends on it: after waking it runs as long as
    // the preference says so.
    m_serverStartedAutomatically = false;
    stop();
}

void VistrelConnectController::receiveWakeNotification() {
    // The restart waits for kRestartAfterWake, and m_sleeping stays true until then. Keeping the
    // timer in m_wakeTimer is what lets a new sleep cancel it.
    m_wakeTimer = m_clock->schedule(kRestartAfterWake, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->m_sleeping = false;
            // Starts the server only if the preference is still on, so switching it off in the
            // meantime is respected.
            self->applyKRVConnectPref();
        }
    });
}
