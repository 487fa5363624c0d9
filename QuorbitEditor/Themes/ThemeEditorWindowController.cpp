/*
 * Edits a working copy of a theme, its name and its list of colours, and gives it to the
 * ToolThemeManager when the user saves. The colours in m_currentTheme are the model; the rows are
 * thrown away and rebuilt by reloadTable after each change to them. A colour picked in a well
 * stays in that well until commitWells moves it into the model, which happens when a picker pop-up
 * closes, before a colour is added and on saving. m_wells and m_cellColours run parallel to the
 * rows and are refilled with them, while m_focusRow tells the next rebuild which well gets the
 * focus.
 */
#include "QuorbitEditor/Themes/ThemeEditorWindowController.h"

#include "Common/VistrelCommon/Files/FileNameIncrementor.h"
#include "Common/VistrelCommon/Settings/OnboardingConstants.h"
#include "Libraries/KorvaneKit/KRKColorPicker.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Controls/ThemedColorWell.h"
#include "QuorbitEditor/Themes/ToolTheme.h"
#include "QuorbitEditor/Themes/ToolThemeFiles.h"
#include "QuorbitEditor/Themes/ToolThemeManager.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

Platform::Color grey() {
    return Platform::Color::rgb(0.5, 0.5, 0.5);
}

} // namespace

ThemeEditorWindowController::ThemeEditorWindowController(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ThemeEditorWindow"));
    auto* column = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(localized("Name"), this));
    m_nameField = new QLineEdit(this);
    m_nameField->setObjectName(QStringLiteral("ThemeNameField"));
    nameRow->addWidget(m_nameField, 1);
    column->addLayout(nameRow);
    column->addWidget(new QLabel(localized("Colors and Preview"), this));
    m_rows = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_rows, 1);
    auto* buttons = new QHBoxLayout;
    m_cancelButton = new QPushButton(localized("Cancel"), this);
    m_createButton = new QPushButton(localized("Create"), this);
    m_createButton->setObjectName(QStringLiteral("ThemeCreateButton"));
    m_createButton->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_createButton);
    column->addLayout(buttons);
    // textEdited comes from typing and not from setText, so the name filled in by showWithTheme
    // does not pass through the check.
    connect(m_nameField, &QLineEdit::textEdited, this, [this] { validateName(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_createButton, &QPushButton::clicked, this, [this] { create(); });
    m_pickerClosedObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(kKRKColorPickerPopupDidCloseNotification), nullptr,
        [this](const Platform::Notification&) {
            // Once the pop-up that closed is gone: a commit makes the rows, and their wells, anew.
            QTimer::singleShot(0, this, [this] {
                // The notification is observed without a particular sender, so a pop-up of another
                // window can trigger it as well. While the editor is hidden, nothing is committed.
                if (isVisible())
                    commitWells();
            });
        });
}

ThemeEditorWindowController::~ThemeEditorWindowController() = default;

QString ThemeEditorWindowController::duplicateColorMessage() {
    return localized("This color is already in use. Please select another color.");
}

QString ThemeEditorWindowController::themesDirectory() const {
    ToolThemeManager* themes = ToolThemeManager::current();
    return themes ? themes->themesDirectory() : QString();
}

