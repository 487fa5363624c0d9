/*
 * Builds the account pop-over's content once, in the constructor, with the profile and theme
 * colours of that moment; later changes to them are not followed. Each button leads to a method
 * that does its work first and asks the delegate to close the pop-over last. The menu controller,
 * the redirect and the delegate may each be missing, and are checked before use.
 */
#include "QuorbitEditor/Preferences/IdentityPopoverViewController.h"

#include "Libraries/KRVCloud/KRVAccountMenuController.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/StringTables.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString text(const char* key) {
    return Platform::tr(QStringLiteral("Preferences"), QString::fromUtf8(key));
}

} // namespace

IdentityPopoverViewController::IdentityPopoverViewController(
    std::shared_ptr<KRVAccountMenuController> menuController,
    std::function<void(const QString&)> redirect, QWidget* parent)
    : QWidget(parent), m_menuController(std::move(menuController)),
      m_redirect(std::move(redirect)) {
    setObjectName(QStringLiteral("IdentityPopoverViewController"));
    auto* layout = new QVBoxLayout(this);
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    if (m_menuController) {
        // The label shows rich text, so the name and address are escaped; a "<" in a name would
        // otherwise be read as markup. Both are filled in by one arg() call, so a "%2" inside the
        // name is left as it is.
        auto* profile =
            new QLabel(QStringLiteral("<b>%1</b><br>%2")
                           .arg(m_menuController->currentProfileName().toHtmlEscaped(),
                                m_menuController->currentProfileEmail().toHtmlEscaped()),
                       this);
        profile->setObjectName(QStringLiteral("profileView"));
        QPalette palette = profile->palette();
        palette.setColor(QPalette::WindowText, theme.textColor());
        profile->setPalette(palette);
        layout->addWidget(profile);
    }
    auto* buttons = new QHBoxLayout;
    m_myAccount = new QPushButton(text("My Account"), this);
    m_signOut = new QPushButton(text("Sign Out"), this);
    for (QPushButton* button : {m_myAccount.data(), m_signOut.data()}) {
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border-radius: 2px; padding: 4px 12px; }")
                .arg(theme.controlBackgroundColor().name()));
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(m_myAccount, &QPushButton::clicked, this, [this] { myAccountPressed(); });
    connect(m_signOut, &QPushButton::clicked, this, [this] { signOutPressed(); });
}

void IdentityPopoverViewController::myAccountPressed() {
    if (m_redirect)
        m_redirect(QStringLiteral("krvidmyaccount"));
    // Closing comes last, so no member is touched afterwards, should the delegate destroy this
    // widget.
    if (delegate)
        delegate->closePopOver();
}

void IdentityPopoverViewController::signOutPressed() {
    // Without a controller the pop-over stays open, unlike My Account, which closes it even when
    // there is no redirect.
    if (!m_menuController)
        return;
    m_menuController->accountShouldSignOut();
    if (delegate)
        delegate->closePopOver();
}
