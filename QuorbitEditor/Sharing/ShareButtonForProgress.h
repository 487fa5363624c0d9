#pragma once

#include "Platform/Core/ObserverToken.h"

#include <QPushButton>

#include <functional>

// The action bar's share button: it fills from the left with the running share's progress
// and, while the pointer is over it and that share can be cancelled, says "Cancel".
class ShareButtonForProgress : public QPushButton {
public:
    explicit ShareButtonForProgress(QWidget* parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    bool mouseEntered() const { return m_mouseEntered; }
    // A share runs: progress is 0 or more (idle is below 0).
    bool isSharing() const { return m_progress >= 0; }
    bool canCancel() const;
    // The title the button shows now.
    QString currentTitle() const;
    // Replaces the sharing manager's answer (tests).
    void setCanCancel(std::function<bool()> canCancel) { m_canCancel = std::move(canCancel); }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void drawFace(QPainter& painter, const QRect& rect, const QColor& background,
                  const QColor& foreground);

    double m_progress = -1;
    bool m_mouseEntered = false;
    std::function<bool()> m_canCancel;
    Platform::ObserverToken m_update;
    Platform::ObserverToken m_complete;
    Platform::ObserverToken m_failed;
};
