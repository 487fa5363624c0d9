#pragma once

#include <QWidget>

// A transparent borderless window that can still become the key and main window; the
// capture helper's progress and preview windows.
class VistrelSimpleBorderlessWindow : public QWidget {
    Q_OBJECT
public:
    explicit VistrelSimpleBorderlessWindow(const QRect& contentRect, QWidget* parent = nullptr);

    bool canBecomeKeyWindow() const { return true; }
    bool canBecomeMainWindow() const { return true; }
};
