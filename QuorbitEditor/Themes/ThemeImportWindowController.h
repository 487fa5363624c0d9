#pragma once

#include "QuorbitEditor/Galleries/GalleryItem.h"

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class StackablePopUpButton;

// The floating window that asks where imported quick styles go: into one of the themes, or into
// a new theme whose name the user types (red, and Import off, while the name is taken or empty).
class ThemeImportWindowController : public QDialog {
    Q_OBJECT
public:
    // Styles marked as the user's own.
    explicit ThemeImportWindowController(const QList<GalleryItemRef>& styles,
                                         QWidget* parent = nullptr);
    // Every styles file the user opens from now on shows the window.
    static void install();
    // The window of the last import still open; none after it closed.
    static ThemeImportWindowController* current();

    void show();
    StackablePopUpButton* themePicker() const { return m_themePicker; }
    QLineEdit* nameField() const { return m_nameField; }
    QPushButton* importButton() const { return m_importButton; }
    const QList<GalleryItemRef>& styles() const { return m_styles; }
    // The pop-up's entries: a theme, or "New Theme...".
    void chooseTheme(const QString& name);
    void chooseNewTheme();
    void validateCreateButton();
    bool currentNameIsDuplicate() const;
    void importTheme();
    void cancel();

private:
    void populateThemePicker();

    QList<GalleryItemRef> m_styles;
    QLabel* m_themeLabel = nullptr;
    StackablePopUpButton* m_themePicker = nullptr;
    QLineEdit* m_nameField = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_importButton = nullptr;
};
