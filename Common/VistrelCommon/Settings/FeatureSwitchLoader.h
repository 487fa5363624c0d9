#pragma once

class FeatureSwitchLoader {
public:
    FeatureSwitchLoader() = delete;

    // Stores the release switches in the shared store, replacing the release set stored
    // before; the debug menu's overrides are kept over it. The editor calls it early in
    // every launch.
    static void loadFeatureSwitches();
};
