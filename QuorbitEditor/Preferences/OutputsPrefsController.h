#pragma once

#include "Common/Sharing/OutputManager.h"
#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/Preferences/PreferencePane.h"

#include <QAbstractListModel>
#include <QPointer>

#include <functional>
#include <memory>

#include "Common/VistrelHotkeys/ShortcutRecorder.h"

#include <QLineEdit>
#include <QListView>
#include <QToolButton>

class QMenu;

namespace Platform {
class UserDefaults;
}

// The rows of the output list. Rows are dragged only within this list, as their row number
// under a type of our own; a drop that comes from anywhere else, or names a row outside the
// list, is refused.
class OutputListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr const char* kRowMimeType = "application/x-vistrel-output-row";

    explicit OutputListModel(OutputManager& manager, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    void reload();

    // Called after a row moved by a drop.
    std::function<void(int newRow)> rowMoved;

private:
    std::optional<int> draggedRow(const QMimeData* data) const;
    OutputManager& m_manager;
};

// The Outputs pane: the list of outputs with add, remove, reorder and rename, the selected
// output's shortcut, and its plug-in's settings view.
class OutputsPrefsController : public PreferencePaneWithController {
public:
    static constexpr const char* kIdentifier = "prefPaneOutputs";
    static constexpr const char* kProfileRenamedNotification = "outputProfileRenamedNotification";

    explicit OutputsPrefsController(OutputManager& manager, Platform::UserDefaults* own = nullptr);
    ~OutputsPrefsController() override;

    QWidget* paneView() override;
    QString paneIdentifier() const override { return QString::fromLatin1(kIdentifier); }
    QIcon paneIcon() const override;
    QString humanReadablePaneName() const override;
    void paneDidShow() override;
    void refresh() override;

    void switchToProfile(const QString& profileGuid);
    void saveCurrentProfile();
    void preferencesBeingClosed();

    // The add menu's entries: the plug-ins not restricted, sorted by name; empty when none.
    QMenu* newOutputMenu();
    void showNewOutputMenuAtCursor();
    void addNewOutputProfile(const QString& pluginIdentifier);
    void removeOutput();
    void setOutputButtonName(const QString& name);
    QString outputButtonName() const;
    void hotkeyRecorded();
    // Null when no row, or a row outside the list, is selected.
    std::optional<ProfileButtonModel> currentSelectedItem() const;
    int selectedRow() const;
    void selectRow(int row);
    bool anOutputIsSelected() const { return m_anOutputIsSelected; }

    QListView* outputTableView() const { return m_list; }
    QLineEdit* nameField() const { return m_nameField; }
    ShortcutRecorder* hotkeyRecorder() const { return m_hotkeyRecorder; }
    QWidget* currentSettingsView() const { return m_settingsView; }
    OutputListModel* model() const { return m_model; }

private:
    void swapViewToProfile(const QString& profileGuid);
    void setAnOutputIsSelected(bool selected);
    void selectFirstItemInList();
    void saveSettingsView();

    OutputManager& m_manager;
    Platform::UserDefaults* m_own;
    QPointer<QWidget> m_view;
    QPointer<QListView> m_list;
    QPointer<OutputListModel> m_model;
    QPointer<QLineEdit> m_nameField;
    QPointer<ShortcutRecorder> m_hotkeyRecorder;
    QPointer<QToolButton> m_removeButton;
    QPointer<QWidget> m_container;
    QPointer<QWidget> m_settingsView;
    KRVSharingProfileRef m_settingsProfile;
    bool m_anOutputIsSelected = false;
    // Between showing the pane and its queued list set-up: the output asked for meanwhile.
    int m_pendingListSetUps = 0;
    QString m_profileToSelect;
    Platform::ObserverToken m_closedToken;
    Platform::ObserverToken m_switchToken;
};
