#pragma once

// Start-up wiring of the annotation library: every archive class of its objects and styles.
// The editor calls it once before reading a project; calling it again changes nothing. The
// drawers need no wiring: each kind's record names its own (GraphicDrawerLookup).
namespace QuorbitAnnotations {
void registerAll();
}
