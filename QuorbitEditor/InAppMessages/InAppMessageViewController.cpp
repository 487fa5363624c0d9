/*
 * Shows one message as a strip with its text, up to two buttons and a close button, and fits the
 * strip's height to the text. setMessage fills the widgets and measures the buttons;
 * resizeTextField then lets InAppMessageLayout::compute choose the line count and the buttons'
 * place, fixes the height and positions the children. A resize repeats that second half from the
 * stored button widths. A button click goes to the delegate, while closing hides the strip, tells
 * the host and dismisses the message from the queue.
 */
#include "QuorbitEditor/InAppMessages/InAppMessageViewController.h"

#include "Libraries/KorvaneKit/ColoredBackgroundView.h"
#include "Libraries/KorvaneKit/KRKButton.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "QuorbitEditor/InAppMessages/PendingInAppMessages.h"

#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>

#include <cmath>

namespace {

constexpr int kButtonHeight = 20;
constexpr int kCloseSize = 20;
constexpr int kTextTop = 6;

} // namespace

InAppMessageActionDelegate::~InAppMessageActionDelegate() = default;

// Works on numbers alone and touches no widget. The text first tries to share one line with the
// buttons; if it doesn't fit, the buttons go to a row below and the text gets their space back.
InAppMessageLayout InAppMessageLayout::compute(double viewWidth, double naturalTextWidth,
                                               double firstButtonWidth, double secondButtonWidth,
                                               double closeButtonWidth, double buttonHeight,
                                               bool hasButtons) {
    const double p = kPadding;
    InAppMessageLayout layout;
    const double textWidth = naturalTextWidth + p;
    const double buttons = firstButtonWidth + p + secondButtonWidth + p;
    const double room = viewWidth - p - buttons - closeButtonWidth - p;
    const bool moved = textWidth > room;
    // With room 200 and buttons 150, a text of 500 is moved, gets 350 and needs ceil(500 / 350) =
    // 2 lines. A text of 300 is moved too, yet fits on one line. In a very narrow strip the result
    // can be zero or negative, which must not reach the division.
    const double width = moved ? room + buttons : room;
    // Too narrow for anything: one line, as wide as the text wants; the strip clips it.
    layout.lines = width > 0 ? std::max(1, int(std::ceil(float(textWidth) / float(width)))) : 1;
    layout.buttonsBelow = hasButtons && (moved || layout.lines > 1);
    // A single line keeps its own width; wrapped text takes the available width rounded down to a
    // multiple of kSnap.
    layout.textWidth =
        layout.lines == 1 ? textWidth : std::floor(float(width) / float(kSnap)) * kSnap;
    layout.textHeight = layout.lines * kLineHeight;
    layout.buttonTextSpacePriority = layout.buttonsBelow ? kBelowPriority : kBesidePriority;
    layout.height =
        layout.textHeight + kTextMargin + (layout.buttonsBelow ? buttonHeight + kBelowSpacing : 0);
    return layout;
}

