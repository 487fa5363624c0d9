/*
 * Measures the time between a start and a stop of the same name and prints it as one line. The
 * switch, clock and output are functions passed to the constructor, and the default constructor
 * supplies the real ones. The mutex covers only the map of start times, never a call to those
 * functions.
 */
#include "Common/VistrelCommon/Diagnostics/MilestoneStopwatch.h"

#include "Common/VistrelCommon/Settings/FeatureSwitches.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"

#include <charconv>
#include <chrono>
#include <cstdio>

PerformanceTests& PerformanceTests::sharedTester() {
    static PerformanceTests tester;
    return tester;
}

PerformanceTests::PerformanceTests()
    : PerformanceTests(
          [] {
              return VistrelSharedUserDefaults::standardUserDefaults().isFeatureEnabled(
                  QLatin1String(KRVFeatureSwitchingPerformanceLoggingKey));
          },
          [] {
              return std::chrono::duration<double>(
                         std::chrono::steady_clock::now().time_since_epoch())
                  .count();
          },
          [](const std::string& line) {
              std::fwrite(line.data(), 1, line.size(), stdout);
              std::fflush(stdout);
          }) {}

PerformanceTests::PerformanceTests(SwitchReader isEnabled, SecondsClock now, LineWriter write)
    : m_isEnabled(std::move(isEnabled)), m_now(std::move(now)), m_write(std::move(write)) {}

void PerformanceTests::startTimer(const QString& name) {
    // Asked at each start, so a change of the switch takes effect without a restart.
    if (!m_isEnabled())
        return;
    const double start = m_now();
    const std::lock_guard lock(m_mutex);
    m_startDates.insert(name, start);
}

void PerformanceTests::stopTimer(const QString& name) {
    // Taken before the lock, so waiting for it does not lengthen the measured time.
    const double end = m_now();
    double start = 0;
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_startDates.constFind(name);
        if (found == m_startDates.constEnd())
            return;
        start = found.value();
        // Removed on the first stop; a second stop prints nothing.
        m_startDates.erase(found);
    }
    m_write(lineFor(name, end - start));
}

std::string PerformanceTests::lineFor(const QString& name, double seconds) {
    char digits[32];
    // The shortest form of a double fits well within 32 characters. 0.25 seconds gives "<name> =
    // 0.25".
    const auto result = std::to_chars(digits, digits + sizeof digits, seconds);
    std::string line = name.toStdString();
    line += " = ";
    line.append(digits, result.ptr);
    line += '\n';
    return line;
}
