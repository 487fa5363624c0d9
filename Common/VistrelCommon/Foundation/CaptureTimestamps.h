#pragma once

#include <QDateTime>
#include <QString>

namespace Platform {
class Clock;
}

class Utils {
public:
    Utils() = delete;

    // The time stamp that names capture files: local time as "yyyy-MM-dd_HH-mm-ss.SSS",
    // always 23 characters with leading zeros and ASCII digits whatever the locale.
    static QString currentDateString();
    static QString currentDateString(const Platform::Clock& clock);
    static QString dateString(const QDateTime& date);
};
