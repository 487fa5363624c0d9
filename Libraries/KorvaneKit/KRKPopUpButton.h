#pragma once

#include <QComboBox>
#include <QString>

// The kit's pop-up button: a list of titled items of which one is shown, in the theme's
// colours (it takes the theme's palette again when the theme changes).
class KRKPopUpButton : public QComboBox {
    Q_OBJECT
public:
    explicit KRKPopUpButton(QWidget* parent = nullptr);

    void addItemWithTitle(const QString& title) { addItem(title); }
    QString titleOfSelectedItem() const { return currentIndex() < 0 ? QString() : currentText(); }
    // Selects the item of that title; false, changing nothing, when there is none.
    bool selectItemWithTitle(const QString& title);

private:
    void applyTheme();
};
