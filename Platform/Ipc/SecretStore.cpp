#include "Platform/Ipc/SecretStore.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace Platform {

namespace {

constexpr const char* kServiceName = "org.freedesktop.secrets";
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

bool unavailable(Error* error) {
    return fail(error, QString::fromLatin1(SecretStore::kErrorDomain), SecretStore::kUnavailable,
                QCoreApplication::translate("SecretStore",
                                            "No keyring is running, so the sign-in is kept only "
                                            "until Vistrel quits."));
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

template <typename Call> auto onLiveService(Call call, GError** cause) {
    auto result = call(cause);
    if (*cause && spokeToAServiceThatWentAway(*cause)) {
        g_clear_error(cause);
        secret_service_disconnect();
        result = call(cause);
    }
    return result;
}

} // namespace

bool SecretStore::isAvailable() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return false;
    const QString name = QString::fromLatin1(kServiceName);
    if (bus->isServiceRegistered(name))
        return true;
    const QDBusReply<QStringList> activatable = bus->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(name);
}

bool SecretStore::isRunning() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QString::fromLatin1(kServiceName));
}

bool SecretStore::store(const QString& name, const QByteArray& secret, const QString& label,
                        Error* error) {
    if (!isAvailable())
        return unavailable(error);
    SecretValue* value =
        secret_value_new(secret.constData(), secret.size(), "application/octet-stream");
    GError* cause = nullptr;
    const QByteArray key = name.toUtf8();
    const QByteArray shown = (label.isEmpty() ? name : label).toUtf8();
    const gboolean stored = onLiveService(
        [&](GError** failure) {
            return secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT,
                                                     shown.constData(), value, nullptr, failure,
                                                     kNameAttribute, key.constData(), nullptr);
        },
        &cause);
    secret_value_unref(value);
    return stored ? true : failed(error, cause);
}

std::optional<QByteArray> SecretStore::load(const QString& name, Error* error) {
    if (!isAvailable()) {
        unavailable(error);
        return std::nullopt;
    }
    GError* cause = nullptr;
    const QByteArray key = name.toUtf8();
    SecretValue* value = onLiveService(
        [&](GError** failure) {
            return secret_password_lookup_binary_sync(schema(), nullptr, failure, kNameAttribute,
                                                      key.constData(), nullptr);
        },
        &cause);
    if (cause) {
        failed(error, cause);
        return std::nullopt;
    }
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    QByteArray secret(bytes, qsizetype(length));
    secret_value_unref(value);
    return secret;
}

bool SecretStore::remove(const QString& name, Error* error) {
    if (!isAvailable())
        return unavailable(error);
    GError* cause = nullptr;
    const QByteArray key = name.toUtf8();
    onLiveService(
        [&](GError** failure) {
            return secret_password_clear_sync(schema(), nullptr, failure, kNameAttribute,
                                              key.constData(), nullptr);
        },
        &cause);
    return cause ? failed(error, cause) : true;
}

} // namespace Platform
