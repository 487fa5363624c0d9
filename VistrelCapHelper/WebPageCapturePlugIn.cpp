// The entry point of the web-page capture plug-in: the one place where the helper program
// meets the window that links the browser engine.
#include "VistrelCapHelper/WebPageCaptureWindowController.h"

extern "C" __attribute__((visibility("default"))) WebPageCaptureWindow*
vistrelMakeWebPageCaptureWindow() {
    return new WebPageCaptureWindowController();
}