InAppMessageViewController::InAppMessageViewController(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("inAppMessageBanner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Created before its siblings, so it is stacked beneath them.
    m_background = new ColoredBackgroundView(this);
    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(QStringLiteral("inAppMessageText"));
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // White on the message's colour in either theme: the theme's own label colour would
    // otherwise win.
    m_messageLabel->setStyleSheet(
        QStringLiteral("QLabel { color: white; background: transparent; }"));
    int tag = 0;
    for (KRKButton** slot : {&m_firstButton, &m_secondButton}) {
        auto* button = new KRKButton(this);
        button->setObjectName(tag == 0 ? QStringLiteral("inAppMessageFirstButton")
                                       : QStringLiteral("inAppMessageSecondButton"));
        button->setTextColor(Qt::white);
        button->setBackgroundColor(Qt::transparent);
        button->setCornerRadius(2.0);
        button->setFixedHeight(kButtonHeight);
        button->setStrokeColor(Qt::white);
        // The tag is captured by value: each button keeps its own 0 or 1, which is also its index
        // in the message's button list.
        connect(button, &QPushButton::clicked, this, [this, tag] { actionButtonPressed(tag); });
        *slot = button;
        ++tag;
    }
    m_closeButton = new QToolButton(this);
    m_closeButton->setObjectName(QStringLiteral("inAppMessageClose"));
    m_closeButton->setText(QStringLiteral("\u00d7"));
    m_closeButton->setToolTip(tr("Close"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setFixedSize(kCloseSize, kCloseSize);
    m_closeButton->setStyleSheet(
        QStringLiteral("QToolButton { color: white; border: none; font-size: 16px; }"));
    connect(m_closeButton, &QToolButton::clicked, this, [this] { closeButtonPressed(); });
}

InAppMessageViewController::~InAppMessageViewController() = default;

// A null message leaves the previous text and buttons on show, but their clicks no longer reach
// the delegate.
void InAppMessageViewController::setMessage(std::shared_ptr<InAppMessage> message) {
    m_message = std::move(message);
    showMessageContent();
}

// The result includes the gap after the button: text of width 40 gives 40 + 3 paddings, two inside
// the button and one behind it. placeChildren takes the last one off again when it sets the
// geometry.
double InAppMessageViewController::widthForTextInControl(const QWidget* control) const {
    if (const auto* button = qobject_cast<const QPushButton*>(control))
        return button->fontMetrics().horizontalAdvance(button->text()) +
               2 * InAppMessageLayout::kPadding + InAppMessageLayout::kPadding;
    return 100 + InAppMessageLayout::kPadding;
}

void InAppMessageViewController::showMessageContent() {
    if (!m_message)
        return;
    m_messageLabel->setText(m_message->message());
    m_background->setBackgroundColor(
        m_message->color().value_or(KRKThemeManager::sharedInstance().vistrelBlueColor()));
    const auto buttons = m_message->buttons();
    // A button without a title still has to say that it acts.
    const auto title = [](const std::shared_ptr<InAppMessageButton>& button) {
        return button->text().isEmpty() ? QStringLiteral("OK") : button->text();
    };
    // Only the first two buttons are shown; further ones are ignored. A stored width of 0 stands
    // for "no button" in the visibility, the layout and the placement.
    if (!buttons.isEmpty()) {
        m_firstButton->setText(title(buttons[0]));
        m_firstButtonWidth = widthForTextInControl(m_firstButton);
    } else {
        m_firstButton->setText(QString());
        m_firstButtonWidth = 0;
    }
    if (buttons.size() >= 2) {
        m_secondButton->setText(title(buttons[1]));
        m_secondButtonWidth = widthForTextInControl(m_secondButton);
    } else {
        m_secondButton->setText(QString());
        m_secondButtonWidth = 0;
    }
    m_firstButton->setVisible(m_firstButtonWidth > 0);
    m_secondButton->setVisible(m_secondButtonWidth > 0);
    // Has to come last, since it uses the text and both widths set above.
    resizeTextField();
}

void InAppMessageViewController::resizeTextField() {
    // setFixedHeight can deliver a resize event at once, which leads back here; the flag ends that
    // nested call.
    if (m_laying)
        return;
    m_laying = true;
    const double natural = m_messageLabel->fontMetrics().horizontalAdvance(m_messageLabel->text());
    m_layout =
        InAppMessageLayout::compute(width(), natural, m_firstButtonWidth, m_secondButtonWidth,
                                    kCloseSize, kButtonHeight, m_firstButtonWidth > 0);
    // Rounded up so that a fraction of a pixel isn't cut off. The height is set before the
    // children are placed because the background takes the strip's whole rect.
    setFixedHeight(int(std::ceil(m_layout.height)));
    placeChildren();
    m_laying = false;
}

void InAppMessageViewController::placeChildren() {
    const int p = int(InAppMessageLayout::kPadding);
    m_background->setGeometry(rect());
    m_messageLabel->setGeometry(p, kTextTop, int(m_layout.textWidth), int(m_layout.textHeight));
    // Despite its name this is the vertical middle of a one-line strip. The close button is
    // centred on it and stays there when the text wraps; buttons beside the text are centred on it
    // as well.
    const int top = int(InAppMessageLayout::kLineHeight + InAppMessageLayout::kTextMargin) / 2;
    m_closeButton->move(width() - p - kCloseSize, top - kCloseSize / 2);
    int x = m_layout.buttonsBelow ? p : p + int(m_layout.textWidth) + p;
    const int y =
        m_layout.buttonsBelow ? kTextTop + int(m_layout.textHeight) + 3 : top - kButtonHeight / 2;
    for (const auto& [button, buttonWidth] : {std::pair{m_firstButton, m_firstButtonWidth},
                                              std::pair{m_secondButton, m_secondButtonWidth}}) {
        if (buttonWidth <= 0)
            continue;
        button->setGeometry(x, y, int(buttonWidth - InAppMessageLayout::kPadding), kButtonHeight);
        // Advances by the full stored width, gap included, so the second button starts one padding
        // after the first.
        x += int(buttonWidth);
    }
}

QSize InAppMessageViewController::sizeHint() const {
    // The 30 serves until a layout has produced a height.
    return QSize(200, int(std::ceil(m_layout.height > 0 ? m_layout.height : 30)));
}

QSize InAppMessageViewController::minimumSizeHint() const {
    // No minimum width, so a long text doesn't keep the window from being narrowed.
    return QSize(0, sizeHint().height());
}

void InAppMessageViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    resizeTextField();
}

void InAppMessageViewController::actionButtonPressed(int tag) {
    KRKButton* sender = tag == 0 ? m_firstButton : m_secondButton;
    // Done before the checks, so the button's state is reset even when the click leads to no
    // action.
    sender->setState(0);
    if (!m_message)
        return;
    // This local copy of the list shares ownership of the buttons, so the strings passed on stay
    // valid even if the delegate sets another message during the call.
    const auto buttons = m_message->buttons();
    if (tag < 0 || tag >= buttons.size() || !m_delegate)
        return;
    m_delegate->handleAction(buttons[tag]->action(), buttons[tag]->data());
}

void InAppMessageViewController::closeButtonPressed() {
    // The host may let go of this strip as it is taken out: keep what the dismissal needs.
    const auto message = m_message;
    // Without a queue of its own the strip uses the shared one. The pointer is read before the
    // host's callback runs.
    PendingInAppMessages* queue = m_queue ? m_queue : &PendingInAppMessages::sharedMessages();
    hide();
    if (m_onUninstall)
        m_onUninstall();
    // After the callback only locals may be used, as the strip itself may be gone. Without a
    // message there is nothing to dismiss, but the strip has still been hidden and the host told.
    if (message)
        queue->dismissMessage(message);
}
