/*
 * Builds the debug menu, which switches the cloud environment and flips stored feature switches.
 * Each environment item ends in updateCloudEnvironment, which configures the cloud, the update
 * feed and the redirect base in turn and then asks for a restart. The check marks are not trusted
 * to the clicks: validateMenu works them out again from the environment in use whenever the menu
 * is about to show. Feature switches are read once, during construction, and written back under
 * the item's text.
 */
#include "QuorbitEditor/Debugging/VistrelDebugController.h"

#include "Common/Cloud/VistrelCloud.h"
#include "Common/VistrelCommon/Help/VistrelKRVRedirecter.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/Shell/UpdateClient.h"
#include "QuorbitEditor/Utilities/VersionCalculator.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QUrlQuery>

namespace {

// The development and staging feeds differ only in the host; the query carries this build's
// version, so the address changes with each version.
QUrl feedURLOnHost(const char* host) {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QString::fromLatin1(host));
    url.setPath(QStringLiteral("/redirect.asp"));
    QUrlQuery query;
    query.setQueryItems({
        {QStringLiteral("target"), QStringLiteral("vistrelmacappcast")},
        {QStringLiteral("product"), QStringLiteral("vistrelmac")},
        {QStringLiteral("ver"), QString::fromLatin1(VersionCalculator::kApplicationVersion)},
        {QStringLiteral("lang"), QStringLiteral("enu")},
        {QStringLiteral("os"), QStringLiteral("mac")},
    });
    url.setQuery(query);
    return url;
}

} // namespace

// Takes a plain int because the menu items carry their environment as one. An unknown value gives
// a null string instead of falling back to an environment.
QString environmentIdentifierFromEnum(int environment) {
    switch (environment) {
    case VistrelDebugController::Development:
        return QString::fromLatin1(KRVEnvironmentDevIdentifer);
    case VistrelDebugController::Staging:
        return QString::fromLatin1(KRVEnvironmentStageIdentifer);
    case VistrelDebugController::Live:
        return QString::fromLatin1(KRVEnvironmentLiveIdentifer);
    default:
        return {};
    }
}

VistrelDebugController::VistrelDebugController(UpdateClient* updater, QUrl liveFeedURL,
                                               QObject* parent)
    : QObject(parent), m_updater(updater), m_liveFeedURL(std::move(liveFeedURL)) {
    // The menu has no parent, and adding it to a menu bar does not hand over ownership, so the
    // destructor deletes it.
    m_debugMenu = new QMenu(tr("Debug"));
    m_debugMenu->setObjectName(QStringLiteral("debugMenu"));
    QMenu* environments = m_debugMenu->addMenu(tr("Environment"));
    m_dev = environments->addAction(tr("Development"), this, [this] { devMenuItemSelected(); });
    m_stage = environments->addAction(tr("Staging"), this, [this] { stageMenuItemSelected(); });
    m_live = environments->addAction(tr("Live"), this, [this] { liveMenuItemSelected(); });
    // validateMenu reads these values back to find which identifier each item stands for.
    m_dev->setData(int(Development));
    m_stage->setData(int(Staging));
    m_live->setData(int(Live));
    for (QAction* item : {m_dev, m_stage, m_live})
        item->setCheckable(true);
    m_featureSwitchMenu = m_debugMenu->addMenu(tr("Feature Switches"));
    m_debugMenu->addSeparator();
    // Both menus are connected, so marks and enabled states are brought up to date before either
    // one is shown.
    connect(m_debugMenu, &QMenu::aboutToShow, this, [this] { validateMenu(); });
    connect(environments, &QMenu::aboutToShow, this, [this] { validateMenu(); });
    // Has to come after the submenu is created, since it adds its items there.
    setupFeatureSwitches();
}

VistrelDebugController::~VistrelDebugController() {
    delete m_debugMenu;
}

bool VistrelDebugController::buildShowsDebugMenu() {
#ifdef VISTREL_DEBUG_MENU
    // Decided when this file is compiled, not by a setting at run time.
    return true;
#else
    return false;
#endif
}

// When show is false the menu still exists and works, but is not put into the bar.
void VistrelDebugController::setupDebugMenu(QMenuBar& bar, bool show) {
    if (show)
        bar.addMenu(m_debugMenu);
}

void VistrelDebugController::addTestAction(const QString& title, std::function<void()> action,
                                           std::function<bool()> enabled) {
    QAction* item = m_debugMenu->addAction(title, this, std::move(action));
    // Only items with a condition are listed, because validateMenu calls each stored function and
    // calling an empty std::function throws.
    if (enabled)
        m_validated.append({item, std::move(enabled)});
}

