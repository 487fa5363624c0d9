#pragma once

#include <QPainterPath>
#include <QPushButton>

// The capture panel's drawn buttons. Each takes a click only inside the shape it stands for,
// so a press on a square corner reaches what lies below; pressing dims only the inner shape.
class CaptureProfilesShapedButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    // Where a press counts, in the button's own coordinates.
    virtual QPainterPath hitShape() const = 0;

protected:
    bool hitButton(const QPoint& pos) const override;
};

// The round red capture button, titled "Capture" in white.
class CaptureProfilesCaptureButton : public CaptureProfilesShapedButton {
    Q_OBJECT
public:
    explicit CaptureProfilesCaptureButton(QWidget* parent = nullptr);
    QPainterPath hitShape() const override;
    QSize sizeHint() const override { return {86, 86}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The green Save button of the preset editor, two lines "Save" and "Preset".
class CaptureProfilesSaveButton : public CaptureProfilesShapedButton {
    Q_OBJECT
public:
    explicit CaptureProfilesSaveButton(QWidget* parent = nullptr);
    // An oval, although the button draws a rounded rectangle.
    QPainterPath hitShape() const override;
    QSize sizeHint() const override { return {88, 60}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The rounded-rectangle button (Cancel), drawn in the theme's colours at every paint.
class CaptureProfilesRoundedRectButton : public CaptureProfilesShapedButton {
    Q_OBJECT
public:
    explicit CaptureProfilesRoundedRectButton(const QString& title, QWidget* parent = nullptr);
    QPainterPath hitShape() const override;
    QSize sizeHint() const override { return {88, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
