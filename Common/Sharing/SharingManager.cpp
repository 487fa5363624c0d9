/*
 * Runs shares on the global thread pool, tracks them until a handler reports their end, and builds
 * and performs the entries of the Share menu. A share goes from shareToShareGuid() through share()
 * to the plug-in's handler, which reports back through the delegate methods. Success, failure and
 * cancellation each pass through ended(), which drops the share from the map. The map and the
 * current guid are guarded by one mutex, because reports can arrive on pool threads. Notifications
 * are passed to the main thread, and the address behind a click is checked before it is opened.
 */
#include "Common/Sharing/SharingManager.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/OnboardingConstants.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Desktop/UserNotifications.h"
#include "Platform/Desktop/Workspace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

namespace {

// Translates in the "SharingManager" context; Qt returns the source text itself when there is no
// translation.
QString text(const char* source) {
    return QCoreApplication::translate("SharingManager", source);
}

} // namespace

SharingManager::SharingManager(OutputManager& outputs) : m_outputs(outputs) {}

SharingManager::~SharingManager() {
    // A handler's report must not reach a manager that is gone: the shares still running are
    // stopped and awaited.
    cancelAllShares();
    // The wait is for m_inFlight, which counts handler calls that have not returned, not for the
    // map of shares to empty. It polls each millisecond for at most 30 seconds.
    QDeadlineTimer deadline(30000);
    while (m_inFlight.load() > 0 && !deadline.hasExpired())
        QThread::msleep(1);
    delete m_notifications;
}

// The manager is created on first use and never deleted, so its destructor, with the wait for
// running shares, does not run at process exit.
SharingManager& SharingManager::sharedManager() {
    static SharingManager* manager = new SharingManager(OutputManager::sharedOutputManager());
    return *manager;
}

// Until services are set, systemSharesForURL() returns an empty list and the Share menu has no
// service entries.
void SharingManager::setSystemShareServices(std::shared_ptr<SystemShareServices> services) {
    m_services = std::move(services);
}

// The base manager knows no documents: returning none makes shareToShareGuid() share the path as
// it was given.
std::optional<KRVSharingCaptureInfo> SharingManager::captureInfoForSharing(const QString&) {
    return std::nullopt;
}

KRVSharingProfileRef SharingManager::getProfileForGuid(const QString& profileGuid) {
    return m_outputs.profileManager().profileForGuid(profileGuid);
}

QString SharingManager::shareToShareGuid(const QString& profileGuid, const QString& path,
                                         const QRectF& frame) {
    // There are three outcomes: none means the path itself is shared, a capture with a file is
    // used as prepared, and a capture without a file stops the share.
    const std::optional<KRVSharingCaptureInfo> prepared = captureInfoForSharing(path);
    if (prepared && prepared->fileURL.isEmpty())
        return {}; // the capture stands for a file that could not be made
    auto info = std::make_shared<KRVSharingCaptureInfo>(prepared.value_or(KRVSharingCaptureInfo{}));
    if (info->fileURL.isEmpty())
        info->fileURL = path;
    if (info->fileURL.isEmpty())
        return {};
    // Only a bare path needs these details filled in. For "/tmp/shot.final.png" the title becomes
    // "shot.final", since completeBaseName() cuts at the last dot; without a frame the width and
    // height are 0.
    if (!prepared) {
        info->width = frame.width();
        info->height = frame.height();
        info->title = QFileInfo(info->fileURL).completeBaseName();
    }
    // The profiles are loaded before the two lookups below, which both depend on them.
    m_outputs.profileManager().loadProfiles();
    const QString identifier = m_outputs.identifierForProfileGuid(profileGuid);
    const KRVSharingProfileRef profile = getProfileForGuid(profileGuid);
    if (identifier.isEmpty() || !profile) {
        Platform::log(QStringLiteral("No share to the unknown output %@"), profileGuid);
        return {};
    }
    if (!m_outputs.pluginManager().pluginForIdentifier(identifier)) {
        Platform::log(QStringLiteral("No share to output %@: its plug-in %@ is not loaded"),
                      profileGuid, identifier);
        return {};
    }
    // A null handler is not sorted out here; share() accepts it and turns it into a reported
    // failure.
    share(Share::shareWithCapture(info, profile,
                                  m_outputs.pluginManager().shareHandlerForIdentifier(identifier)));
    return info->guid;
}

