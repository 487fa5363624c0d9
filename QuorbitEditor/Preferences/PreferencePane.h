#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

class QWidget;

// What a pane asks of the window that shows it.
class PreferencesWindowControllerProtocol {
public:
    virtual ~PreferencesWindowControllerProtocol() = default;
    // Fits the window to a content of `size`, its top edge kept; the user cannot resize it.
    virtual void adjustPrefWindowForPrefPanelSize(const QSize& size) = 0;
};

// One pane of the preferences window. The operations after `refresh` are optional: their
// defaults do nothing, and `acceptsPreferencesWindowController` says whether the pane wants
// the window controller.
class PreferencePane {
public:
    virtual ~PreferencePane() = default;

    // The pane's view, made on first use and kept by the pane; null when it cannot be made.
    virtual QWidget* paneView() = 0;
    virtual QString paneIdentifier() const = 0;
    virtual QIcon paneIcon() const = 0;
    // Empty for none.
    virtual QString paneToolTip() const { return {}; }
    virtual bool allowsHorizontalResizing() const { return false; }
    virtual bool allowsVerticalResizing() const { return false; }
    // Brings the controls up to date; called for every pane each time the window is shown.
    virtual void refresh() {}

    virtual bool acceptsPreferencesWindowController() const { return false; }
    // Kept weakly: the controller outlives its panes' use of it.
    virtual void setPreferencesWindowController(PreferencesWindowControllerProtocol*) {}
    // Toolbar label and window title.
    virtual QString humanReadablePaneName() const { return paneIdentifier(); }
    virtual void paneWillShow() {}
    virtual void paneDidShow() {}
};

// A pane that takes the window controller and keeps it, to fit the window to its content.
class PreferencePaneWithController : public PreferencePane {
public:
    bool acceptsPreferencesWindowController() const override { return true; }
    void setPreferencesWindowController(PreferencesWindowControllerProtocol* controller) override {
        m_prefsUIController = controller;
    }

protected:
    PreferencesWindowControllerProtocol* m_prefsUIController = nullptr;
};
