// The secret service's side of the secret store: libsecret (with GIO, which it links) mapped
// only by a process that asks the keyring something, at the first store, read or removal while
// a secret service answers. `SecretStore` reaches it through `Platform::PlugIns`, on the
// keyring's own queue.
#include "Platform/Ipc/SecretStore.h"

#include <QCoreApplication>

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <memory>

namespace Platform {

namespace {

constexpr const char* kNameAttribute = "name";

const SecretSchema* schema() {
    static const SecretSchema kSchema = {
        "org.vistrel.Secret",
        SECRET_SCHEMA_NONE,
        {{kNameAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SecretSchemaAttributeType(0)}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &kSchema;
}

bool locked(Error* error) {
    return fail(error, QString::fromLatin1(SecretStore::kErrorDomain), SecretStore::kLocked,
                QCoreApplication::translate("SecretStore",
                                            "The keyring is locked, so the sign-in is kept only "
                                            "until Vistrel quits."));
}

bool noDefaultKeyring(Error* error) {
    return fail(error, QString::fromLatin1(SecretStore::kErrorDomain),
                SecretStore::kNoDefaultKeyring,
                QCoreApplication::translate("SecretStore",
                                            "No default keyring has been made, so the sign-in is "
                                            "kept only until Vistrel quits."));
}

// The service's own words; they never hold the secret.
bool failed(Error* error, GError* cause) {
    const QString detail = cause ? QString::fromUtf8(cause->message) : QString();
    if (cause)
        g_error_free(cause);
    return fail(error, QString::fromLatin1(SecretStore::kErrorDomain), SecretStore::kFailed,
                QCoreApplication::translate("SecretStore", "The keyring could not be used."),
                detail);
}

// libsecret keeps one connection to the service for the process; after the keyring daemon
// restarted it speaks to the one that went away. A call that failed for that alone is tried
// once more on a new connection; any other failure (a time-out above all) is not repeated.
bool spokeToAServiceThatWentAway(const GError* cause) {
    // The new daemon answers for a session of the old one (libsecret hands that on as an
    // unmapped remote error): an answer, so trying again costs no time-out.
    if (g_error_matches(cause, G_IO_ERROR, G_IO_ERROR_DBUS_ERROR))
        return true;
    return g_error_matches(cause, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
           g_error_matches(cause, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
           g_error_matches(cause, G_DBUS_ERROR, G_DBUS_ERROR_DISCONNECTED) ||
           g_error_matches(cause, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
           g_error_matches(cause, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
}

// What one call to the service came to: done, refused for a locked keyring or for want of a
// default one, or failed.
enum class Outcome { kDone, kLocked, kNoDefaultKeyring, kFailed };

template <typename Call> Outcome onLiveService(Call call, GError** cause) {
    Outcome outcome = call(cause);
    if (*cause && spokeToAServiceThatWentAway(*cause)) {
        g_clear_error(cause);
        secret_service_disconnect();
        outcome = call(cause);
    }
    return outcome;
}

template <typename T> struct Unref {
    void operator()(T* object) const { g_object_unref(object); }
};
using ServiceRef = std::unique_ptr<SecretService, Unref<SecretService>>;
using CollectionRef = std::unique_ptr<SecretCollection, Unref<SecretCollection>>;

ServiceRef service(GError** cause) {
    return ServiceRef(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, cause));
}

// The items of ours under `key`: locked ones without their secret, the others with it.
// Never unlocks: unlocking asks for a password.
GList* itemsNamed(SecretService* secrets, const QByteArray& key, bool loadSecrets, GError** cause) {
    GHashTable* attributes = secret_attributes_build(schema(), kNameAttribute, key.constData(),
                                                     static_cast<const char*>(nullptr));
    const int flags = SECRET_SEARCH_ALL | (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : 0);
    GList* items = secret_service_search_sync(secrets, schema(), attributes,
                                              SecretSearchFlags(flags), nullptr, cause);
    g_hash_table_unref(attributes);
    return items;
}

void freeItems(GList* items) {
    g_list_free_full(items, g_object_unref);
}

// A locked keyring hides its items from a search (gnome-keyring finds none in it): what a search
// did not find may still be there while the default keyring is locked.
bool defaultKeyringLocked(SecretService* secrets, GError** cause) {
    const CollectionRef collection(secret_collection_for_alias_sync(
        secrets, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, cause));
    return collection && secret_collection_get_locked(collection.get());
}

// The service's part of each call, once the bus said that a secret service answers. It runs on
// the keyring's queue, so it uses the service through GDBus alone: Qt's bus connections are
// asked on the caller's thread (a task still running when the program ends must not hold one
// of Qt's, which are torn down then).

bool storeInService(const QString& name, const QByteArray& secret, const QString& label,
                    Error* error) {
    GError* cause = nullptr;
    const QByteArray key = name.toUtf8();
    const QByteArray shown = (label.isEmpty() ? name : label).toUtf8();
    const Outcome outcome = onLiveService(
        [&](GError** failure) {
            const ServiceRef secrets = service(failure);
            if (!secrets)
                return Outcome::kFailed;
            // Storing into a locked keyring, or into the default one before there is one,
            // would ask for a password ("Choose password for new keyring") and wait on it.
            const CollectionRef collection(
                secret_collection_for_alias_sync(secrets.get(), SECRET_COLLECTION_DEFAULT,
                                                 SECRET_COLLECTION_NONE, nullptr, failure));
            if (!collection)
                return *failure ? Outcome::kFailed : Outcome::kNoDefaultKeyring;
            if (secret_collection_get_locked(collection.get()))
                return Outcome::kLocked;
            GHashTable* attributes = secret_attributes_build(
                schema(), kNameAttribute, key.constData(), static_cast<const char*>(nullptr));
            SecretValue* value =
                secret_value_new(secret.constData(), secret.size(), "application/octet-stream");
            const gboolean stored = secret_service_store_sync(
                secrets.get(), schema(), attributes,
                g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection.get())), shown.constData(),
                value, nullptr, failure);
            secret_value_unref(value);
            g_hash_table_unref(attributes);
            return stored ? Outcome::kDone : Outcome::kFailed;
        },
        &cause);
    if (outcome == Outcome::kLocked)
        return locked(error);
    if (outcome == Outcome::kNoDefaultKeyring)
        return noDefaultKeyring(error);
    return outcome == Outcome::kDone ? true : failed(error, cause);
}

std::optional<QByteArray> loadFromService(const QString& name, Error* error) {
    GError* cause = nullptr;
    const QByteArray key = name.toUtf8();
    std::optional<QByteArray> secret;
    const Outcome outcome = onLiveService(
        [&](GError** failure) {
            const ServiceRef secrets = service(failure);
            if (!secrets)
                return Outcome::kFailed;
            GList* items = itemsNamed(secrets.get(), key, true, failure);
            if (*failure)
                return Outcome::kFailed;
            bool anyLocked = false;
            for (GList* each = items; each && !secret; each = each->next) {
                SecretItem* item = SECRET_ITEM(each->data);
                if (secret_item_get_locked(item)) {
                    anyLocked = true;
                    continue;
                }
                if (SecretValue* value = secret_item_get_secret(item)) {
                    gsize length = 0;
                    const gchar* bytes = secret_value_get(value, &length);
                    secret = QByteArray(bytes, qsizetype(length));
                    secret_value_unref(value);
                }
            }
            freeItems(items);
            if (!secret && !anyLocked)
                anyLocked = defaultKeyringLocked(secrets.get(), failure);
            if (*failure)
                return Outcome::kFailed;
            return secret || !anyLocked ? Outcome::kDone : Outcome::kLocked;
        },
        &cause);
    if (outcome == Outcome::kLocked)
        locked(error);
    else if (outcome == Outcome::kFailed)
        failed(error, cause);
    return outcome == Outcome::kDone ? secret : std::nullopt;
}

bool removeFromService(const QString& name, Error* error) {
    GError* cause = nullptr;
    const QByteArray key = name.toUtf8();
    const Outcome outcome = onLiveService(
        [&](GError** failure) {
            const ServiceRef secrets = service(failure);
            if (!secrets)
                return Outcome::kFailed;
            GList* items = itemsNamed(secrets.get(), key, false, failure);
            if (*failure)
                return Outcome::kFailed;
            Outcome result = Outcome::kDone;
            for (GList* each = items; each && result == Outcome::kDone; each = each->next) {
                SecretItem* item = SECRET_ITEM(each->data);
                if (secret_item_get_locked(item))
                    result = Outcome::kLocked;
                else if (!secret_item_delete_sync(item, nullptr, failure))
                    result = Outcome::kFailed;
            }
            freeItems(items);
            if (result == Outcome::kDone && defaultKeyringLocked(secrets.get(), failure))
                result = Outcome::kLocked;
            return *failure ? Outcome::kFailed : result;
        },
        &cause);
    if (outcome == Outcome::kLocked)
        return locked(error);
    return outcome == Outcome::kDone ? true : failed(error, cause);
}

} // namespace

} // namespace Platform

extern "C" __attribute__((visibility("default"))) bool vistrelSecretStore(const QString* name,
                                                                          const QByteArray* secret,
                                                                          const QString* label,
                                                                          Platform::Error* error) {
    return Platform::storeInService(*name, *secret, *label, error);
}

extern "C" __attribute__((visibility("default"))) bool
vistrelSecretLoad(const QString* name, std::optional<QByteArray>* secret, Platform::Error* error) {
    *secret = Platform::loadFromService(*name, error);
    return bool(*secret);
}

extern "C" __attribute__((visibility("default"))) bool vistrelSecretRemove(const QString* name,
                                                                           Platform::Error* error) {
    return Platform::removeFromService(*name, error);
}
