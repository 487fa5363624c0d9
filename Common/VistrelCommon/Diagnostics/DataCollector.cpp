/*
 * Passes usage events to the attached client and keeps its own list of them for this run. The
 * counting methods meet in record, which checks the permission, adds the derived engagement event
 * and serves both destinations under one mutex. In-app message triggers take another path,
 * straight to the shared settings, and neither the permission nor the client affects them.
 */
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"

#include "Common/VistrelCommon/Diagnostics/AnalyticsClient.h"
#include "Common/VistrelCommon/Diagnostics/UsageCounts.h"

#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"

DataCollector& DataCollector::sharedDataCollector() {
    static DataCollector collector;
    return collector;
}

void DataCollector::incrementKey(const QString& key, const QString& category) {
    record({key, category, std::nullopt});
}

void DataCollector::incrementKey(const QString& key, const QString& category, double number) {
    record({key, category, number});
}

void DataCollector::incrementKeyOnce(const QString& key, const QString& category) {
    {
        // Test and insert share one lock, so of two threads only one counts. The block ends before
        // incrementKey because record takes the same mutex, which is not recursive.
        std::lock_guard lock(m_mutex);
        if (m_incrementedOnce.contains(key))
            return;
        m_incrementedOnce.insert(key);
    }
    incrementKey(key, category);
}

void DataCollector::incrementInAppMessageWithTrigger(const QString& trigger) {
    VistrelSharedUserDefaults& shared = VistrelSharedUserDefaults::standardUserDefaults();
    const QString key = QLatin1String(keySharedPref_InAppMessageTriggerEvents);
    QVariantMap triggers = shared.dictionaryForKey(key);
    triggers.insert(trigger, triggers.value(trigger).toLongLong() + 1);
    shared.setObject(triggers, key);
}

void DataCollector::record(Event event) {
    // Declared before the lock and so destroyed after it: if this is the last reference, the
    // client is destroyed with the mutex free.
    std::shared_ptr<AnalyticsClient> client;
    std::lock_guard lock(m_mutex);
    if (!m_allowed)
        return;
    client = m_client;
    // Captures of each kind also count as one engagement of that kind.
    static const QStringList imageCaptures = {QStringLiteral("Image Region Capture"),
                                              QStringLiteral("Image Window Capture"),
                                              QStringLiteral("Fullscreen Image Capture")};
    static const QStringList videoCaptures = {QStringLiteral("Video Region Capture"),
                                              QStringLiteral("Video Window Capture"),
                                              QStringLiteral("Fullscreen Video Capture")};
    QString derived;
    if (imageCaptures.contains(event.key))
        derived = QStringLiteral("Image Capture");
    else if (videoCaptures.contains(event.key))
        derived = QStringLiteral("Video Capture");
    // Called with the mutex held, so a client must not call back into this collector. "Image
    // Window Capture" is followed by "Image Capture" in "Engagement Metric", without a number.
    if (client) {
        client->trackEvent(event.category, event.key, event.number);
        if (!derived.isEmpty())
            client->trackEvent(QStringLiteral("Engagement Metric"), derived, std::nullopt);
    }
    // Moves the event away, so it has to come after the client's calls.
    m_events.append(std::move(event));
    if (!derived.isEmpty())
        m_events.append({derived, QStringLiteral("Engagement Metric"), std::nullopt});
}

int DataCollector::setupAnalyticsClient() {
    const QString path = UsageCounts::defaultPath();
    // An already attached client stays in place on this return.
    if (path.isEmpty())
        return 1;
    setAnalyticsClient(std::make_shared<UsageCounts>(path));
    return 0;
}

void DataCollector::setAnalyticsClient(std::shared_ptr<AnalyticsClient> client) {
    std::lock_guard lock(m_mutex);
    m_client = std::move(client);
}

std::shared_ptr<AnalyticsClient> DataCollector::analyticsClient() const {
    std::lock_guard lock(m_mutex);
    return m_client;
}

bool DataCollector::usageDataAllowed() const {
    std::lock_guard lock(m_mutex);
    return m_allowed;
}

// Affects later events only; those already listed remain.
void DataCollector::setUsageDataAllowed(bool allowed) {
    std::lock_guard lock(m_mutex);
    m_allowed = allowed;
}

QList<DataCollector::Event> DataCollector::recordedEvents() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

// Also forgets the once-only names, so incrementKeyOnce counts them again; the client's own counts
// are untouched.
void DataCollector::clearRecordedEvents() {
    std::lock_guard lock(m_mutex);
    m_events.clear();
    m_incrementedOnce.clear();
}
