/*
 * Builds a top-level window of numbered steps with two buttons in the constructor and deletes it
 * in the destructor. One button opens a help page; the other passes the request to the delegate
 * and does nothing while none is set. The window and the fourth step's label are held through
 * guarded pointers, so the accessors give null or an empty text once the widgets are gone.
 */
#include "Common/VistrelCommon/Windows/ScrollingCaptureOnboardingWindowController.h"

#include "Common/VistrelCommon/Foundation/BundleVistrelCommon.h"
#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Help/HelpRedirects.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/StringTables.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

// Needs a body although the class is an interface, because the destructor of every derived class
// calls it.
FixScrollingDelegate::~FixScrollingDelegate() = default;

namespace {
// The English text is itself the lookup key, so editing a literal passed in here also changes the
// key its translation is found by.
QString commonText(const char* key) {
    return Platform::tr(QLatin1String(BundleVistrelCommon::kStringTable), QString::fromUtf8(key));
}
} // namespace

ScrollingCaptureOnboardingWindowController::ScrollingCaptureOnboardingWindowController() {
    // Without a parent no other widget deletes the window; that is left to the controller's
    // destructor.
    auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    window->setObjectName(QStringLiteral("ScrollingCaptureOnboardingWindowController"));
    window->setWindowTitle(commonText("Enable Scrolling Capture"));
    auto* layout = new QVBoxLayout(window);
    for (const char* step :
         {"1. Click Enable Scrolling Capture below.", "2. Unlock the settings if asked.",
          "3. Open the list of apps allowed to control your computer."}) {
        auto* label = new QLabel(commonText(step), window);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    m_step4 = new QLabel(window);
    m_step4->setObjectName(QStringLiteral("step4"));
    m_step4->setWordWrap(true);
    layout->addWidget(m_step4);
    // Programs read the desktop's switch when they start.
    auto* restart = new QLabel(restartNoteText(), window);
    restart->setObjectName(QStringLiteral("restartNote"));
    restart->setWordWrap(true);
    layout->addWidget(restart);
    // Made without a parent; addLayout() below hands it to the window's layout.
    auto* buttons = new QHBoxLayout;
    auto* help = new QPushButton(commonText("Help"), window);
    auto* enable = new QPushButton(commonText("Enable Scrolling Capture"), window);
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(enable);
    layout->addLayout(buttons);
    // The window is the context of both connections, so they end with it. The lambdas capture the
    // controller, which must not go before the window; its destructor keeps to this by deleting
    // the window.
    QObject::connect(help, &QPushButton::clicked, window, [this] { launchScrollingCaptureHelp(); });
    QObject::connect(enable, &QPushButton::clicked, window, [this] { enableScrollingCapture(); });
    m_window = window;
    // What the interface file's awakening does: the fourth step's text.
    m_step4->setText(fourthStepText());
}

ScrollingCaptureOnboardingWindowController::~ScrollingCaptureOnboardingWindowController() {
    // The labels, buttons and layouts go with the window as its children. If the window is already
    // gone the pointer is null and the delete does nothing.
    delete m_window.data();
}

void ScrollingCaptureOnboardingWindowController::setDelegate(
    std::shared_ptr<FixScrollingDelegate> delegate) {
    // The controller shares ownership, so the delegate lives at least until it is replaced or the
    // controller is destroyed.
    m_delegate = std::move(delegate);
}

std::shared_ptr<FixScrollingDelegate> ScrollingCaptureOnboardingWindowController::delegate() const {
    return m_delegate;
}

QWidget* ScrollingCaptureOnboardingWindowController::window() const {
    return m_window.data();
}

void ScrollingCaptureOnboardingWindowController::showWindow() {
    if (!m_window)
        return;
    // Showing alone can leave the window behind others or without focus, so it is also raised and
    // activated.
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

QString ScrollingCaptureOnboardingWindowController::fourthStepText() {
    // The names are filled in after the lookup, so the key keeps its %@ marks and a translation
    // can place them where its grammar needs them.
    return Platform::format(commonText("4. Under \"Allow the apps below to control your "
                                       "computer,\" enable %@ and %@ (if listed)."),
                            QStringLiteral("Vistrel 2019"), QStringLiteral("VistrelHelper2019"));
}

QString ScrollingCaptureOnboardingWindowController::restartNoteText() {
    return commonText(
        "Programs that were already running must be restarted before their scrolling areas "
        "can be found.");
}

QString ScrollingCaptureOnboardingWindowController::step4Text() const {
    return m_step4 ? m_step4->text() : QString();
}

void ScrollingCaptureOnboardingWindowController::launchScrollingCaptureHelp() {
    HelpLauncher::shared().launchHelpWithRedirect(
        QLatin1String(kHelpRedirectOnboarding_ScrollingCapture));
}

void ScrollingCaptureOnboardingWindowController::enableScrollingCapture() {
    if (m_delegate)
        m_delegate->fixScrollingCapturePermissions();
}
