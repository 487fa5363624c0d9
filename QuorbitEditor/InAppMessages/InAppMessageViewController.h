#pragma once

#include "QuorbitEditor/InAppMessages/InAppMessage.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class ColoredBackgroundView;
class KRKButton;
class PendingInAppMessages;
class QLabel;
class QToolButton;

// Receives the action of a banner button: its action name and data.
class InAppMessageActionDelegate {
public:
    virtual ~InAppMessageActionDelegate();
    virtual void handleAction(const QString& action, const QString& data) = 0;
};

// How the banner lays out a message in a given width: the text's size, whether the buttons
// sit beside the text or below it, and the strip's height. Pure, so it can be checked alone.
struct InAppMessageLayout {
    static constexpr double kPadding = 10.0;
    static constexpr double kLineHeight = 17.0;
    static constexpr double kTextMargin = 13.0;
    static constexpr double kBelowSpacing = 5.0;
    static constexpr double kSnap = 50.0;
    // The priorities of the text-to-button space: below wins over beside at 700.
    static constexpr int kBelowPriority = 700;
    static constexpr int kBesidePriority = 900;

    double textWidth = 0;
    double textHeight = 0;
    int lines = 1;
    bool buttonsBelow = false;
    double height = 0;
    int buttonTextSpacePriority = kBesidePriority;

    // `naturalTextWidth` is the text's one-line width; the button widths already hold their
    // padding (0 for a button not shown). A width W that is not positive gives one line.
    static InAppMessageLayout compute(double viewWidth, double naturalTextWidth,
                                      double firstButtonWidth, double secondButtonWidth,
                                      double closeButtonWidth, double buttonHeight,
                                      bool hasButtons);
};

// The strip that shows one in-app message below the editor's toolbar: its text on the
// message's colour, up to two buttons that hand their action to the delegate, and a close
// button that takes the strip away and dismisses the message for good.
class InAppMessageViewController : public QWidget {
public:
    explicit InAppMessageViewController(QWidget* parent = nullptr);
    ~InAppMessageViewController() override;

    void setMessage(std::shared_ptr<InAppMessage> message);
    const std::shared_ptr<InAppMessage>& message() const { return m_message; }
    void setActionDelegate(std::shared_ptr<InAppMessageActionDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    // Where close dismisses the message; the shared queue unless a test says otherwise.
    void setQueue(PendingInAppMessages* queue) { m_queue = queue; }
    // Called once the strip is out of its window (closed by the user).
    void setOnUninstall(std::function<void()> onUninstall) {
        m_onUninstall = std::move(onUninstall);
    }

    void actionButtonPressed(int tag);
    void closeButtonPressed();
    // Lays the text out for the current width; the strip's height follows.
    void resizeTextField();

    const InAppMessageLayout& layout() const { return m_layout; }
    KRKButton* firstButton() const { return m_firstButton; }
    KRKButton* secondButton() const { return m_secondButton; }
    QToolButton* closeButton() const { return m_closeButton; }
    QLabel* messageLabel() const { return m_messageLabel; }
    ColoredBackgroundView* background() const { return m_background; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showMessageContent();
    double widthForTextInControl(const QWidget* control) const;
    void placeChildren();

    ColoredBackgroundView* m_background = nullptr;
    QLabel* m_messageLabel = nullptr;
    KRKButton* m_firstButton = nullptr;
    KRKButton* m_secondButton = nullptr;
    QToolButton* m_closeButton = nullptr;
    std::shared_ptr<InAppMessage> m_message;
    std::shared_ptr<InAppMessageActionDelegate> m_delegate;
    PendingInAppMessages* m_queue = nullptr;
    std::function<void()> m_onUninstall;
    double m_firstButtonWidth = 0, m_secondButtonWidth = 0;
    InAppMessageLayout m_layout;
    bool m_laying = false;
};