void SharingManager::share(const std::shared_ptr<Share>& share) {
    {
        // The share is recorded before its handler can start. A quick handler could otherwise
        // report the end first, and ended() would find nothing to remove, leaving the share in the
        // map afterwards. The lock is released before shareFailed() below, which takes it again
        // through ended().
        QMutexLocker lock(&m_mutex);
        m_current = share->captureInfo->guid;
        m_uploadsInProgress.insert(share->captureInfo->guid, share);
    }
    if (!share->shareHandler) {
        // Nothing would ever end it: it fails now instead of staying in progress for good.
        shareFailed(share->profile, share->captureInfo,
                    {text("Unable to share"), QString(), QString(), QString()});
        return;
    }
    // Counted before the task is queued, so the destructor also waits for a task that the pool has
    // not started yet. The task holds its own reference to the share, which keeps it alive after
    // ended() has removed it from the map.
    ++m_inFlight;
    QThreadPool::globalInstance()->start([this, share] {
        share->shareHandler->shareCaptureWithAuthDelegate(share->captureInfo, this,
                                                          m_authDelegate.load(), share->profile);
        --m_inFlight;
    });
}

// Services are found by title among those offered for the processed file, and the first match that
// has an action is performed. When nothing matches, nothing happens.
void SharingManager::shareToServiceTitle(const QString& title, const QString& path) {
    const QString processed = processedFileURL(path);
    if (processed.isEmpty())
        return;
    for (const SystemShareService& service : systemSharesForURL(processed))
        if (service.title == title && service.perform) {
            service.perform(processed);
            return;
        }
}

bool SharingManager::isSharing() const {
    QMutexLocker lock(&m_mutex);
    return !m_uploadsInProgress.isEmpty();
}

QString SharingManager::currentShareGuid() const {
    QMutexLocker lock(&m_mutex);
    return m_current;
}

bool SharingManager::canCancelShare(const QString& captureGuid) const {
    QMutexLocker lock(&m_mutex);
    // An unknown guid gives a null pointer, as does an empty one when no share is current, so the
    // answer is then false.
    const auto share = m_uploadsInProgress.value(captureGuid.isEmpty() ? m_current : captureGuid);
    return share && share->shareHandler && share->shareHandler->canCancelShare();
}

void SharingManager::cancelShare(const QString& captureGuid) {
    std::shared_ptr<Share> share;
    {
        // Only the lookup is done under the lock. The handler may report the cancellation from
        // within its cancelShare(), and ended() then needs this non-recursive mutex. The share
        // stays in the map until that report comes.
        QMutexLocker lock(&m_mutex);
        share = m_uploadsInProgress.value(captureGuid.isEmpty() ? m_current : captureGuid);
    }
    if (share && share->shareHandler && share->shareHandler->canCancelShare())
        share->shareHandler->cancelShare(share->captureInfo->guid);
}

void SharingManager::cancelAllShares() {
    QList<std::shared_ptr<Share>> shares;
    {
        // The loop below works on a copy taken under the lock, because a handler that reports its
        // end at once changes the map.
        QMutexLocker lock(&m_mutex);
        shares = m_uploadsInProgress.values();
    }
    for (const auto& share : shares)
        if (share->shareHandler && share->shareHandler->canCancelShare())
            share->shareHandler->cancelShare(share->captureInfo->guid);
}

void SharingManager::ended(const KRVSharingProfileRef&,
                           const KRVSharingCaptureInfoRef& captureInfo) {
    {
        // The lock's scope must close before finishShare() is called, which locks the same mutex;
        // QMutex is not recursive, so holding it would deadlock.
        QMutexLocker lock(&m_mutex);
        m_uploadsInProgress.remove(captureInfo->guid);
    }
    finishShare(captureInfo->guid);
}

// Clears the current guid only if it still belongs to this share. If A starts and then B, the end
// of A leaves B current. If B ends first, no share is current while A goes on, and A can then be
// cancelled only by its guid or by cancelAllShares().
void SharingManager::finishShare(const QString& captureGuid) {
    QMutexLocker lock(&m_mutex);
    if (m_current == captureGuid)
        m_current.clear();
}

bool SharingManager::shareUpdateProgress(float progress, const KRVSharingProfileRef& profile,
                                         const KRVSharingCaptureInfoRef&, qint64, qint64) {
    announceProgress(progress, profile);
    return true;
}

