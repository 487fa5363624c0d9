#pragma once

#include "Common/VistrelCommon/Windows/FixScrollingDelegate.h"

#include <QPointer>
#include <QString>

#include <memory>

class QLabel;
class QWidget;

// The small window that walks the user through the permission scrolling capture needs: four
// steps, a help button and one that asks the delegate to fix the permission.
class ScrollingCaptureOnboardingWindowController {
public:
    ScrollingCaptureOnboardingWindowController();
    ~ScrollingCaptureOnboardingWindowController();
    ScrollingCaptureOnboardingWindowController(const ScrollingCaptureOnboardingWindowController&) =
        delete;
    ScrollingCaptureOnboardingWindowController&
    operator=(const ScrollingCaptureOnboardingWindowController&) = delete;

    void setDelegate(std::shared_ptr<FixScrollingDelegate> delegate);
    std::shared_ptr<FixScrollingDelegate> delegate() const;

    QWidget* window() const;
    // Shows the window in front, raised above other windows.
    void showWindow();

    // The fourth step: the privacy list's names of the editor and the capture helper.
    static QString fourthStepText();
    QString step4Text() const;
    // Programs started before accessibility was on keep their contents to themselves.
    static QString restartNoteText();

    // Actions of the window's buttons.
    void launchScrollingCaptureHelp();
    void enableScrollingCapture();

private:
    std::shared_ptr<FixScrollingDelegate> m_delegate;
    QPointer<QWidget> m_window;
    QPointer<QLabel> m_step4;
};
