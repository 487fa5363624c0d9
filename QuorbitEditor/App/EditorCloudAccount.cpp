/*
 * Ties the editor to the active cloud account: it configures the cloud at launch, keeps the
 * account item in the Edit menu and sends the browser to sign-in and signed-in pages.
 * configureKRVCloud registers the observers, and a later cloud change reruns the menu and status
 * steps on the bar that setupIdentityMenu remembered. signIn leaves for the browser with a state
 * from the router, and the code that comes back enters through signInWithAuthorizationCode. The
 * account is kept in no member; methods ask for the active one when they run, so a changed
 * environment is picked up at the next call.
 */
#include "QuorbitEditor/App/EditorCloudAccount.h"

#include "Common/Cloud/VistrelCloud.h"
#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KRVCloud/KRVAccountMenuController.h"
#include "Libraries/KRVCloud/KRVRedirectBuilder.h"
#include "Libraries/KRVCloudServices/KRVCloudServices.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Ipc/SecretStore.h"
#include "QuorbitEditor/Cloud/Uploader/UploaderInstaller.h"
#include "QuorbitEditor/Cloud/UserDestinations.h"
#include "QuorbitEditor/Shell/EditorURLRouter.h"
#include "QuorbitEditor/Utilities/VersionCalculator.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("EditorCloudAccount", source);
}

void alert(const QString& title, const QString& message) {
    Platform::Alert shown;
    shown.messageText = title;
    shown.informativeText = message;
    shown.runModal();
}

// Each of the keyring's refusals has its own remedy (start one, unlock it, make one), so the
// alert names the one that happened.
QString keptForThisRunOnlyText(const Platform::Error& refusal) {
    switch (refusal.code) {
    case Platform::SecretStore::kUnavailable:
        return text("No keyring is running, so you stay signed in only until Vistrel quits.");
    case Platform::SecretStore::kLocked:
        return text("The keyring is locked, so you stay signed in only until Vistrel quits.");
    case Platform::SecretStore::kNoDefaultKeyring:
        return text("No default keyring has been made, so you stay signed in only until Vistrel "
                    "quits.");
    // Any other refusal code gets the general wording, so a code added to the store later still
    // yields a complete sentence.
    default:
        return text("The keyring did not keep the sign-in, so you stay signed in only until "
                    "Vistrel quits.");
    }
}

// Searches by object name because the visible title is translated; EditorMenus::build sets that
// name from its table. Only the menus directly on the bar are looked at, and null means there is
// no such menu.
QMenu* editMenu(QMenuBar& bar) {
    for (QAction* action : bar.actions())
        if (QMenu* menu = action->menu<QMenu*>();
            menu && menu->objectName() == QLatin1String("Edit"))
            return menu;
    return nullptr;
}

} // namespace

// The router is held by reference, so it must outlive this object. The opener may be empty, which
// is why it is tested before each call.
EditorCloudAccount::EditorCloudAccount(EditorURLRouter& router, QWidget* window, Opener opener)
    : m_router(router), m_window(window), m_opener(std::move(opener)) {}

EditorCloudAccount::~EditorCloudAccount() = default;

void EditorCloudAccount::configureKRVCloud() {
    // An environment chosen in the debug menu of earlier builds was kept in the editor's own
    // preferences; it is carried over once.
    auto& own = Platform::UserDefaults::standardUserDefaults();
    // An empty value means there is nothing to carry over. Otherwise "KRVEnvironmentStage" becomes
    // "stage", and a name that is neither the dev nor the stage one becomes "live".
    const QString earlier = own.stringForKey(QStringLiteral("KRVCloudLastUsedEnvironment"));
    if (!earlier.isEmpty()) {
        const QString carried =
            earlier == QLatin1String("KRVEnvironmentDev")     ? QStringLiteral("dev")
            : earlier == QLatin1String("KRVEnvironmentStage") ? QStringLiteral("stage")
                                                              : QStringLiteral("live");
        VistrelSharedUserDefaults::standardUserDefaults().setObject(
            carried, QLatin1String(VistrelCloud::kLastUsedEnvironmentKey));
        // Removing the old key is what makes this happen once; if it stayed, each launch would
        // overwrite an environment chosen since.
        own.removeObjectForKey(QStringLiteral("KRVCloudLastUsedEnvironment"));
    }
    // Another environment (the debug menu): the account item is made again in place.
    m_cloudChanged = Platform::NotificationCenter::defaultCenter().addObserverOnMainQueue(
        QString::fromLatin1(KRVCloudDidChangeNotification), nullptr,
        [this](const Platform::Notification&) {
            // The bar is null until setupIdentityMenu has run with product login enabled, so an
            // earlier change only renews the observation.
            if (m_bar)
                setupIdentityMenu(*m_bar);
            observeAccountStatus();
        });
    // Comes after the carry-over above, because it is handed the same shared defaults that the
    // carried environment was written to.
    VistrelCloud::configureCloud(
        VistrelSharedUserDefaults::standardUserDefaults(),
        {VersionCalculator::currentAdjustedVersion(), Platform::Bundle::main().version()});
    // The capture helper signed in or out: read the keyring again.
    m_otherProgram = VistrelCloud::followOtherProgramsSignIns();
    observeAccountStatus();
    // The video platform's output sets its uploader service up through the installer.
    UploaderConfiguring::setShared(std::make_shared<UploaderInstaller>());
}

