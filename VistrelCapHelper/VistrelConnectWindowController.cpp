/*
 * Builds the two-page window for pairing a phone and keeps it in step with the controller.
 * Refreshes go through updateControls, which asks the controller for a code picture and shows the
 * code page when it gets one while the switch is on, and the help page otherwise. They are set off
 * by a change of the switch or of the start error, a second later, by a repeating half-minute
 * check and by the forget button. Closing cancels both timers and tells the controller to let go
 * of the window, unless the close began in closeWithoutRelease.
 */
#include "VistrelCapHelper/VistrelConnectWindowController.h"

#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KRVConnect/KRVConnectServer/KRVConnectServer.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Ipc/SecretStore.h"
#include "VistrelCapHelper/CaptureUI/EditlessLinkTextView.h"
#include "VistrelCapHelper/VistrelConnectController.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QColor kLinkColor = QColor::fromRgbF(83 / 255.0, 127 / 255.0, 183 / 255.0, 1.0);

} // namespace

// The controller is kept by reference and still called in the destructor, so it must outlive the
// window.
VistrelConnectWindowController::VistrelConnectWindowController(VistrelConnectController& controller,
                                                               Platform::Clock& clock)
    : QWidget(nullptr, Qt::Window), m_controller(controller), m_clock(clock) {
    setObjectName(QStringLiteral("VistrelConnectWindow"));
    // Closing deletes the window, so a plain pointer must not be kept past close(); the controller
    // holds a QPointer, which turns null by itself.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Connect Mobile Device"));

    m_tabs = new QStackedWidget(this);
    auto* codePage = new QWidget(m_tabs);
    m_imageView = new QLabel(codePage);
    m_imageView->setObjectName(QStringLiteral("connectCode"));
    // The fixed size settles the width before any layout has run: updateControls, called at the
    // end of this constructor, asks for a picture as wide as this label.
    m_imageView->setFixedSize(kCodeWidth, kCodeWidth);
    m_imageView->setAlignment(Qt::AlignCenter);
    m_companionInstructions = new EditlessLinkTextView(codePage);
    m_companionInstructions->setObjectName(QStringLiteral("companionInstructions"));
    m_companionInstructions->setFrameShape(QFrame::NoFrame);
    // The instructions read as part of the window, not as a field to type into.
    m_companionInstructions->viewport()->setAutoFillBackground(false);
    m_companionInstructions->setMinimumWidth(300);
    m_keyringNote = new QLabel(codePage);
    m_keyringNote->setWordWrap(true);
    m_forget = new QPushButton(tr("Forget Paired Devices"), codePage);
    connect(m_forget, &QPushButton::clicked, this, [this] {
        m_controller.forgetPairedDevices();
        // Without this the old code would stay on show until the next half-minute check.
        updateControls();
    });
    auto* codeLayout = new QHBoxLayout(codePage);
    codeLayout->addWidget(m_imageView, 0, Qt::AlignTop);
    auto* side = new QVBoxLayout;
    side->addWidget(m_companionInstructions, 1);
    side->addWidget(m_keyringNote);
    side->addWidget(m_forget, 0, Qt::AlignLeft);
    codeLayout->addLayout(side, 1);

    auto* errorPage = new QWidget(m_tabs);
    m_errorInstructions = new EditlessLinkTextView(errorPage);
    m_errorInstructions->setObjectName(QStringLiteral("errorInstructions"));
    m_errorInstructions->setFrameShape(QFrame::NoFrame);
    m_errorInstructions->viewport()->setAutoFillBackground(false);
    auto* errorLayout = new QVBoxLayout(errorPage);
    errorLayout->addWidget(m_errorInstructions);
    // The order of adding gives the indices that updateControls selects by: 0 for the code, 1 for
    // the help.
    m_tabs->addWidget(codePage);
    m_tabs->addWidget(errorPage);

    auto* help = new QPushButton(tr("Help"), this);
    connect(help, &QPushButton::clicked, this,
            [] { HelpLauncher::shared().launchHelpWithRedirect(QStringLiteral("mobile")); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(help, 0, Qt::AlignRight);
    resize(680, 360);
    // Centred where the pointer is, inside what the desktop's panels leave: a window manager's own
    // choice put it in a corner of the screen, its Help button under a bottom panel.
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // screenAt gives null when the pointer lies on no screen.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Needs the resize above, since rect() gives the window's own centre. With 1920 by 1040 pixels
    // free from the origin, (959, 519) less (339, 179) puts the corner at (620, 340).
    if (screen)
        move(screen->availableGeometry().center() - rect().center());

    // windowDidLoad: the switch and the start error are followed; the instructions loaded.
    m_connectObserver = VistrelSharedUserDefaults::standardUserDefaults().addObserver(
        QString::fromLatin1(keySharedPref_krvConnect),
        [this](const Platform::UserDefaults::Change&) {
            // The update is queued on the main queue, whatever thread the change is told on; the
            // QPointer drops it when the window was deleted in the meantime.
            Platform::DispatchQueue::main()->async(
                [window = QPointer<VistrelConnectWindowController>(this)] {
                    if (window)
                        window->scheduleUpdate();
                });
        });
    // The controller has a single slot for this observer and the function holds a plain pointer to
    // the window, hence the reset in the destructor.
    m_controller.setServerStartErrorObserver([this] { scheduleUpdate(); });
    m_companionInstructions->setTextFromFileResource(QStringLiteral("companionInstructions.html"),
                                                     kLinkColor);
    updateControls();
    m_codeCheck = m_clock.schedule(
        std::chrono::seconds(30), [this] { updateControls(); }, true);
}

// Otherwise the controller would keep a function that calls into a deleted window.
VistrelConnectWindowController::~VistrelConnectWindowController() {
    m_controller.setServerStartErrorObserver({});
}

void VistrelConnectWindowController::scheduleUpdate() {
    // The timer is held in a member so that closeEvent can cancel an update that is still waiting.
    m_update = m_clock.schedule(std::chrono::seconds(1), [this] { updateControls(); });
}

void VistrelConnectWindowController::updateControls() {
    // The picture decides the page together with the switch: the switch can be on while no server
    // runs or there is no address, and then the image is null and the help page comes up.
    const QImage image =
        m_controller.connectionImageWithWidth(m_imageView ? m_imageView->width() : 0);
    // A null image gives a null pixmap, so no outdated code remains on the hidden page.
    m_imageView->setPixmap(QPixmap::fromImage(image));
    const bool enabled = VistrelSharedUserDefaults::standardUserDefaults().vistrelConnectEnabled();
    updateKeyringNote();
    if (enabled && !image.isNull()) {
        m_tabs->setCurrentIndex(0);
    } else {
        m_tabs->setCurrentIndex(1);
        setErrorInstructionsForError();
    }
}

void VistrelConnectWindowController::updateKeyringNote() {
    const bool persist = m_controller.pairingsPersist();
    // The text is set only while the note is needed. An older text may stay in the hidden label,
    // which is why keyringNote() looks at the visibility first.
    if (!persist)
        m_keyringNote->setText(keyringNoteFor(m_controller.keyringRefusal()));
    m_keyringNote->setVisible(!persist);
}

// Each refusal has its own remedy (start a keyring, unlock it, make one): the note names the one
// that happened.
QString VistrelConnectWindowController::keyringNoteFor(const Platform::Error& refusal) {
    switch (refusal.code) {
    case Platform::SecretStore::kUnavailable:
        return tr("No keyring is running: phones paired now stay paired only until Vistrel "
                  "quits.");
    case Platform::SecretStore::kLocked:
        return tr("The keyring is locked: phones paired now stay paired only until Vistrel "
                  "quits.");
    case Platform::SecretStore::kNoDefaultKeyring:
        return tr("No default keyring has been made: phones paired now stay paired only until "
                  "Vistrel quits.");
    default:
        return tr("The keyring did not keep the pairing: phones paired now stay paired only "
                  "until Vistrel quits.");
    }
}

void VistrelConnectWindowController::setErrorInstructionsForError() {
    const Platform::Error& error = m_controller.serverStartError();
    // Error codes have meaning only within their domain, so both are compared. The general page
    // also serves when the switch is merely off.
    const bool noAddress = error.domain == QLatin1String(KRVConnectServer::kErrorDomain) &&
                           error.code == KRVConnectServer::kNoAddress;
    m_errorResource =
        noAddress ? QStringLiteral("errorHelp-KRVConnErr1.html") : QStringLiteral("errorHelp.html");
    m_errorInstructions->setTextFromFileResource(m_errorResource, kLinkColor);
}

void VistrelConnectWindowController::closeWithoutRelease() {
    // Set before close(), which runs closeEvent before it returns.
    m_released = true;
    close();
}

void VistrelConnectWindowController::closeEvent(QCloseEvent* event) {
    m_update.cancel();
    m_codeCheck.cancel();
    if (!m_released) {
        // The flag goes up before the call, so a further close event during or after it does not
        // release the window a second time.
        m_released = true;
        m_controller.releaseConnectMobileDevicesPanel();
    }
    QWidget::closeEvent(event);
}

int VistrelConnectWindowController::selectedTab() const {
    return m_tabs->currentIndex();
}

QImage VistrelConnectWindowController::codeImage() const {
    return m_imageView->pixmap().toImage();
}

bool VistrelConnectWindowController::keyringNoteShown() const {
    // isHidden tells what setVisible last asked of the note itself; isVisible would also be false
    // whenever the window or the code page is not on screen.
    return !m_keyringNote->isHidden();
}

QString VistrelConnectWindowController::keyringNote() const {
    return keyringNoteShown() ? m_keyringNote->text() : QString();
}
