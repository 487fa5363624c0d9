#pragma once

#include "Common/VistrelCommon/Controls/StackablePopUpButtonCell.h"
#include "Platform/Core/ObserverToken.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;
#include <QToolButton>
class StackablePopUpMenuItem;

// A themed pop-up button whose items carry guids, which remembers its last real selection
// (so command entries in the same menu can be chosen without losing it) and which can show
// a square gear button at its right end that hands the selected item to a callback.
class StackablePopUpButton : public QWidget {
    Q_OBJECT
public:
    using ActionBlock = std::function<void(QAction* selectedItem, QObject* sender)>;

    static StackablePopUpButton* buttonWithFrame(const QRect& frame, QWidget* parent = nullptr);
    explicit StackablePopUpButton(QWidget* parent = nullptr, bool pullsDown = false);
    ~StackablePopUpButton() override;

    // Items: the pop-up owns those that have no parent object when added.
    QList<QAction*> itemArray() const { return m_items; }
    int numberOfItems() const { return int(m_items.size()); }
    QAction* itemAtIndex(int index) const;
    QAction* lastItem() const { return m_items.isEmpty() ? nullptr : m_items.last(); }
    QAction* selectedItem() const { return m_selected; }
    int indexOfSelectedItem() const { return int(m_items.indexOf(m_selected)); }
    // Selects without remembering and without running the item's action.
    void selectItem(QAction* item);
    void selectItemAtIndex(int index);
    QStringList itemTitles() const;
    QString titleOfSelectedItem() const;

    void addItem(QAction* item);
    void addItemsWithTitles(const QStringList& titles, QObject* target,
                            std::function<void(StackablePopUpMenuItem*)> action);
    void addSeparatorItem();
    // The platform pop-up's own removal: the first item with exactly that title.
    void removeItemWithTitle(const QString& title);
    void removeAllItems();

    // What the user does by picking an entry of the menu: the entry becomes the selection
    // and its action runs. Disabled entries and separators cannot be chosen.
    void chooseItem(QAction* item);

    void setAllItemsEnabled(bool enabled);
    void disableItemsWithGuids(const QStringList& guids, const QString& excludingTitle);
    void selectItemWithTitle(const QString& title);
    void selectItemWithGuid(const QString& guid);
    void selectPreviouslySelectedItem();
    void resetSelection();
    bool containsItemWithTitle(const QString& title) const;
    bool containsItemWithGuid(const QString& guid) const;

    StackablePopUpMenuItem* previouslySelectedItem() const { return m_previouslySelected; }
    void setPreviouslySelectedItem(StackablePopUpMenuItem* item) { m_previouslySelected = item; }

    // The gear, tinted with the theme's text colour.
    static QImage themedGearIcon();
    QToolButton* settingsButton() const { return m_settingsButton; }
    ActionBlock actionBlock() const { return m_actionBlock; }
    void enableSettingsButtonWithSize(double size, ActionBlock actionBlock);
    void updateSettingsButtonFrame();
    void disableSettingsButton();
    void setActionBlock(ActionBlock actionBlock);
    void settingsButtonPressed(QObject* sender);
    bool useSettingsButton() const { return m_useSettingsButton; }
    void setUseSettingsButton(bool use);

    StackablePopUpButtonCell& cell() { return m_cell; }
    const StackablePopUpButtonCell& cell() const { return m_cell; }
    bool pullsDown() const { return m_pullsDown; }
    // The pop-up's opacity with its children (a disabled stack shows at 0.5).
    double alphaValue() const { return m_alphaValue; }
    void setAlphaValue(double alpha);

    // Opens the menu under the pop-up (non-blocking).
    void showMenu();

    QSize sizeHint() const override { return QSize(100, 26); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void commonInit();
    void themeChanged();
    int firstIndexWhere(const std::function<bool(QAction*)>& test) const;

    StackablePopUpButtonCell m_cell;
    QList<QAction*> m_items;
    QPointer<QAction> m_selected;
    QPointer<StackablePopUpMenuItem> m_previouslySelected;
    QPointer<QToolButton> m_settingsButton;
    ActionBlock m_actionBlock;
    bool m_useSettingsButton = false;
    bool m_pullsDown = false;
    double m_alphaValue = 1.0;
    Platform::ObserverToken m_themeObservation;
};

// Showing any menu at a view as a regular pop-up or pull-down menu.
namespace PopUpRegularMenuAdditions {
// Nothing without a menu, or for a pull-down menu without items. A pull-down menu whose
// first item has a title gets an untitled first item (the platform's pull-down shows the
// first item as its title). A regular pop-up shows no check mark.
void popUpMenu(QMenu* menu, QWidget* view, bool pullsDown);
} // namespace PopUpRegularMenuAdditions
