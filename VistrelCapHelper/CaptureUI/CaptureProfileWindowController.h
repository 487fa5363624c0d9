#pragma once

#include "Common/CapturePresets/CaptureProfile.h"
#include "VistrelCapHelper/CaptureUI/CaptureProfilesViewController.h"

#include <QPointer>
#include <QWidget>

#include <functional>

// The preset editor window: a capture panel in editing mode over a copy of one saved preset.
// Save puts the copy in the saved preset's place; Cancel, and closing the window any other
// way, leaves the saved presets as they were. Its owner hears of the end through the
// completion block.
class CaptureProfileWindowController : public QWidget,
                                       public CaptureProfilesViewControllerDelegate {
    Q_OBJECT
public:
    using CompletionBlock = std::function<void(const CaptureProfileRef& profile, bool saved)>;

    explicit CaptureProfileWindowController(CaptureProfilesPanelServices services);
    ~CaptureProfileWindowController() override;

    // Hosts a fresh editing panel for a copy of `profile` and shows the window, titled
    // "New Preset" until the owner says otherwise.
    void showWithProfile(const CaptureProfileRef& profile);
    void updateWindowTitle(const QString& title) { setWindowTitle(title); }
    bool editingProfileIsNew() const { return m_editingProfileIsNew; }
    void setEditingProfileIsNew(bool isNew) { m_editingProfileIsNew = isNew; }
    void setEditingCompletionBlock(CompletionBlock block) { m_completion = std::move(block); }
    // The saved preset the edit started from.
    const CaptureProfileRef& currentProfile() const { return m_profile; }
    CaptureProfilesViewController* captureProfilesViewController() const { return m_panel; }

    void captureProfileViewControllerDidBeginEditingProfile(CaptureProfilesViewController*,
                                                            const CaptureProfileRef&) override {}
    void
    captureProfileViewControllerSaveButtonPressed(CaptureProfilesViewController* panel) override;
    void
    captureProfileViewControllerCancelButtonPressed(CaptureProfilesViewController* panel) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void finish(bool saved);

    CaptureProfilesPanelServices m_services;
    CaptureProfileRef m_profile;
    QPointer<CaptureProfilesViewController> m_panel;
    CompletionBlock m_completion;
    bool m_editingProfileIsNew = false;
    bool m_editing = false;
};
