/*
 * Builds a dialog with one grid row per permission and keeps the status texts and buttons in step
 * with the permission items. showPermissionsWindowWithTitle replaces the window shown before with
 * a new one, which deletes itself on closing. The constructor makes the rows in the order of
 * m_permissions, so one index reaches both an item and its row. A click hands the item a callback
 * that runs refreshStatuses, which reads the items again and rewrites the rows.
 */
#include "QuorbitEditor/Preferences/PermissionsWindowController.h"

#include "Platform/Core/StringTables.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString text(const char* key) {
    return Platform::tr(QStringLiteral("Preferences"), QString::fromUtf8(key));
}

// A QPointer turns null when its window is deleted, so shownWindow gives null after a close
// instead of a stale address.
QPointer<PermissionsWindowController> s_shown;

} // namespace

PermissionsWindowController* PermissionsWindowController::showPermissionsWindowWithTitle(
    const QString& title, const QString& subText, Permissions permissions,
    std::function<void()> helpBlock) {
    // deleteLater waits for the event loop, so an old window whose own button handler led here is
    // not destroyed in the middle of that call.
    if (s_shown)
        s_shown->deleteLater();
    auto* window = new PermissionsWindowController(title, subText, std::move(permissions),
                                                   std::move(helpBlock));
    // Done and the close button both delete the window through this attribute, so the returned
    // pointer is good only until then.
    window->setAttribute(Qt::WA_DeleteOnClose);
    s_shown = window;
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

PermissionsWindowController* PermissionsWindowController::shownWindow() {
    return s_shown;
}

PermissionsWindowController::PermissionsWindowController(const QString& title,
                                                         const QString& subText,
                                                         Permissions permissions,
                                                         std::function<void()> helpBlock,
                                                         QWidget* parent)
    : QDialog(parent), m_permissions(std::move(permissions)), m_helpBlock(std::move(helpBlock)) {
    setObjectName(QStringLiteral("PermissionsWindow"));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    auto* heading = new QLabel(title, this);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    heading->setFont(bold);
    heading->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(heading);
    auto* sub = new QLabel(subText, this);
    sub->setWordWrap(true);
    sub->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(sub);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(10);
    grid->setHorizontalSpacing(14);
    for (int i = 0; i < int(m_permissions.size()); ++i) {
        PermissionItem& item = *m_permissions[size_t(i)];
        // The label holds rich text, so title and purpose are escaped to show an ampersand or
        // angle bracket as typed. Passing both to one arg call keeps a %2 inside the title from
        // being replaced by the purpose.
        auto* name =
            new QLabel(QStringLiteral("<b>%1</b><br>%2")
                           .arg(item.title().toHtmlEscaped(), item.purpose().toHtmlEscaped()),
                       this);
        name->setWordWrap(true);
        Row row;
        row.status = new QLabel(this);
        row.button = new QPushButton(this);
        connect(row.button, &QPushButton::clicked, this, [this, i] {
            PermissionItem& permission = *m_permissions[size_t(i)];
            // The item may call back after the window is gone; the guarded pointer is null by then
            // and the callback does nothing.
            QPointer<PermissionsWindowController> self(this);
            const auto done = [self] {
                if (self)
                    self->refreshStatuses();
            };
            // The status is read again at the click, so the action follows the present state even
            // when the button's label is older.
            if (permission.status() == PermissionItem::Denied)
                permission.fixDeniedPermission(done);
            else
                permission.askForPermission(done);
        });
        grid->addWidget(name, i, 0);
        grid->addWidget(row.status, i, 1);
        grid->addWidget(row.button, i, 2);
        m_rows.push_back(row);
    }
    grid->setColumnStretch(0, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    auto* bottom = new QHBoxLayout;
    auto* help = new QPushButton(text("Help"), this);
    connect(help, &QAbstractButton::clicked, this, [this] {
        if (m_helpBlock)
            m_helpBlock();
    });
    bottom->addWidget(help);
    bottom->addStretch();
    auto* done = new QPushButton(text("Done"), this);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(done);
    layout->addLayout(bottom);
    refreshStatuses();
    // heightForWidth gives -1 when the layout's height does not depend on its width; the height of
    // the size hint is used then.
    resize(560, heightForWidth(560) > 0 ? heightForWidth(560) : sizeHint().height());
}

QString PermissionsWindowController::statusTextAt(int index) const {
    if (index < 0 || index >= int(m_permissions.size()))
        return {};
    // An item's own text wins over its status: a granted item that says "None connected" shows
    // that, not "Granted".
    if (const QString own = m_permissions[size_t(index)]->stateText(); !own.isEmpty())
        return own;
    switch (m_permissions[size_t(index)]->status()) {
    case PermissionItem::Granted:
        return text("Granted");
    case PermissionItem::NotRequested:
        return text("Not requested");
    default:
        return text("Not granted");
    }
}

bool PermissionsWindowController::offersButtonAt(int index) const {
    // isHidden tells the button's own setting, while isVisible would be false for every button
    // until the window is shown.
    return index >= 0 && index < int(m_rows.size()) && !m_rows[size_t(index)].button->isHidden();
}

void PermissionsWindowController::refreshStatuses() {
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const int status = m_permissions[size_t(i)]->status();
        m_rows[size_t(i)].status->setText(statusTextAt(i));
        m_rows[size_t(i)].button->setText(status == PermissionItem::Denied ? text("Fix")
                                                                           : text("Grant"));
        // Only a button that does something: most states here are the system's alone.
        m_rows[size_t(i)].button->setVisible(m_permissions[size_t(i)]->canAct());
    }
}
