/*
 * Puts the built-in release values into the process-wide shared store, which is opened here if
 * nothing used it before.
 */
#include "Common/VistrelCommon/Settings/FeatureSwitchLoader.h"

#include "Common/VistrelCommon/Settings/FeatureSwitches.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"

void FeatureSwitchLoader::loadFeatureSwitches() {
    VistrelSharedUserDefaults::standardUserDefaults().configureFeatureSwitches(
        FeatureSwitches::productionSwitches());
}
