#pragma once

#include "Common/VistrelCommon/Diagnostics/AnalyticsClient.h"

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <chrono>

// The usage-analytics client of this system: how often each event was counted, kept in
// "UsageCounts.plist" in the shared group folder, which the editor and the capture helper
// both count into. The file is a property list: "counts" maps a category to a dictionary of
// event name to count; "totals" maps a category to event name to the sum of the numbers the
// events carried. Each count is one locked change of the whole file (LockedFileChanges), made
// on a background queue so that no user action waits on the other program's lock; a file
// that does not read as such a dictionary is moved aside and counting starts again from
// nothing, and entries of the wrong type read as absent. Nothing leaves the machine. Any
// thread.
class UsageCounts : public AnalyticsClient {
public:
    static constexpr const char* kFileName = "UsageCounts.plist";
    static constexpr const char* kCountsKey = "counts";
    static constexpr const char* kTotalsKey = "totals";

    // Over the file in the shared group folder (empty without a container: nothing is kept).
    UsageCounts();
    explicit UsageCounts(QString path);

    void trackEvent(const QString& category, const QString& name,
                    std::optional<double> number) override;
    void setOptedOut(bool optedOut) override;
    void stop() override;

    QString path() const { return m_path; }
    // What the file holds now (the changes of this process still on their way excepted).
    qint64 countFor(const QString& category, const QString& name) const;
    double totalFor(const QString& category, const QString& name) const;
    // Every count the file holds: category to event name to count.
    QVariantMap allCounts() const;
    static QString defaultPath();
    // Every count of this process so far is written (or kept for the next start).
    static void waitForPendingCounts();
    // How long the other program's lock is waited for before a count is kept for later.
    static void setLockWait(std::chrono::milliseconds wait);

private:
    QString m_path;
    std::atomic<bool> m_optedOut{false};
};
