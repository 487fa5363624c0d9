#pragma once

#include <QString>

#include <functional>
#include <memory>

// A tutorial shown over every screen before a capture goes on: a looping movie with a title
// and one or two buttons. The capture window's library makes the real one; the helper's core
// only asks for it and acts on how it was closed.
class CaptureTutorial {
public:
    // Called once when the tutorial closes: go on with the capture, open the scrolling help
    // instead, and whether the movie could not be set up (the windows were never shown).
    using CloseHandler = std::function<void(bool finishCapture, bool shouldLaunchEnableScrolling,
                                            bool errorOccurred)>;

    virtual ~CaptureTutorial() = default;
    virtual void setCloseTutorialWindowHandler(CloseHandler handler) = 0;
    // Loads the movie; the windows appear once it plays.
    virtual void showTutorialWindow() = 0;
};

// What a tutorial shows; no second button when `scrollingButtonText` is empty.
struct CaptureTutorialText {
    QString title;
    QString buttonText;
    QString scrollingButtonText;
    // The movie resource, without its extension.
    QString videoName;
};

using CaptureTutorialMaker =
    std::function<std::unique_ptr<CaptureTutorial>(const CaptureTutorialText& text)>;
