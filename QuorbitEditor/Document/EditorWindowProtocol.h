#pragma once

#include "Platform/Desktop/Alert.h"
#include "Platform/Graphics/Color.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class MediaDocument;

// What the document controller uses of the editor window, its view controller and the
// application shell.
class EditorWindowProtocol {
public:
    using AlertCompletion = std::function<void(int response)>;
    using OpenPanelCompletion = std::function<void(int response, const QStringList& paths)>;
    using NewImageCompletion = std::function<void(int response, const Platform::Color& colour)>;
    // The OK answer of panels and sheets.
    static constexpr int kOKResponse = 1;

    virtual ~EditorWindowProtocol() = default;

    virtual bool isWindowVisible() const = 0;
    virtual bool isEditorWindowFrontMost() const = 0;
    virtual bool isLibraryShowing() const = 0;
    // A sheet on the window when it is visible, else modal; the completion may be empty.
    virtual void showAlert(const Platform::Alert& alert, AlertCompletion completion) = 0;
    // The document the window shows; none while the library shows.
    virtual std::shared_ptr<MediaDocument> currentDocument() const = 0;
    virtual void showDocument(const std::shared_ptr<MediaDocument>& document) = 0;
    // Runs `run` on the main thread once the window has painted what it shows now (at once
    // when it shows nothing), so that work a person does not wait for comes after the picture.
    virtual void afterNextPaint(std::function<void()> run) { run(); }
    // Unhides the application, shows the editor and brings it over other applications.
    virtual void activateEditorWindow() = 0;
    virtual void displayEditorIfHiddenDuringLaunch() = 0;
    virtual void switchToLibraryIfNecessary() = 0;
    virtual void refreshLibraryLocation() = 0;
    virtual void revealDocsInLibrary(const QStringList& paths, bool needsReload) = 0;
    virtual void revealInFileManager(const QString& path) = 0;
    // An open panel for several files of `types`; a sheet when the window is visible.
    virtual void runOpenPanel(const QStringList& types, OpenPanelCompletion completion) = 0;
    // The new-image sheet; answers the response and the chosen background colour.
    virtual void runNewImagePrompt(NewImageCompletion completion) = 0;
};
