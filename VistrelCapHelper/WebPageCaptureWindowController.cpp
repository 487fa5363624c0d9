/*
 * Takes a web address from the keyboard, the clipboard or a caller and runs a capturer on it, one
 * at a time. scrollURL stops the earlier capturer, makes a new one and starts it; its end comes
 * back as a notification. A finished capture dismisses the window, while a failed or cancelled one
 * only stops the capturer. The paste shortcut is made in showWindow and deleted in
 * closeController, so showWindow has to run before the paste key works.
 */
#include "VistrelCapHelper/WebPageCaptureWindowController.h"

#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Common/WebCapture/WebPageCapturer.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Desktop/Pasteboard.h"
#include "Platform/Display/KeyTable.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr quint32 kWebPagePasteMode = CaptureModes::WebPagePaste;

// The stored combination of the paste mode as a key of this window (Command is Ctrl here).
QKeySequence pasteSequence() {
    KeyCombo combo =
        HotkeyManager::sharedHotkeyManager().storedKeyComboForCaptureMode(kWebPagePasteMode);
    // Falls back in steps: the stored combination, then the mode's default, then the platform's
    // own paste key. KeyCombo{-1, 0} stands in when the mode has no default.
    if (!combo.isValidHotKey())
        combo = HotkeyManager::defaultKeyComboForCaptureMode(kWebPagePasteMode)
                    .value_or(KeyCombo{-1, 0});
    if (!combo.isValidHotKey())
        return QKeySequence(QKeySequence::Paste);
    const QString text = Platform::Display::keyTextForKeyCode(combo.keyCode);
    // The key's text is parsed alone, just to learn the Qt key: "v" becomes "V" and gives
    // Qt::Key_V. The modifiers join it below from the stored flags. An empty result must be caught
    // before keyOnly[0] is read.
    const QKeySequence keyOnly = QKeySequence::fromString(text.toUpper());
    if (text.isEmpty() || keyOnly.isEmpty())
        return QKeySequence(QKeySequence::Paste);
    return QKeySequence(
        QKeyCombination(Platform::Display::qtModifiersFromStored(combo.flags), keyOnly[0].key()));
}

} // namespace

WebPageCaptureWindowController::WebPageCaptureWindowController()
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("WebPageCaptureWindow"));
    setWindowTitle(QStringLiteral("Web Page Capture"));
    auto* layout = new QVBoxLayout(this);
    m_imageView = new QLabel(this);
    m_imageView->setAlignment(Qt::AlignCenter);
    m_imageView->setWordWrap(true);
    layout->addWidget(m_imageView);
    auto* row = new QHBoxLayout;
    m_urlField = new QLineEdit(this);
    m_urlField->setObjectName(QStringLiteral("urlField"));
    m_urlField->setPlaceholderText(QStringLiteral("Enter a web address"));
    m_urlField->setMinimumWidth(320);
    row->addWidget(m_urlField);
    m_captureButton = new QPushButton(QStringLiteral("Capture"), this);
    m_captureButton->setDefault(true);
    row->addWidget(m_captureButton);
    m_closeButton = new QPushButton(QStringLiteral("Close"), this);
    row->addWidget(m_closeButton);
    layout->addLayout(row);
    connect(m_urlField, &QLineEdit::returnPressed, this, [this] { scrollURL(); });
    connect(m_captureButton, &QPushButton::clicked, this, [this] { scrollURL(); });
    connect(m_closeButton, &QPushButton::clicked, this, [this] { closeWindow(); });

    auto& center = Platform::NotificationCenter::defaultCenter();
    m_observers.push_back(
        center.addObserver(QString::fromLatin1(WebPageCapturer::kFinishedNotification), nullptr,
                           [this](const Platform::Notification&) { dismissWindow(); }));
    for (const char* name :
         {WebPageCapturer::kFailedNotification, WebPageCapturer::kCancelledNotification}) {
        // The capturer posts these from inside its own calls: it is stopped, not destroyed.
        m_observers.push_back(
            center.addObserver(QString::fromLatin1(name), nullptr,
                               [this](const Platform::Notification&) { stopCapturer(); }));
    }
}

WebPageCaptureWindowController::~WebPageCaptureWindowController() {
    // The observers go first, so that a notification posted while the capturer stops does not come
    // back to a window being destroyed.
    m_observers.clear();
    stopCapturer();
}

