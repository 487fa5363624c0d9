#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Core/ObserverToken.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Platform {

class Clock;

// A preferences store: a dictionary of property-list values kept in an XML property-list
// file, with registered defaults beneath it. A key is looked up in the changes of this
// process not yet written, then in the file's contents as last read, then in the registered
// defaults, which live in memory only and are never written.
//
// Writes are visible at once and collected: shortly after the first of them the store locks
// the file against the other process, re-reads it, puts its own changes on top and replaces
// it in one step, so keys the other process wrote in the meantime are kept. A store shared by
// an app group also watches the file's folder and tells its observers about the keys the other
// process changed.
//
// A damaged file (unreadable, not a property list, or without a dictionary at its root) counts
// as empty: it is renamed once to "<name>.corrupt-<UTC time>", which is logged, and writing
// goes on as usual with a new file.
//
// Every member may be called from any thread.
class UserDefaults {
public:
    enum class Sharing {
        // The process's own domain; only this process writes it.
        Private,
        // A store that both applications of the app group open on the same file.
        AppGroup,
    };

    struct Change {
        QString key;
        QVariant oldValue; // invalid for none
        QVariant newValue;
        // True when the other process made the change.
        bool fromOtherProcess = false;
    };
    using Observer = std::function<void(const Change&)>;

    // How long writes are collected before the file is written.
    static constexpr std::chrono::milliseconds kCoalescingDelay{100};

    // The process's own domain: $XDG_CONFIG_HOME/<bundle identifier>.plist, made on first use
    // and kept for the life of the process.
    static UserDefaults& standardUserDefaults();
    static QString standardPath();

    // Opens the store kept in `filePath`, creating its folder. The file itself is written with
    // the first change. `clock` times the collection of writes.
    explicit UserDefaults(const QString& filePath, Sharing sharing = Sharing::Private);
    UserDefaults(const QString& filePath, Sharing sharing, Clock& clock);
    // Writes what is still pending.
    virtual ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    QString filePath() const;
    Sharing sharing() const;
    // Whether the file existed when the store opened.
    bool wasPreExisting() const;

    // Replaces the registered defaults of the given keys; other keys keep theirs.
    void registerDefaults(const QVariantMap& defaults);
    QVariantMap registeredDefaults() const;

    // Values the command line gave as "-key value" (the argument domain): above every other
    // layer, never written, gone with the process.
    void setArgumentDomain(const QVariantMap& values);
    // The "-key value" pairs of a command line, as texts ("--" options are not keys); a key
    // without its value is an error.
    static std::optional<QVariantMap> parseArguments(const QStringList& arguments,
                                                     Error* error = nullptr);

    // The value, or an invalid QVariant when the key has none in any layer.
    QVariant objectForKey(const QString& key) const;
    // A number or boolean; a text that reads as one ("YES", "true", "1"). Otherwise false.
    bool boolForKey(const QString& key) const;
    // A number, boolean or numeric text, else 0.
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    float floatForKey(const QString& key) const;
    // A text, or a number as text; otherwise the null QString.
    QString stringForKey(const QString& key) const;
    // These answer only for a value of their own kind, else an empty value.
    QVariantList arrayForKey(const QString& key) const;
    QStringList stringArrayForKey(const QString& key) const; // only when every item is text
    QVariantMap dictionaryForKey(const QString& key) const;
    QByteArray dataForKey(const QString& key) const;
    // Every key with its value, registered defaults included.
    QVariantMap dictionaryRepresentation() const;

    // Stores a property-list value; an invalid QVariant removes the key. A value that is not
    // a property-list value is rejected with an invalid-argument error and changes nothing.
    bool setObject(const QVariant& value, const QString& key, Error* error = nullptr);
    void setBool(bool value, const QString& key);
    void setInteger(qint64 value, const QString& key);
    void setDouble(double value, const QString& key);
    // The key then reads as its registered default (or none) until it is set again.
    void removeObjectForKey(const QString& key);

    // Writes pending changes now and reads what the other process wrote; false when the file
    // could not be written (the changes stay pending).
    bool synchronize(Error* error = nullptr);

    // Tells `observer` about every change of the key's value: changes made in this process
    // at once, on the thread that made them; changes of the other process on the main queue.
    ObserverToken addObserver(const QString& key, Observer observer);

    // How many times this store has written its file; for tests and diagnostics.
    int fileWriteCount() const;

    // Posted on the default centre, with this store as the object, for each key the other
    // process changed; user info "key" and "value" (absent when the key has no value now).
    static constexpr const char* kDidChangeNotification = "NSUserDefaultsDidChangeNotification";

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace Platform
