/*
 * Builds the pane in which outputs are listed, reordered, renamed, given a global shortcut and
 * edited through their plug-in's settings view. The list model stores no rows but reads the
 * manager each time. Selection drives the rest: a change stores the profile being edited, swaps
 * the settings view and refills the name and shortcut fields, whose edits go back to the manager
 * by guid. paneView builds the widgets; paneDidShow then subscribes to the closing and tab-switch
 * notifications and queues the set-up of the list. Either notification saves everything and takes
 * the settings view down.
 */
#include "QuorbitEditor/Preferences/OutputsPrefsController.h"

#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Common/VistrelHotkeys/OutputHotkeyManager.h"
#include "Common/VistrelHotkeys/ShortcutRecorder.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Controls/HelpButton.h"
#include "QuorbitEditor/Preferences/PreferenceImages.h"
#include "QuorbitEditor/Preferences/PreferencesWindowController.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Platform::Display;

namespace {

QString text(const char* key) {
    return Platform::tr(QStringLiteral("Preferences"), QString::fromUtf8(key));
}

// Who dragged: this process and this list, so rows of another list or program never land.
QByteArray dragSource(const void* model) {
    // Process 4211 with a model at 0x7f3a10 gives "4211:7f3a10". It holds no line break, which
    // draggedRow relies on when it splits the payload into source and row.
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' +
           QByteArray::number(quintptr(model), 16);
}

OutputHotkeyButton hotkeyButton(const ProfileButtonModel& button) {
    return {button.profileGuid, button.hotkeyCombo};
}

} // namespace

OutputListModel::OutputListModel(OutputManager& manager, QObject* parent)
    : QAbstractListModel(parent), m_manager(manager) {}

int OutputListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_manager.allButtons().size());
}

QVariant OutputListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ProfileButtonModel button = m_manager.allButtons().at(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return button.buttonName;
    if (role == Qt::DecorationRole)
        return PreferenceImages::icon(QStringLiteral("OutputPreferences"));
    return {};
}

Qt::ItemFlags OutputListModel::flags(const QModelIndex& index) const {
    // The invalid index stands for the list itself, where a drop lands between rows. Rows lack the
    // drop flag, so the view does not offer them as targets.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
}

QStringList OutputListModel::mimeTypes() const {
    return {QString::fromLatin1(kRowMimeType)};
}

QMimeData* OutputListModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kRowMimeType),
                  dragSource(this) + '\n' + QByteArray::number(indexes.first().row()));
    return data;
}

std::optional<int> OutputListModel::draggedRow(const QMimeData* data) const {
    if (!data || !data->hasFormat(QString::fromLatin1(kRowMimeType)))
        return std::nullopt;
    const QList<QByteArray> parts = data->data(QString::fromLatin1(kRowMimeType)).split('\n');
    if (parts.size() != 2 || parts.at(0) != dragSource(this))
        return std::nullopt;
    bool ok = false;
    const int row = parts.at(1).toInt(&ok);
    if (!ok || row < 0 || row >= rowCount())
        return std::nullopt;
    return row;
}

// `row` is a gap: with three rows, 0 to 3 are accepted and 3 lies after the last. Qt passes -1 for
// a drop on the empty space below the rows, which is refused.
bool OutputListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                      const QModelIndex& parent) const {
    // Only between rows, never onto one.
    return action == Qt::MoveAction && !parent.isValid() && row >= 0 && row <= rowCount() &&
           draggedRow(data).has_value();
}

bool OutputListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                   int column, const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const int from = *draggedRow(data);
    if (!m_manager.moveLegacyButtonArrayObjectFromIndex(from, row))
        return false;
    // The reset makes the view read the new order but also clears its selection, so rowMoved has
    // to come after it. Row 0 dropped in gap 2 is selected again at row 1; row 2 dropped in gap 0,
    // at row 0.
    reload();
    if (rowMoved)
        rowMoved(row > from ? row - 1 : row);
    // The move is done here; the view must not remove the dragged row as well.
    return false;
}

void OutputListModel::reload() {
    beginResetModel();
    endResetModel();
}

OutputsPrefsController::OutputsPrefsController(OutputManager& manager, Platform::UserDefaults* own)
    : m_manager(manager), m_own(own ? own : &Platform::UserDefaults::standardUserDefaults()) {}

