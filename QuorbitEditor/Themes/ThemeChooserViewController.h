#pragma once

#include "Platform/Core/ObserverToken.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QWidget;
class StackablePopUpButton;
class ThemeEditorWindowController;
class ToolThemeManager;

// The strip above the quick styles: "Theme" and a pop-up of the tool themes that switches the
// current one, with a gear whose menu makes, imports, edits, duplicates, exports, resets and
// deletes themes.
class ThemeChooserViewController : public QObject {
    Q_OBJECT
public:
    static constexpr int kViewHeight = 35;
    static constexpr double kSettingsButtonSize = 26.0;

    explicit ThemeChooserViewController(QObject* parent = nullptr);
    ~ThemeChooserViewController() override;
    static int viewHeight() { return kViewHeight; }

    QWidget* view() const { return m_view; }
    StackablePopUpButton* themePicker() const { return m_themePicker; }
    QLabel* themeLabel() const { return m_themeLabel; }
    void reloadThemePicker();

    // The gear's menu as it stands now, entries in order (a separator has an empty title).
    struct MenuEntry {
        QString title;
        std::function<void()> action;
    };
    QList<MenuEntry> actionsMenuEntries();
    void showActionsMenu();

    void itemSelected();
    void newTheme();
    void importTheme();
    void editTheme();
    void duplicateTheme();
    void exportTheme();
    void exportStyles();
    void resetTheme();
    void deleteTheme();
    // "Deleting "X" will permanently delete this theme and all of its Quick Styles. Do you want
    // to continue?"
    static QString deleteWarningText(const QString& themeName);
    ThemeEditorWindowController* themeEditor();

    // The file chosen to import: the open dialog, one file of the given extensions (tests answer
    // it themselves; empty: the dialog again).
    using OpenPanel = std::function<QString(const QStringList& extensions)>;
    static void setOpenPanel(OpenPanel panel);

private:
    void populateThemePicker();
    ToolThemeManager* manager() const;

    QPointer<QWidget> m_view;
    QLabel* m_themeLabel = nullptr;
    StackablePopUpButton* m_themePicker = nullptr;
    ThemeEditorWindowController* m_themeEditor = nullptr;
    Platform::ObserverToken m_reloadObservation;
    Platform::ObserverToken m_themeObservation;
};
