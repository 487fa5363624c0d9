#pragma once

#include <QUrl>

#include <memory>

class QWidget;
class WebPageCapturer;

// The web-page capturer as the editor reaches it. The capturer links the browser engine, which
// maps a hundred megabytes and makes a graphics context while the application starts; in a
// plug-in loaded at the first web-page capture, an editor started for a capture shows it
// without paying for either.
struct WebPageCapturerPlugIn {
    WebPageCapturer* (*make)(const QUrl& url, QWidget* parentWindow);
    void (*start)(WebPageCapturer* capturer);
    void (*stop)(WebPageCapturer* capturer);

    // The plug-in's file under the bundle's plug-ins folder and the function it exports,
    // `const WebPageCapturerPlugIn* (*)()`.
    static constexpr const char* kPlugInFileName = "QuorbitEditorWebPageCapture.so";
    static constexpr const char* kEntrySymbol = "quorbitWebPageCapturerPlugIn";

    // The plug-in's functions, loaded on the first call; null, with the reason logged, when
    // the plug-in is missing or does not load.
    static const WebPageCapturerPlugIn* load();
};
