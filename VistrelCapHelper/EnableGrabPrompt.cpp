/*
 * Asks whether screenshots taken with the desktop's own tools should open in Vistrel, and stores
 * the answer. show keeps the completion, notes the active window and builds the dialog once. Each
 * button writes its setting, answers through tell and then closes the window. Every close of the
 * visible window runs windowWillClose, which stores the date of the prompt and gives the focus
 * back.
 */
#include "VistrelCapHelper/EnableGrabPrompt.h"

#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Display/WindowServer.h"
#include "VistrelCapHelper/GrabCaptureHandler.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("VistrelHelper"), QString::fromUtf8(text));
}

// Tells its owner of every close, the title bar's included.
class PromptWindow final : public QWidget {
public:
    std::function<void()> willClose;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (willClose)
            willClose();
        QWidget::closeEvent(event);
    }
};

} // namespace

QString EnableGrabPrompt::title() {
    return localized("Open Screenshots in Vistrel?");
}

EnableGrabPrompt::EnableGrabPrompt(Platform::Clock& clock, CountEvent countEvent)
    : m_clock(clock), m_countEvent(std::move(countEvent)) {}

EnableGrabPrompt::~EnableGrabPrompt() {
    // The cast holds because show puts nothing but a PromptWindow in m_window. The callback
    // captures this, so it is cleared before the members go and can't reach a half-destroyed
    // owner.
    if (auto* window = static_cast<PromptWindow*>(m_window.get()))
        window->willClose = nullptr;
}

void EnableGrabPrompt::show(std::function<void(bool accepted)> completion) {
    // Replaces a completion that has not been answered yet; the earlier one is then never called.
    m_completion = std::move(completion);
    // Read before the prompt is shown, since afterwards the prompt itself could be the active
    // window. A zero answer leaves the noted window as it was.
    if (const auto windows = Platform::Display::WindowServer::current())
        if (const quint32 active = windows->activeWindow())
            m_activeWindow = active;
    if (!m_window) {
        auto window = std::make_unique<PromptWindow>();
        window->willClose = [this] { windowWillClose(); };
        window->setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
        window->setObjectName(QStringLiteral("EnableGrabPrompt"));
        window->setWindowTitle(title());
        auto* layout = new QVBoxLayout(window.get());
        auto* heading = new QLabel(title(), window.get());
        QFont font = heading->font();
        font.setBold(true);
        heading->setFont(font);
        layout->addWidget(heading);
        auto* text = new QLabel(
            localized("Vistrel can open the screenshots and screen recordings you take with "
                      "your desktop's own tools, ready to edit and share."),
            window.get());
        text->setWordWrap(true);
        layout->addWidget(text);
        auto* buttons = new QHBoxLayout;
        // Taking the action as a member pointer lets the three buttons share one piece of code;
        // the returned button is used to make the last one the default.
        const auto add = [&](const char* label, const char* name,
                             void (EnableGrabPrompt::*action)()) {
            auto* button = new QPushButton(localized(label), window.get());
            button->setObjectName(QString::fromLatin1(name));
            QObject::connect(button, &QPushButton::clicked, window.get(),
                             [this, action] { (this->*action)(); });
            buttons->addWidget(button);
            return button;
        };
        add("&No Thanks", "noThanks", &EnableGrabPrompt::noThanks);
        buttons->addStretch();
        add("&Remind Me Later", "remindMeLater", &EnableGrabPrompt::remindMeLater);
        add("&Open in Vistrel", "openInVistrel", &EnableGrabPrompt::openInVistrel)
            ->setDefault(true);
        layout->addLayout(buttons);
        window->setFixedWidth(460);
        m_window = std::move(window);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void EnableGrabPrompt::tell(bool accepted) {
    // The member is emptied before the call, so one show gets at most one answer, and a completion
    // stored during the call is not wiped afterwards.
    if (auto completion = std::exchange(m_completion, nullptr))
        completion(accepted);
}

void EnableGrabPrompt::openInVistrel() {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    // Written and synchronized before tell, so the completion already finds the capture enabled.
    // This key is in the shared defaults, while the date and the dismissal go to the helper's own.
    shared.setBool(true, QString::fromLatin1(keySharedPref_GrabCaptureEnabled));
    shared.synchronize();
    if (m_countEvent)
        m_countEvent(QStringLiteral("Enabled Grab Capture"), QStringLiteral("Editor"));
    tell(true);
    close();
}

void EnableGrabPrompt::remindMeLater() {
    auto& own = Platform::UserDefaults::standardUserDefaults();
    // The close below stores the date again; writing it here first means the completion already
    // sees it.
    own.setObject(m_clock.now(), QLatin1String(GrabCaptureHandler::kLastPromptDateKey));
    own.synchronize();
    tell(false);
    close();
}

void EnableGrabPrompt::noThanks() {
    auto& own = Platform::UserDefaults::standardUserDefaults();
    // The completion gets false here just as for a reminder; only this stored key tells a refusal
    // from a delay.
    own.setBool(true, QLatin1String(GrabCaptureHandler::kDismissedKey));
    own.synchronize();
    if (m_countEvent)
        m_countEvent(QStringLiteral("Disabled Grab Capture"), QStringLiteral("Editor"));
    tell(false);
    close();
}

void EnableGrabPrompt::close() {
    if (!m_window || !m_window->isVisible())
        return;
    // Leads through closeEvent to windowWillClose before it returns. The check above keeps a
    // hidden prompt from storing a new date.
    m_window->close();
}

void EnableGrabPrompt::windowWillClose() {
    auto& own = Platform::UserDefaults::standardUserDefaults();
    own.setObject(m_clock.now(), QLatin1String(GrabCaptureHandler::kLastPromptDateKey));
    own.synchronize();
    // The person goes back to what they were doing, whichever way the window closed (its
    // buttons or the title bar's close), once it has left the screen.
    const quint32 before = std::exchange(m_activeWindow, 0);
    // Zero means that no window was noted. The block holds only the number and asks for the window
    // server anew, so it does not depend on this object when it runs.
    if (before)
        Platform::DispatchQueue::main()->async([before] {
            if (const auto windows = Platform::Display::WindowServer::current())
                windows->activate(before);
        });
}

bool EnableGrabPrompt::isShown() const {
    return m_window && m_window->isVisible();
}