OutputsPrefsController::~OutputsPrefsController() {
    // Takes the child widgets and the list's model along, and ends the connections that use the
    // view as their context and capture `this`.
    delete m_view;
}

QIcon OutputsPrefsController::paneIcon() const {
    return PreferenceImages::icon(QStringLiteral("OutputPreferences"));
}

QString OutputsPrefsController::humanReadablePaneName() const {
    return text("Outputs");
}

int OutputsPrefsController::selectedRow() const {
    if (!m_list || !m_list->selectionModel())
        return -1;
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// The result is a copy. Changing it alters nothing in the manager, so edits are sent back through
// setButtonName and setHotkey with the guid.
std::optional<ProfileButtonModel> OutputsPrefsController::currentSelectedItem() const {
    return m_manager.getLegacyButtonArrayObjectAtIndex(selectedRow());
}

// A row outside the list clears the selection, so row 0 of an empty list is allowed. A real change
// fires selectionChanged, which swaps the settings view; choosing the row already selected fires
// nothing.
void OutputsPrefsController::selectRow(int row) {
    if (!m_list)
        return;
    if (row < 0 || row >= m_model->rowCount())
        m_list->selectionModel()->clearSelection();
    else
        m_list->selectionModel()->setCurrentIndex(m_model->index(row),
                                                  QItemSelectionModel::ClearAndSelect);
}

void OutputsPrefsController::setAnOutputIsSelected(bool selected) {
    m_anOutputIsSelected = selected;
    if (m_removeButton)
        m_removeButton->setEnabled(selected);
    if (m_nameField)
        m_nameField->setEnabled(selected);
    if (m_hotkeyRecorder)
        m_hotkeyRecorder->setEnabled(selected);
}

void OutputsPrefsController::selectFirstItemInList() {
    if (m_model && m_model->rowCount() > 0)
        selectRow(0);
}

QWidget* OutputsPrefsController::paneView() {
    // Built once and then handed back as it is, so the connections below are not made twice. No
    // row is selected here; the set-up queued by paneDidShow does that.
    if (m_view)
        return m_view;
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("OutputPrefs"));
    m_view = view;
    auto* layout = new QHBoxLayout(view);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(16);

    auto* left = new QVBoxLayout;
    auto* list = new QListView(view);
    list->setObjectName(QStringLiteral("outputTableView"));
    m_list = list;
    m_model = new OutputListModel(m_manager, list);
    list->setModel(m_model);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setDragDropMode(QAbstractItemView::InternalMove);
    list->setDragEnabled(true);
    list->setAcceptDrops(true);
    list->setDropIndicatorShown(true);
    list->setDefaultDropAction(Qt::MoveAction);
    list->setFixedWidth(190);
    list->setIconSize(QSize(16, 16));
    m_model->rowMoved = [this](int row) { selectRow(row); };
    // Must follow setModel, which gives the list the selection model connected here.
    QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, view, [this] {
        const std::optional<ProfileButtonModel> item = currentSelectedItem();
        // The swap comes first: it stores the profile being left and enables the fields that
        // refresh then fills. With nothing selected the empty guid leads to disabled fields.
        swapViewToProfile(item ? item->profileGuid : QString());
        refresh();
    });
    left->addWidget(list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    auto* add = new QToolButton(view);
    add->setText(QStringLiteral("+"));
    add->setObjectName(QStringLiteral("addOutput"));
    QObject::connect(add, &QToolButton::clicked, view, [this] { showNewOutputMenuAtCursor(); });
    auto* remove = new QToolButton(view);
    remove->setText(QStringLiteral("\u2212"));
    remove->setObjectName(QStringLiteral("removeOutput"));
    m_removeButton = remove;
    QObject::connect(remove, &QToolButton::clicked, view, [this] { removeOutput(); });
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    left->addLayout(buttons);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* form = new QFormLayout;
    auto* name = new QLineEdit(view);
    name->setObjectName(QStringLiteral("outputButtonName"));
    m_nameField = name;
    QObject::connect(name, &QLineEdit::editingFinished, view, [this] {
        if (m_nameField)
            setOutputButtonName(m_nameField->text());
    });
    form->addRow(text("Name:"), name);
    auto* recorder = new ShortcutRecorder(view);
    recorder->setObjectName(QStringLiteral("outputHotkeyRecorder"));
    recorder->setAllowedModifiers(HotkeyManager::allowedModifiers(), 0, false);
    recorder->canRecord = [](qint64, quint32) { return true; };
    recorder->recordingEnded = [this](ShortcutRecorder*) { hotkeyRecorded(); };
    m_hotkeyRecorder = recorder;
    form->addRow(text("Shortcut:"), recorder);
    right->addLayout(form);
    auto* container = new QWidget(view);
    container->setObjectName(QStringLiteral("outputProfileContainer"));
    container->setFixedSize(380, 240);
    // The layout starts empty and must exist by the first selection, when swapViewToProfile adds
    // the settings widget to it.
    new QVBoxLayout(container);
    container->layout()->setContentsMargins(0, 0, 0, 0);
    m_container = container;
    right->addWidget(container);
    right->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    HelpButton* help = HelpButton::fromLayout(view);
    help->setRedirectTarget(QStringLiteral("Output_Preferences"));
    bottom->addWidget(help);
    right->addLayout(bottom);
    layout->addLayout(right, 1);
    setAnOutputIsSelected(false);
    view->setFixedSize(QSize(640, 380));
    return m_view;
}

