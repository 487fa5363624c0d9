/*
 * Finds share plug-ins in one folder and answers questions about them, mostly from the metadata
 * built into the shared objects, so that plug-in code is mapped only when needed. loadAllBundles
 * has to run first: it checks the folder and its files, reads their catalogues and fills the table
 * the lookups use. A lookup answers from the catalogue or goes through load, which keeps the root
 * object or remembers the failure. The table is shared between threads under m_mutex, which the
 * lookups take and the helpers load and bundle expect to be held already.
 */
#include "Libraries/KRVSharing/KRVSharingPluginManager.h"

#include "Platform/Core/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QPluginLoader>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The catalogue's keys (the metadata's "MetaData" object).
constexpr QLatin1StringView kIdentifierKey("identifier");
constexpr QLatin1StringView kNameKey("name");
constexpr QLatin1StringView kDescriptionKey("description");
constexpr QLatin1StringView kTypesKey("types");
constexpr QLatin1StringView kSecretKeysKey("secretKeys");
constexpr QLatin1StringView kDefaultSettingsKey("defaultSettings");
constexpr QLatin1StringView kIconKey("icon");

// A missing key or a value that is no array gives an empty list; an item that is no string becomes
// an empty string and keeps its place.
QStringList strings(const QJsonValue& value) {
    QStringList list;
    for (const QJsonValue& item : value.toArray())
        list << item.toString();
    return list;
}

} // namespace

KRVSharingPluginManager::KRVSharingPluginManager(QString path) : m_path(std::move(path)) {}

// Destroying a QPluginLoader does not unload its library; only unload() would, and it is not
// called here.
KRVSharingPluginManager::~KRVSharingPluginManager() {
    // Plug-ins stay mapped: handlers may still report from their threads at exit.
    for (const Bundle& bundle : std::as_const(m_bundles))
        delete bundle.loader;
}

// Looks at the path itself, its type, mode and owner, and stops at the first objection. `reason`
// may be null and is written only on refusal, so a caller may reuse one string for many paths.
bool KRVSharingPluginManager::isTrustedLocation(const QString& path, QString* reason) {
    struct stat info {};
    // lstat describes a link itself, where stat would follow it and the link test below could
    // never match.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        if (reason)
            *reason = QStringLiteral("it cannot be read");
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        if (reason)
            *reason = QStringLiteral("it is a symbolic link");
        return false;
    }
    // Mode 0755 passes; 0775 is refused for its group write bit and 0757 for the one of others.
    if (info.st_mode & (S_IWGRP | S_IWOTH)) {
        if (reason)
            *reason = QStringLiteral("others may change it");
        return false;
    }
    // Root and the user running the process are the accepted owners.
    if (info.st_uid != 0 && info.st_uid != ::getuid()) {
        if (reason)
            *reason = QStringLiteral("it belongs to another user");
        return false;
    }
    return true;
}

void KRVSharingPluginManager::loadAllBundles() {
    QMutexLocker lock(&m_mutex);
    QString reason;
    if (!isTrustedLocation(m_path, &reason)) {
        Platform::log(QStringLiteral("No share plug-ins are loaded from %@: %@"), m_path, reason);
        return;
    }
    // Sorting by name makes the outcome of duplicates repeatable: when a.so and b.so name the same
    // identifier, a.so keeps it and b.so is skipped.
    const QFileInfoList files = QDir(m_path).entryInfoList({QStringLiteral("*.so")},
                                                           QDir::Files | QDir::System, QDir::Name);
    for (const QFileInfo& file : files) {
        if (!isTrustedLocation(file.filePath(), &reason)) {
            Platform::log(QStringLiteral("The share plug-in %@ is refused: %@"), file.filePath(),
                          reason);
            continue;
        }
        Bundle bundle;
        bundle.file = file.filePath();
        bundle.loader = new QPluginLoader(file.filePath());
        // Reading the metadata maps nothing of the plug-in's code or its libraries.
        const QJsonObject metaData = bundle.loader->metaData();
        // A file without Qt plug-in metadata yields an empty object, so its IID reads as an empty
        // string and it is turned away here too.
        if (metaData.value(QLatin1StringView("IID")).toString() !=
            QLatin1StringView(KRVSharingPlugin_iid)) {
            Platform::log(QStringLiteral("%@ is no share plug-in: %@"), file.filePath(),
                          bundle.loader->errorString());
            delete bundle.loader;
            continue;
        }
        bundle.catalogue = metaData.value(QLatin1StringView("MetaData")).toObject();
        QString identifier = bundle.catalogue.value(kIdentifierKey).toString();
        if (identifier.isEmpty()) {
            // Without an identifier the whole catalogue is dropped, not just that key: an empty
            // catalogue is what sends later questions to the plug-in itself. The price is that
            // this plug-in is loaded now.
            bundle.catalogue = {};
            if (KRVSharingPlugin* plugin = load(bundle))
                identifier = plugin->identifier();
        }
        if (identifier.isEmpty() || m_bundles.contains(identifier)) {
            Platform::log(
                QStringLiteral("The share plug-in %@ is skipped: its identifier is empty or taken"),
                file.filePath());
            // A loaded plug-in stays mapped with its loader, as every other one.
            if (!bundle.plugin)
                delete bundle.loader;
            continue;
        }
        // The table takes a copy, so this comes after load: the copy then carries the plug-in
        // pointer that load set.
        m_bundles.insert(identifier, bundle);
        m_order << identifier;
    }
}

