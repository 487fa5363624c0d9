#pragma once

// What the tool themes tell the rest of the editor: after the current theme changes the current
// tool controller's tools take their first styles again and its property panel re-reads them,
// and the colour wells offer the current theme's colours.
namespace ToolThemeHookup {
void install();
}