// The window is used again for later themes, so each piece of state from the last session is set
// anew here, including the red text and disabled button that a taken name may have left behind.
void ThemeEditorWindowController::showWithTheme(const std::shared_ptr<ToolTheme>& theme) {
    if (theme) {
        m_oldTheme = theme;
        // The rows change the copy, so a cancelled edit leaves the given theme as it was. The
        // original is kept to compare names with and as the base for regenerating the styles.
        m_currentTheme = theme->copy();
        m_newThemeMode = false;
    } else {
        m_oldTheme.reset();
        m_currentTheme = std::make_shared<ToolTheme>(localized("Untitled"), true);
        m_newThemeMode = true;
    }
    m_colorsChanged = false;
    if (m_currentTheme->colors().isEmpty())
        m_currentTheme->setColors({grey()});
    QString name = m_currentTheme->name();
    setWindowTitle(m_newThemeMode ? localized("New Theme") : localized("Edit Theme"));
    m_createButton->setText(m_newThemeMode ? localized("Create") : localized("Save"));
    const QString folder = themesDirectory();
    // Needed for a new theme only, as an edited one keeps its name. The incrementor works on a
    // full path in the themes folder, and just the last part of its answer goes into the field.
    // Without a folder the plain name is used.
    if (m_newThemeMode && !folder.isEmpty() && QFileInfo(folder).isDir())
        name = QFileInfo(FileNameIncrementor().increment(QDir(folder).filePath(name))).fileName();
    m_nameField->setText(name);
    reloadTable();
    QPalette colours = m_nameField->palette();
    colours.setColor(QPalette::Text, Qt::black);
    m_nameField->setPalette(colours);
    m_createButton->setEnabled(true);
    show();
    raise();
    // The name is what a new theme needs first.
    m_nameField->setFocus(Qt::OtherFocusReason);
    m_nameField->selectAll();
}

// One more row than there are colours, for the add button, until the maximum is reached. Three
// colours below the maximum make four rows: 0 to 2 are wells and 3 is the add row.
int ThemeEditorWindowController::numberOfRows() const {
    const int colours = m_currentTheme ? int(m_currentTheme->colors().size()) : 0;
    return colours + (colours < kMaximumColors ? 1 : 0);
}

bool ThemeEditorWindowController::rowIsAddRow(int row) const {
    return !m_currentTheme || row >= m_currentTheme->colors().size();
}

// The last colour can't be removed, since a theme needs at least one to make its styles from. With
// two colours both rows have the button, with one neither has.
bool ThemeEditorWindowController::rowShowsDeleteButton(int row) const {
    return !rowIsAddRow(row) && m_currentTheme->colors().size() >= 2;
}

// Answers whether the row now has the colour. The row's own colour is tested first, so an
// unchanged one neither raises the alert nor marks the theme as changed. With red and blue, green
// for row 0 gives green and blue, while blue for row 0 shows the alert and answers false. A
// success rebuilds the rows, so pointers to wells held by the caller no longer belong to the
// table.
bool ThemeEditorWindowController::commitColor(int row, const Platform::Color& color) {
    if (rowIsAddRow(row))
        return false;
    QList<Platform::Color> colours = m_currentTheme->colors();
    if (ShapeGraphic::isEqualToColor(colours[row], color))
        return true;
    for (const Platform::Color& other : colours)
        if (ShapeGraphic::isEqualToColor(other, color)) {
            Platform::Alert alert;
            alert.messageText = duplicateColorMessage();
            alert.runModal();
            return false;
        }
    colours[row] = color;
    m_currentTheme->setColors(colours);
    m_focusRow = row;
    updateForThemeItemChanged();
    return true;
}

// Null for a row out of range, for the add row and for a well that has been destroyed.
ThemedColorWell* ThemeEditorWindowController::colorWell(int row) const {
    return row >= 0 && row < m_wells.size() ? m_wells[row].data() : nullptr;
}

void ThemeEditorWindowController::commitWells() {
    if (!m_currentTheme)
        return;
    // Read first: each commit makes the wells anew. A well still showing the colour its row
    // was made with has nothing to commit.
    QList<std::pair<int, QColor>> picked;
    // The add row has a null entry and is passed over. The comparison is by 16-bit channels
    // because QColor's own == also compares the colour model, so the same colour held as HSV would
    // look different.
    for (int row = 0; row < m_wells.size(); ++row)
        if (m_wells[row] && m_wells[row]->color().rgba64() != m_cellColours.value(row).rgba64())
            picked.append({row, m_wells[row]->color()});
    for (const auto& [row, colour] : picked) {
        if (rowIsAddRow(row))
            continue;
        // A refused colour is taken out of the well again; left there, it would differ from
        // m_cellColours and bring up the alert at every later commit. The well is looked up afresh
        // because an earlier commit in this loop may have replaced it.
        if (!commitColor(row, Platform::Color::fromQColor(colour)))
            if (ThemedColorWell* well = colorWell(row))
                well->setColor(m_cellColours.value(row));
    }
}

