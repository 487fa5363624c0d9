/*
 * Shows the archive's presets as rows and carries out what the rows report. Row and preset are
 * matched by position alone, so the table has to be reloaded whenever the archive's list changes.
 * A reload replaces every row widget, which means a row pointer held from before it no longer
 * leads to a preset. Renames and hot keys change the shared preset object first and then archive
 * it; loading, capturing and the settings request go to the delegate, and the menu's commands to
 * the four blocks. One tooltip window and one timer serve all rows.
 */
#include "VistrelCapHelper/CaptureUI/CaptureProfilesManagementViewController.h"

#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/CapturePresets/CaptureProfileHotkeys.h"
#include "Common/VistrelHotkeys/ShortcutRecorder.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Log.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

// The delegate, archiver, hot keys and clock are kept as references, so they have to outlive this
// widget. The archiver must be usable already, because the constructor ends by reading the presets
// from it.
CaptureProfilesManagementViewController::CaptureProfilesManagementViewController(
    CaptureProfilesManagementViewControllerDelegate& delegate, CaptureProfileArchiver& archiver,
    CaptureProfileHotkeys& hotkeys, Platform::Clock& clock, QWidget* parent)
    : QWidget(parent), m_delegate(delegate), m_archiver(archiver), m_hotkeys(hotkeys),
      m_clock(clock), m_tooltipWindow(std::make_unique<CaptureProfileTooltipWindowController>()) {
    setObjectName(QStringLiteral("CaptureProfilesManagementViewController"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("savedCaptureProfilesScrollView"));
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table = new QWidget;
    m_rows = new QVBoxLayout(m_table);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(kRowSpacing);
    // The stretch stays the layout's last item and takes the spare height, so a few rows sit
    // packed at the top.
    m_rows->addStretch(1);
    m_scrollArea->setWidget(m_table);
    layout->addWidget(m_scrollArea);

    m_settingsMenu = new QMenu(this);
    m_settingsMenu->setObjectName(QStringLiteral("cellSettingsMenu"));
    // The menu keeps pointers to the block members, not the blocks, so the owner may set or
    // replace a block after construction. A block that is not set makes its command do nothing.
    const std::pair<QString, ProfileBlock CaptureProfilesManagementViewController::*> commands[] = {
        {tr("Edit"), &CaptureProfilesManagementViewController::editBlock},
        {tr("Rename"), &CaptureProfilesManagementViewController::renameBlock},
        {tr("Duplicate"), &CaptureProfilesManagementViewController::duplicateBlock},
        {tr("Delete"), &CaptureProfilesManagementViewController::deleteBlock},
    };
    for (const auto& [title, block] : commands) {
        QAction* item = m_settingsMenu->addAction(title);
        connect(item, &QAction::triggered, this, [this, block] {
            // A local copy keeps the preset the same for the whole call, even if the block
            // prepares the menu for another one.
            const CaptureProfileRef profile = m_currentSettingsProfile;
            if (profile && this->*block)
                (this->*block)(profile);
        });
    }
    // The row menu's end lets the rows show tooltips again.
    connect(m_settingsMenu, &QMenu::aboutToHide, this, [this] { setShouldShowTooltip(true); });
    updateUIColors();
    reloadSavedProfilesTable();
}

CaptureProfilesManagementViewController::~CaptureProfilesManagementViewController() = default;

int CaptureProfilesManagementViewController::numberOfSavedProfiles() const {
    return int(m_archiver.captureProfiles().size());
}

// Gives the rows in layout order, which is the archive's order as of the last reload. The closing
// stretch has no widget, so the cast gives null and it is skipped.
QList<CaptureProfileTableCellView*> CaptureProfilesManagementViewController::rows() const {
    QList<CaptureProfileTableCellView*> rows;
    for (int i = 0; i < m_rows->count(); ++i)
        if (auto* row = qobject_cast<CaptureProfileTableCellView*>(m_rows->itemAt(i)->widget()))
            rows << row;
    return rows;
}

void CaptureProfilesManagementViewController::reloadSavedProfilesTable() {
    // Rows go later: a row's own click may be what reloads the list.
    for (CaptureProfileTableCellView* row : rows()) {
        // Taken out of the layout at once, so rows() stops listing the old row although the widget
        // itself lives until the event loop deletes it.
        m_rows->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    const QList<CaptureProfileRef>& presets = m_archiver.captureProfiles();
    for (qsizetype i = 0; i < presets.size(); ++i) {
        auto* row = new CaptureProfileTableCellView(*this, m_clock, m_table);
        // A new row has to be told the current setting here, since setShouldShowTooltip() passes
        // on changes only.
        row->setShouldShowTooltip(m_shouldShowTooltip);
        row->setObjectName(QStringLiteral("presetRow%1").arg(i));
        row->setObjectValue(presets.at(i));
        // Index i is where the stretch stands at that moment, so each row lands after the earlier
        // rows and before the stretch.
        m_rows->insertWidget(int(i), row);
    }
    // Three presets show no scroll bar, the fourth brings it.
    m_scrollArea->setVerticalScrollBarPolicy(presets.size() > 3 ? Qt::ScrollBarAlwaysOn
                                                                : Qt::ScrollBarAlwaysOff);
    m_scrollArea->verticalScrollBar()->setValue(0);
}

CaptureProfileRef CaptureProfilesManagementViewController::profileOfCell(
    const CaptureProfileTableCellView* cell) const {
    // The cast only satisfies indexOf(); the cell is not changed. A cell replaced by a reload
    // gives -1 and so no preset.
    const qsizetype row = rows().indexOf(const_cast<CaptureProfileTableCellView*>(cell));
    const QList<CaptureProfileRef>& presets = m_archiver.captureProfiles();
    return row >= 0 && row < presets.size() ? presets.at(row) : nullptr;
}

CaptureProfileTableCellView* CaptureProfilesManagementViewController::cellViewForCaptureProfile(
    const CaptureProfile& profile) const {
    const qsizetype index = m_archiver.indexOfProfile(profile);
    const QList<CaptureProfileTableCellView*> all = rows();
    return index >= 0 && index < all.size() ? all.at(index) : nullptr;
}

void CaptureProfilesManagementViewController::showRenameUIForCaptureProfile(
    const CaptureProfileRef& profile) {
    if (!profile)
        return;
    // Ending the earlier rename may reload the table, so the row is looked up only after it.
    endRenamingIfNecessary();
    CaptureProfileTableCellView* row = cellViewForCaptureProfile(*profile);
    if (!row)
        return;
    // Set only once a row is found, so isRenaming() stays false when there is no field to type in.
    m_currentProfileBeingRenamed = profile;
    row->showRenameView();
    Platform::log(QStringLiteral("The preset list shows a rename field"));
}

QString CaptureProfilesManagementViewController::renamedName(
    const QString& text, const QStringList& otherNames, const std::optional<QString>& oldName) {
    qsizetype start = 0, end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    // Stopping at start leaves a text of blanks empty instead of running past its beginning.
    // Blanks inside the name are kept.
    while (end > start && blank(text.at(end - 1)))
        --end;
    const QString trimmed = text.mid(start, end - start);
    // A name of blanks would leave the row without a name to click: the old one stays.
    if (trimmed.isEmpty())
        return oldName.value_or(QString());
    if (!otherNames.contains(trimmed, Qt::CaseSensitive))
        return trimmed;
    // With "Demo" and "Demo (1)" taken, a typed "Demo" fails the check above, n = 1 gives a taken
    // name, and n = 2 returns "Demo (2)".
    for (int n = 1;; ++n) {
        const QString candidate = tr("%1 (%2)").arg(trimmed).arg(n);
        if (!otherNames.contains(candidate, Qt::CaseSensitive))
            return candidate;
    }
}

void CaptureProfilesManagementViewController::endRenamingIfNecessary() {
    if (!m_currentProfileBeingRenamed)
        return;
    // The member is emptied before anything else happens, so a call that comes back here while the
    // rename is being finished returns at the first check.
    const CaptureProfileRef renamed = std::move(m_currentProfileBeingRenamed);
    m_currentProfileBeingRenamed = nullptr;
    CaptureProfileTableCellView* row = cellViewForCaptureProfile(*renamed);
    // Without a row there is no typed text to read, so the rename ends with nothing stored.
    if (!row)
        return;
    // The preset itself is left out by identifier, so confirming an unchanged name does not add "
    // (1)" to it.
    QStringList names;
    for (const CaptureProfileRef& saved : m_archiver.captureProfiles())
        if (saved->identifier != renamed->identifier && saved->profileName)
            names << *saved->profileName;
    const bool hadName = renamed->profileName && !renamed->profileName->isEmpty();
    const QString name = renamedName(row->currentRenameText(), names, renamed->profileName);
    // A preset without a name keeps its generated title when nothing was typed.
    if (!name.isEmpty() || hadName)
        renamed->profileName = name;
    Platform::log(QStringLiteral("The preset is renamed \"%@\""), name);
    // Archived before the reload below, which builds its rows from the archive.
    m_archiver.archiveCaptureProfile(renamed);
    row->profileLabel()->setText(name);
    row->endRename();
    reloadSavedProfilesTable();
}

void CaptureProfilesManagementViewController::updateCurrentCaptureProfile(
    const CaptureProfile& profile, bool isEditing) {
    if (!isEditing)
        m_archiver.archiveCurrentCaptureProfile(profile);
}

// The menu acts on the preset last given to prepareWithProfile(), so that call has to come first.
// popup() returns at once; the chosen command arrives later through its action.
void CaptureProfilesManagementViewController::showSettingsMenu(QWidget* sender) {
    if (!sender)
        return;
    m_settingsMenu->popup(sender->mapToGlobal(QPoint(0, sender->height())));
}

void CaptureProfilesManagementViewController::captureProfileCellBackgroundButtonClicked(
    CaptureProfileTableCellView* cell) {
    endRenamingIfNecessary();
    if (const CaptureProfileRef profile = profileOfCell(cell))
        m_delegate.loadProfileFromPreset(profile);
}

void CaptureProfilesManagementViewController::captureProfileCellSettingsButtonClicked(
    CaptureProfileTableCellView* cell, QWidget* sender) {
    // The preset is looked up before the rename ends, because committing a rename reloads the
    // table and this cell would then no longer be found.
    const CaptureProfileRef profile = profileOfCell(cell);
    endRenamingIfNecessary();
    if (profile)
        m_delegate.showSettingsForProfile(profile, sender);
}

void CaptureProfilesManagementViewController::captureProfileCellCaptureButtonClicked(
    CaptureProfileTableCellView* cell) {
    // Looked up first for the same reason as in the settings click.
    const CaptureProfileRef profile = profileOfCell(cell);
    endRenamingIfNecessary();
    if (profile)
        m_delegate.performCaptureWithProfile(profile);
}

void CaptureProfilesManagementViewController::captureProfileCellTextFieldDidEndRenaming(
    CaptureProfileTableCellView*, const QString&) {
    // The reported text is not needed: the commit reads the row's rename field itself.
    endRenamingIfNecessary();
}

Platform::Display::KeyCombo
CaptureProfilesManagementViewController::comboFromRecorder(qint64 keyCode, quint32 modifierFlags) {
    // A negative key code stands for no key and gives the cleared combination. Other codes are cut
    // to their low 16 bits below, so 65541 would become 5.
    if (keyCode < 0)
        return Platform::Display::KeyCombo::clear();
    return {qint64(quint16(keyCode)), Platform::Display::storedFlagsFromField(modifierFlags)};
}

void CaptureProfilesManagementViewController::captureProfileCellRecordingEnded(
    CaptureProfileTableCellView* cell, ShortcutRecorder* recorder) {
    const CaptureProfileRef profile = profileOfCell(cell);
    if (!profile)
        return;
    const Platform::Display::KeyCombo combo =
        comboFromRecorder(recorder->keyCode(), recorder->modifierFlags());
    // Kept for the way back: a refused combination must leave the preset with what it had,
    // including no combination at all.
    const auto previous = profile->hotkeyCombo;
    // The preset holds the new combination before it is registered, so the archive written
    // when the registration is announced holds it too.
    profile->hotkeyCombo = combo;
    // Marks the preset only while the call below runs. captureProfileCellNewHotkeyRegistered()
    // archives on a match, so the announcement has to arrive before that call returns.
    m_recordingProfileIdentifier = profile->identifier;
    const bool accepted = m_hotkeys.storeAndRegisterHotKey(combo, *profile);
    m_recordingProfileIdentifier.clear();
    if (!accepted) {
        profile->hotkeyCombo = previous;
        // An unset or cleared combination has nothing to register again.
        if (previous && previous->isValidHotKey())
            m_hotkeys.registerHotkey(*previous, *profile);
    }
    // The row is looked up afresh in case the table was reloaded during the registration. Its
    // recorder then shows what the preset ended up with, the new combination or the restored one.
    if (CaptureProfileTableCellView* row = cellViewForCaptureProfile(*profile))
        CaptureProfileHotkeys::updateKeyCombo(
            *row->profileHotkeyRecorder(),
            profile->hotkeyCombo.value_or(Platform::Display::KeyCombo::clear()));
}

void CaptureProfilesManagementViewController::captureProfileCellNewHotkeyRegistered(
    CaptureProfileTableCellView* cell, ShortcutRecorder* recorder, const QString& identifier) {
    // An announcement for another preset's identifier is ignored, so a row only follows its own
    // preset.
    const CaptureProfileRef profile = profileOfCell(cell);
    if (!profile || profile->identifier != identifier)
        return;
    CaptureProfileHotkeys::updateKeyCombo(
        *recorder, profile->hotkeyCombo.value_or(Platform::Display::KeyCombo::clear()));
    // Only a change the row itself recorded is stored; announcements at start-up are not.
    if (identifier == m_recordingProfileIdentifier) {
        Platform::log(QStringLiteral("The preset's hot key is stored"));
        m_archiver.archiveCaptureProfile(profile);
    }
}

void CaptureProfilesManagementViewController::captureProfileCellShowTooltipAtGlobalLocation(
    CaptureProfileTableCellView* cell, const QPoint& location) {
    const CaptureProfileRef profile = profileOfCell(cell);
    if (!profile)
        return;
    // Filled before it is placed, since the placement works from the window's size.
    m_tooltipWindow->updateWithProfile(profile);
    // A location on no screen gives null, and the placement then gets an empty rectangle.
    QScreen* screen = QGuiApplication::screenAt(location);
    m_tooltipWindow->move(CaptureProfileTooltipWindowController::placement(
        m_tooltipWindow->size(), location, screen ? screen->geometry() : QRect()));
    m_tooltipWindow->show();
    m_tooltipWindow->raise();
    Platform::log(QStringLiteral("The preset tooltip shows \"%@\""),
                  profile->profileName.value_or(QString()));
    // It goes by itself after ten seconds; a new request starts the ten seconds again.
    m_tooltipHide = m_clock.schedule(std::chrono::seconds(10), [this] { m_tooltipWindow->hide(); });
}

// The cell is not used, as the one window serves every row; callers without a row pass null.
void CaptureProfilesManagementViewController::hideTooltipForCaptureProfileCell(
    CaptureProfileTableCellView*) {
    // A timer left running could hide a tooltip shown later, before its own ten seconds are over.
    m_tooltipHide.cancel();
    m_tooltipWindow->hide();
}

void CaptureProfilesManagementViewController::setShouldShowTooltip(bool show) {
    if (show == m_shouldShowTooltip)
        return;
    m_shouldShowTooltip = show;
    // Turning tooltips off also takes away the one on screen, not just later ones.
    if (!show)
        hideTooltipForCaptureProfileCell(nullptr);
    for (CaptureProfileTableCellView* row : rows())
        row->setShouldShowTooltip(show);
}

void CaptureProfilesManagementViewController::hideEvent(QHideEvent* event) {
    // The tooltip is a window without a parent, so it would stay on screen when the list is
    // hidden.
    hideTooltipForCaptureProfileCell(nullptr);
    for (CaptureProfileTableCellView* row : rows())
        row->resetUI();
    QWidget::hideEvent(event);
}

void CaptureProfilesManagementViewController::updateUIColors() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, KRKThemeManager::sharedInstance().darkPanelColor());
    setPalette(palette);
    // A plain widget paints its palette's window colour only with this set. The colour is copied
    // into the palette, so this method has to run again after a theme change.
    setAutoFillBackground(true);
    for (CaptureProfileTableCellView* row : rows())
        row->updateUIColors();
}
