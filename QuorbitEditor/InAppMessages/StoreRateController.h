#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace Platform {
class Clock;
class UserDefaults;
} // namespace Platform

// The prompt that asks the user to rate the editor and takes them to its store page. Nothing
// in the editor shows it by itself: the launch hook has no policy, and `showPrompt` waits for
// a caller.
class StoreRateController {
public:
    static constexpr const char* kDontRateAgainKey = "dontRateAgainKey";
    static constexpr const char* kLastRemindDateKey = "lastRemindDateKey";
    // Without a main window the prompt tries again every half second, this many times, then
    // gives up rather than retrying for the rest of the run.
    static constexpr int kMaxRetries = 20;

    struct Services {
        Platform::UserDefaults* defaults = nullptr; // the editor's own
        Platform::Clock* clock = nullptr;
        std::function<QWidget*()> mainWindow;     // none while no window is main
        std::function<bool(const QUrl&)> openURL; // QDesktopServices by default
        // The store page; empty (the build's VISTREL_STORE_RATING_URL unset) opens nothing.
        QString storeAddress;
    };

    static void appWasLaunched() {}
    // Shows the prompt as a sheet on the main window; `retries` counts the half-second waits.
    static void showPrompt(Services services, int retries = 0);
    static void remindMe(const Services& services, int response);
    // The build's store page address.
    static QString buildStoreAddress();

private:
    static void rate(const Services& services);
};
