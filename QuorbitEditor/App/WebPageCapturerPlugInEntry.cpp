// The entry point of the editor's web-page capture plug-in: the one place where the editor
// program meets the capturer that links the browser engine.
#include "QuorbitEditor/App/WebPageCapturerPlugIn.h"

#include "Common/WebCapture/WebPageCapturer.h"

#include <QWidget>

namespace {

WebPageCapturer* make(const QUrl& url, QWidget* parentWindow) {
    return new WebPageCapturer(url, parentWindow);
}
void start(WebPageCapturer* capturer) {
    capturer->startCapture();
}
void stop(WebPageCapturer* capturer) {
    capturer->stopCapture();
}

const WebPageCapturerPlugIn kEntryPoints{&make, &start, &stop};

} // namespace

extern "C" __attribute__((visibility("default"))) const WebPageCapturerPlugIn*
quorbitWebPageCapturerPlugIn() {
    return &kEntryPoints;
}
