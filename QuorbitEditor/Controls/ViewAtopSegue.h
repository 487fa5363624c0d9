#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Shows a view controller's view on top of another's in the same window, with a short fade.
class ViewAtopAnimator {
public:
    static constexpr int kFadeMilliseconds = 100;
    // The presented view is laid over the presenting one, keeping its own frame.
    void animatePresentation(QWidget* presented, QWidget* presenting);
    // The dismissed view leaves its superview once the fade has ended.
    void animateDismissal(QWidget* dismissed, QWidget* presenting);
};

// The segue that presents with a ViewAtopAnimator; its completion runs at once, not after
// the fade.
class ViewAtopSegue {
public:
    ViewAtopSegue(const QString& identifier, QObject* source, QObject* destination);

    std::function<void()> completionHandler = [] {};
    QString identifier() const { return m_identifier; }
    // Nothing unless both ends are views (view controllers).
    void perform();

private:
    QString m_identifier;
    QObject* m_source;
    QObject* m_destination;
};
