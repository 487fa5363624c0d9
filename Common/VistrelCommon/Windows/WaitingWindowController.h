#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include <QLabel>
#include <QPushButton>

// The one wait window of a process, with the application icon, a header, a message and a
// Cancel button, shown while the application waits for something the user does elsewhere.
class WaitingWindowController : public QObject {
    Q_OBJECT
public:
    using CancelBlock = std::function<void()>;

    // Creates the shared instance as a panel (true) or a window; the first call decides.
    static void initWaitingWindowWithPanelBehavior(bool panel);
    // None before initWaitingWindowWithPanelBehavior.
    static WaitingWindowController* sharedWaitingWindow();

    QWidget* window() const { return m_window; }
    bool isPanel() const { return m_panel; }
    QLabel* imageView() const { return m_imageView; }
    QLabel* headerText() const { return m_headerText; }
    QLabel* messageText() const { return m_messageText; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    bool hasCancelBlock() const { return static_cast<bool>(m_cancelBlock); }

    void startWaitingWithCancelBlock(CancelBlock cancelBlock);
    void stopWaiting();
    void cancel();
    // The window ends 20 points below the Cancel button, whatever the texts made the layout.
    void resizeWindowForLayout();
    void center();
    void moveToTopRightOfMainScreen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WaitingWindowController(bool panel);
    void windowDidLoad();

    bool m_panel = false;
    QPointer<QWidget> m_window;
    QPointer<QLabel> m_imageView;
    QPointer<QLabel> m_headerText;
    QPointer<QLabel> m_messageText;
    QPointer<QPushButton> m_cancelButton;
    CancelBlock m_cancelBlock;
};
