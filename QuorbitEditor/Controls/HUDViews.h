/*
 * Two plain backing panels that take no keyboard focus themselves; one fills its whole rectangle,
 * while the other needs a translucent background so that the area outside its rounded corners
 * shows through.
 */
#pragma once

#include <QWidget>

// A dark panel background (43/255 grey).
class HUDView : public QWidget {
    Q_OBJECT
public:
    explicit HUDView(QWidget* parent = nullptr) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Black at 0.75 with corners of radius 5.
class RoundedHUDView : public QWidget {
    Q_OBJECT
public:
    explicit RoundedHUDView(QWidget* parent = nullptr) : QWidget(parent) {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent* event) override;
};
