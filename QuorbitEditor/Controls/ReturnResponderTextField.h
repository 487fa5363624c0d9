#pragma once

#include <QLineEdit>

#include <functional>

// A text field that hands the focus back to the canvas when Return is released.
class ReturnResponderTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit ReturnResponderTextField(QWidget* parent = nullptr) : QLineEdit(parent) {}

    // The current tool controller's canvas view, or null without one; the editor installs it.
    static void setCanvasViewProvider(std::function<QWidget*()> provider);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
};