QVariantMap VistrelDebugController::featureSwitchDictionary() const {
    return VistrelSharedUserDefaults::standardUserDefaults().featureSwitches();
}

void VistrelDebugController::setupFeatureSwitches() {
    const QVariantMap switches = featureSwitchDictionary();
    for (auto it = switches.cbegin(); it != switches.cend(); ++it) {
        // Only booleans and numbers become items; a string or list in the same dictionary is
        // passed over. A number counts as on when it is not zero, so 0.5 is checked and 0 is not.
        const int type = it.value().metaType().id();
        const bool number = type == QMetaType::Bool || type == QMetaType::Int ||
                            type == QMetaType::LongLong || type == QMetaType::UInt ||
                            type == QMetaType::ULongLong || type == QMetaType::Double;
        if (!number)
            continue;
        QAction* item = m_featureSwitchMenu->addAction(it.key());
        item->setCheckable(true);
        item->setChecked(type == QMetaType::Bool ? it.value().toBool()
                                                 : it.value().toDouble() != 0.0);
        // The item is captured because its text is the key of the switch and its mark the new
        // value.
        connect(item, &QAction::triggered, this, [this, item] { featureSwitchSelected(item); });
    }
}

void VistrelDebugController::featureSwitchSelected(QAction* item) {
    // A checkable item has flipped its mark itself by the time it is triggered.
    VistrelSharedUserDefaults::standardUserDefaults().setValue(item->isChecked(), item->text());
    restartAlert();
}

void VistrelDebugController::validateMenu() {
    const auto active = VistrelCloud::activeEnvironment();
    // With no active environment, the last used one that was remembered decides the mark.
    const QString current = active ? active->identifier()
                                   : VistrelSharedUserDefaults::standardUserDefaults().stringForKey(
                                         QLatin1String(VistrelCloud::kLastUsedEnvironmentKey));
    for (QAction* item : {m_dev, m_stage, m_live}) {
        // Clicking a checkable item flips its own mark, so two could be checked, or none, until
        // this sets all three again. An identifier that matches none of them leaves all unchecked.
        item->setChecked(environmentIdentifierFromEnum(item->data().toInt()) == current);
        item->setEnabled(true);
    }
    // The conditions are asked anew each time, so an item follows the state of the moment the menu
    // opens.
    for (const auto& [item, enabled] : m_validated)
        item->setEnabled(enabled());
}

void VistrelDebugController::restartAlert() {
    Platform::Alert alert;
    alert.messageText = tr("Restart required");
    alert.informativeText = tr("You must restart Vistrel for the changes to become effective.");
    alert.buttons = {tr("OK")};
    alert.runModal();
}

void VistrelDebugController::devMenuItemSelected() {
    updateCloudEnvironment(Development, devUpdateFeedURL(), QString::fromLatin1(kDevWebHost));
}

void VistrelDebugController::stageMenuItemSelected() {
    updateCloudEnvironment(Staging, stageUpdateFeedURL(), QString::fromLatin1(kStageWebHost));
}

void VistrelDebugController::liveMenuItemSelected() {
    // The live feed address is the one given to the constructor, not one built from a host as for
    // the other two.
    updateCloudEnvironment(Live, m_liveFeedURL,
                           QString::fromLatin1(VistrelKRVRedirecter::defaultBaseURL));
}

void VistrelDebugController::updateCloudEnvironment(Environment environment, const QUrl& feedURL,
                                                    const QString& redirectBase) {
    // The cloud is configured again for the chosen environment, which is remembered for both
    // programs and the next start.
    VistrelCloud::configureWithEnvironment(
        VistrelSharedUserDefaults::standardUserDefaults(),
        environmentIdentifierFromEnum(environment),
        {VersionCalculator::currentAdjustedVersion(), Platform::Bundle::main().version()});
    // The updater may be null; the cloud and the redirect base are then still switched.
    if (m_updater)
        m_updater->setFeedURL(feedURL);
    VistrelKRVRedirecter::updateBase(redirectBase);
    // Comes last, so everything has been applied by the time the message appears.
    restartAlert();
}

QUrl VistrelDebugController::devUpdateFeedURL() {
    return feedURLOnHost(kDevWebHost);
}

QUrl VistrelDebugController::stageUpdateFeedURL() {
    return feedURLOnHost(kStageWebHost);
}
