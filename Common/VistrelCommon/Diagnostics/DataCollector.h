#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <mutex>
#include <optional>

// Stand-in for the editor shell's usage-data collector, until it is built: it keeps the
// events in memory, where nothing leaves the process, and drops them while usage data is
// not allowed. Any thread.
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

    bool usageDataAllowed() const;
    void setUsageDataAllowed(bool allowed);
    QList<Event> recordedEvents() const;
    void clearRecordedEvents();

private:
    void record(Event event);

    mutable std::mutex m_mutex;
    bool m_allowed = true;
    QList<Event> m_events;
    QSet<QString> m_incrementedOnce;
};
