#pragma once

#include <QPointer>
#include <QWidget>

// What the kit's pop-ups share: they open their choices next to their positioning view when
// pressed.
class KRKPopup : public QWidget {
    Q_OBJECT
public:
    explicit KRKPopup(QWidget* parent = nullptr) : QWidget(parent) {}

    QWidget* relativePositioningView() const { return m_relativeView; }
    void setRelativePositioningView(QWidget* view) { m_relativeView = view; }

    // Presses that reached the control, its own or handed on by the view that holds it.
    int pressCount() const { return m_pressCount; }

    void mousePressEvent(QMouseEvent*) override {
        ++m_pressCount;
        emit pressed();
    }

signals:
    void pressed();

private:
    QPointer<QWidget> m_relativeView;
    int m_pressCount = 0;
};
