/*
 * Supplies the fixed release values: analytics on, the other four off. A switch missing here reads
 * as off unless an override sets it.
 */
#include "Common/VistrelCommon/Settings/FeatureSwitches.h"

QVariantMap FeatureSwitches::productionSwitches() {
    return {
        {QLatin1String(KRVFeatureSwitchingAnalyticsOnDevKey), true},
        {QLatin1String(KRVFeatureSwitchingPerformanceLoggingKey), false},
        {QLatin1String(KRVFeatureSwitchingMojaveLibraryKey), false},
        {QLatin1String(KRVFeatureSwitchingConvertToVideoKey), false},
        {QLatin1String(KRVFeatureSwitchingLibraryOCRKey), false},
    };
}
