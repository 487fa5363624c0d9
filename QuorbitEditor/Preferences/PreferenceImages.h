#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The pictures of the preferences window, drawn rather than shipped: the toolbar icons by
// image name ("GeneralPreferences", "Capture", "OutputPreferences", "KeyboardPreferences",
// "AdvancedPreferences") and the status lights ("orbGray", "orbGreen", "orbRed",
// "orbYellow"). An unknown name gives a null icon.
namespace PreferenceImages {
QIcon icon(const QString& name);
QPixmap orb(const QString& name);
} // namespace PreferenceImages