void ThemeEditorWindowController::addColor() {
    // The rebuild below fills the wells from the model, so a colour picked but not yet committed
    // would be lost without this. The list is read afterwards for the same reason.
    commitWells();
    QList<Platform::Color> colours = m_currentTheme->colors();
    // The new grey is not checked against the others. Adding two in a row gives two greys, of
    // which create() keeps one if the user leaves them so.
    colours.append(grey());
    m_currentTheme->setColors(colours);
    m_focusRow = int(colours.size()) - 1;
    updateForThemeItemChanged();
}

void ThemeEditorWindowController::deleteColor(int row) {
    QList<Platform::Color> colours = m_currentTheme->colors();
    if (row < 0 || row >= colours.size())
        return;
    colours.removeAt(row);
    if (colours.isEmpty())
        colours.append(grey());
    m_currentTheme->setColors(colours);
    // The focus goes to the colour that moved up into the gap, or to the new last one. Of three
    // colours, deleting row 0 focuses row 0, and deleting row 2 focuses min(2, 1), which is row 1.
    m_focusRow = std::min(row, int(colours.size()) - 1);
    updateForThemeItemChanged();
}

// The changed mark is what later makes create() regenerate the styles and, for an existing theme,
// ask first. It stays set even if the user brings the old colours back.
void ThemeEditorWindowController::updateForThemeItemChanged() {
    m_colorsChanged = true;
    m_createButton->setEnabled(!nameIsDuplicate());
    reloadTable();
}

