#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>

// A pop-over: a content view shown beside a control of a window. A transient pop-over closes
// when the user clicks elsewhere or presses Escape (a popup of the window); one that closes only
// when told is a frameless tool window of the window. Both are placed in the window's own
// coordinates through their parent, never at absolute screen places, so they work where a
// program cannot place its windows on the screen (Wayland). One that closes only when told,
// beside a window the window manager does not manage (X11), is not managed either, finds its
// room on the screen and takes no keyboard focus.
class KRKPopover : public QFrame {
public:
    enum class Behavior { Transient, ApplicationDefined };
    enum class Edge { MinY, MaxY, MaxX };

    // The pop-over of a content view, owned by the pop-over from now on.
    static KRKPopover* popoverForViewController(QWidget* content,
                                                Behavior behavior = Behavior::Transient);

    QWidget* contentViewController() const { return m_content; }
    Behavior behavior() const { return m_behavior; }
    // Below the view's rectangle (MinY, the edge nearest the bottom of a y-up view: the
    // pop-over opens under a control at the top and above one at the bottom of the window,
    // whichever has room), above it (MaxY), or beside its right side (MaxX, the left side
    // when the window has no room on the right), level with its middle.
    void showRelativeToRect(const QRect& rect, QWidget* ofView, Edge preferredEdge = Edge::MinY);
    bool isShown() const { return isVisible(); }
    // Closes and deletes the pop-over later; the delegate hears willClose / didClose once.
    void close();

    void setWillClose(std::function<void()> handler) { m_willClose = std::move(handler); }
    void setDidClose(std::function<void()> handler) { m_didClose = std::move(handler); }

protected:
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    KRKPopover(QWidget* content, Behavior behavior);

private:
    void finishClosing();

    QPointer<QWidget> m_content;
    Behavior m_behavior;
    bool m_closed = false;
    std::function<void()> m_willClose;
    std::function<void()> m_didClose;
};
