/*
 * Fades one widget in over another and back out again by animating an opacity effect on it.
 * ViewAtopSegue::perform() checks that both ends are widgets and hands them to the animator. The
 * animator keeps no state: each animation belongs to a widget and deletes itself when it stops, so
 * it outlives the animator that started it.
 */
#include "QuorbitEditor/Controls/ViewAtopSegue.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

namespace {

// Reuses an opacity effect that is already there, which keeps its current value; an effect of
// another kind is replaced and thereby deleted.
QGraphicsOpacityEffect* opacityOf(QWidget* view) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(view);
        view->setGraphicsEffect(effect);
    }
    return effect;
}

// No start value is set, so the fade runs from the present opacity: a view dismissed at 0.4 goes
// from 0.4 to 0.
QPropertyAnimation* fade(QWidget* view, double to) {
    auto* animation = new QPropertyAnimation(opacityOf(view), "opacity", view);
    animation->setDuration(ViewAtopAnimator::kFadeMilliseconds);
    animation->setEndValue(to);
    return animation;
}

} // namespace

void ViewAtopAnimator::animatePresentation(QWidget* presented, QWidget* presenting) {
    if (!presented || !presenting)
        return;
    opacityOf(presented)->setOpacity(0.0);
    // Changing the parent moves the widget to the new parent's origin and hides it, so the
    // geometry is put back and show() called afterwards.
    const QRect frame = presented->geometry();
    presented->setParent(presenting);
    presented->setGeometry(frame);
    presented->show();
    presented->raise();
    fade(presented, 1.0)->start(QAbstractAnimation::DeleteWhenStopped);
}

void ViewAtopAnimator::animateDismissal(QWidget* dismissed, QWidget*) {
    if (!dismissed)
        return;
    QPropertyAnimation* animation = fade(dismissed, 0.0);
    // The view may be deleted during the fade; the guarded pointer then reads null and the handler
    // does nothing.
    QPointer<QWidget> view = dismissed;
    QObject::connect(animation, &QAbstractAnimation::finished, [view] {
        if (view) {
            view->hide();
            view->setParent(nullptr);
        }
    });
    // Owned by the view's parent while it runs, since the view leaves it at the end.
    animation->setParent(dismissed->parentWidget()
                             ? static_cast<QObject*>(dismissed->parentWidget())
                             : static_cast<QObject*>(dismissed));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

ViewAtopSegue::ViewAtopSegue(const QString& identifier, QObject* source, QObject* destination)
    : m_identifier(identifier), m_source(source), m_destination(destination) {}

void ViewAtopSegue::perform() {
    ViewAtopAnimator animator;
    auto* source = qobject_cast<QWidget*>(m_source);
    auto* destination = qobject_cast<QWidget*>(m_destination);
    if (!source || !destination)
        return;
    animator.animatePresentation(destination, source);
    // Runs as soon as the fade has started, not when it ends, and not at all if either end is no
    // widget.
    if (completionHandler)
        completionHandler();
}
