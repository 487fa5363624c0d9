#include "Common/VistrelCommon/Diagnostics/DataCollector.h"

#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"

#include <gtest/gtest.h>

namespace {

using Event = DataCollector::Event;

struct Collector {
    DataCollector& collector = DataCollector::sharedDataCollector();
    Collector() {
        collector.setUsageDataAllowed(true);
        collector.clearRecordedEvents();
    }
    ~Collector() {
        collector.setUsageDataAllowed(true);
        collector.clearRecordedEvents();
    }
};

} // namespace

TEST(DataCollector, CapturesAlsoCountAsAnEngagementOfTheirKind) {
    struct Case {
        const char* key;
        QList<Event> events;
    };
    const Case cases[] = {
        {"Fullscreen Image Capture",
         {{"Fullscreen Image Capture", "Capture", {}}, {"Image Capture", "Engagement Metric", {}}}},
        {"Image Window Capture",
         {{"Image Window Capture", "Capture", {}}, {"Image Capture", "Engagement Metric", {}}}},
        {"Video Region Capture",
         {{"Video Region Capture", "Capture", {}}, {"Video Capture", "Engagement Metric", {}}}},
        {"Scrolling Capture", {{"Scrolling Capture", "Capture", {}}}},
    };
    for (const Case& c : cases) {
        Collector fixture;
        fixture.collector.incrementKey(c.key, "Capture");
        EXPECT_EQ(fixture.collector.recordedEvents(), c.events) << c.key;
    }
}

TEST(DataCollector, OnceMeansOncePerNameEvenWhileNotAllowed) {
    Collector fixture;
    fixture.collector.setUsageDataAllowed(false);
    fixture.collector.incrementKeyOnce("Auto Simplify Toggled On", "Editor");
    fixture.collector.incrementKey("Crop Used", "Editor");
    EXPECT_TRUE(fixture.collector.recordedEvents().isEmpty());
    fixture.collector.setUsageDataAllowed(true);
    fixture.collector.incrementKeyOnce("Auto Simplify Toggled On", "Editor");
    fixture.collector.incrementKeyOnce("Export Style Used", "Editor");
    fixture.collector.incrementKeyOnce("Export Style Used", "Tools");
    EXPECT_EQ(fixture.collector.recordedEvents(),
              QList<Event>({{"Export Style Used", "Editor", {}}}));
}

TEST(DataCollector, InAppMessageTriggersCountFromOne) {
    VistrelSharedUserDefaults& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setObject(QVariantMap{{"other", 4}}, keySharedPref_InAppMessageTriggerEvents);
    DataCollector::incrementInAppMessageWithTrigger("captured");
    DataCollector::incrementInAppMessageWithTrigger("captured");
    DataCollector::incrementInAppMessageWithTrigger("other");
    EXPECT_EQ(shared.dictionaryForKey(keySharedPref_InAppMessageTriggerEvents),
              (QVariantMap{{"captured", 2}, {"other", 5}}));
}
