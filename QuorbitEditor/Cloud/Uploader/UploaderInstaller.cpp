#include "QuorbitEditor/Cloud/Uploader/UploaderInstaller.h"

#include "Common/Sharing/OutputManager.h"
#include "Libraries/DrovelUploader/FilePaths.h"
#include "Libraries/DrovelUploader/UploaderProxy.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/Cloud/Uploader/UploaderStatusWindow.h"
#include "QuorbitEditor/Utilities/VersionCompare.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <QProcess>

#include <future>
#include <mutex>

namespace {

std::mutex s_installationMutex;
UploaderInstaller::Installation s_installation;

UploaderInstaller::Installation installation() {
    std::lock_guard lock(s_installationMutex);
    return s_installation;
}

QString key(const char* name) {
    return QString::fromLatin1(name);
}

bool onMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// The status window lives on the main thread; callers on workers hand their changes there.
void onMain(std::function<void()> change) {
    if (onMainThread())
        change();
    else
        Platform::DispatchQueue::main()->async(std::move(change));
}

void showStatus(quint32 state) {
    onMain([state] {
        UploaderStatusWindow* window = UploaderStatusWindow::sharedStatusWindow();
        window->setViewState(state);
        // Brought forward once; a later state must not take the keyboard from an alert.
        if (!window->isVisible())
            window->showWindow();
    });
}

void closeStatus() {
    onMain([] {
        if (UploaderStatusWindow* window = UploaderStatusWindow::existingStatusWindow())
            window->closeWindow();
    });
}

std::optional<QVariantMap> readList(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<QVariant> list = Platform::PropertyList::parse(file.read(1 << 20));
    if (!list || list->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return list->toMap();
}

// Ends a set-up: the window closes on success, shows the error otherwise.
bool finish(bool installed) {
    if (installed)
        closeStatus();
    else
        showStatus(UploaderStatusWindow::Error);
    return installed;
}

bool installAndCheck() {
    if (!UploaderInstaller::install())
        return finish(false);
    return finish(UploaderInstaller::isUploaderInstalled());
}

} // namespace

void UploaderInstaller::setInstallation(const Installation& chosen) {
    std::lock_guard lock(s_installationMutex);
    s_installation = chosen;
}

bool UploaderInstaller::configureUploader() {
    return setUpUploader();
}

bool UploaderInstaller::setUpUploader() {
    const bool needsUpdating = uploaderNeedsUpdating();
    if (isUploaderInstalled() && !needsUpdating) {
        closeStatus();
        return true;
    }
    showStatus(needsUpdating ? UploaderStatusWindow::Update : UploaderStatusWindow::Configuring);
    if (onMainThread()) {
        Platform::DispatchQueue::global()->async([] { installAndCheck(); });
        return false;
    }
    return installAndCheck();
}

bool UploaderInstaller::isUploaderInstalled() {
    return QFileInfo::exists(FilePaths::uploaderDirectory() +
                             QStringLiteral("/KorvaneDrovelUploader")) &&
           QFileInfo::exists(FilePaths::uploaderPlistPath()) &&
           QFileInfo::exists(FilePaths::launchDirectory() +
                             QStringLiteral("/com.korvane.drovel.uploader.service"));
}

bool UploaderInstaller::isUploaderConfigured() {
    const std::optional<QVariantMap> information = loadUploaderInformation();
    return information && !information->value(key(kDefaultServerKey)).toString().isEmpty();
}

bool UploaderInstaller::versionNeedsUpdating(const QString& installedVersion,
                                             const QString& carriedVersion) {
    return !installedVersion.isEmpty() &&
           VersionCompare::versionIsGreaterThan(carriedVersion, installedVersion);
}

bool UploaderInstaller::uploaderNeedsUpdating() {
    const std::optional<QVariantMap> installed = loadUploaderInformation();
    const QString payload = payloadDirectory();
    if (!installed || payload.isEmpty())
        return false;
    const std::optional<QVariantMap> carried =
        readList(payload + QStringLiteral("/Uploader.plist"));
    return carried && versionNeedsUpdating(installed->value(key(kUploaderVersionKey)).toString(),
                                           carried->value(key(kUploaderVersionKey)).toString());
}

std::optional<QVariantMap> UploaderInstaller::loadUploaderInformation() {
    return readList(FilePaths::uploaderPlistPath());
}

QString UploaderInstaller::payloadDirectory() {
    const QString chosen = installation().payload;
    const QString folder = chosen.isEmpty()
                               ? Platform::Bundle::main().resourcePath(QStringLiteral("Uploader"))
                               : chosen;
    return QFileInfo::exists(folder + QStringLiteral("/SHA256SUMS")) ? folder : QString();
}

bool UploaderInstaller::install() {
    if (payloadDirectory().isEmpty()) {
        Platform::log(QStringLiteral("This build carries no uploader service to install"));
        return false;
    }
    const Installation how = installation();
    const QString installer =
        how.installer.isEmpty()
            ? Platform::Bundle::main().helperExecutable(QStringLiteral("vistrel-uploader-install"))
            : how.installer;
    if (installer.isEmpty() || how.runner.isEmpty()) {
        Platform::log(QStringLiteral("The uploader's installer is missing from the install tree"));
        return false;
    }
    // What the old settings said, for the service once it runs again.
    QVariantMap serverInfo;
    if (const std::optional<QVariantMap> installed = loadUploaderInformation()) {
        if (installed->contains(key(kDefaultServerKey)))
            serverInfo.insert(QStringLiteral("endpoint"), installed->value(key(kDefaultServerKey)));
        // Certificate errors are ignored again only when the person says so; otherwise the
        // new service checks certificates.
        bool keepIgnoring = false;
        if (installed->value(key(kIgnoreSslCertificateErrorsKey)).toBool())
            keepIgnoring =
                keepIgnoringCertificateErrors(installed->value(key(kDefaultServerKey)).toString());
        serverInfo.insert(QStringLiteral("ssl"), keepIgnoring);
        if (installed->contains(key(kTeamIdKey)))
            serverInfo.insert(QStringLiteral("teamId"), installed->value(key(kTeamIdKey)));
    }
    // The installer takes its payload from the install tree and checks it itself; it is
    // given nothing but its own name, as an argument, never through a shell.
    QProcess process;
    process.setProgram(how.runner.first());
    QStringList arguments = how.runner.mid(1) << installer;
    if (serverInfo.value(QStringLiteral("ssl")).toBool())
        arguments << QStringLiteral("--keep-ignoring-certificate-errors");
    process.setArguments(arguments);
    process.start();
    const bool ran = process.waitForStarted() && process.waitForFinished(-1) &&
                     process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ran)
        Platform::log(QStringLiteral("The uploader's installer did not succeed: %@ %@"),
                      process.exitCode(),
                      QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
    setServerInfo(serverInfo);
    return ran && isUploaderInstalled();
}

bool UploaderInstaller::keepIgnoringCertificateErrors(const QString& server) {
    bool keep = false;
    const auto ask = [&] {
        Platform::Alert alert;
        alert.messageText =
            QCoreApplication::translate("UploaderInstaller", "Korvane Drovel Uploader");
        alert.informativeText = Platform::format(
            QCoreApplication::translate(
                "UploaderInstaller",
                "The previous uploader ignored certificate errors for %@. Keep ignoring them?"),
            server);
        // The first button is the default: a person who only presses Return keeps the checks.
        alert.buttons = {QCoreApplication::translate("UploaderInstaller", "No"),
                         QCoreApplication::translate("UploaderInstaller", "Yes")};
        keep = alert.runModal() == Platform::Alert::kSecondButtonReturn;
    };
    if (onMainThread())
        ask();
    else
        Platform::DispatchQueue::main()->sync(ask);
    return keep;
}

void UploaderInstaller::setServerInfo(const QVariantMap& serverInfo) {
    if (serverInfo.isEmpty())
        return;
    UploaderProxy::sharedProxy().changeServerUrl(
        serverInfo.value(QStringLiteral("endpoint")).toString(),
        serverInfo.value(QStringLiteral("ssl")).toBool());
    addServerToPluginDestinations(serverInfo);
}

void UploaderInstaller::addServerToPluginDestinations(const QVariantMap& serverInfo) {
    KRVSharingProfileManager& profiles = OutputManager::sharedOutputManager().profileManager();
    const QList<KRVSharingProfileRef> drovel =
        profiles.profilesForIdentifier(QString::fromLatin1(OutputManager::kDrovelPluginIdentifier));
    const QString endpoint = serverInfo.value(QStringLiteral("endpoint")).toString();
    if (drovel.isEmpty() || endpoint.isEmpty())
        return;
    KRVSharingProfile profile = *drovel.first();
    QVariantList servers = profile.settings.value(key(kDrovelServersKey)).toList();
    for (const QVariant& server : servers)
        if (server.toMap().value(QStringLiteral("destinationUrl")).toString() == endpoint)
            return;
    servers.append(QVariantMap{
        {QStringLiteral("destinationUrl"), endpoint},
        {QStringLiteral("teamId"), serverInfo.value(QStringLiteral("teamId")).toString()}});
    profile.settings.insert(key(kDrovelServersKey), servers);
    profiles.updateProfile(profile);
    profiles.saveProfiles();
}
