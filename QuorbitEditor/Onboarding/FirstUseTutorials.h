#pragma once

#include <QString>

// The tutorials the editor shows by itself the first time a person meets a feature.
namespace FirstUseTutorials {
// "Simplify Your Images", at a switch to the Simplify tool until one of its showings closed.
void toolTypeChanged(long long oldType, long long newType);
// "Use the System Color Panel", at each opening of the colour panel until its "Got it" or
// "Learn more" marks it seen.
void colorPanelWillShow();
// Installs the colour panel's hook and observes the tool switches, posted under
// `toolSwitchNotification` with "OldToolType" and "NewToolType".
void install(const QString& toolSwitchNotification);
} // namespace FirstUseTutorials
