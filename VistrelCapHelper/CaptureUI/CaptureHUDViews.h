#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

// The small views of the helper's dark panels.

// A text button of the other-captures menu, its title in a light grey.
class MoreCapturesMenuButton : public QPushButton {
    Q_OBJECT
public:
    explicit MoreCapturesMenuButton(const QString& title, QWidget* parent = nullptr);
    static QColor titleColor() { return QColor(159, 159, 159); }
};

// The background of a dark panel: "captureWindow-backgroundLeft", "-Center" and "-Right" as
// a three-part image over its bounds, looked up at every drawing; without them a rounded
// dark plate.
class HUDBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit HUDBackgroundView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A text that lies over controls without taking their clicks: they pass to what is below,
// and a click never gives it the focus.
class ClickThroughTextField : public QLabel {
    Q_OBJECT
public:
    explicit ClickThroughTextField(const QString& text, QWidget* parent = nullptr);
};
