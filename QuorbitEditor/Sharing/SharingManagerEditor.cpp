/*
 * Gives the common sharing code its editor side: a path is turned into capture info through a
 * document, and progress, cancellation, completion and failure are passed on to
 * OutputProgressNotifier. The overrides of share, finishShare and getProfileForGuid run the base
 * class first and then add the editor's own step. Requests for the Outputs pane go to two
 * callbacks that the application sets, and do nothing until it has. The history window is made on
 * first use and kept through a guarded pointer, so a later request reuses it while it lives.
 */
#include "QuorbitEditor/Sharing/SharingManagerEditor.h"

#include "QuorbitEditor/Sharing/ShareHistoryWindowController.h"

#include <QApplication>

#include "Common/Sharing/AuthenticationFlow.h"
#include "QuorbitEditor/Cloud/DrovelPluginHelpers.h"

#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/EditorWindowProtocol.h"
#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Sharing/OutputProgressNotifier.h"

#include "Platform/Core/Log.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

// The document of `path`: the one the window shows when it is that file, else one read for
// the occasion.
std::shared_ptr<MediaDocument> documentFor(const QString& path) {
    // The paths are compared as plain text, so another spelling of the shown file's path misses
    // the open document and leads to a separate reading of the file.
    if (auto* controller = EditorDocumentController::shared())
        if (auto* window = controller->editorWindow())
            if (auto shown = window->currentDocument(); shown && shown->fileURL() == path)
                return shown;
    return DocumentFileTypes::documentInstanceForURL(path);
}

} // namespace

// Made on the first call and not deleted, so no destructor runs at exit when the objects it refers
// to may already be gone.
SharingManagerEditor& SharingManagerEditor::sharedMangerEditor() {
    static SharingManagerEditor* manager =
        new SharingManagerEditor(OutputManager::sharedOutputManager());
    return *manager;
}

SharingManagerEditor::SharingManagerEditor(OutputManager& outputs) : SharingManager(outputs) {
    // Plug-ins that need a sign-in ask the editor for it.
    setAuthDelegate(&AuthenticationFlow::shared());
}

std::optional<KRVSharingCaptureInfo>
SharingManagerEditor::captureInfoForSharing(const QString& path) {
    const auto document = documentFor(path);
    if (!document)
        return std::nullopt;
    // A document with nothing to capture ends here with nullopt, the same answer as for a path
    // that gives no document.
    auto info = document->captureInfoForSharing();
    if (!info)
        return info;
    Platform::Error error;
    if (!document->processCaptureInfoForSharing(*info, &error)) {
        // Nothing is shared rather than a file that does not hold what the user sees.
        Platform::log(QStringLiteral("No share of %@: %@"), path, error.description());
        // The info still goes back, with an empty path, so a caller can tell a document that could
        // not be prepared from one that was not found.
        info->fileURL.clear();
    }
    info->document = document.get();
    return info;
}

// Does the full preparation of captureInfoForSharing, not just a lookup. An empty string stands
// for no document, no capture info and failed processing alike.
QString SharingManagerEditor::processedFileURL(const QString& path) {
    const auto info = captureInfoForSharing(path);
    return info ? info->fileURL : QString();
}

void SharingManagerEditor::share(const std::shared_ptr<Share>& share) {
    SharingManager::share(share);
    OutputProgressNotifier::announceProgress(0);
}

void SharingManagerEditor::finishShare(const QString& captureGuid) {
    SharingManager::finishShare(captureGuid);
    // Queued on the application object, so the windows are touched from its thread and after this
    // call has returned, whichever thread finished the share. The controller and window are looked
    // up when the lambda runs, since either may have changed by then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            if (auto* controller = EditorDocumentController::shared())
                if (auto* window = controller->editorWindow(); window && window->isWindowVisible())
                    window->activateEditorWindow();
        },
        Qt::QueuedConnection);
}

void SharingManagerEditor::announceProgress(float progress, const KRVSharingProfileRef&) {
    OutputProgressNotifier::announceProgress(progress);
}

void SharingManagerEditor::announceCancelForProfile(const KRVSharingProfileRef&) {
    OutputProgressNotifier::announceCancel();
}

void SharingManagerEditor::announceCompletionMessage(const std::optional<QString>& message,
                                                     const QString& profileTitle, const QString&,
                                                     const KRVSharingCaptureInfoRef& captureInfo) {
    // A missing message or capture info becomes an empty string, so the notifier gets three
    // strings in every case.
    OutputProgressNotifier::announceCompletionMessage(message.value_or(QString()), profileTitle,
                                                      captureInfo ? captureInfo->uploadURL
                                                                  : QString());
}

void SharingManagerEditor::announceFailureMessage(const QString& message, const QString& title,
                                                  const QString& redirect,
                                                  const KRVSharingProfileRef&) {
    OutputProgressNotifier::announceFailureMessage(message, title, redirect);
}

void SharingManagerEditor::openVistrelMoreButton() {
    if (m_showOutputs)
        m_showOutputs();
}

void SharingManagerEditor::saveCurrentSharingProfile() {
    if (m_saveCurrent)
        m_saveCurrent();
}

SharingManagerEditor::~SharingManagerEditor() = default;

// The pointer goes null when the window is destroyed with its parent, and the next request then
// builds a new one. A window that still exists is filled again with the records as they are now.
void SharingManagerEditor::openShareHistoryWindow() {
    // Opened over the active window, the window manager keeps it above the editor that asked.
    if (!m_history)
        m_history =
            new ShareHistoryWindowController(historyArchiver(), QApplication::activeWindow());
    shareHistoryWindow()->showWithShareHistoryItemModels(historyArchiver().shareHistoryItems());
}

ShareHistoryWindowController* SharingManagerEditor::shareHistoryWindow() const {
    // The cast holds because openShareHistoryWindow, the one place that sets m_history, stores
    // this type. The result is null before the first opening and after the window is destroyed.
    return static_cast<ShareHistoryWindowController*>(m_history.data());
}

KRVSharingProfileRef SharingManagerEditor::getProfileForGuid(const QString& profileGuid) {
    const KRVSharingProfileRef profile = SharingManager::getProfileForGuid(profileGuid);
    // The profile's guid leads to the plug-in's identifier, and the identifier to the plug-in that
    // supplies the destinations.
    const QString identifier = outputs().identifierForProfileGuid(profileGuid);
    DrovelPluginHelpers::addDestinationProviderToProfile(
        profile, outputs().pluginManager().pluginForIdentifier(identifier));
    // Runs each time such a profile is asked for, so configurePlugin has to bear being repeated.
    if (DrovelPluginHelpers::isDrovelPlugin(identifier))
        DrovelPluginHelpers::configurePlugin();
    return profile;
}