void SharingManager::shareCompletedSuccessfully(const KRVSharingProfileRef& profile,
                                                const KRVSharingCaptureInfoRef& captureInfo,
                                                const std::optional<QString>& message) {
    const QString identifier = profile->pluginIdentifier;
    const QString name = m_outputs.pluginNameForIdentifier(identifier);
    // The counter's key is the plug-in identifier with the common prefix taken out.
    QString counted = identifier;
    counted.remove(QLatin1String(OutputManager::kPluginPrefix));
    DataCollector::sharedDataCollector().incrementKey(counted, QStringLiteral("Sharing"));
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Share Count"),
                                                      QStringLiteral("Engagement Metric"));
    // Getting Started ticks its share task by this key, whichever program shared.
    VistrelSharedUserDefaults::standardUserDefaults().setBool(
        true, QString::fromLatin1(OnboardingConstants::onboardingSharedACapturePref));
    // The person hears of it at once; the record (whose thumbnail decodes the file) and the
    // profile are written before the share counts as ended, so that a quit waiting for the
    // shares in progress cannot cut them off.
    announceCompletionMessage(message, name, profile->guid, captureInfo);
    ShareHistoryItemModel item = historyItemWithProfile(profile, captureInfo);
    ShareHistoryArchiver archiver = historyArchiver();
    ShareHistoryThumbnailManager(archiver.folder()).snapshotThumbnailForItemModel(item);
    // A history that cannot be written is only logged; the share still counts as completed and
    // goes on to ended().
    if (!archiver.archiveShareHistoryItemModel(item))
        Platform::log(QStringLiteral("The share to %@ could not be added to the history"),
                      profile->guid);
    if (m_outputs.profileManager().updateProfile(*profile))
        m_outputs.profileManager().saveProfiles();
    ended(profile, captureInfo);
}

void SharingManager::applyKeptHistoryChanges() {
    const QString group = URLVistrelDirectories::vistrelSharedGroupContainerURL();
    if (group.isEmpty())
        return;
    // The task captures just the folder's path and builds its own archiver, so it depends on no
    // manager and does not hold up the caller.
    Platform::DispatchQueue::global()->async(
        [group] { ShareHistoryArchiver::archiverWithUrl(group).applyKeptChanges(); });
}

ShareHistoryItemModel
SharingManager::historyItemWithProfile(const KRVSharingProfileRef& profile,
                                       const KRVSharingCaptureInfoRef& captureInfo) {
    return ShareHistoryItemModel::itemWithShareDestinationName(
        m_outputs.nameForProfile(profile->guid),
        QUrl::fromLocalFile(captureInfo->fileURL).toString(), captureInfo->uploadURL,
        QDateTime::currentDateTimeUtc(), captureInfo->guid,
        m_outputs.iconForProfile(profile->guid));
}

// The failure reason takes precedence over the error text, and the general sentence is used only
// when both are empty, so the message is never blank by way of an empty error.
QString SharingManager::failureMessage(const KRVSharingError& error) {
    if (!error.failureReason.isEmpty())
        return error.failureReason;
    if (!error.errorText.isEmpty())
        return error.errorText;
    return text("An unknown error occurred.");
}

QString SharingManager::failureTitle(const KRVSharingError& error) {
    return error.description.isEmpty() ? text("Unable to share") : error.description;
}

// Also called directly by share(), on the caller's thread, when there is no handler. Unlike a
// completion, a failure is announced after ended(), so an override of announceFailureMessage()
// finds this share no longer in progress.
void SharingManager::shareFailed(const KRVSharingProfileRef& profile,
                                 const KRVSharingCaptureInfoRef& captureInfo,
                                 const KRVSharingError& error) {
    if (m_outputs.profileManager().updateProfile(*profile))
        m_outputs.profileManager().saveProfiles();
    ended(profile, captureInfo);
    Platform::log(QStringLiteral("A share to %@ failed: %@ (%@)"), profile->guid,
                  failureTitle(error), failureMessage(error));
    announceFailureMessage(failureMessage(error), failureTitle(error), error.redirect, profile);
}

void SharingManager::shareCancelled(const KRVSharingProfileRef& profile,
                                    const KRVSharingCaptureInfoRef& captureInfo) {
    // The profile is saved after a cancellation too, as it is after a success or a failure, and
    // likewise before the share counts as ended.
    if (m_outputs.profileManager().updateProfile(*profile))
        m_outputs.profileManager().saveProfiles();
    ended(profile, captureInfo);
    announceCancelForProfile(profile);
}

// Progress and cancellation are silent in the base manager; only completion and failure lead to a
// notification here. Subclasses override these two to show them.
void SharingManager::announceProgress(float, const KRVSharingProfileRef&) {}

void SharingManager::announceCancelForProfile(const KRVSharingProfileRef&) {}

// The notification is titled with the plug-in's name, and its body is empty when the handler gave
// no message. The upload address decides whether it can be clicked.
void SharingManager::announceCompletionMessage(const std::optional<QString>& message,
                                               const QString& profileTitle, const QString&,
                                               const KRVSharingCaptureInfoRef& captureInfo) {
    deliverNotification(profileTitle, message.value_or(QString()),
                        captureInfo ? captureInfo->uploadURL : QString());
}