void OutputsPrefsController::paneDidShow() {
    const auto observer = [this](const Platform::Notification&) { preferencesBeingClosed(); };
    auto& center = Platform::NotificationCenter::defaultCenter();
    m_closedToken = center.addObserver(
        QString::fromLatin1(PreferencesWindowController::kBeingClosedNotification), nullptr,
        observer);
    m_switchToken =
        center.addObserver(QString::fromLatin1(PreferencesWindowController::kTabSwitchNotification),
                           nullptr, observer);
    if (m_hotkeyRecorder)
        m_hotkeyRecorder->setAllowedModifiers(HotkeyManager::allowedModifiers(), 0, false);
    // The block runs later, when the pane may be gone. The destructor deletes the view, which
    // turns this pointer null, so the block tests it before it touches any member.
    QPointer<QWidget> view = m_view;
    ++m_pendingListSetUps;
    Platform::DispatchQueue::main()->async([this, view] {
        if (!view || !m_model)
            return;
        // The reset drops the selection without a selectionChanged signal. Selecting row 0
        // afterwards therefore counts as a change even if it was selected before, and brings back
        // the settings view that preferencesBeingClosed removed.
        m_model->reload();
        selectFirstItemInList();
        // An output asked for meanwhile (the sharing preferences of one profile) keeps its row
        // through every set-up still queued.
        const QString wanted = m_profileToSelect;
        // `wanted` is copied first because the member may be cleared here. With two set-ups
        // queued, the first lowers the count to 1 and keeps the guid for the second, which reaches
        // 0 and clears it; both switch to the profile, undoing the choice of the first row.
        if (--m_pendingListSetUps == 0)
            m_profileToSelect.clear();
        if (!wanted.isEmpty())
            switchToProfile(wanted);
    });
}

void OutputsPrefsController::refresh() {
    const std::optional<ProfileButtonModel> item = currentSelectedItem();
    if (!item)
        return;
    // Goes through the setter rather than straight to the field, so an output stored with a blank
    // name gets its plug-in's name on selection. The rename notification is posted then as well.
    setOutputButtonName(item->buttonName);
    if (m_hotkeyRecorder) {
        // A missing combination and a cleared one look the same in the field: key code -1 without
        // flags. hotkeyRecorded reads a negative key code back as cleared.
        if (item->hotkeyCombo && !item->hotkeyCombo->isClear())
            m_hotkeyRecorder->setValue(item->hotkeyCombo->keyCode,
                                       fieldFlagsFromStored(item->hotkeyCombo->flags));
        else
            m_hotkeyRecorder->setValue(-1, 0);
    }
}

QString OutputsPrefsController::outputButtonName() const {
    const std::optional<ProfileButtonModel> item = currentSelectedItem();
    return item ? item->buttonName : QString();
}