// Call with m_mutex held. The first call decides for good: success stores the pointer, and failure
// sets `failed`, so later calls return null without another attempt or log line.
KRVSharingPlugin* KRVSharingPluginManager::load(Bundle& bundle) const {
    if (bundle.plugin || bundle.failed)
        return bundle.plugin;
    auto* plugin = qobject_cast<KRVSharingPlugin*>(bundle.loader->instance());
    const QString catalogued = bundle.catalogue.value(kIdentifierKey).toString();
    // A catalogue that promises one identifier must be matched by the loaded object; with no
    // catalogued identifier there is nothing to compare.
    if (!plugin || (!catalogued.isEmpty() && plugin->identifier() != catalogued)) {
        Platform::log(plugin ? QStringLiteral("The share plug-in %@ is not the one its catalogue "
                                              "names (%@): it is not used")
                             : QStringLiteral("The share plug-in %@ cannot be loaded: %@"),
                      bundle.file, plugin ? catalogued : bundle.loader->errorString());
        bundle.failed = true;
        return nullptr;
    }
    // The root object is created in the thread that first asks, perhaps a worker, and Qt lets an
    // object be pushed only from the thread it lives in. So it is handed to the chosen thread
    // here, right after its creation.
    if (m_objectThread && m_objectThread != QThread::currentThread()) {
        bundle.loader->moveToThread(m_objectThread);
        bundle.loader->instance()->moveToThread(m_objectThread);
    }
    bundle.plugin = plugin;
    return plugin;
}

// Call it from the thread the loaders and root objects live in. The thread is also remembered, so
// plug-ins loaded later follow through load.
void KRVSharingPluginManager::moveObjectsToThread(QThread* thread) {
    QMutexLocker lock(&m_mutex);
    m_objectThread = thread;
    for (Bundle& bundle : m_bundles) {
        bundle.loader->moveToThread(thread);
        if (bundle.plugin)
            bundle.loader->instance()->moveToThread(thread);
    }
}

// The pointer leads into the table itself, so that load and the icon cache can update the entry;
// use it only while m_mutex is held.
KRVSharingPluginManager::Bundle* KRVSharingPluginManager::bundle(const QString& identifier) const {
    const auto found = m_bundles.find(identifier);
    return found == m_bundles.end() ? nullptr : &found.value();
}

QStringList KRVSharingPluginManager::allPluginIdentifiers() const {
    QMutexLocker lock(&m_mutex);
    return m_order;
}

bool KRVSharingPluginManager::hasPlugin(const QString& identifier) const {
    QMutexLocker lock(&m_mutex);
    return m_bundles.contains(identifier);
}

// Loads the plug-in on first request, even when its catalogue could answer questions. Null means
// either an unknown identifier or a failed load.
KRVSharingPlugin* KRVSharingPluginManager::pluginForIdentifier(const QString& identifier) const {
    QMutexLocker lock(&m_mutex);
    Bundle* found = bundle(identifier);
    return found ? load(*found) : nullptr;
}

