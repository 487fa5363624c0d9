/*
 * Asks for a rating in a sheet and records the answer in the user defaults. showPrompt waits for a
 * window, then passes the chosen button to remindMe, which goes on to rate, stores a refusal or
 * stores the time. Neither stored value is read here, so a caller that wants to honour them checks
 * them before prompting.
 */
#include "QuorbitEditor/InAppMessages/StoreRateController.h"

#include "Platform/Core/Clock.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"

#include <QCoreApplication>
#include <QDesktopServices>

using namespace std::chrono_literals;

QString StoreRateController::buildStoreAddress() {
    return QString::fromLatin1(VISTREL_STORE_RATING_URL);
}

void StoreRateController::showPrompt(Services services, int retries) {
    if (!services.defaults)
        services.defaults = &Platform::UserDefaults::standardUserDefaults();
    if (!services.clock)
        services.clock = &Platform::Clock::system();
    QWidget* window = services.mainWindow ? services.mainWindow() : nullptr;
    if (!window) {
        // Counting from 0, the window is looked for 21 times with 20 waits of 500 ms between,
        // about 10 seconds, before the prompt is dropped.
        if (retries >= kMaxRetries) {
            Platform::log("The rating prompt was dropped: no window showed for it");
            return;
        }
        Platform::Clock& clock = *services.clock;
        // The services are captured by value, because the retry runs after this call has returned.
        clock.after(500ms, [services, retries] { showPrompt(services, retries + 1); });
        return;
    }
    Platform::Alert alert;
    alert.messageText = QCoreApplication::translate("StoreRateController", "Rate Vistrel");
    alert.informativeText = QCoreApplication::translate(
        "StoreRateController",
        "If you enjoy using Vistrel, would you mind taking a moment to rate it? It won\u2019t "
        "take more than a minute. Thanks for your support!");
    // remindMe tells the answers apart by position, so the order here must match its cases.
    alert.buttons = {QCoreApplication::translate("StoreRateController", "Rate It Now"),
                     QCoreApplication::translate("StoreRateController", "No, Thanks"),
                     QCoreApplication::translate("StoreRateController", "Remind Me Later")};
    alert.style = Platform::Alert::Style::Informational;
    alert.beginSheet(window, [services](int response, bool) { remindMe(services, response); });
}

void StoreRateController::remindMe(const Services& services, int response) {
    Platform::UserDefaults& defaults =
        services.defaults ? *services.defaults : Platform::UserDefaults::standardUserDefaults();
    switch (response) {
    case Platform::Alert::kFirstButtonReturn:
        rate(services);
        break;
    case Platform::Alert::kSecondButtonReturn:
        defaults.setBool(true, QString::fromLatin1(kDontRateAgainKey));
        break;
    case Platform::Alert::kThirdButtonReturn: {
        Platform::Clock& clock = services.clock ? *services.clock : Platform::Clock::system();
        defaults.setObject(clock.now(), QString::fromLatin1(kLastRemindDateKey));
        break;
    }
    // Any other response leaves both keys as they were.
    default:
        break;
    }
}

void StoreRateController::rate(const Services& services) {
    const QUrl url(services.storeAddress, QUrl::StrictMode);
    // Only a web address of the store: the address is a build setting, never a local file.
    if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()) {
        if (services.openURL)
            services.openURL(url);
        else
            QDesktopServices::openUrl(url);
    }
    Platform::UserDefaults& defaults =
        services.defaults ? *services.defaults : Platform::UserDefaults::standardUserDefaults();
    // Written whether or not a page was opened, so the flag records the user's choice and not a
    // successful visit.
    defaults.setBool(true, QString::fromLatin1(kDontRateAgainKey));
}
