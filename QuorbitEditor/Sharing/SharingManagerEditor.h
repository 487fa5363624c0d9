#pragma once

#include "Common/Sharing/SharingManager.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class ShareHistoryWindowController;

// The editor's sharing manager: the file of a share comes from the editor's documents (an
// image is written in its sharing type first), and what happens is told in the editor's
// windows and notifications.
class SharingManagerEditor : public SharingManager {
public:
    static SharingManagerEditor& sharedMangerEditor();
    explicit SharingManagerEditor(OutputManager& outputs);
    ~SharingManagerEditor() override;

    // Opens the Share History window with every record, newest first.
    void openShareHistoryWindow();
    ShareHistoryWindowController* shareHistoryWindow() const;

    // Set by the application: the Outputs pane's "save the profile being edited" and
    // "show the Outputs pane".
    void setSaveCurrentSharingProfile(std::function<void()> save) {
        m_saveCurrent = std::move(save);
    }
    void setShowOutputsOptions(std::function<void()> show) { m_showOutputs = std::move(show); }

protected:
    std::optional<KRVSharingCaptureInfo> captureInfoForSharing(const QString& path) override;
    QString processedFileURL(const QString& path) override;
    void finishShare(const QString& captureGuid) override;
    void announceProgress(float progress, const KRVSharingProfileRef& profile) override;
    void announceCancelForProfile(const KRVSharingProfileRef& profile) override;
    void announceCompletionMessage(const std::optional<QString>& message,
                                   const QString& profileTitle, const QString& profileGuid,
                                   const KRVSharingCaptureInfoRef& captureInfo) override;
    void announceFailureMessage(const QString& message, const QString& title,
                                const QString& redirect,
                                const KRVSharingProfileRef& profile) override;
    void openVistrelMoreButton() override;
    void saveCurrentSharingProfile() override;
    void openShareHistory() override { openShareHistoryWindow(); }
    // The saved profile, with the account's destinations for plug-ins that read them; the
    // video platform's output also has its uploader set up.
    KRVSharingProfileRef getProfileForGuid(const QString& profileGuid) override;

public:
    void share(const std::shared_ptr<Share>& share) override;

private:
    std::function<void()> m_saveCurrent;
    std::function<void()> m_showOutputs;
    // Owned by the window it was opened over, so that it stays in front of that window.
    QPointer<QWidget> m_history;
};
