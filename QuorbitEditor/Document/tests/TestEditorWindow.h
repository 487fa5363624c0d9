#pragma once

#include "QuorbitEditor/Document/EditorWindowProtocol.h"

#include <vector>

// The editor window as the document controller's tests see it (the real one lives in the
// editor program, above this library): it remembers the document it shows, runs alerts as
// Platform::Alert does (a sheet without a window is a modal alert, so the alerts' test mode
// answers them), runs the new-image prompt as a modal window and answers the open panel with what
// it was given. Calls it cannot carry out are recorded.
class TestEditorWindow : public EditorWindowProtocol {
public:
    bool isWindowVisible() const override { return m_visible; }
    bool isEditorWindowFrontMost() const override { return m_frontMost; }
    bool isLibraryShowing() const override { return m_libraryShowing; }
    void showAlert(const Platform::Alert& alert, AlertCompletion completion) override;
    std::shared_ptr<MediaDocument> currentDocument() const override { return m_current.lock(); }
    void showDocument(const std::shared_ptr<MediaDocument>& document) override;
    void activateEditorWindow() override;
    void displayEditorIfHiddenDuringLaunch() override;
    void switchToLibraryIfNecessary() override;
    void refreshLibraryLocation() override;
    void revealDocsInLibrary(const QStringList& paths, bool needsReload) override;
    void revealInFileManager(const QString& path) override;
    void runOpenPanel(const QStringList& types, OpenPanelCompletion completion) override;
    void runNewImagePrompt(NewImageCompletion completion) override;
    // At once, or while holdPaints(true) until paint() stands for the window's next paint.
    void afterNextPaint(std::function<void()> run) override;
    void holdPaints(bool hold) { m_holdPaints = hold; }
    void paint();
    // While held, an alert is answered at once but stays on screen (its completion waits)
    // until dismissAlerts(), as a sheet the person has not closed yet.
    void holdAlerts(bool hold) { m_holdAlerts = hold; }
    void dismissAlerts();

    void setVisible(bool visible) { m_visible = visible; }
    void setFrontMost(bool frontMost) { m_frontMost = frontMost; }
    void setLibraryShowing(bool showing) { m_libraryShowing = showing; }
    void setOpenPanelAnswer(int response, const QStringList& paths);
    // "show <file name>", "library", "refresh", "reveal <paths>", "file manager <path>",
    // "open panel", "new image", "activate", "launch display".
    const QStringList& events() const { return m_events; }
    void clearEvents() { m_events.clear(); }

private:
    bool m_visible = true;
    bool m_frontMost = true;
    bool m_libraryShowing = false;
    std::weak_ptr<MediaDocument> m_current;
    int m_openResponse = 0;
    QStringList m_openPaths;
    QStringList m_events;
    bool m_holdPaints = false;
    bool m_holdAlerts = false;
    std::vector<std::function<void()>> m_shownAlerts;
    std::vector<std::function<void()>> m_afterNextPaint;
};
