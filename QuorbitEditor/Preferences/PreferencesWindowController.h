#pragma once

#include "QuorbitEditor/Preferences/PreferencePane.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QActionGroup;
class QToolBar;
class QAction;

namespace Platform {
class UserDefaults;
}

// The preferences window: a toolbar with one item per pane, the shown pane as the window's
// content, the window fitted to the pane with its top edge kept, and the pane shown last
// remembered for the next opening. The controller knows the panes only through their
// protocol; it is made once and lives until the editor quits.
class PreferencesWindowController : public PreferencesWindowControllerProtocol {
public:
    using Pane = std::shared_ptr<PreferencePane>;

    static constexpr const char* kTabSwitchNotification = "PreferencesTabSwitch";
    static constexpr const char* kBeingClosedNotification = "PreferencesBeingClosed";
    // Panes come as objects here; there are no pane bundles to load.
    static int version() { return 2; }

    // Panes in toolbar order; null entries are skipped. `defaults` holds the last-pane key
    // (the editor's own preferences unless given).
    explicit PreferencesWindowController(const QList<Pane>& panes,
                                         Platform::UserDefaults* defaults = nullptr);
    ~PreferencesWindowController() override;

    // "<bundle identifier>_Preferences_Last_Pane_Defaults_Key".
    static QString lastPaneKey();
    static QString toolbarIdentifier();

    void activatePaneWithPaneController(const Pane& pane);
    // Identifiers naming no stored pane are skipped.
    void setPanesOrder(const QStringList& identifiers);
    QStringList panesOrder() const { return m_panesOrder; }
    QStringList loadedPanes() const { return m_preferencePanes.keys(); }
    Pane paneForIdentifier(const QString& identifier) const {
        return m_preferencePanes.value(identifier);
    }

    // Shows the window with every pane refreshed.
    void showPreferencesWindow();
    void createPrefsAndShowWindow(bool display);
    // Creates the window when there is none and loads a first pane; brings an existing one
    // to the front whatever `display` is.
    void createPreferencesWindowAndDisplay(bool display);
    // True when the pane now shows. Without a window: a beep and false.
    bool loadPrefsPaneWithIdentifier(const QString& identifier, bool display);
    bool loadPreferencePaneWithIdentifier(const QString& identifier) {
        return loadPrefsPaneWithIdentifier(identifier, true);
    }
    void prefsToolbarItemClicked(const QString& identifier);
    void destroyPreferencesWindow();
    void adjustPrefWindowForPrefPanelSize(const QSize& size) override;

    QMainWindow* preferencesWindow() const { return m_prefsWindow; }
    // The toolbar's selected item: the pane shown.
    QString selectedPrefPaneIdentifier() const;
    // The toolbar's height in the window, 0 without a visible toolbar.
    int toolbarHeightForWindow() const;

    bool alwaysShowsToolbar = false;
    bool alwaysOpensCentered = true;
    bool debug = false;
    // 1 icon and label, 2 icon only, 3 label only.
    quint64 toolbarDisplayMode = 1;
    // Told about every new window before its first pane loads (the theme's colours).
    std::function<void(QMainWindow&)> windowCreated;

private:
    class Window;
    void createPrefsToolbar();
    void debugLog(const QString& message) const;
    void windowWillClose();

    Platform::UserDefaults& m_defaults;
    QPointer<QMainWindow> m_prefsWindow;
    QHash<QString, Pane> m_preferencePanes;
    QStringList m_panesOrder;
    QPointer<QToolBar> m_prefsToolbar;
    QHash<QString, QPointer<QAction>> m_prefsToolbarItems;
    QPointer<QActionGroup> m_itemGroup;
    QString m_selected;
};
