#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class AnalyticsClient;

// The one entry point of the usage counters, one per process (the editor and the capture
// helper each have theirs). While usage data is allowed each event goes to the analytics
// client (UsageCounts, which keeps the counts on this machine); events counted before a
// client is attached are not kept there. The events of this run are also listed
// (recordedEvents). Nothing is counted while usage data is not allowed. Any thread.
class DataCollector {
public:
    struct Event {
        QString key;
        QString category;
        std::optional<double> number;
        bool operator==(const Event& other) const = default;
    };

    static DataCollector& sharedDataCollector();

    void incrementKey(const QString& key, const QString& category);
    void incrementKey(const QString& key, const QString& category, double number);
    // Counts the event the first time its name (whatever the category) is counted in this
    // run; the name is remembered even while usage data is not allowed.
    void incrementKeyOnce(const QString& key, const QString& category);
    // Adds one to the trigger's count in the shared store's "InAppMessageTriggerEvents" (a
    // trigger counted for the first time is stored as 1); the whole dictionary is written back.
    static void incrementInAppMessageWithTrigger(const QString& trigger);

    // Makes the analytics client (the counts kept in the shared group folder) and attaches
    // it; 0 on success, non-zero (and no client) without a shared group folder.
    int setupAnalyticsClient();
    // The client the events go to; none detaches it.
    void setAnalyticsClient(std::shared_ptr<AnalyticsClient> client);
    std::shared_ptr<AnalyticsClient> analyticsClient() const;

    bool usageDataAllowed() const;
    void setUsageDataAllowed(bool allowed);
    QList<Event> recordedEvents() const;
    void clearRecordedEvents();

private:
    void record(Event event);

    mutable std::mutex m_mutex;
    bool m_allowed = true;
    std::shared_ptr<AnalyticsClient> m_client;
    QList<Event> m_events;
    QSet<QString> m_incrementedOnce;
};
