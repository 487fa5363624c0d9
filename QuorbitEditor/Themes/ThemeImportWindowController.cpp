/*
 * Catches the quick styles that ToolThemeImporter hands over and asks in a dialog which theme
 * receives them. install() registers the sink, which keeps one window at a time in a static
 * guarded pointer. Inside the window the name field doubles as the mode flag: while it is hidden
 * the styles go into the picked theme, and once it is shown they go into a new theme of that name.
 * Choosing an entry, typing and importing all depend on that state, and both Import and Cancel end
 * in close().
 */
#include "QuorbitEditor/Themes/ThemeImportWindowController.h"

#include "Common/VistrelCommon/Controls/StackablePopUpButton.h"
#include "Common/VistrelCommon/Controls/StackablePopUpMenuItem.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/Themes/ToolTheme.h"
#include "QuorbitEditor/Themes/ToolThemeFiles.h"
#include "QuorbitEditor/Themes/ToolThemeManager.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

// The guarded pointer turns null by itself when the window is deleted, so current() needs no
// bookkeeping on close.
QPointer<ThemeImportWindowController>& currentWindow() {
    static QPointer<ThemeImportWindowController> window;
    return window;
}

} // namespace

void ThemeImportWindowController::install() {
    ToolThemeImporter::setStylesSink([](const QList<GalleryItemRef>& styles) {
        // A window still open from an earlier import goes first, together with the styles it had
        // not imported. Deleting null is harmless when there is none.
        delete currentWindow().data();
        auto* window = new ThemeImportWindowController(styles);
        // Closing by either button therefore frees the window, which in turn clears the guarded
        // pointer.
        window->setAttribute(Qt::WA_DeleteOnClose);
        currentWindow() = window;
        window->show();
    });
}

ThemeImportWindowController* ThemeImportWindowController::current() {
    return currentWindow().data();
}

