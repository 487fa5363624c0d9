#pragma once

#include "Common/CapturePresets/CaptureProfile.h"
#include "VistrelCapHelper/CaptureUI/CaptureProfileTableCellView.h"
#include "VistrelCapHelper/CaptureUI/CaptureProfileTooltipWindowController.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class CaptureProfileArchiver;
class CaptureProfileHotkeys;
class QMenu;
class QScrollArea;
class QVBoxLayout;

// What the preset list asks of the capture panel.
class CaptureProfilesManagementViewControllerDelegate {
public:
    virtual ~CaptureProfilesManagementViewControllerDelegate() = default;
    virtual CaptureProfileRef currentCaptureProfile() = 0;
    virtual CaptureProfileRef saveCurrentProfileAsPreset() = 0;
    virtual void performCaptureWithProfile(const CaptureProfileRef& profile) = 0;
    virtual void showSettingsForProfile(const CaptureProfileRef& profile, QWidget* sender) = 0;
    virtual void loadProfileFromPreset(const CaptureProfileRef& profile) = 0;
};

// The list of saved presets under the capture panel: one row per preset of the archive, in
// its order, read from the archive every time (the list keeps none of its own). Renames and
// the rows' hot keys are handled here; what Edit, Duplicate and Delete do is the panel's.
class CaptureProfilesManagementViewController : public QWidget,
                                                public CaptureProfileTableCellViewDelegate {
    Q_OBJECT
public:
    using ProfileBlock = std::function<void(const CaptureProfileRef& profile)>;
    static constexpr int kRowSpacing = 2;

    CaptureProfilesManagementViewController(
        CaptureProfilesManagementViewControllerDelegate& delegate, CaptureProfileArchiver& archiver,
        CaptureProfileHotkeys& hotkeys, Platform::Clock& clock, QWidget* parent = nullptr);
    ~CaptureProfilesManagementViewController() override;

    ProfileBlock editBlock, renameBlock, duplicateBlock, deleteBlock;

    int numberOfSavedProfiles() const;
    // A row's height with the space between rows.
    static double savedProfilesTableViewCellHeight() {
        return CaptureProfileTableCellView::kRowHeight + kRowSpacing;
    }
    void reloadSavedProfilesTable();
    void showRenameUIForCaptureProfile(const CaptureProfileRef& profile);
    // Commits a rename in progress; nothing when none runs.
    void endRenamingIfNecessary();
    bool isRenaming() const { return m_currentProfileBeingRenamed != nullptr; }
    // Outside editing, stores the preset as the current one of its type.
    void updateCurrentCaptureProfile(const CaptureProfile& profile, bool isEditing);
    void prepareWithProfile(const CaptureProfileRef& profile) {
        m_currentSettingsProfile = profile;
    }
    void showSettingsMenu(QWidget* sender);
    QMenu* cellSettingsMenu() const { return m_settingsMenu; }
    CaptureProfileTableCellView* cellViewForCaptureProfile(const CaptureProfile& profile) const;
    QList<CaptureProfileTableCellView*> rows() const;
    QScrollArea* savedCaptureProfilesScrollView() const { return m_scrollArea; }

    // The name a rename gives: the text without leading or trailing spaces and tabs; blanks
    // keep `oldName`; a text another preset already has (case counts) gets " (1)", " (2)", …,
    // the first that none has.
    static QString renamedName(const QString& text, const QStringList& otherNames,
                               const std::optional<QString>& oldName);
    // Classic masks of the global hot keys from a recorder's flags.
    static Platform::Display::KeyCombo comboFromRecorder(qint64 keyCode, quint32 modifierFlags);

    // The rows' calls.
    void captureProfileCellBackgroundButtonClicked(CaptureProfileTableCellView* cell) override;
    void captureProfileCellSettingsButtonClicked(CaptureProfileTableCellView* cell,
                                                 QWidget* sender) override;
    void captureProfileCellCaptureButtonClicked(CaptureProfileTableCellView* cell) override;
    void captureProfileCellNewHotkeyRegistered(CaptureProfileTableCellView* cell,
                                               ShortcutRecorder* recorder,
                                               const QString& identifier) override;
    void captureProfileCellTextFieldDidEndRenaming(CaptureProfileTableCellView* cell,
                                                   const QString& text) override;
    void captureProfileCellRecordingEnded(CaptureProfileTableCellView* cell,
                                          ShortcutRecorder* recorder) override;

    void captureProfileCellShowTooltipAtGlobalLocation(CaptureProfileTableCellView* cell,
                                                       const QPoint& location) override;
    void hideTooltipForCaptureProfileCell(CaptureProfileTableCellView* cell) override;

    // Whether rows may show their preset's tooltip; passed to every row.
    void setShouldShowTooltip(bool show);
    bool shouldShowTooltip() const { return m_shouldShowTooltip; }
    CaptureProfileTooltipWindowController* tooltipWindowController() const {
        return m_tooltipWindow.get();
    }

    void updateUIColors();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    CaptureProfileRef profileOfCell(const CaptureProfileTableCellView* cell) const;

    CaptureProfilesManagementViewControllerDelegate& m_delegate;
    CaptureProfileArchiver& m_archiver;
    CaptureProfileHotkeys& m_hotkeys;
    Platform::Clock& m_clock;
    std::unique_ptr<CaptureProfileTooltipWindowController> m_tooltipWindow;
    Platform::Timer m_tooltipHide;
    bool m_shouldShowTooltip = true;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_table = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QMenu* m_settingsMenu = nullptr;
    CaptureProfileRef m_currentSettingsProfile;
    CaptureProfileRef m_currentProfileBeingRenamed;
    // The preset whose row just recorded a key: only its own registration is archived.
    QString m_recordingProfileIdentifier;
};