// A blank name is replaced by the plug-in's: three spaces typed for an output of a plug-in named
// Email store "Email". Other names are kept as typed, outer spaces included. Without a selection
// nothing happens.
void OutputsPrefsController::setOutputButtonName(const QString& name) {
    const std::optional<ProfileButtonModel> item = currentSelectedItem();
    if (!item)
        return;
    QString chosen = name;
    if (chosen.trimmed().isEmpty())
        chosen = item->profileGuid.isEmpty()
                     ? QString()
                     : m_manager.pluginNameForIdentifier(
                           m_manager.identifierForProfileGuid(item->profileGuid));
    m_manager.setButtonName(item->profileGuid, chosen);
    if (m_nameField && m_nameField->text() != chosen)
        m_nameField->setText(chosen);
    // Announces one changed row instead of calling reload, whose reset would lose the selection in
    // the middle of an edit.
    if (m_model) {
        const QModelIndex index = m_model->index(selectedRow());
        emit m_model->dataChanged(index, index);
    }
    if (!item->profileGuid.isEmpty())
        Platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kProfileRenamedNotification), nullptr,
            {{QStringLiteral("profileGuid"), item->profileGuid},
             {QStringLiteral("profileName"), chosen}});
}

void OutputsPrefsController::hotkeyRecorded() {
    const std::optional<ProfileButtonModel> item = currentSelectedItem();
    if (!item || !m_hotkeyRecorder)
        return;
    ProfileButtonModel changed = *item;
    // An emptied recorder is stored as an explicit clear combination, not as an absent one. `item`
    // still holds the old combination, so both the manager and the hotkey registration are given
    // the changed copy.
    changed.hotkeyCombo = m_hotkeyRecorder->keyCode() < 0
                              ? KeyCombo::clear()
                              : KeyCombo{m_hotkeyRecorder->keyCode(),
                                         storedFlagsFromField(m_hotkeyRecorder->modifierFlags())};
    m_manager.setHotkey(changed.profileGuid, changed.hotkeyCombo);
    OutputHotkeyManager::shared().registerHotkeyForProfile(hotkeyButton(changed));
}

QMenu* OutputsPrefsController::newOutputMenu() {
    const QStringList restricted = m_own->stringArrayForKey(QStringLiteral("RestrictedOutputs"));
    QStringList identifiers;
    for (const QString& identifier : m_manager.allPluginIdentifiers())
        if (!restricted.contains(identifier))
            identifiers.append(identifier);
    std::sort(identifiers.begin(), identifiers.end(), [this](const QString& a, const QString& b) {
        return m_manager.pluginNameForIdentifier(a).compare(m_manager.pluginNameForIdentifier(b),
                                                            Qt::CaseInsensitive) < 0;
    });
    auto* menu = new QMenu(m_view);
    menu->setObjectName(QStringLiteral("newOutputMenu"));
    for (const QString& identifier : identifiers) {
        QAction* action =
            menu->addAction(PreferenceImages::icon(QStringLiteral("OutputPreferences")),
                            m_manager.pluginNameForIdentifier(identifier));
        action->setData(identifier);
        // The identifier is captured by value, since the list it comes from is gone by the time an
        // action is triggered.
        QObject::connect(action, &QAction::triggered, menu,
                         [this, identifier] { addNewOutputProfile(identifier); });
    }
    return menu;
}

void OutputsPrefsController::showNewOutputMenuAtCursor() {
    if (m_manager.allPluginIdentifiers().isEmpty()) {
        ControlFormatterErrorHandler::beep();
        return;
    }
    QMenu* menu = newOutputMenu();
    // popup returns at once, so the menu has to outlive this method and delete itself on closing.
    // One left empty because every plug-in is restricted is never shown or closed, hence the
    // explicit delete below.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(QCursor::pos());
}

void OutputsPrefsController::addNewOutputProfile(const QString& pluginIdentifier) {
    // At most one output of the video platform.
    if (OutputManager::isDrovelPlugin(pluginIdentifier) &&
        !m_manager.profileManager().profilesForIdentifier(pluginIdentifier).isEmpty())
        return;
    if (m_manager
            .addOutputWithName(m_manager.pluginNameForIdentifier(pluginIdentifier),
                               pluginIdentifier, false)
            .isEmpty())
        return;
    if (m_model)
        m_model->reload();
    // The new output was asked for at the top, not at the end, so row 0 is the one to select. The
    // reload has cleared the selection, which makes this open its settings even if row 0 was
    // selected before.
    selectRow(0);
}

