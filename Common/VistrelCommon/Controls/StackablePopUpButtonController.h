#pragma once

#include "Common/VistrelCommon/Controls/StackablePopUpButton.h"
#include "Common/VistrelCommon/Controls/StackablePopUpButtonControllerDelegate.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class QAction;
class QWidget;
class StackablePopUpMenuItem;

// A vertical stack of pop-ups offering the same choices, so the user can pick several
// different ones: every pop-up ends with "Add another option", every added one also with
// "Remove"; a choice taken in one pop-up is greyed out in the others ("None" never is). The
// controller grows and shrinks its container and tells its delegate by how much.
class StackablePopUpButtonController : public QObject {
    Q_OBJECT
public:
    static constexpr double kPopUpHeight = 26.0;
    static constexpr double kPopUpGap = 8.0;
    static constexpr double kPopUpPitch = kPopUpHeight + kPopUpGap;
    static constexpr double kSettingsButtonSize = 26.0;

    using Delegate = StackablePopUpButtonControllerDelegate;
    using ActionBlock = StackablePopUpButton::ActionBlock;

    // Choices from titles (their guid is the title), with "Add another option".
    StackablePopUpButtonController(const QStringList& titles,
                                   std::weak_ptr<Delegate> delegate = {});
    // Choices copied from menu items; addAnother false makes a single standard pop-up.
    StackablePopUpButtonController(const QList<QAction*>& items, std::weak_ptr<Delegate> delegate,
                                   bool addAnother);
    ~StackablePopUpButtonController() override;

    static std::unique_ptr<StackablePopUpButtonController>
    controllerWithPopUpItemTitles(const QStringList& titles, std::weak_ptr<Delegate> delegate = {});
    static std::unique_ptr<StackablePopUpButtonController>
    controllerWithPopUpItems(const QList<QAction*>& items, std::weak_ptr<Delegate> delegate = {});
    static std::unique_ptr<StackablePopUpButtonController>
    standardPopUpButtonWithItems(const QList<QAction*>& items,
                                 std::weak_ptr<Delegate> delegate = {});

    // The controller's view and the container of the pop-ups inside it; the container's
    // height is the constraint the controller changes.
    QWidget* view() const { return m_view; }
    QWidget* containerView() const { return m_containerView; }
    double containerHeightConstant() const { return m_containerHeight; }

    void setStackableControllerDelegate(std::weak_ptr<Delegate> delegate) {
        m_delegate = std::move(delegate);
    }

    const QList<StackablePopUpButton*>& visiblePopUpButtons() const { return m_visible; }
    StackablePopUpButton* initialPopUpButton() const { return m_initial; }
    QList<QAction*> selectedMenuItems() const;
    const QList<QAction*>& menuItems() const { return m_menuItems; }
    const QStringList& menuItemTitles() const { return m_menuItemTitles; }
    bool isEnabled() const { return m_enabled; }

    void setMenuItems(const QList<QAction*>& items);
    void updatePopUpButtonsWithSelectedGuids(const QStringList& guids);
    void updatePopUpButtonsWithSelectedTitles(const QStringList& titles);
    void updateEnabledStateOfVisiblePopUpButtonItems();
    void removeExtraNoneItems();
    void disableSettingsForItemsWithTitles(const QStringList& titles);
    void setSettingsButtonActionBlock(ActionBlock actionBlock);
    ActionBlock settingsButtonActionBlock() const { return m_settingsAction; }
    void setSettingsTooltip(const QString& tooltip);
    void setEnabled(bool enabled);
    void addItemWithTitle(const QString& title);
    void removeItemWithTitle(const QString& title);
    void removeAllItems();
    void resetSelection();

    // The menu actions of the entries the controller makes.
    void itemSelected(StackablePopUpMenuItem* item);
    void addAnotherPopUpButtonAndResize(StackablePopUpMenuItem* entry);
    void removePopUpButtonAndResize(StackablePopUpMenuItem* entry);

    void updatePopUpButtonFrames();
    bool popupButtonShouldShowSettings(StackablePopUpButton* popUp) const;

    static QString localized_AddAnotherOption();
    static QString localized_Remove();
    static QString localized_None();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit StackablePopUpButtonController(std::weak_ptr<Delegate> delegate);
    void setupInitialPopUpButtonWithItems(const QList<QAction*>& items, bool addAnother);
    void setupInitialPopUpButtonWithTitles(const QStringList& titles);
    StackablePopUpButton* addAnotherPopUpButton(StackablePopUpMenuItem* entry);
    StackablePopUpButton* removePopUpButtonAndResize(StackablePopUpMenuItem* entry,
                                                     bool isNoneItem);
    StackablePopUpButton* removePopUpButton(StackablePopUpMenuItem* entry, bool isNoneItem);
    StackablePopUpButton* insertNewPopUpButton();
    void generateNewItemsForPopUpButton(StackablePopUpButton* popUp);
    void appendChoice(StackablePopUpButton* popUp, StackablePopUpMenuItem* item);
    // The first button, filled, remembers its choice and takes its place.
    void showInitialPopUpButton();
    void appendAddAnotherPopUpButtonItemToButton(StackablePopUpButton* popUp);
    void appendRemovePopUpButtonItemToButton(StackablePopUpButton* popUp);
    double removeAdditionalPopUpButtons();
    void changeHeightBy(double amount);
    std::shared_ptr<Delegate> delegate() const { return m_delegate.lock(); }

    QPointer<QWidget> m_view;
    QPointer<QWidget> m_containerView;
    double m_containerHeight = kPopUpHeight;
    std::weak_ptr<Delegate> m_delegate;
    ActionBlock m_settingsAction;
    QList<QAction*> m_menuItems;
    QStringList m_menuItemTitles;
    QStringList m_menuItemsWithoutSettingsButton;
    QList<StackablePopUpButton*> m_visible;
    QPointer<StackablePopUpButton> m_initial;
    bool m_enabled = false;
};
