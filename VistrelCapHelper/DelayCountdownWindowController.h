#pragma once

// The window of a capture's delay: the seconds left, large, and a button that stops the
// countdown. It sits in the lower right corner of the first screen, 10 points from its right
// and bottom edges, above other windows, and never takes the keyboard from the window the
// person is getting ready to capture.

#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QWidget;

class DelayCountdownWindowController {
public:
    explicit DelayCountdownWindowController(std::function<void()> stop);
    ~DelayCountdownWindowController();

    void showWithSeconds(qint64 seconds);
    void close();
    bool isShown() const;
    QString text() const;

private:
    std::function<void()> m_stop;
    std::unique_ptr<QWidget> m_window;
    QLabel* m_label = nullptr;
};
