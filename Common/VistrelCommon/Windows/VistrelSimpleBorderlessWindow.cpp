/*
 * Sets up a frameless top-level widget with a see-through background, so that only what is painted
 * on it shows.
 */
#include "Common/VistrelCommon/Windows/VistrelSimpleBorderlessWindow.h"

VistrelSimpleBorderlessWindow::VistrelSimpleBorderlessWindow(const QRect& contentRect,
                                                             QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setWindowOpacity(1.0);
    // Without a frame the content rectangle is also the outer edge of the window.
    setGeometry(contentRect);
}