// Makes sample callouts in the given colour for one row of the table. They are built for display
// alone and are not added to the theme.
QList<GalleryItemRef> ThemeEditorWindowController::previewItems(const Platform::Color& color) {
    struct Row {
        bool filled;
        int tails;
        qint64 body;
        bool outline;
    };
    // Three samples are filled: fill, font and stroke all take the colour, and the stroke width is
    // 0. The third is the outline: white inside, with the colour on its stroke, a font colour that
    // contrasts with white, and the stroke width the graphic came with.
    const Row rows[] = {
        {true, 1, 14, false}, {true, 0, 18, false}, {false, 0, 0, true}, {true, 1, 13, false}};
    QList<GalleryItemRef> items;
    for (const Row& row : rows) {
        auto callout = std::make_shared<CalloutGraphic>(QPointF(0, 0), row.tails > 0);
        callout->setPoints({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
        callout->setBodyStyleNum(row.body);
        callout->setTailCount(row.tails);
        const Platform::Color fill = row.filled ? color : Platform::Color::rgb(1, 1, 1);
        callout->setFillColor(fill);
        callout->setFontColor(row.filled ? color : ToolTheme::contrastingColor(fill));
        callout->setStrokeColor(color);
        if (!row.outline)
            callout->setStrokeWidth(0);
        auto item = GalleryItem::galleryItemWithGraphic(callout);
        item->setSuppressTooltip(true);
        items.append(item);
    }
    return items;
}

void ThemeEditorWindowController::reloadTable() {
    // The old rows go once the new ones hold the focus (hidden before, the focused well would
    // hand it on to the buttons), and later: a row's button may still be handling its click.
    QList<QWidget*> oldCells;
    // Deleting a layout item leaves its widget alone, so the cells are gathered here and dealt
    // with at the end. Taking index 0 until null comes back empties the layout whatever its
    // length.
    while (QLayoutItem* old = m_rowsLayout->takeAt(0)) {
        if (QWidget* cell = old->widget())
            oldCells.append(cell);
        delete old;
    }
    // A guard, so that the old cells are also dropped on the early return without a theme. It runs
    // when the method is left, after the focus has been set on the new row.
    const auto dropOldCells = qScopeGuard([&oldCells] {
        for (QWidget* cell : std::as_const(oldCells)) {
            cell->hide();
            cell->deleteLater();
        }
    });
    m_wells.clear();
    m_cellColours.clear();
    if (!m_currentTheme)
        return;
    QList<QColor> themeColours;
    for (const Platform::Color& colour : m_currentTheme->colors())
        themeColours.append(colour.toQColor());
    // The rows are made anew: the keys go from the name through the rows to the buttons, and
    // the well just added or changed keeps the focus the rebuild took from it.
    QWidget* previous = m_nameField;
    // Qt sets the tab order in pairs, so the last widget is remembered and linked to the next.
    // With two colours and room for more, the order is name, well 0, its minus, well 1, its minus,
    // plus, Cancel, Create.
    const auto chain = [&previous](QWidget* next) {
        setTabOrder(previous, next);
        previous = next;
    };
    QWidget* focus = nullptr;
    for (int row = 0; row < numberOfRows(); ++row) {
        auto* cell = new QWidget(m_rows);
        auto* line = new QHBoxLayout(cell);
        line->setContentsMargins(4, 2, 4, 2);
        if (rowIsAddRow(row)) {
            // Placeholders keep both lists as long as the table, so that an index into them is
            // always a row number.
            m_wells.append(nullptr);
            m_cellColours.append(QColor());
            auto* add = new QPushButton(QStringLiteral("+"), cell);
            add->setObjectName(QStringLiteral("ThemeAddColorButton"));
            connect(add, &QPushButton::clicked, this, [this] { addColor(); });
            line->addWidget(add);
            chain(add);
            line->addStretch(1);
        } else {
            const Platform::Color colour = m_currentTheme->colors()[row];
            auto* well = new ThemedColorWell(cell);
            well->setObjectName(QStringLiteral("ThemeColorWell%1").arg(row));
            well->setFixedSize(44, 28);
            well->setDrawingStyle(4);
            well->setFocusPolicy(Qt::StrongFocus);
            well->setColor(colour.toQColor());
            // The theme's colours among the presets of its pop-up.
            well->setSpecialCaseColors(themeColours);
            m_wells.append(well);
            m_cellColours.append(colour.toQColor());
            line->addWidget(well);
            chain(well);
            if (row == m_focusRow)
                focus = well;
            for (const GalleryItemRef& item : previewItems(colour)) {
                auto* preview = new QLabel(cell);
                preview->setPixmap(QPixmap::fromImage(item->imageRepresentation()));
                line->addWidget(preview);
            }
            line->addStretch(1);
            if (rowShowsDeleteButton(row)) {
                auto* remove = new QPushButton(QStringLiteral("−"), cell);
                // The row number is captured by value. It stays right because any change to the
                // list of colours makes new rows with new numbers.
                connect(remove, &QPushButton::clicked, this, [this, row] { deleteColor(row); });
                line->addWidget(remove);
                chain(remove);
            }
        }
        m_rowsLayout->addWidget(cell);
        cell->show(); // now, so that its well can take the focus below
    }
    chain(m_cancelButton);
    chain(m_createButton);
    // The focus request holds for one rebuild. Left set, it would pull the focus to a well the
    // next time the table is made, for instance when another theme is opened.
    m_focusRow = -1;
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

// A theme being edited may keep its own name, although its entry exists in the folder. Any other
// name is tested on disk, trimmed like the name create() sets, so that both speak of the same
// entry.
bool ThemeEditorWindowController::nameIsDuplicate() const {
    const QString name = m_nameField->text().trimmed();
    if (!m_newThemeMode && m_oldTheme && name == m_oldTheme->name())
        return false;
    const QString folder = themesDirectory();
    if (folder.isEmpty())
        return false;
    // An empty name names the themes folder itself.
    return QFileInfo::exists(QDir(folder).filePath(name)) || name.isEmpty();
}

void ThemeEditorWindowController::validateName() {
    const QString stripped = ToolThemeFiles::strippedThemeName(m_nameField->text());
    if (stripped != m_nameField->text()) {
        // The stripped text is put back without signals, so the correction does not set off
        // anything that listens to the field. It is written only if something was stripped,
        // because setText would move the cursor to the end on each key.
        const QSignalBlocker quiet(m_nameField);
        m_nameField->setText(stripped);
    }
    const bool duplicate = nameIsDuplicate();
    QPalette colours = m_nameField->palette();
    colours.setColor(QPalette::Text, duplicate ? Qt::red : Qt::black);
    m_nameField->setPalette(colours);
    m_createButton->setEnabled(!duplicate);
}

bool ThemeEditorWindowController::shouldOverwriteStyles() {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    if (defaults.boolForKey(QString::fromLatin1(kSuppressWarningKey)))
        return true;
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Warning;
    alert.messageText = localized("Overwrite Styles");
    alert.informativeText = localized("Editing the theme may overwrite some of your existing "
                                      "styles. Are you sure you want to save the current changes?");
    alert.buttons = {localized("Continue"), localized("Cancel")};
    alert.showsSuppressionButton = true;
    if (alert.runModal() != Platform::Alert::kFirstButtonReturn)
        return false;
    // Stored just after Continue. If Cancel kept it too, ticking the box and cancelling would make
    // later saves go ahead without a question.
    defaults.setBool(alert.suppressed, QString::fromLatin1(kSuppressWarningKey));
    return true;
}

// Answers false and leaves the window open if the name is taken or the user declines the warning;
// nothing has reached the manager by then.
bool ThemeEditorWindowController::create() {
    if (!m_currentTheme || nameIsDuplicate())
        return false;
    // Has to precede the test of m_colorsChanged, as a commit can set it. Otherwise a colour just
    // picked would be saved without the warning and without new styles.
    commitWells();
    m_currentTheme->setName(ToolThemeFiles::strippedThemeName(m_nameField->text()).trimmed());
    // A change of name alone leaves the styles as they are, so there is nothing to warn about, and
    // they are not regenerated below either.
    if (!m_newThemeMode && m_colorsChanged && !shouldOverwriteStyles())
        return false;
    // Keeps the first of equal colours and their order: grey, red, grey becomes grey, red. This
    // precedes the regeneration, which works from the list set here.
    QList<Platform::Color> unique;
    for (const Platform::Color& colour : m_currentTheme->colors())
        if (!unique.contains(colour))
            unique.append(colour);
    m_currentTheme->setColors(unique);
    // For a new theme m_oldTheme is empty and null is passed, so there is no earlier theme to go
    // by.
    if (m_colorsChanged || m_newThemeMode)
        m_currentTheme->regenerateStyles(m_oldTheme.get());
    ToolThemeManager* themes = ToolThemeManager::current();
    if (themes) {
        if (m_newThemeMode) {
            themes->addNewTheme(m_currentTheme);
            Platform::UserDefaults::standardUserDefaults().setBool(
                true, QString::fromLatin1(OnboardingConstants::onboardingThemingQuickStylePref));
        } else {
            themes->replaceCurrentTheme(m_currentTheme);
        }
    }
    // Called after the manager has the theme, because the listener may read the list of themes
    // from it at once, as the theme chooser does to refill its picker.
    if (m_didChangeTheme)
        m_didChangeTheme(m_currentTheme->name());
    close();
    return true;
}

// The working copy needs no undoing, since the manager has not seen it, and the next showWithTheme
// replaces it. Closing just hides the window, which can then be shown again.
void ThemeEditorWindowController::cancel() {
    close();
}