// No address is passed on, so a failure notification has no "Open" action; the redirect is left to
// overrides.
void SharingManager::announceFailureMessage(const QString& message, const QString& title,
                                            const QString&, const KRVSharingProfileRef&) {
    deliverNotification(title, message, QString());
}

void SharingManager::deliverNotification(const QString& title, const QString& body,
                                         const QString& address) {
    // The notification server is reached from the main thread, where its replies arrive.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive = std::weak_ptr<int>(m_alive), title, body, address] {
            // The lambda holds a raw `this`, so this test must come before any member is touched.
            // m_alive is the only strong reference to its value, and it expires when the manager
            // is destroyed.
            if (alive.expired())
                return;
            // Made on first delivery rather than in the constructor, so that the object is created
            // and used on the main thread whichever thread reported the share.
            if (!m_notifications)
                m_notifications = new Platform::UserNotifications(Platform::Bundle::main().name());
            Platform::UserNotifications::Notification notification;
            notification.title = title;
            notification.body = body;
            if (!address.isEmpty())
                notification.actions << qMakePair(
                    QString::fromLatin1(Platform::UserNotifications::kDefaultAction), text("Open"));
            // The click may come long after delivery, so the callback captures the address alone
            // and calls a static method; it needs nothing from the manager.
            m_notifications->deliver(notification, [address](const QString& key) {
                if (key == QLatin1String(Platform::UserNotifications::kDefaultAction) &&
                    !address.isEmpty())
                    openShareAddress(address);
            });
        });
}

bool SharingManager::isSafeToOpen(const QString& address) {
    const QUrl url(address);
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        return url.isValid() && !url.host().isEmpty();
    return url.isLocalFile() && QFileInfo::exists(url.toLocalFile());
}

void SharingManager::openShareAddress(const QString& address) {
    // The check is made at the time of the click, so a file deleted since the notification was
    // delivered is refused and logged.
    if (!isSafeToOpen(address)) {
        Platform::log(QStringLiteral("The share's address %@ is not opened"), address);
        return;
    }
    const QUrl url(address);
    if (url.isLocalFile())
        Platform::Workspace::shared().revealFile(url.toLocalFile());
    else
        Platform::Workspace::shared().openUrl(url);
}

// The names are loaded before the buttons are read, and the result keeps the order of
// allButtons().
QList<ProfileButtonModel> SharingManager::profileNamesForUTTType(const QString& type) const {
    m_outputs.loadProfileNames();
    QList<ProfileButtonModel> buttons;
    for (const ProfileButtonModel& button : m_outputs.allButtons())
        if (m_outputs.profileGuidSupportsUTIType(button.profileGuid, type))
            buttons << button;
    return buttons;
}

// PNG stands in for images in general: an output is listed if it takes that type, whatever other
// image types it accepts. Videos are asked for in the same way, by MPEG-4.
QList<ProfileButtonModel> SharingManager::profileNamesForImages() const {
    return profileNamesForUTTType(QStringLiteral("public.png"));
}

QList<ProfileButtonModel> SharingManager::profileNamesForVideos() const {
    return profileNamesForUTTType(QStringLiteral("public.mpeg-4"));
}

// The test is for more than one frame and does not look at the format. A file that cannot be
// opened, is no regular file or is over the size limit gives false, and so does a format without
// animation, for which imageCount() is 0.
bool SharingManager::isAnimatedGIF(const QString& path) {
    QFile file;
    if (!Platform::FileSystem::openRegularFile(file, path, Platform::Limits::kMaxImageFileBytes))
        return false;
    QImageReader reader(&file);
    return reader.canRead() && reader.imageCount() > 1;
}

QList<SystemShareService> SharingManager::systemSharesForURL(const QString& path) const {
    if (path.isEmpty() || !m_services)
        return {};
    QList<SystemShareService> services = m_services->servicesForFile(path);
    // The file itself is examined on each call, and a multi-frame image loses the two services
    // named below.
    if (isAnimatedGIF(path))
        services.removeIf([](const SystemShareService& service) {
            return service.title == QLatin1String("Facebook") ||
                   service.title == QLatin1String("Notes");
        });
    return services;
}

ShareMenuEntry SharingManager::shareHistoryItem() const {
    ShareMenuEntry entry;
    entry.kind = ShareMenuEntry::Kind::History;
    entry.title = text("Share History...");
    return entry;
}

