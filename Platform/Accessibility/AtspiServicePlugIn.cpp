// The accessibility plug-in: the desktop's AT-SPI service, with libatspi and the GObject it
// links, mapped only by a process that reads another program's tree.
// `AccessibilityService::system` reaches it through `Platform::PlugIns`.
#include "Platform/Accessibility/AtspiAccessibilityService.h"

extern "C" __attribute__((visibility("default"))) Platform::Accessibility::AccessibilityService*
vistrelSharedAccessibilityService() {
    return &Platform::Accessibility::AtspiAccessibilityService::shared();
}
