/*
 * Shows a running share inside the button that starts it. Progress notifications feed setProgress,
 * which keeps the value, renews the title and asks for a repaint; entering and leaving with the
 * pointer do the same for the hover state. Painting then stacks up to three faces, and clips
 * decide how much of each stays visible.
 */
#include "QuorbitEditor/Sharing/ShareButtonForProgress.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "QuorbitEditor/Sharing/OutputProgressNotifier.h"
#include "QuorbitEditor/Sharing/SharingManagerEditor.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal kCornerRadius = 2;

} // namespace

ShareButtonForProgress::ShareButtonForProgress(QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("ShareButton"));
    setAttribute(Qt::WA_Hover);
    setText(currentTitle());
    auto& center = Platform::NotificationCenter::defaultCenter();
    // One handler serves all three names, since the value alone tells running from idle; a note
    // without the key counts as -1, which is idle.
    const auto follow = [this](const Platform::Notification& note) {
        setProgress(
            note.userInfo.value(QString::fromLatin1(OutputProgressNotifier::kProgressKey), -1.0)
                .toDouble());
    };
    m_update = center.addObserver(QString::fromLatin1(OutputProgressNotifier::kProgressUpdate),
                                  nullptr, follow);
    m_complete = center.addObserver(QString::fromLatin1(OutputProgressNotifier::kProgressComplete),
                                    nullptr, follow);
    m_failed = center.addObserver(QString::fromLatin1(OutputProgressNotifier::kProgressFailed),
                                  nullptr, follow);
}

// Brings each value to -1 or to the range 0 to 1: -2 becomes -1 and 1.5 becomes 1. Zero is already
// a running share.
void ShareButtonForProgress::setProgress(double progress) {
    // Done (-1) and failed or cancelled (-2) are both idle.
    m_progress = progress < 0 ? -1 : qMin(progress, 1.0);
    setText(currentTitle());
    update();
}

bool ShareButtonForProgress::canCancel() const {
    return m_canCancel ? m_canCancel()
                       : SharingManagerEditor::sharedMangerEditor().canCancelShare();
}

QString ShareButtonForProgress::currentTitle() const {
    // canCancel is asked last, so just while the pointer is over a running share. Its answer isn't
    // watched: a change shows at the next progress, enter or leave.
    if (m_mouseEntered && isSharing() && canCancel())
        return QCoreApplication::translate("ActionsViewController", "Cancel");
    return QCoreApplication::translate("ActionsViewController", "Share");
}

void ShareButtonForProgress::enterEvent(QEnterEvent* event) {
    m_mouseEntered = true;
    setText(currentTitle());
    update();
    QPushButton::enterEvent(event);
}

void ShareButtonForProgress::leaveEvent(QEvent* event) {
    m_mouseEntered = false;
    setText(currentTitle());
    update();
    QPushButton::leaveEvent(event);
}

void ShareButtonForProgress::drawFace(QPainter& painter, const QRect& rect,
                                      const QColor& background, const QColor& foreground) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect), kCornerRadius, kCornerRadius);
    painter.fillPath(shape, background);
    painter.setPen(foreground);
    // Each layer draws the same text in the same rect, so the letters line up and merely change
    // colour at a clip's edge.
    painter.drawText(rect, Qt::AlignCenter, text());
}

// Draws the whole look itself, without the base class, so anything new the button should show has
// to be painted here.
void ShareButtonForProgress::paintEvent(QPaintEvent*) {
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QColor own = theme.vistrelBlueColor();
    drawFace(painter, rect(), own, Qt::white);
    if (!isSharing())
        return;
    // The whole button in the panel's colours, then its own colours over the part done.
    const QRect inset = rect().adjusted(1, 1, -1, -1);
    {
        // The inset leaves a one-pixel rim of the first face visible. Save and restore keep this
        // clip away from the next layer.
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(QRectF(inset), kCornerRadius, kCornerRadius);
        painter.setClipPath(clip);
        drawFace(painter, rect(), theme.mainPanelColor(), theme.textColor());
        painter.restore();
    }
    // The 2 is the rim on both sides: at width 102 and progress 0.25, int(100 * 0.25) fills 25
    // pixels. Below one full pixel nothing is filled.
    const int done = int((width() - 2) * m_progress);
    if (done <= 0)
        return;
    painter.save();
    painter.setClipRect(QRect(inset.left(), inset.top(), done, inset.height()));
    drawFace(painter, rect(), m_mouseEntered ? QColor(Qt::gray) : own, Qt::white);
    painter.restore();
}
