#pragma once

#include "Platform/Core/ObserverToken.h"
#include "VistrelCapHelper/WebPageCaptureWindow.h"

#include <QKeySequence>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QShortcut;
class WebPageCapturer;

// The small floating window that captures a web page from its address: the user types,
// pastes or drops the address and starts the capture; the capturer loads the page off screen
// and shows its progress as a sheet on this window. A finished capture closes the window; a
// failed or cancelled one leaves it open for another try.
//
// The paste key (capture mode 6) is this window's own shortcut, never a global grab: while
// the window is open every other program keeps its paste.
class WebPageCaptureWindowController : public QWidget, public WebPageCaptureWindow {
    Q_OBJECT
public:
    WebPageCaptureWindowController();
    ~WebPageCaptureWindowController() override;

    // Empties the field, sets the illustration, arms the paste key, centres the window on the
    // main screen and brings it to the front.
    void showWindow() override;
    // Disarms the paste key, then closes the window.
    void closeController();
    // The close button: closes, then reports a cancelled web-page capture on the main loop.
    void closeWindow();

    // The capture button and Return in the field.
    void scrollURL() override;
    static QString validateString(const QString& string);
    void updateTextField(const QString& string) override;
    bool isWindowVisible() const override { return isVisible(); }
    bool linkIsScrollable() const;
    // The paste key: the first string on the clipboard becomes the address.
    void pasteAddress();

    void dismissWindow();

    WebPageCapturer* webPageCapturer() const { return m_webPageCapturer.get(); }
    QLineEdit* urlField() const { return m_urlField; }
    QPushButton* captureButton() const { return m_captureButton; }
    QString infoImageName() const { return m_infoImageName; }
    // The paste key while the window is open, empty while it is closed.
    QKeySequence pasteKey() const;

private:
    void setTheCorrectInfoImage();
    void stopCapturer();

    QLineEdit* m_urlField = nullptr;
    QLabel* m_imageView = nullptr;
    QPushButton* m_captureButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QShortcut* m_pasteShortcut = nullptr;
    QString m_infoImageName;
    std::unique_ptr<WebPageCapturer> m_webPageCapturer;
    std::vector<Platform::ObserverToken> m_observers;
};
