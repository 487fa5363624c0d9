#pragma once

#include "QuorbitEditor/Shell/VistrelPermissions.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;

// The permission list in a window of its own: each item with its title, purpose and state,
// and a button that asks for it or repairs it; a help button runs the given block.
class PermissionsWindowController : public QDialog {
    Q_OBJECT
public:
    using Permissions = std::vector<std::unique_ptr<PermissionItem>>;

    // Shows the one window of the process (made anew with these items each time).
    static PermissionsWindowController*
    showPermissionsWindowWithTitle(const QString& title, const QString& subText,
                                   Permissions permissions, std::function<void()> helpBlock);
    static PermissionsWindowController* shownWindow();

    PermissionsWindowController(const QString& title, const QString& subText,
                                Permissions permissions, std::function<void()> helpBlock,
                                QWidget* parent = nullptr);

    int itemCount() const { return int(m_permissions.size()); }
    // The state text of an item: its own ("None connected", "No monitor source", …), else
    // "Granted", "Not requested" or "Not granted".
    QString statusTextAt(int index) const;
    // Whether the item's row offers its Grant or Fix button (only when it does something).
    bool offersButtonAt(int index) const;
    void refreshStatuses();

private:
    struct Row {
        QLabel* status = nullptr;
        QPushButton* button = nullptr;
    };
    Permissions m_permissions;
    std::vector<Row> m_rows;
    std::function<void()> m_helpBlock;
};
