#pragma once

#include <QString>

namespace Platform {
class UserDefaults;
}

// Fills the current version's folder of the app-group container once per user and version:
// with the contents of the newest older version's folder, or of the container's root when
// there is none, and the shared preferences stored there.
class GroupContainersUpgrader {
public:
    GroupContainersUpgrader() = delete;

    // "performedGroupContainersUpgrade" + the version folder's name.
    static QString flagKey();

    // The running editor's container and stores; skipped, flag unset, without a container.
    static void upgrade();
    // The same over a given container root and stores.
    static void upgrade(const QString& containerRoot, Platform::UserDefaults& ownPreferences,
                        Platform::UserDefaults& sharedPreferences);
};