void EditorCloudAccount::observeAccountStatus() {
    // Drops the previous account's connection first, so repeated calls never stack up and a
    // replaced account no longer triggers reloads. On the first call the connection is still empty
    // and this does nothing.
    QObject::disconnect(m_statusObservation);
    const auto account = VistrelCloud::activeAccount();
    if (!account)
        return;
    // The outputs that publish to the account's destinations read them from here.
    m_statusObservation =
        QObject::connect(account.get(), &KRVAccount::statusChanged, account.get(),
                         [](int) { UserDestinations::sharedDestinations().loadDestinations(); });
    // The signal reports later changes only, so the present status needs this first load.
    UserDestinations::sharedDestinations().loadDestinations();
}

void EditorCloudAccount::setupIdentityMenu(QMenuBar& bar) {
    if (Platform::UserDefaults::standardUserDefaults().boolForKey(
            QLatin1String(Constants::disableProductLogin)))
        return;
    // Remembered before the account is checked: if there is no account yet, the next cloud change
    // can still build the item.
    m_bar = &bar;
    const auto account = VistrelCloud::activeAccount();
    QMenu* menu = editMenu(bar);
    if (!account || !menu)
        return;
    // Both actions are made once and handed to each new controller. The bar owns them; once it is
    // destroyed the guarded pointers turn null and the next call makes new ones.
    if (!m_myAccount) {
        m_myAccount = new QAction(text("My Account"), &bar);
        QObject::connect(m_myAccount, &QAction::triggered,
                         [this] { redirectWithTarget(QStringLiteral("krvidmyaccount")); });
        m_feedback = new QAction(text("Feedback"), &bar);
        QObject::connect(m_feedback, &QAction::triggered,
                         [this] { redirectWithTarget(QStringLiteral("vistrelmacfeedback")); });
    }
    auto controller = KRVCloudServices::accountMenuControllerWithMenuItems(
        {m_myAccount.data(), m_feedback.data()}, nullptr);
    if (!controller)
        return;
    controller->setSignInHandler([this] { signIn(); });
    // In place of the previous item, else just above Preferences....
    QAction* before = nullptr;
    // This copy is taken before the old item is removed, so its indexes still describe the old
    // order. With the old item at 5, the new one goes before the item at 6 and so lands at 5
    // again.
    const QList<QAction*> items = menu->actions();
    if (m_menuController) {
        const qsizetype at = items.indexOf(m_menuController->profileMenuItem());
        before = at >= 0 ? items.value(at + 1) : nullptr;
        menu->removeAction(m_menuController->profileMenuItem());
    }
    // Reached on the first build, and also when the old item was gone or stood last. If no
    // Preferences item is found either, `before` stays null and insertAction appends at the end.
    if (!before)
        for (QAction* item : items)
            if (item->property("vistrelAction").toString() ==
                QLatin1String("showPreferencesDialog:"))
                before = item;
    menu->insertAction(before, controller->profileMenuItem());
    // The old controller is let go only now, since its profile item was needed above to find the
    // place and to be removed.
    m_menuController = std::move(controller);
}

void EditorCloudAccount::signIn() {
    const auto account = VistrelCloud::activeAccount();
    if (!account || !account->isConfigured()) {
        alert(text("Sign In"), text("Signing in is not set up in this build."));
        return;
    }
    const QString state = m_router.signInStates().issue();
    const QUrl url = account->authorizationURLWithState(state);
    if (url.isEmpty() || !m_opener || !m_opener(url)) {
        // With no browser opened, no redirect can answer this state, so it is withdrawn instead of
        // staying pending.
        m_router.signInStates().forget(state);
        alert(text("Sign In"), text("The browser could not be opened to sign in."));
    }
}

int EditorCloudAccount::activeAccountStatus() const {
    const auto account = VistrelCloud::activeAccount();
    return account ? account->status() : KRVAccount::kStatusUnknown;
}

void EditorCloudAccount::signInWithAuthorizationCode(
    const QString& code, const QString& state,
    std::function<void(bool, const QString&)> completion) {
    const auto account = VistrelCloud::activeAccount();
    if (!account)
        return;
    // The callback captures the account, keeping it alive until the answer arrives, and not this
    // object, which may be gone by then.
    account->signInWithAuthorizationCode(
        code, state, [account, completion](bool ok, const Platform::Error& error) {
            // Alerts belong on the main thread, whichever thread the answer comes on. The
            // completion runs after the alert has been dealt with.
            Platform::DispatchQueue::main()->async([account, completion, ok, error] {
                if (!ok)
                    alert(text("Sign In"), text("Signing in failed: %1").arg(error.message));
                else if (account->isKeptForThisRunOnly())
                    alert(text("Sign In"), keptForThisRunOnlyText(account->keyringRefusal()));
                if (completion)
                    completion(ok, error.message);
            });
        });
}

void EditorCloudAccount::redirectWithTarget(const QString& target) {
    const auto cloud = KRVCloudServices::activeCloud();
    if (!cloud || !cloud->authenticatedRedirectBuilder())
        return;
    // Copied so that the callback can open the link without touching this object.
    const Opener opener = m_opener;
    cloud->authenticatedRedirectBuilder()->fetchAuthenitcatedRedirectWithTarget(
        target, [opener](const QUrl& url, const Platform::Error& error) {
            if (!error.isNull())
                Platform::log("Authenitected redirect fetch error - %@", error.description());
            // The URL alone decides whether anything opens; an error is only logged.
            if (url.isEmpty())
                return;
            Platform::DispatchQueue::main()->async([opener, url] {
                if (opener)
                    opener(url);
            });
        });
}