QList<ShareMenuEntry> SharingManager::emptyShareMenuWithMessage(const QString& message) const {
    ShareMenuEntry item;
    item.kind = ShareMenuEntry::Kind::Message;
    item.title = message;
    item.enabled = false;
    // The middle entry is a separator, because that is the kind of a default-constructed
    // ShareMenuEntry.
    return {item, ShareMenuEntry{}, shareHistoryItem()};
}

QList<ShareMenuEntry> SharingManager::shareMenuForEmptySelection() const {
    return emptyShareMenuWithMessage(text("Please select an item to share"));
}

QList<ShareMenuEntry> SharingManager::shareMenuForMultiSelection() const {
    return emptyShareMenuWithMessage(text("Not available for multiple selections"));
}

// Lays out the menu from top to bottom: outputs that take the type, more outputs, separator,
// services, more services, separator, history. Two outputs and one service give 8 entries; with
// none of either, 5 fixed entries remain. An empty type is derived from the path's extension.
QList<ShareMenuEntry> SharingManager::shareMenuForItemWithFileURL(const QString& path,
                                                                  QString type) const {
    if (type.isEmpty())
        type = Platform::TypeIdentifiers::typeForExtension(QFileInfo(path).suffix());
    QList<ShareMenuEntry> menu;
    const QStringList restricted = m_outputs.restrictedOwn();
    for (const ProfileButtonModel& button : m_outputs.allButtons()) {
        // An output is left out if it does not take the type or if its plug-in is among the
        // restricted ones.
        if (!m_outputs.profileGuidSupportsUTIType(button.profileGuid, type) ||
            restricted.contains(m_outputs.identifierForProfileGuid(button.profileGuid)))
            continue;
        ShareMenuEntry entry;
        entry.kind = ShareMenuEntry::Kind::Output;
        entry.title = button.buttonName;
        // The cast is needed because iconForProfile() is not const while this method is.
        entry.image = const_cast<OutputManager&>(m_outputs).iconForProfile(button.profileGuid);
        // A null image is left alone, as Qt warns when asked to scale one. Others are forced to 16
        // by 16, so an icon that is not square is stretched.
        if (!entry.image.isNull())
            entry.image =
                entry.image.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        entry.profileGuid = button.profileGuid;
        entry.filePath = path;
        menu << entry;
    }
    ShareMenuEntry more;
    more.kind = ShareMenuEntry::Kind::MoreOutputs;
    more.title = text("More Vistrel Outputs...");
    menu << more << ShareMenuEntry{};
    for (const SystemShareService& service : systemSharesForURL(path)) {
        ShareMenuEntry entry;
        entry.kind = ShareMenuEntry::Kind::Service;
        entry.title = service.title;
        entry.image = service.image;
        // The title doubles as the key: the entry does not carry the service's action, and
        // shareToServiceTitle() looks the service up again by this text.
        entry.serviceTitle = service.title;
        entry.filePath = path;
        menu << entry;
    }
    ShareMenuEntry moreServices;
    moreServices.kind = ShareMenuEntry::Kind::MoreServices;
    moreServices.title = text("More...");
    // Linux has no settings page of sharing services to open.
    moreServices.enabled = false;
    menu << moreServices << ShareMenuEntry{} << shareHistoryItem();
    return menu;
}

void SharingManager::sharingProfileSelectedFromShareMenu(const ShareMenuEntry& entry) {
    // The hook runs before the share because shareToShareGuid() loads the profiles again; a
    // subclass can store pending edits here first. The base version does nothing.
    saveCurrentSharingProfile();
    shareToShareGuid(entry.profileGuid, entry.filePath);
}

void SharingManager::sharingServiceSelectedFromShareMenu(const ShareMenuEntry& entry) {
    shareToServiceTitle(entry.serviceTitle, entry.filePath);
}

// Entries that only inform or divide do nothing. The switch has no default, so a compiler with
// switch warnings points out a kind added later. The hooks for more outputs and for the history
// are empty unless a subclass overrides them.
void SharingManager::performShareMenuEntry(const ShareMenuEntry& entry) {
    switch (entry.kind) {
    case ShareMenuEntry::Kind::Output:
        sharingProfileSelectedFromShareMenu(entry);
        break;
    case ShareMenuEntry::Kind::Service:
        sharingServiceSelectedFromShareMenu(entry);
        break;
    case ShareMenuEntry::Kind::MoreOutputs:
        openVistrelMoreButton();
        break;
    case ShareMenuEntry::Kind::History:
        openShareHistory();
        break;
    case ShareMenuEntry::Kind::MoreServices:
    case ShareMenuEntry::Kind::Message:
    case ShareMenuEntry::Kind::Separator:
        break;
    }
}
