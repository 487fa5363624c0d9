#pragma once

#include <QString>

#include <optional>

// What the usage counters hand their events to. The maker's analytics service is outside
// this system; the one client built here (UsageCounts) keeps the counts on this machine and
// sends nothing. Any thread.
class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;
    // One event of `name` in `category`, with its number when it carries one.
    virtual void trackEvent(const QString& category, const QString& name,
                            std::optional<double> number) = 0;
    // An opted-out client keeps nothing until it is opted in again.
    virtual void setOptedOut(bool optedOut) = 0;
    // Hands on what is still waiting; returns once it is written (or given up).
    virtual void stop() = 0;
};
