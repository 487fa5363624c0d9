/*
 * Stores, reads and deletes secrets in the desktop keyring through three functions looked up at
 * run time in a plug-in. A request first asks the session bus whether a secret service exists, and
 * the plug-in is looked up only if one does. The blocking calls do both steps on the caller's
 * thread. The asynchronous ones ask the bus on the caller's thread, carry the answer into a job on
 * one shared serial queue, and post the result to the main queue. A refused request takes the same
 * route, so its completion keeps its place among the others.
 */
#include "Platform/Ipc/SecretStore.h"

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/PlugIns.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <memory>

namespace Platform {

namespace {

constexpr const char* kServiceName = "org.freedesktop.secrets";
// libsecret and GIO, which a program that never speaks to the keyring need not map.
constexpr const char* kPlugInFileName = "PlatformSecretService.so";

// A sign-in's alert shows these as they are (the Drive import's); each names its own cause, since
// each has its own remedy.
bool unavailable(Error* error) {
    return fail(error, QString::fromLatin1(SecretStore::kErrorDomain), SecretStore::kUnavailable,
                QCoreApplication::translate("SecretStore",
                                            "No keyring is running, so the sign-in is kept only "
                                            "until Vistrel quits."));
}

// Built by the first asynchronous call and shared by all of them, so a load asked for after a
// store of the same name runs after that store. The blocking calls do not pass through here and
// have no order relative to queued work.
std::shared_ptr<DispatchQueue> keyringQueue() {
    static const std::shared_ptr<DispatchQueue> queue =
        DispatchQueue::makeSerial(QStringLiteral("SecretStore"));
    return queue;
}

template <typename Function> Function serviceFunction(const char* symbol) {
    return PlugIns::resolveAs<Function>(QLatin1String(kPlugInFileName), symbol);
}

// Without the plug-in the keyring cannot be reached from here: what a missing service answers.
bool storeInService(const QString& name, const QByteArray& secret, const QString& label,
                    Error* error) {
    using Store = bool (*)(const QString*, const QByteArray*, const QString*, Error*);
    // The static keeps the first lookup's result, a null one included, so a plug-in that could not
    // be resolved is not tried again while the process runs. The load and remove lookups below
    // work alike.
    static const auto store = serviceFunction<Store>("vistrelSecretStore");
    return store ? store(&name, &secret, &label, error) : unavailable(error);
}

std::optional<QByteArray> loadFromService(const QString& name, Error* error) {
    using Load = bool (*)(const QString*, std::optional<QByteArray>*, Error*);
    static const auto load = serviceFunction<Load>("vistrelSecretLoad");
    std::optional<QByteArray> secret;
    if (!load)
        unavailable(error);
    else
        load(&name, &secret, error);
    // Empty both when nothing is stored and when the load failed; `error` has to tell them apart,
    // as the plug-in's bool is not used.
    return secret;
}

bool removeFromService(const QString& name, Error* error) {
    using Remove = bool (*)(const QString*, Error*);
    static const auto remove = serviceFunction<Remove>("vistrelSecretRemove");
    return remove ? remove(&name, error) : unavailable(error);
}

} // namespace

bool SecretStore::isAvailable() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return false;
    const QString name = QString::fromLatin1(kServiceName);
    if (bus->isServiceRegistered(name))
        return true;
    // The name has no owner yet, so the bus is asked which services it could start. This lists
    // them without starting one, and a failed reply counts as not available.
    const QDBusReply<QStringList> activatable = bus->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(name);
}

Error SecretStore::notRunningError() {
    Error error;
    unavailable(&error);
    return error;
}

bool SecretStore::isRunning() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QString::fromLatin1(kServiceName));
}

namespace {

// Runs `work` on the keyring's thread and hands its answer to the main queue.
template <typename Answer, typename Completion>
void answerOnMain(std::function<Answer(Error*)> work, Completion completion) {
    keyringQueue()->async([work = std::move(work), completion = std::move(completion)] {
        Error error;
        // `error` is local to this job and copied into the second closure, because this frame is
        // gone by the time the main queue runs it.
        Answer answer = work(&error);
        if (completion)
            DispatchQueue::main()->async(
                [completion, answer = std::move(answer), error] { completion(answer, error); });
    });
}

} // namespace

bool SecretStore::store(const QString& name, const QByteArray& secret, const QString& label,
                        Error* error) {
    return isAvailable() ? storeInService(name, secret, label, error) : unavailable(error);
}

std::optional<QByteArray> SecretStore::load(const QString& name, Error* error) {
    if (isAvailable())
        return loadFromService(name, error);
    unavailable(error);
    return std::nullopt;
}

bool SecretStore::remove(const QString& name, Error* error) {
    return isAvailable() ? removeFromService(name, error) : unavailable(error);
}

namespace {

// Whether a secret service answers is the bus's answer, not the keyring's: asked on the
// caller's thread, at once; the refusal made there too.
struct Availability {
    bool available = false;
    Error refusal;
};

Availability availability(bool onlyIfRunning) {
    Availability answer;
    // A service that could be started but is not running splits the two: isRunning() refuses it,
    // isAvailable() lets the request through.
    answer.available = onlyIfRunning ? SecretStore::isRunning() : SecretStore::isAvailable();
    if (!answer.available)
        unavailable(&answer.refusal);
    return answer;
}

} // namespace

void SecretStore::storeAsync(const QString& name, const QByteArray& secret, const QString& label,
                             Completion completion) {
    // The capture's initialiser runs while the closure is built, so the bus is asked before
    // anything is queued; the body only reads the stored answer.
    answerOnMain<bool>(
        [name, secret, label, bus = availability(false)](Error* error) {
            return bus.available ? storeInService(name, secret, label, error)
                                 : fail(error, bus.refusal);
        },
        std::move(completion));
}

void SecretStore::loadAsync(const QString& name, LoadCompletion completion, bool onlyIfRunning) {
    // The lambda's return type is written out because its two branches return different types, an
    // optional and std::nullopt, from which none could be deduced.
    answerOnMain<std::optional<QByteArray>>(
        [name, bus = availability(onlyIfRunning)](Error* error) -> std::optional<QByteArray> {
            if (bus.available)
                return loadFromService(name, error);
            fail(error, bus.refusal);
            return std::nullopt;
        },
        std::move(completion));
}

void SecretStore::removeAsync(const QString& name, Completion completion) {
    answerOnMain<bool>(
        [name, bus = availability(false)](Error* error) {
            return bus.available ? removeFromService(name, error) : fail(error, bus.refusal);
        },
        std::move(completion));
}

} // namespace Platform