void OutputsPrefsController::removeOutput() {
    if (const std::optional<ProfileButtonModel> item = currentSelectedItem()) {
        const ProfileButtonModel removed = *item;
        // Done while the removed output's combination is still at hand in the copy.
        OutputHotkeyManager::shared().unregisterHotkeyForProfile(hotkeyButton(removed));
        saveSettingsView();
        if (m_settingsView) {
            m_settingsView->deleteLater();
            m_settingsView = nullptr;
        }
        // Forgotten before the removal. Otherwise the next selection change would run
        // saveSettingsView and hand the removed profile to the profile manager again.
        m_settingsProfile.reset();
        m_manager.removeProfileWithGuid(removed.profileGuid);
    }
    paneDidShow();
}

void OutputsPrefsController::switchToProfile(const QString& profileGuid) {
    // A queued set-up would move the selection to the first row, so the guid is also left for it
    // to apply. A guid not in the list leaves the selection alone.
    if (m_pendingListSetUps > 0)
        m_profileToSelect = profileGuid;
    const QList<ProfileButtonModel> buttons = m_manager.allButtons();
    for (int row = 0; row < buttons.size(); ++row)
        if (buttons.at(row).profileGuid == profileGuid) {
            selectRow(row);
            return;
        }
}

void OutputsPrefsController::saveSettingsView() {
    // Both are set together at the end of swapViewToProfile, so without a settings view on display
    // there is nothing to store and the call does nothing.
    if (!m_settingsView || !m_settingsProfile)
        return;
    KRVSharingProfileManager& profiles = m_manager.profileManager();
    profiles.setProfile(*m_settingsProfile, m_settingsProfile->pluginIdentifier,
                        m_manager.pluginManager().secretSettingKeysForIdentifier(
                            m_settingsProfile->pluginIdentifier));
    profiles.saveProfiles();
}

void OutputsPrefsController::swapViewToProfile(const QString& profileGuid) {
    // Has to run before m_settingsProfile changes, as it stores the profile being left and not the
    // one about to be shown.
    saveSettingsView();
    if (m_settingsView) {
        // deleteLater waits for the event loop, so a handler of this view that is still running
        // can finish.
        m_settingsView->deleteLater();
        m_settingsView = nullptr;
    }
    m_settingsProfile.reset();
    const QString plugin = m_manager.identifierForProfileGuid(profileGuid);
    // An empty or unknown guid yields no plug-in identifier and disables the fields. The Drovel
    // plug-in stops at the check below: its output can be renamed and given a shortcut but shows
    // no settings here.
    setAnOutputIsSelected(!plugin.isEmpty());
    KRVSharingPlugin* shared = m_manager.pluginManager().pluginForIdentifier(plugin);
    if (!shared || OutputManager::isDrovelPlugin(plugin) || !m_container)
        return;
    KRVSharingProfileRef profile = m_manager.profileManager().profileForGuid(profileGuid);
    if (!profile)
        return;
    auto* settings = new QWidget(m_container);
    settings->setObjectName(QStringLiteral("pluginSettingsView"));
    auto* form = new QVBoxLayout(settings);
    auto* title = new QLabel(
        Platform::format(text("%@ settings"), m_manager.pluginNameForIdentifier(plugin)), settings);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    form->addWidget(title);
    // The plug-in's own view edits the profile in place; it is stored when the pane leaves it.
    if (QWidget* own = shared->createSettingsView(profile, settings))
        form->addWidget(own);
    form->addStretch();
    m_container->layout()->addWidget(settings);
    m_settingsView = settings;
    m_settingsProfile = profile;
}

void OutputsPrefsController::saveCurrentProfile() {
    saveSettingsView();
    // The profile's settings went out through the profile manager just above; this saves the
    // manager's own list.
    m_manager.saveProfileNames();
}

// Runs for a closing window and for a switch to another tab alike. Saving comes first because it
// needs the settings view and its profile, both dropped afterwards. The next paneDidShow takes new
// tokens.
void OutputsPrefsController::preferencesBeingClosed() {
    saveCurrentProfile();
    if (m_settingsView) {
        m_settingsView->deleteLater();
        m_settingsView = nullptr;
    }
    m_settingsProfile.reset();
    m_closedToken = {};
    m_switchToken = {};
}
