#pragma once

#include <QString>

#include <memory>

// The web-page capture window as the helper program sees it. The window and its capturer
// hold the browser engine (a hundred megabytes and a graphics context of its own), so they
// live in a plug-in the program loads at the first web-page capture and never links: a
// helper that never captures a web page never maps the engine.
class WebPageCaptureWindow {
public:
    virtual ~WebPageCaptureWindow() = default;

    // Empties the field, arms the paste key and brings the window to the front.
    virtual void showWindow() = 0;
    virtual bool isWindowVisible() const = 0;
    virtual void updateTextField(const QString& string) = 0;
    // Starts the capture of the address in the field.
    virtual void scrollURL() = 0;

    // The plug-in's file under the bundle's plug-ins folder and the function it exports,
    // `WebPageCaptureWindow* (*)()`, which makes a window the caller owns.
    static constexpr const char* kPlugInFileName = "VistrelHelperWebPageCapture.so";
    static constexpr const char* kFactorySymbol = "vistrelMakeWebPageCaptureWindow";

    // A window made by the plug-in, loaded on the first call; null, with the reason logged,
    // when the plug-in is missing or does not load.
    static std::unique_ptr<WebPageCaptureWindow> load();
};
