#pragma once

class FeatureSwitchLoader {
public:
    FeatureSwitchLoader() = delete;

    // Stores the release switches in the shared store, replacing whatever was set since; the
    // editor calls it early in every launch.
    static void loadFeatureSwitches();
};
