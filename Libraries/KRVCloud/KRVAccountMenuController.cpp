/*
 * Keeps one menu item in step with an account, switching it between a plain sign-in command and a
 * submenu. The account's statusChanged signal drives it: signing in starts a profile fetch, any
 * other status drops the fetched profile, and both rebuild the views. Until the fetch answers, the
 * views show the name and address the account itself holds. The fetch replies on another queue, so
 * its result moves to the main queue before any member is touched.
 */
#include "Libraries/KRVCloud/KRVAccountMenuController.h"

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/NotificationCenter.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace {
QString translated(const char* text) {
    return QCoreApplication::translate("KRVAccountMenuController", text);
}
} // namespace

std::shared_ptr<KRVAccountMenuController> KRVAccountMenuController::controllerWithAccount(
    std::shared_ptr<KRVAccount> account, QWidget* accessoryView, QList<QAction*> menuItems,
    std::shared_ptr<KRVCloudProfileClient> profileClient) {
    // The other methods use the account without a check, so no controller is made without one.
    if (!account)
        return nullptr;
    return std::shared_ptr<KRVAccountMenuController>(new KRVAccountMenuController(
        std::move(account), accessoryView, std::move(menuItems), std::move(profileClient)));
}

KRVAccountMenuController::KRVAccountMenuController(
    std::shared_ptr<KRVAccount> account, QWidget* accessoryView, QList<QAction*> items,
    std::shared_ptr<KRVCloudProfileClient> profileClient)
    : m_account(std::move(account)), m_accessory(accessoryView),
      m_profileClient(std::move(profileClient)) {
    for (QAction* item : items)
        m_items.append(item);
    m_item = new QAction(this);
    m_item->setObjectName(QStringLiteral("KRVAccountMenuItem"));
    // A QMenu takes only a widget as its parent and the controller is none, so the destructor
    // deletes this menu. The actions are children of the controller.
    m_menu = new QMenu;
    m_menu->setObjectName(QStringLiteral("KRVAccountMenu"));
    m_profileLine = new QAction(this);
    m_profileLine->setEnabled(false);
    m_signOut = new QAction(translated("Sign Out"), this);
    connect(m_signOut, &QAction::triggered, this, [this] { accountShouldSignOut(); });
    // Does nothing without a sign-in handler, or if the account is signed in by the time of the
    // click.
    connect(m_item, &QAction::triggered, this, [this] {
        if (m_account->status() != KRVAccount::kStatusSignedIn && m_signIn)
            m_signIn();
    });
    // The fetched profile is cleared on sign-out so that the next user does not see the previous
    // one's name.
    connect(m_account.get(), &KRVAccount::statusChanged, this, [this](int status) {
        if (status == KRVAccount::kStatusSignedIn)
            refreshProfile();
        else
            m_fetched = {};
        updateViews();
    });
    if (m_account->status() == KRVAccount::kStatusSignedIn)
        refreshProfile();
    updateViews();
}

KRVAccountMenuController::~KRVAccountMenuController() {
    // The item's menu is not owned by the item.
    m_item->setMenu(static_cast<QMenu*>(nullptr));
    delete m_menu;
}

KRVProfile KRVAccountMenuController::currentProfile() const {
    if (m_account->status() != KRVAccount::kStatusSignedIn)
        return {};
    if (!m_fetched.isEmpty())
        return m_fetched;
    // Stands in while the fetch is pending or after it failed; the identifier stays empty.
    return KRVProfile{{}, m_account->userName(), m_account->emailAddress()};
}

void KRVAccountMenuController::accountShouldSignOut() {
    m_account->signOut();
    if (m_signedOut)
        m_signedOut();
}

void KRVAccountMenuController::refreshProfile() {
    if (!m_profileClient)
        return;
    // A weak pointer, so a pending fetch does not keep the controller alive. It is dereferenced on
    // the main queue alone, where the controller lives.
    const QPointer<KRVAccountMenuController> self(this);
    m_profileClient->fetchProfile([self](const KRVProfile& profile, const Platform::Error& error) {
        if (!error.isNull() || profile.isEmpty())
            return;
        Platform::DispatchQueue::main()->async([self, profile] {
            // The user may have signed out while the fetch was running, and its late answer must
            // not be kept then.
            if (!self || self->m_account->status() != KRVAccount::kStatusSignedIn)
                return;
            self->m_fetched = profile;
            self->updateViews();
        });
    });
}

void KRVAccountMenuController::updateViews() {
    const bool signedIn = m_account->status() == KRVAccount::kStatusSignedIn;
    // Deletes the separators, which the menu owns, but merely removes the profile line, the
    // caller's items and "Sign Out", so these can be added again.
    m_menu->clear();
    if (signedIn) {
        const KRVProfile profile = currentProfile();
        const QString name = profile.name.isEmpty() ? profile.email : profile.name;
        m_item->setText(name.isEmpty() ? translated("Account") : name);
        // Name "N" and address "E" give "N (E)"; with the address alone, both the item and this
        // line show "E". Both values go into one arg call, so a "%2" within a name is not
        // replaced.
        m_profileLine->setText(profile.email.isEmpty() || profile.email == name
                                   ? name
                                   : QStringLiteral("%1 (%2)").arg(name, profile.email));
        m_menu->setTitle(m_item->text());
        m_menu->addAction(m_profileLine);
        m_menu->addSeparator();
        // The caller may have deleted an item since; its QPointer is null then and is skipped.
        for (const QPointer<QAction>& item : std::as_const(m_items))
            if (item)
                m_menu->addAction(item);
        if (!m_items.isEmpty())
            m_menu->addSeparator();
        m_menu->addAction(m_signOut);
        m_item->setMenu(m_menu);
    } else {
        // An item with a menu opens it instead of starting the sign-in, so the menu has to come
        // off.
        m_item->setMenu(static_cast<QMenu*>(nullptr));
        m_item->setText(translated("Sign In..."));
    }
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kDidUpdateViewsNotification), this);
}
