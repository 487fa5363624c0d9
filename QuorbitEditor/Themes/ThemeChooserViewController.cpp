/*
 * Runs the theme strip as a thin layer over the current ToolThemeManager: picking a title switches
 * the theme, and the gear's entries call the manager, the exporter, the importer or the editor
 * window. The picker keeps no model of its own. It is emptied and filled from the manager again
 * after the reload notification, after the editor reports a saved theme, and after a duplicate or
 * a delete. The editor window is made on first use and kept for later ones.
 */
#include "QuorbitEditor/Themes/ThemeChooserViewController.h"

#include "Common/VistrelCommon/Controls/StackablePopUpButton.h"
#include "Common/VistrelCommon/Controls/StackablePopUpMenuItem.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/Themes/QuickStyleExportSheet.h"
#include "QuorbitEditor/Themes/ThemeEditorWindowController.h"
#include "QuorbitEditor/Themes/ToolTheme.h"
#include "QuorbitEditor/Themes/ToolThemeExporter.h"
#include "QuorbitEditor/Themes/ToolThemeFiles.h"
#include "QuorbitEditor/Themes/ToolThemeManager.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

// One panel shared by all choosers, held in a function's static so that it is constructed on first
// use and not in the unordered start-up of globals.
ThemeChooserViewController::OpenPanel& openPanel() {
    static ThemeChooserViewController::OpenPanel panel;
    return panel;
}

QString runOpenPanel(const QStringList& extensions) {
    // A panel that was set replaces the dialog entirely. Either way an empty answer means that no
    // file was chosen, which importTheme relies on.
    if (openPanel())
        return openPanel()(extensions);
    // Qt expects the patterns in one pair of brackets, separated by spaces: extensions "a" and "b"
    // give "(*.a *.b)", a single filter that shows both kinds.
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    return QFileDialog::getOpenFileName(nullptr, QString(), QString(),
                                        localized("Themes and Quick Styles") +
                                            QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                                            QLatin1Char(')'));
}

} // namespace

void ThemeChooserViewController::setOpenPanel(OpenPanel panel) {
    openPanel() = std::move(panel);
}

ThemeChooserViewController::ThemeChooserViewController(QObject* parent) : QObject(parent) {
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("ThemeChooser"));
    m_view->setFixedHeight(kViewHeight);
    auto* row = new QHBoxLayout(m_view);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(8);
    m_themeLabel = new QLabel(localized("Theme"), m_view);
    row->addWidget(m_themeLabel);
    m_themePicker = new StackablePopUpButton(m_view);
    m_themePicker->setObjectName(QStringLiteral("ThemePicker"));
    row->addWidget(m_themePicker, 1);
    // Starts from the label's own palette so that just the text colour changes. It runs once below
    // as well, since the notification comes only with a later change of theme.
    const auto recolour = [this] {
        QPalette colours = m_themeLabel->palette();
        colours.setColor(QPalette::WindowText, KRKThemeManager::sharedInstance().textColor());
        m_themeLabel->setPalette(colours);
    };
    auto& center = Platform::NotificationCenter::defaultCenter();
    m_themeObservation =
        center.addObserver(QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
                           [recolour](const Platform::Notification&) { recolour(); });
    m_reloadObservation =
        center.addObserver(QString::fromLatin1(ToolThemeManager::kReloadGalleryItemsNotification),
                           nullptr, [this](const Platform::Notification&) { reloadThemePicker(); });
    recolour();
    populateThemePicker();
}

// The observations are let go first, because their callbacks use the label and the picker, which
// are children of the view. The view has no parent of its own here, but a widget it was placed in
// may have deleted it already; the QPointer is then null and the delete does nothing.
ThemeChooserViewController::~ThemeChooserViewController() {
    m_reloadObservation = {};
    m_themeObservation = {};
    delete m_themeEditor;
    delete m_view.data();
}

// Asked for anew at each use and not stored, so a changed manager is picked up. It can be null,
// which is why the callers test it.
ToolThemeManager* ThemeChooserViewController::manager() const {
    return ToolThemeManager::current();
}

// Adds to whatever the picker holds, so a repeated call needs removeAllItems first, as in
// reloadThemePicker; otherwise the titles would be listed twice. The gear is set up even without a
// manager.
void ThemeChooserViewController::populateThemePicker() {
    ToolThemeManager* themes = manager();
    if (themes)
        m_themePicker->addItemsWithTitles(themes->allThemes(), this,
                                          [this](StackablePopUpMenuItem*) { itemSelected(); });
    // Comes after the titles are added, since the current theme's item must exist to be selected.
    // The theme's name is what identifies the item here.
    if (themes)
        m_themePicker->selectItemWithGuid(themes->currentThemeName());
    m_themePicker->enableSettingsButtonWithSize(kSettingsButtonSize,
                                                [this](QAction*, QObject*) { showActionsMenu(); });
    m_themePicker->setUseSettingsButton(true);
    m_themePicker->updateSettingsButtonFrame();
}

void ThemeChooserViewController::reloadThemePicker() {
    m_themePicker->removeAllItems();
    populateThemePicker();
}

void ThemeChooserViewController::itemSelected() {
    QAction* selected = m_themePicker->selectedItem();
    if (!selected)
        return;
    // The item's text goes to the manager as the theme's name, so the titles must stay the plain
    // names from allThemes(), without any decoration.
    if (ToolThemeManager* themes = manager())
        themes->switchToTheme(selected->text());
    m_themePicker->setUseSettingsButton(true);
    DataCollector::sharedDataCollector().incrementKey(
        QStringLiteral("Switched between tool themes"), QStringLiteral("Editor"));
}