QKeySequence WebPageCaptureWindowController::pasteKey() const {
    return m_pasteShortcut ? m_pasteShortcut->key() : QKeySequence();
}

void WebPageCaptureWindowController::showWindow() {
    m_urlField->clear();
    setTheCorrectInfoImage();
    // A window shown again while open keeps its shortcut: two with the same key would be ambiguous
    // to Qt, and neither would be activated. A changed combination is therefore read at the first
    // showWindow after closeController.
    if (!m_pasteShortcut) {
        m_pasteShortcut = new QShortcut(pasteSequence(), this);
        m_pasteShortcut->setContext(Qt::WindowShortcut);
        connect(m_pasteShortcut, &QShortcut::activated, this, [this] { pasteAddress(); });
    }
    // Comes before the move, which centres by the window's width and height.
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect frame = screen->geometry();
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
    m_urlField->setFocus();
}

void WebPageCaptureWindowController::closeController() {
    delete m_pasteShortcut;
    // Null makes pasteKey() empty and lets the next showWindow arm a new shortcut.
    m_pasteShortcut = nullptr;
    // Only hides the window, as it is not set to be deleted on close; its owner can show it again.
    QWidget::close();
}

void WebPageCaptureWindowController::closeWindow() {
    closeController();
    // The function captures nothing of the window, so the notification goes out even if the window
    // is gone by then. While it lives, its own observer hears this too and stops a running
    // capture.
    QTimer::singleShot(0, qApp, [] {
        Platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(WebPageCapturer::kCancelledNotification));
    });
}

void WebPageCaptureWindowController::setTheCorrectInfoImage() {
    const bool captureWindowShown = VistrelSharedUserDefaults::standardUserDefaults().boolForKey(
        QString::fromLatin1(keySharedPref_ShowCaptureWindow));
    m_infoImageName = captureWindowShown ? QStringLiteral("URLDragAssist_CapWindow")
                                         : QStringLiteral("URLDragAssist_Menu");
    // The label shows words; the illustration's name is merely kept for infoImageName().
    m_imageView->setText(
        captureWindowShown
            ? QStringLiteral("Type or paste a web address, or drop one on the capture window.")
            : QStringLiteral("Type or paste a web address."));
}

QString WebPageCaptureWindowController::validateString(const QString& string) {
    if (string.toLower().startsWith(QLatin1String("http")))
        return string;
    return QStringLiteral("http://") + string;
}

void WebPageCaptureWindowController::updateTextField(const QString& string) {
    m_urlField->setText(string);
}

bool WebPageCaptureWindowController::linkIsScrollable() const {
    return !m_urlField->text().trimmed().isEmpty();
}

void WebPageCaptureWindowController::pasteAddress() {
    const std::optional<QString> text = Platform::Pasteboard::general().string();
    // Replaces the whole field with the first line, trimmed: "example.com/a" from a text that has
    // "example.com/b" on its second line. An empty clipboard leaves the field as it was.
    if (text && !text->isEmpty())
        updateTextField(text->section(QLatin1Char('\n'), 0, 0).trimmed());
}

void WebPageCaptureWindowController::scrollURL() {
    // A field holding only spaces counts as empty, and a capture already running is then left
    // alone.
    if (!linkIsScrollable())
        return;
    const QUrl url(validateString(m_urlField->text().trimmed()), QUrl::TolerantMode);
    // The earlier capturer is stopped before the assignment below destroys it.
    stopCapturer();
    m_webPageCapturer = std::make_unique<WebPageCapturer>(url, this);
    Platform::log(QStringLiteral("Capturing the web page %@"), url.toString());
    m_webPageCapturer->startCapture();
}

void WebPageCaptureWindowController::stopCapturer() {
    // The capturer is kept after stopping, so stopCapture can be called on the same one again, for
    // instance by the destructor after a failure.
    if (m_webPageCapturer)
        m_webPageCapturer->stopCapture();
}

void WebPageCaptureWindowController::dismissWindow() {
    stopCapturer();
    QPointer<WebPageCaptureWindowController> weak(this);
    // Closes a tenth of a second later, outside the notification's call; the weak pointer covers a
    // window deleted in between.
    QTimer::singleShot(100, qApp, [weak] {
        if (weak)
            weak->closeController();
    });
}
