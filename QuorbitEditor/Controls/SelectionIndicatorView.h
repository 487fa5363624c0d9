#pragma once

#include <QWidget>

// Fills itself with the product's blue of the current theme, read at every draw.
class SelectionIndicatorView : public QWidget {
    Q_OBJECT
public:
    explicit SelectionIndicatorView(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};
