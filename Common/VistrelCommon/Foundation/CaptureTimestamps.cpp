#include "Common/VistrelCommon/Foundation/CaptureTimestamps.h"

#include "Platform/Core/Clock.h"

#include <QLocale>

QString Utils::currentDateString() {
    return currentDateString(Platform::Clock::system());
}

QString Utils::currentDateString(const Platform::Clock& clock) {
    return dateString(clock.now());
}

QString Utils::dateString(const QDateTime& date) {
    // The C locale: names of files must not change with the user's language or digits.
    return QLocale::c().toString(date.toLocalTime(), QStringLiteral("yyyy-MM-dd_HH-mm-ss.zzz"));
}
