#pragma once

// The desktop's accessibility switch: property "IsEnabled" of org.a11y.Status on the session
// bus's org.a11y.Bus. Programs expose their trees while it is on (Qt programs only when it was
// on as they started).

namespace Platform::Accessibility {

// False when the bus does not answer.
bool isAccessibilityEnabled();
// Switches it on; false when the bus refused or does not run.
bool enableAccessibility();

} // namespace Platform::Accessibility