ThemeImportWindowController::ThemeImportWindowController(const QList<GalleryItemRef>& styles,
                                                         QWidget* parent)
    : QDialog(parent) {
    // Null entries are dropped, so m_styles can end up empty even for a list that was not;
    // importTheme() then does nothing.
    for (const GalleryItemRef& style : styles)
        if (style) {
            style->setIsUserCreated(true);
            m_styles.append(style);
        }
    setObjectName(QStringLiteral("ThemeImportWindow"));
    setWindowTitle(localized("Import Quick Styles"));
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_themeLabel = new QLabel(localized("Import into"), this);
    row->addWidget(m_themeLabel);
    m_themePicker = new StackablePopUpButton(this);
    m_themePicker->setObjectName(QStringLiteral("ImportThemePicker"));
    m_themePicker->setMinimumWidth(180);
    row->addWidget(m_themePicker, 1);
    column->addLayout(row);
    m_nameField = new QLineEdit(this);
    m_nameField->setObjectName(QStringLiteral("ImportThemeName"));
    m_nameField->setPlaceholderText(localized("Theme Name"));
    // Hidden from the start, which means "import into an existing theme" until chooseNewTheme()
    // shows it.
    m_nameField->hide();
    column->addWidget(m_nameField);
    auto* buttons = new QHBoxLayout;
    m_cancelButton = new QPushButton(localized("Cancel"), this);
    m_importButton = new QPushButton(localized("Import"), this);
    m_importButton->setObjectName(QStringLiteral("ImportThemeButton"));
    m_importButton->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_importButton);
    column->addLayout(buttons);
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    QPalette colours = palette();
    colours.setColor(QPalette::Window, theme.darkPanelColor());
    colours.setColor(QPalette::WindowText, theme.textColor());
    setPalette(colours);
    // textEdited fires for the user's typing but not for setText(), so code that fills the field
    // must call validateCreateButton() itself.
    connect(m_nameField, &QLineEdit::textEdited, this, [this] { validateCreateButton(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_importButton, &QPushButton::clicked, this, [this] { importTheme(); });
    // Comes last because the entries' callbacks use the name field and the import button.
    populateThemePicker();
}

void ThemeImportWindowController::populateThemePicker() {
    ToolThemeManager* themes = ToolThemeManager::current();
    if (themes)
        m_themePicker->addItemsWithTitles(themes->allThemes(), this,
                                          [this](StackablePopUpMenuItem* item) {
                                              // Leaves new-theme mode. The button is switched on
                                              // again because a taken name may have switched it
                                              // off; the typed text stays and is checked again if
                                              // the user returns to the new-theme entry.
                                              m_nameField->hide();
                                              m_importButton->setEnabled(true);
                                              (void)item;
                                          });
    m_themePicker->addSeparatorItem();
    StackablePopUpMenuItem* newTheme =
        StackablePopUpMenuItem::itemWithTitle(localized("New Theme..."));
    QObject::connect(newTheme, &QAction::triggered, this, [this] { chooseNewTheme(); });
    m_themePicker->addItem(newTheme);
    if (themes)
        m_themePicker->selectItemWithTitle(themes->currentThemeName());
}

// Hides QWidget::show(), which is not virtual, so only a call through this type gets the
// stay-on-top flag and the focus. The flag is set before showing because changing window flags
// hides a visible window.
void ThemeImportWindowController::show() {
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QDialog::show();
    raise();
    activateWindow();
    m_importButton->setFocus();
}

// Compares the entries' visible text; a name without an entry leaves the selection and the mode as
// they were.
void ThemeImportWindowController::chooseTheme(const QString& name) {
    for (QAction* item : m_themePicker->itemArray())
        if (item->text() == name && !item->isSeparator()) {
            m_themePicker->chooseItem(item);
            return;
        }
}

void ThemeImportWindowController::chooseNewTheme() {
    m_nameField->show();
    m_nameField->setFocus();
    // Checks at once, so that a field still empty turns Import off before the first key is typed.
    validateCreateButton();
}

bool ThemeImportWindowController::currentNameIsDuplicate() const {
    // isHidden() rather than !isVisible(): a field that was shown inside a window not yet on
    // screen is not hidden, so the mode is right before show() too.
    if (m_nameField->isHidden())
        return false;
    ToolThemeManager* themes = ToolThemeManager::current();
    if (!themes || themes->themesDirectory().isEmpty())
        return false;
    // The file system decides what counts as the same name, so where case is ignored "basic" is
    // taken once "Basic" exists. A name of spaces only counts as empty.
    const QString name = m_nameField->text();
    // An empty name names the themes folder itself.
    return name.trimmed().isEmpty() ||
           QFileInfo::exists(QDir(themes->themesDirectory()).filePath(name));
}

void ThemeImportWindowController::validateCreateButton() {
    const QString stripped = ToolThemeFiles::strippedThemeName(m_nameField->text());
    if (stripped != m_nameField->text()) {
        // Keeps textChanged from going out for the corrected text. setText() also moves the cursor
        // to the end, which is why it runs only when a character was really removed.
        const QSignalBlocker quiet(m_nameField);
        m_nameField->setText(stripped);
    }
    const bool taken = currentNameIsDuplicate();
    QPalette colours = m_nameField->palette();
    colours.setColor(QPalette::Text, taken ? Qt::red : Qt::black);
    m_nameField->setPalette(colours);
    m_importButton->setEnabled(!taken);
}

void ThemeImportWindowController::importTheme() {
    QAction* selected = m_themePicker->selectedItem();
    ToolThemeManager* themes = ToolThemeManager::current();
    // Returns without closing, so the window and its styles stay available.
    if (!selected || m_styles.isEmpty() || !themes)
        return;
    if (m_nameField->isHidden()) {
        // The switch must come first, since the styles are added to whichever theme is current.
        // The chosen theme stays current afterwards.
        themes->switchToTheme(selected->text());
        themes->addStylesToCurrentTheme(m_styles, true);
    } else {
        // Checked again because a file of that name may have appeared since the last edit, and
        // because this method can be called without the button.
        if (currentNameIsDuplicate())
            return;
        auto theme = std::make_shared<ToolTheme>(m_nameField->text(), true);
        theme->addStyles(m_styles);
        themes->addNewTheme(theme);
        DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Imported a tool theme"),
                                                          QStringLiteral("Editor"));
    }
    close();
}

void ThemeImportWindowController::cancel() {
    close();
}
