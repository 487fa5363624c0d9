/*
 * Passes the set from FeatureSwitches::productionSwitches() straight to the shared defaults object
 * and keeps no state itself.
 */
#include "Common/VistrelCommon/FeatureSwitchLoader.h"

#include "Common/VistrelCommon/FeatureSwitches.h"
#include "Common/VistrelCommon/VistrelSharedUserDefaults.h"

void FeatureSwitchLoader::loadFeatureSwitches() {
    VistrelSharedUserDefaults::standardUserDefaults().configureFeatureSwitches(
        FeatureSwitches::productionSwitches());
}