// The choice of source is for the whole plug-in, not per key: with a catalogue present, a key it
// lacks gives an empty answer and the plug-in is not asked. Both callbacks run with m_mutex held.
template <typename T, typename FromCatalogue, typename FromPlugin>
T KRVSharingPluginManager::answer(const QString& identifier, FromCatalogue fromCatalogue,
                                  FromPlugin fromPlugin) const {
    QMutexLocker lock(&m_mutex);
    Bundle* found = bundle(identifier);
    if (!found)
        return {};
    if (!found->catalogue.isEmpty())
        return fromCatalogue(found->catalogue);
    const KRVSharingPlugin* plugin = load(*found);
    return plugin ? fromPlugin(*plugin) : T();
}

QString KRVSharingPluginManager::pluginNameForIdentifier(const QString& identifier) const {
    return answer<QString>(
        identifier,
        [](const QJsonObject& catalogue) { return catalogue.value(kNameKey).toString(); },
        [](const KRVSharingPlugin& plugin) { return plugin.pluginName(); });
}

QString KRVSharingPluginManager::descriptionForIdentifier(const QString& identifier) const {
    return answer<QString>(
        identifier,
        [](const QJsonObject& catalogue) { return catalogue.value(kDescriptionKey).toString(); },
        [](const KRVSharingPlugin& plugin) { return plugin.humanReadableDescription(); });
}

QImage KRVSharingPluginManager::iconForBundleIdentifier(const QString& identifier) const {
    QMutexLocker lock(&m_mutex);
    Bundle* found = bundle(identifier);
    if (!found)
        return {};
    if (found->catalogue.isEmpty()) {
        const KRVSharingPlugin* plugin = load(*found);
        return plugin ? plugin->icon() : QImage();
    }
    if (!found->iconRead) {
        // A PNG of the premultiplied pixels the plug-in draws; read back into that format, the
        // same pixels.
        const QByteArray png =
            QByteArray::fromBase64(found->catalogue.value(kIconKey).toString().toLatin1(),
                                   QByteArray::AbortOnBase64DecodingErrors);
        if (!png.isEmpty() && !found->icon.loadFromData(png, "PNG"))
            Platform::log(QStringLiteral("The icon in the catalogue of %@ cannot be read"),
                          found->file);
        if (!found->icon.isNull())
            found->icon.convertTo(QImage::Format_ARGB32_Premultiplied);
        // Set even when decoding failed, so a bad icon is logged once and stays a null image
        // afterwards.
        found->iconRead = true;
    }
    return found->icon;
}

QStringList KRVSharingPluginManager::supportedTypesForIdentifier(const QString& identifier) const {
    return answer<QStringList>(
        identifier,
        [](const QJsonObject& catalogue) { return strings(catalogue.value(kTypesKey)); },
        [](const KRVSharingPlugin& plugin) { return plugin.supportedUTITypes(); });
}

QStringList
KRVSharingPluginManager::secretSettingKeysForIdentifier(const QString& identifier) const {
    return answer<QStringList>(
        identifier,
        [](const QJsonObject& catalogue) { return strings(catalogue.value(kSecretKeysKey)); },
        [](const KRVSharingPlugin& plugin) { return plugin.secretSettingKeys(); });
}

// Does not use answer, because here a single missing key falls back to the plug-in. A catalogue
// with an empty defaultSettings object returns an empty map without loading; one without the key
// loads the plug-in and asks it.
QVariantMap KRVSharingPluginManager::defaultSettingsForIdentifier(const QString& identifier) const {
    QMutexLocker lock(&m_mutex);
    Bundle* found = bundle(identifier);
    if (!found)
        return {};
    // A plug-in whose defaults depend on the user (a folder of the home) leaves them out.
    if (const QJsonValue settings = found->catalogue.value(kDefaultSettingsKey);
        settings.isObject())
        return settings.toObject().toVariantMap();
    const KRVSharingPlugin* plugin = load(*found);
    return plugin ? plugin->defaultSettings() : QVariantMap();
}

std::shared_ptr<KRVSharingShareHandler>
KRVSharingPluginManager::shareHandlerForIdentifier(const QString& identifier) const {
    // The lock is released again when this returns, so createShareHandler runs outside it. The
    // pointer stays usable because entries are not removed while the manager lives.
    auto* plugin = pluginForIdentifier(identifier);
    return plugin ? plugin->createShareHandler() : nullptr;
}
