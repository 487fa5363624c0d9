#pragma once

// The offer to open the desktop's own screenshots in Vistrel, shown at a new screenshot while
// the import is off: "Open in Vistrel" switches the import on, "Remind Me Later" asks again in
// a day at the earliest, "No Thanks" never again. Every way it closes stamps the date, and the
// window that was active before it is active again.

#include "Platform/Core/Clock.h"

#include <QString>

#include <functional>
#include <memory>

class QPushButton;
class QWidget;

class EnableGrabPrompt {
public:
    static QString title();

    // Counts a usage event (name, category); none when null.
    using CountEvent = std::function<void(const QString& event, const QString& category)>;
    explicit EnableGrabPrompt(Platform::Clock& clock, CountEvent countEvent = {});
    ~EnableGrabPrompt();
    EnableGrabPrompt(const EnableGrabPrompt&) = delete;
    EnableGrabPrompt& operator=(const EnableGrabPrompt&) = delete;

    // Shows the window above others; `completion` (replacing an earlier one) hears whether the
    // user switched the import on.
    void show(std::function<void(bool accepted)> completion);
    void openInVistrel();
    void remindMeLater();
    void noThanks();
    void close();
    bool isShown() const;
    QWidget* window() const { return m_window.get(); }

private:
    void tell(bool accepted);
    void windowWillClose();

    Platform::Clock& m_clock;
    CountEvent m_countEvent;
    std::function<void(bool)> m_completion;
    std::unique_ptr<QWidget> m_window;
    quint32 m_activeWindow = 0;
};
