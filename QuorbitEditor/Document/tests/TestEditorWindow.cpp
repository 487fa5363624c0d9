/*
 * Stands in for the editor window in tests: requests such as show, reveal or refresh are appended
 * to one event list in call order, while alerts, paints and prompts answer through the callback
 * they are given. The two hold switches turn an immediate callback into a queued one, which
 * dismissAlerts() and paint() later run in order of arrival.
 */
#include "QuorbitEditor/Document/tests/TestEditorWindow.h"

#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Document/NewImagePrompt.h"

void TestEditorWindow::showAlert(const Platform::Alert& alert, AlertCompletion completion) {
    Platform::Alert shown = alert;
    // The answer is taken before the hold is checked, so a held completion later runs with a
    // response that is already fixed.
    const int response = shown.runModal();
    if (m_holdAlerts) {
        m_shownAlerts.push_back([completion, response] {
            if (completion)
                completion(response);
        });
        return;
    }
    if (completion)
        completion(response);
}

void TestEditorWindow::dismissAlerts() {
    // The queue is emptied before its entries run: a completion that raises another held alert
    // appends to the member, not to the list being walked, and that alert waits for the next
    // dismissAlerts().
    auto shown = std::move(m_shownAlerts);
    m_shownAlerts.clear();
    for (const auto& dismiss : shown)
        dismiss();
}

void TestEditorWindow::afterNextPaint(std::function<void()> run) {
    if (m_holdPaints)
        m_afterNextPaint.push_back(std::move(run));
    else
        run();
}

void TestEditorWindow::paint() {
    // As with alerts, a callback that asks for another paint while paints are held waits for the
    // next paint().
    const auto waiting = std::move(m_afterNextPaint);
    m_afterNextPaint.clear();
    for (const auto& run : waiting)
        run();
}

void TestEditorWindow::showDocument(const std::shared_ptr<MediaDocument>& document) {
    // Held weakly, so currentDocument() becomes null once the test drops the document.
    m_current = document;
    m_libraryShowing = false;
    m_events.append(QStringLiteral("show ") + (document ? document->displayName() : QString()));
}

void TestEditorWindow::activateEditorWindow() {
    m_events.append(QStringLiteral("activate"));
}

void TestEditorWindow::displayEditorIfHiddenDuringLaunch() {
    m_events.append(QStringLiteral("launch display"));
}

void TestEditorWindow::switchToLibraryIfNecessary() {
    m_libraryShowing = true;
    m_events.append(QStringLiteral("library"));
}

void TestEditorWindow::refreshLibraryLocation() {
    m_events.append(QStringLiteral("refresh"));
}

void TestEditorWindow::revealDocsInLibrary(const QStringList& paths, bool) {
    m_events.append(QStringLiteral("reveal ") + paths.join(QLatin1Char(',')));
}

void TestEditorWindow::revealInFileManager(const QString& path) {
    m_events.append(QStringLiteral("file manager ") + path);
}

void TestEditorWindow::runOpenPanel(const QStringList&, OpenPanelCompletion completion) {
    m_events.append(QStringLiteral("open panel"));
    if (completion)
        completion(m_openResponse, m_openPaths);
}

void TestEditorWindow::runNewImagePrompt(NewImageCompletion completion) {
    m_events.append(QStringLiteral("new image"));
    // The real prompt, modal: the stand-in has no window to carry it as a sheet.
    NewImagePrompt::promptForNewImage(nullptr, [completion](int response, const QColor& colour) {
        if (!completion)
            return;
        // The prompt's own clear colour becomes the platform's clear colour; other colours are
        // converted as they are.
        completion(response, colour == NewImagePrompt::clearColor()
                                 ? Platform::Color::clear()
                                 : Platform::Color::fromQColor(colour));
    });
}

void TestEditorWindow::setOpenPanelAnswer(int response, const QStringList& paths) {
    m_openResponse = response;
    m_openPaths = paths;
}
