#pragma once

#include "Platform/Core/ObserverToken.h"
#include "Platform/Graphics/Color.h"
#include "QuorbitEditor/Galleries/GalleryItem.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ThemedColorWell;
class ToolTheme;

// The window that makes a new tool theme or changes the current one: a name and up to eight
// colours, each in a colour well and previewed on four callouts. A well's colour is taken when
// its pop-up or the shared colour picker closes, and before an add or a save. Saving regenerates
// the quick styles from the colours (after a warning when an existing theme's colours changed); a
// rename alone only renames.
class ThemeEditorWindowController : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kSuppressWarningKey = "suppressEditThemeWarning";
    static constexpr int kMaximumColors = 8;

    explicit ThemeEditorWindowController(QWidget* parent = nullptr);
    ~ThemeEditorWindowController() override;

    // A new theme without one; else a copy of the theme to edit.
    void showWithTheme(const std::shared_ptr<ToolTheme>& theme);
    const std::shared_ptr<ToolTheme>& currentTheme() const { return m_currentTheme; }
    bool newThemeMode() const { return m_newThemeMode; }
    bool colorsChanged() const { return m_colorsChanged; }
    QLineEdit* nameField() const { return m_nameField; }
    QPushButton* createButton() const { return m_createButton; }

    // The table: one row per colour, and an add row while there are fewer than eight.
    int numberOfRows() const;
    bool rowIsAddRow(int row) const;
    bool rowShowsDeleteButton(int row) const;
    // A row's colour picked in its well: taken when no other colour of the theme is the same,
    // else refused with "This color is already in use. Please select another color.".
    bool commitColor(int row, const Platform::Color& color);
    // Every row's well colour committed as above; a refused one goes back to its row's colour.
    void commitWells();
    // The row's well; none for the add row.
    ThemedColorWell* colorWell(int row) const;
    void addColor();
    void deleteColor(int row);
    // The four preview callouts of a colour.
    static QList<GalleryItemRef> previewItems(const Platform::Color& color);

    // The name check, as on every edit of the name field: stripped of `./\:*?"<>|`, red and
    // the create button off when the name is taken (or empty).
    void validateName();
    bool nameIsDuplicate() const;
    // Create or Save; false when the warning was declined and the window stays open.
    bool create();
    void cancel();

    using DidChangeTheme = std::function<void(const QString& name)>;
    void setDidChangeTheme(DidChangeTheme callback) { m_didChangeTheme = std::move(callback); }
    static QString duplicateColorMessage();

private:
    void reloadTable();
    void updateForThemeItemChanged();
    bool shouldOverwriteStyles();
    QString themesDirectory() const;

    std::shared_ptr<ToolTheme> m_currentTheme;
    std::shared_ptr<ToolTheme> m_oldTheme;
    bool m_newThemeMode = true;
    bool m_colorsChanged = false;
    QLineEdit* m_nameField = nullptr;
    QPushButton* m_createButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    // The row whose colour well takes the keyboard focus once the table is rebuilt (the row just
    // added or changed), or -1.
    int m_focusRow = -1;
    // Per row: its well and the colour it was made with (what a commit compares with).
    QList<QPointer<ThemedColorWell>> m_wells;
    QList<QColor> m_cellColours;
    Platform::ObserverToken m_pickerClosedObservation;
    DidChangeTheme m_didChangeTheme;
};