// Built from the state at the moment of the call. For an editable theme there are 11 entries,
// separators included; for another, or with no theme, Edit and Delete are missing and 9 remain.
// Duplicate does not depend on editability, so a theme that can't be edited can still be copied.
QList<ThemeChooserViewController::MenuEntry> ThemeChooserViewController::actionsMenuEntries() {
    ToolThemeManager* themes = manager();
    const bool editable = themes && themes->currentTheme() && themes->currentTheme()->editable();
    QList<MenuEntry> entries;
    entries.append({localized("New Theme..."), [this] { newTheme(); }});
    entries.append({localized("Import..."), [this] { importTheme(); }});
    entries.append({QString(), {}});
    if (editable)
        entries.append({localized("Edit..."), [this] { editTheme(); }});
    entries.append({localized("Duplicate"), [this] { duplicateTheme(); }});
    entries.append({QString(), {}});
    entries.append({localized("Export Theme..."), [this] { exportTheme(); }});
    entries.append({localized("Export Individual Styles..."), [this] { exportStyles(); }});
    entries.append({QString(), {}});
    entries.append({localized("Reset Default Quick Styles"), [this] { resetTheme(); }});
    if (editable)
        entries.append({localized("Delete..."), [this] { deleteTheme(); }});
    return entries;
}

// The menu is made for each press, so it reflects the theme that is current then, and deletes
// itself on closing. popup() returns at once; the chosen action runs later from the event loop.
void ThemeChooserViewController::showActionsMenu() {
    auto* menu = new QMenu(m_view);
    menu->setObjectName(QStringLiteral("ThemeActionsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuEntry& entry : actionsMenuEntries()) {
        if (entry.title.isEmpty())
            menu->addSeparator();
        else
            menu->addAction(entry.title, this, entry.action);
    }
    // The menu opens at the lower left corner of the gear, or of the whole picker if there is no
    // gear button. The casts give both branches of the conditional the same type.
    QWidget* anchor = m_themePicker->settingsButton()
                          ? static_cast<QWidget*>(m_themePicker->settingsButton())
                          : static_cast<QWidget*>(m_themePicker);
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

// The callback is set once, when the window is made. A saved theme can be new or carry a new name,
// so the picker's titles have to be read again.
ThemeEditorWindowController* ThemeChooserViewController::themeEditor() {
    if (!m_themeEditor) {
        m_themeEditor = new ThemeEditorWindowController;
        m_themeEditor->setDidChangeTheme([this](const QString&) { reloadThemePicker(); });
    }
    return m_themeEditor;
}

void ThemeChooserViewController::newTheme() {
    // A null theme puts the editor in its mode for a new theme, while editTheme hands over the
    // current one, which the editor copies before changing it.
    themeEditor()->showWithTheme(nullptr);
}

void ThemeChooserViewController::editTheme() {
    if (ToolThemeManager* themes = manager())
        if (themes->currentTheme())
            themeEditor()->showWithTheme(themes->currentTheme());
}

void ThemeChooserViewController::importTheme() {
    const QString path = runOpenPanel({QString::fromLatin1(ToolThemeFiles::kThemeExtension),
                                       QString::fromLatin1(ToolThemeFiles::kStylesExtension)});
    if (!path.isEmpty())
        ToolThemeImporter::importStyles(path);
}

void ThemeChooserViewController::duplicateTheme() {
    if (ToolThemeManager* themes = manager())
        themes->duplicateCurrentTheme();
    reloadThemePicker();
}

void ThemeChooserViewController::exportTheme() {
    if (ToolThemeManager* themes = manager())
        if (themes->currentTheme())
            ToolThemeExporter::exportTheme(*themes->currentTheme());
}

void ThemeChooserViewController::exportStyles() {
    ToolThemeManager* themes = manager();
    if (!themes || !themes->currentTheme())
        return;
    // The sheet is attached to the window that holds the strip and returns immediately, so the
    // export goes on after this method has ended. Nothing here waits for it, hence the empty
    // callback.
    QuickStyleExport::begin(themes->currentTheme()->toolStyles(),
                            m_view ? m_view->window() : nullptr, [] {});
}

void ThemeChooserViewController::resetTheme() {
    if (ToolThemeManager* themes = manager())
        themes->restoreDefaultStyles();
}

QString ThemeChooserViewController::deleteWarningText(const QString& themeName) {
    return localized("Deleting") + QStringLiteral(" \"") + themeName + QStringLiteral("\" ") +
           localized("will permanently delete this theme and all of its Quick Styles. Do you want "
                     "to continue?");
}

// Asks before anything is removed, and the text names the theme so that the user can see which one
// would go.
void ThemeChooserViewController::deleteTheme() {
    ToolThemeManager* themes = manager();
    if (!themes || !themes->currentTheme())
        return;
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Critical;
    alert.messageText = deleteWarningText(themes->currentTheme()->name());
    // The order counts: the test below takes the first button as consent, so Delete has to stay in
    // first place.
    alert.buttons = {localized("Delete"), localized("Cancel")};
    if (alert.runModal() != Platform::Alert::kFirstButtonReturn)
        return;
    themes->deleteCurrentTheme();
    reloadThemePicker();
}
