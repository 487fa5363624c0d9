/*
 * Stands in for the outside world when the connect server and its file receiver are tested:
 * pairing record and keyring, network identity, and the listener for file reports. The storage and
 * environment parts hand out structs of callbacks, so the code under test runs unchanged while a
 * test sets plain fields to choose the answers. Keyring calls can be held back and released later,
 * which lets a test act between a request and its reply. The recording side keeps reports in
 * arrival order, and its helpers reduce them to a sequence that is easy to compare.
 */
#pragma once

#include "Libraries/KRVConnect/KRVConnectServer/FileReceiver.h"
#include "Libraries/KRVConnect/KRVConnectServer/KRVConnectServer.h"
#include "Libraries/KRVConnect/KRVConnectServer/KRVConnectServerDatabase.h"
#include "Platform/Ipc/SecretStore.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>
#include <QVariant>

#include <functional>
#include <vector>

namespace ConnectTest {

// The pairing record and the keyring, in memory. The keyring answers within the call, or,
// with `answersLater`, only when the test lets it (as a keyring showing a password dialog).
struct MemoryStorage {
    QVariant record;
    QHash<QString, QByteArray> secrets;
    // Looked at when a call is answered, not when it is made, so a test can change it while calls
    // are held.
    bool keyringRuns = true;
    // What a keyring that does not keep secrets answers.
    Platform::Error refusal{QString::fromLatin1(Platform::SecretStore::kErrorDomain),
                            Platform::SecretStore::kUnavailable,
                            QStringLiteral("No keyring is running"),
                            {}};
    bool answersLater = false;
    std::vector<std::function<void()>> unanswered;

    // The keyring answers every call it held.
    void answer() {
        // The list is emptied before anything runs, because a callback may store or load another
        // secret and so add to it. Such a new call waits for the next answer() and does not
        // disturb this loop.
        auto held = std::move(unanswered);
        unanswered.clear();
        for (const auto& each : held)
            each();
    }

    // The callbacks capture this object's address, so it must stay in place and outlive whatever
    // holds the returned storage.
    KRVConnectServerDatabase::Storage storage() {
        KRVConnectServerDatabase::Storage out;
        out.loadRecord = [this] { return record; };
        out.saveRecord = [this](const QVariant& value) { record = value; };
        out.storeSecret = [this](const QString& id, const QByteArray& secret,
                                 std::function<void(const Platform::Error&)> done) {
            // Id, secret and callback are captured as copies: a held call may run long after the
            // caller's references have gone.
            held([this, id, secret, done] {
                if (keyringRuns)
                    secrets.insert(id, secret);
                done(keyringRuns ? Platform::Error() : refusal);
            });
        };
        out.loadSecret = [this](const QString& id,
                                std::function<void(const std::optional<QByteArray>&)> done) {
            held([this, id, done] {
                // A stopped keyring and an unknown id give the same empty answer; only storing
                // reports the refusal.
                done(keyringRuns && secrets.contains(id)
                         ? std::optional<QByteArray>(secrets.value(id))
                         : std::nullopt);
            });
        };
        // Takes effect at once, even with `answersLater`, so a load still held for this id will
        // find nothing.
        out.removeSecret = [this](const QString& id) { secrets.remove(id); };
        return out;
    }

private:
    void held(std::function<void()> call) {
        if (answersLater)
            unanswered.push_back(std::move(call));
        else
            call();
    }
};

// Whether the bytes appear as any value of a stored record.
inline bool holdsBytes(const QVariant& value, const QByteArray& bytes) {
    // Maps and lists are searched to any depth, by their values only; map keys are not compared.
    if (value.typeId() == QMetaType::QVariantMap) {
        for (const QVariant& item : value.toMap())
            if (holdsBytes(item, bytes))
                return true;
        return false;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant& item : value.toList())
            if (holdsBytes(item, bytes))
                return true;
        return false;
    }
    // A leaf is tried both as raw bytes and as UTF-8 text, so a secret is found whether it was
    // saved as a byte array or as a string.
    return value.toByteArray().contains(bytes) || value.toString().toUtf8().contains(bytes);
}

// A machine with only the loopback address, names of its own and a resolver that answers.
inline KRVConnectServer::Environment loopbackEnvironment(Platform::Clock* clock = nullptr) {
    KRVConnectServer::Environment environment;
    environment.announcedAddress = [] {
        return std::optional<QString>(QStringLiteral("127.0.0.1"));
    };
    environment.allAddresses = [] { return QStringList{QStringLiteral("127.0.0.1")}; };
    environment.hostName = [] { return QStringLiteral("testdesk"); };
    environment.machineType = [] { return QStringLiteral("Test Machine"); };
    environment.reverseLookup = [](const QString&) {
        return std::optional<QString>(QStringLiteral("phone-side.example.lan"));
    };
    environment.clock = clock;
    return environment;
}

// Every report a file receiver gave, with the thread it came on.
struct RecordingDelegate : FileReceiverDelegate {
    struct Event {
        QString kind;
        ReceivedFile file;
        double fraction = 0;
        Platform::Error error;
        bool onMainThread = false;
    };
    std::vector<Event> events;
    QString folder;

    // Runs on the reporting thread, which is what makes the thread comparison meaningful. The
    // application object must already exist, since qApp is dereferenced here.
    void note(const QString& kind, const ReceivedFile& file, double fraction = 0,
              Platform::Error error = {}) {
        events.push_back(
            {kind, file, fraction, std::move(error), QThread::currentThread() == qApp->thread()});
    }
    void fileReceiverWillReceiveFile(const ReceivedFile& file) override {
        note(QStringLiteral("will"), file);
    }
    void fileReceiverDidReceiveProgress(const ReceivedFile& file, double fraction) override {
        note(QStringLiteral("progress"), file, fraction);
    }
    void fileReceiverDidReceiveFile(const ReceivedFile& file) override {
        note(QStringLiteral("did"), file);
    }
    void fileReceiverDidCancelFile(const ReceivedFile& file) override {
        note(QStringLiteral("cancel"), file);
    }
    void fileReceiverDidReceiveError(const ReceivedFile& file,
                                     const Platform::Error& error) override {
        note(QStringLiteral("error"), file, 0, error);
    }
    QString fileReceiverDestinationFolder() const override { return folder; }

    // Runs of progress reports collapse into one, as their number depends on how the data arrives:
    // will, progress, progress, did becomes will, progress, did. Other kinds are kept even when
    // repeated.
    QStringList kinds() const {
        QStringList out;
        for (const Event& event : events) {
            if (out.isEmpty() || out.last() != event.kind ||
                event.kind != QLatin1String("progress"))
                out.append(event.kind);
        }
        return out;
    }
    // Judged by the latest report alone: true after did, cancel or error, false before the first
    // report and again once another file begins.
    bool ended() const {
        return !events.empty() && events.back().kind != QLatin1String("will") &&
               events.back().kind != QLatin1String("progress");
    }
};

} // namespace ConnectTest
