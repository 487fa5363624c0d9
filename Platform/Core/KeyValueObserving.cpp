// Key-value coding and observation of Platform::Object.

#include "Platform/Core/EveryKeyObservation.h"
#include "Platform/Core/KeyChangeCount.h"
#include "Platform/Core/KeySetObservation.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Object.h"
#include "Platform/Core/PropertyTable.h"

#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <optional>

#include <vector>

namespace Platform {

namespace {

// One observer's subscription on one object, in one of three forms: a key path split into `key`
// and `rest`, every key, or a set of keys. The owner's Observation holds the shared reference;
// tokens and inner handlers hold weak ones, so erasing a registration from the list is enough to
// end it.
struct Registration {
    // Identity for removeObserver. It stays null for registrations made through observe,
    // observeEveryKey and observeKeys, which are ended through their token instead.
    const void* observer = nullptr;
    QString keyPath;
    QString key;  // the first component, the key observed on this object
    QString rest; // the remainder of the path, observed on the value of `key`
    KeyValueObservingOptions options = 0;
    KeyValueObserver handler;
    // Set once by remove and checked before each handler call, because a notice under way still
    // holds pointers to registrations that an earlier handler may have removed.
    bool removed = false;
    // Hears every key's changes (observeEveryKey); `key` is empty.
    bool everyKey = false;
    // Hears the changes of each of `keys` as a registration of that key would (observeKeys);
    // `key` is empty.
    bool keySet = false;
    QSet<QString> keys;
    // Old values taken at each pending willChange, popped by the matching didChange.
    std::vector<QVariant> pendingOld;
    // For a path with a `rest`, the subscription on the current value of `key`; attachInner
    // replaces it whenever that value may have changed.
    ObserverToken inner;
    // Lets attachInner, which gets a plain reference, hand out a weak pointer to this
    // registration. It must be set before attachInner runs.
    std::weak_ptr<Registration> self;
    // The observed key's entry in the owner's property table, none for other keys.
    const PropertyTable::Property* property = nullptr;
};

using RegistrationRef = std::shared_ptr<Registration>;

// Whether the registration counts as an observer of `key` (an every-key one does not).
bool registrationObserves(const Registration& r, const QString& key) {
    return r.keySet ? r.keys.contains(key) : (!r.everyKey && r.key == key);
}

QString pointerText(const void* pointer) {
    return QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(pointer), 0, 16);
}

// Turns an error into the failure result of the calling method. A caller that passes no Error gets
// the message logged instead, which is why internal reads whose failure doesn't matter pass a
// throwaway Error rather than null.
bool report(Error* out, Error error) {
    if (!out)
        log(QStringLiteral("%@"), error.description());
    return fail(out, std::move(error));
}

} // namespace

// An object's observation state, created on first need. It is shared so that a running delivery
// and the tokens can refer to it apart from the object's own member.
struct Object::Observation {
    struct Pending {
        QString key;
        QVariant old;
        bool hasOld = false;
    };

    Object* owner = nullptr;
    std::vector<RegistrationRef> registrations;
    // The old values of the willChange notices whose didChange is still to come.
    std::vector<Pending> pending;
    // Notices being delivered, and registrations removed meanwhile.
    int delivering = 0;
    std::vector<RegistrationRef> graveyard;
    // Every did-change, observed or not (countKeyChanges).
    quint64 changes = 0;

    // Tells first and last observers apart for observationOfKeyBegan and observationOfKeyEnded.
    // Callers ask before adding a registration or after erasing one, so that it doesn't count
    // itself.
    bool observesKey(const QString& key) const {
        return std::any_of(registrations.begin(), registrations.end(),
                           [&](const RegistrationRef& r) { return registrationObserves(*r, key); });
    }
};

// The observation machinery's access to an object's private state.
struct KeyValueAccess {
    static Object::Observation& observation(Object& owner) {
        if (!owner.m_observation) {
            owner.m_observation = std::make_shared<Object::Observation>();
            owner.m_observation->owner = &owner;
        }
        return *owner.m_observation;
    }

    static const std::shared_ptr<Object::Observation>& observationRef(Object& owner) {
        observation(owner);
        return owner.m_observation;
    }

    static quint64 keyChangeCount(const Object& owner) {
        return owner.m_observation ? owner.m_observation->changes : 0;
    }

    // Moves the inner subscription to the object that `key` holds now. For "a.b.c" the owner
    // observes "a" and asks its value to observe "b.c", which splits again at the next object. The
    // old subscription goes first, even when the new value is null or no object, so a replaced
    // object no longer reports here.
    static void attachInner(Object& owner, Registration& r) {
        r.inner.remove();
        if (r.rest.isEmpty())
            return;
        Error ignored;
        ObjectRef value = objectFromVariant(owner.valueForKey(r.key, &ignored));
        if (!value)
            return;
        // The registration owns the inner token, whose subscription keeps this handler; a strong
        // reference here would tie them in a cycle.
        std::weak_ptr<Registration> weak = r.self;
        Object* ownerPointer = &owner;
        // Initial is masked out because this also runs after each change of `key`, and every such
        // move would otherwise send an extra initial notice.
        r.inner = value->observe(r.rest, r.options & ~KeyValueObservingInitial,
                                 [weak, ownerPointer](const KeyValueChange& change) {
                                     auto reg = weak.lock();
                                     if (!reg || reg->removed)
                                         return;
                                     // The inner object reports its own path and itself. The
                                     // observer registered the full path on the owner, so both are
                                     // put back while the values pass through unchanged.
                                     KeyValueChange outer = change;
                                     outer.keyPath = reg->keyPath;
                                     outer.object = ownerPointer;
                                     reg->handler(outer);
                                 });
    }

    static RegistrationRef add(Object& owner, const void* observer, const QString& keyPath,
                               KeyValueObservingOptions options, KeyValueObserver handler) {
        observation(owner);
        auto r = std::make_shared<Registration>();
        r->observer = observer;
        r->keyPath = keyPath;
        // Only the first dot splits: "a.b.c" gives key "a" and rest "b.c", and a path without a
        // dot gives an empty rest.
        const qsizetype dot = keyPath.indexOf(QLatin1Char('.'));
        r->key = dot < 0 ? keyPath : keyPath.left(dot);
        if (const auto* property = owner.propertyTable().find(r->key)) {
            // Taking the table's own string lets snapshot match by pointer in the usual case, and
            // keeping the entry lets currentValue skip the lookup.
            r->key = property->key;
            r->property = property;
        }
        r->rest = dot < 0 ? QString() : keyPath.mid(dot + 1);
        r->options = options;
        r->handler = std::move(handler);
        // Worked out before the registration joins the list, since afterwards observesKey would be
        // true for any key.
        const bool first = !owner.m_observation->observesKey(r->key);
        owner.m_observation->registrations.push_back(r);
        if (first)
            owner.observationOfKeyBegan(r->key);
        r->self = r;
        attachInner(owner, *r);
        // Sent after the registration is in place, so the handler may already change the key or
        // remove its observer. Without the New option the notice still comes, but carries no
        // value.
        if (options & KeyValueObservingInitial) {
            KeyValueChange change;
            change.keyPath = keyPath;
            change.object = &owner;
            if (options & KeyValueObservingNew) {
                Error ignored;
                change.newValue = owner.valueForKeyPath(keyPath, &ignored);
            }
            r->handler(change);
        }
        return r;
    }

    static RegistrationRef addEveryKey(Object& owner, KeyValueObservingOptions options,
                                       KeyValueObserver handler) {
        observation(owner);
        auto r = std::make_shared<Registration>();
        r->everyKey = true;
        // Only Prior is kept, so every-key observers never cause old or new values to be read.
        // They learn which key changed from the change's keyPath. No key counts as newly observed
        // because of them.
        r->options = options & KeyValueObservingPrior;
        r->handler = std::move(handler);
        r->self = r;
        owner.m_observation->registrations.push_back(r);
        return r;
    }

    static RegistrationRef addKeys(Object& owner, const QSet<QString>& keys,
                                   KeyValueObservingOptions options, KeyValueObserver handler) {
        observation(owner);
        auto r = std::make_shared<Registration>();
        r->keySet = true;
        // Initial is dropped, so a set of keys sends nothing at registration time.
        r->options =
            options & (KeyValueObservingNew | KeyValueObservingOld | KeyValueObservingPrior);
        r->handler = std::move(handler);
        r->self = r;
        r->keys = keys;
        auto& registrations = owner.m_observation->registrations;
        // The new registration is last in the list, so the search below stops one short of the end
        // to look only at the others.
        registrations.push_back(r);
        // Without other registrations (an object joining a document) every key is a first.
        for (const QString& key : keys)
            if (registrations.size() == 1 ||
                std::none_of(registrations.begin(), registrations.end() - 1,
                             [&](const RegistrationRef& other) {
                                 return registrationObserves(*other, key);
                             }))
                owner.observationOfKeyBegan(key);
        return r;
    }

    // A token that removes the registration, harmless once either side is gone.
    static ObserverToken token(const std::shared_ptr<Object::Observation>& owner,
                               const RegistrationRef& r) {
        std::weak_ptr<Object::Observation> observation = owner;
        std::weak_ptr<Registration> weak = r;
        return ObserverToken([observation, weak] {
            auto o = observation.lock();
            auto reg = weak.lock();
            if (o && reg)
                remove(o, reg);
        });
    }

    // Ends a registration once; a second call, as from a token after removeObserver, returns at
    // the flag. Keys are reported as ended only after the erase, when observesKey sees just the
    // registrations that remain.
    static void remove(const std::shared_ptr<Object::Observation>& observation,
                       const RegistrationRef& r) {
        if (r->removed)
            return;
        r->removed = true;
        r->inner.remove();
        // Deliveries in progress walk raw pointers, so the object must outlive them even though it
        // leaves the list at once.
        if (observation->delivering > 0)
            observation->graveyard.push_back(r);
        std::erase(observation->registrations, r);
        if (r->keySet) {
            for (const QString& key : std::as_const(r->keys))
                if (!observation->observesKey(key))
                    observation->owner->observationOfKeyEnded(key);
        } else if (!r->everyKey && !observation->observesKey(r->key)) {
            observation->owner->observationOfKeyEnded(r->key);
        }
    }

    // Registrations of `key` at the moment a notice starts. Raw pointers stay valid while
    // the notice is delivered: a registration removed meanwhile waits in the graveyard.
    using Snapshot = QVarLengthArray<Registration*, 16>;

    static bool snapshot(Object::Observation& o, const QString& key, Snapshot* regs) {
        // Keys are interned to the property table's strings, so most comparisons end at
        // the pointer.
        for (const auto& r : o.registrations)
            if (r->everyKey || (r->keySet && r->keys.contains(key)) ||
                (r->key.size() == key.size() &&
                 (r->key.constData() == key.constData() || r->key == key)))
                regs->append(r.get());
        return !regs->isEmpty();
    }

    // Reads through the property entry of the first registration that has one. Every-key and
    // key-set registrations carry none, so with only those the value comes from valueForKey.
    static QVariant currentValue(const Object& owner, const QString& key, const Snapshot& regs) {
        for (const Registration* r : regs)
            if (r->property)
                return r->property->get(owner);
        Error ignored;
        return owner.valueForKey(key, &ignored);
    }

    // The key is announced before its dependents, and didChange goes through them backwards with
    // the key last, so the two halves nest like brackets: will a, will b, will c, then did c, did
    // b, did a.
    static void willChange(Object& owner, const QString& key, const QStringList& dependents) {
        will(owner, key);
        for (const QString& dependent : dependents)
            will(owner, dependent);
    }

    static void didChange(Object& owner, const QString& key, const QStringList& dependents) {
        for (auto it = dependents.crbegin(); it != dependents.crend(); ++it)
            did(owner, *it);
        did(owner, key);
    }

    // Deliveries nest when a handler changes another key, so the graveyard is emptied only when
    // the outermost one ends; an inner one may not free what an outer one still points to.
    static void endDelivery(Object::Observation& o) {
        if (--o.delivering == 0)
            o.graveyard.clear();
    }

    // One change record per combination of the values asked for, made on first use, so
    // each value is copied once however many observers there are.
    struct Changes {
        const QString& key;
        Object* object;
        bool isPrior;
        const QVariant* newValue;
        const QVariant* oldValue;
        std::optional<KeyValueChange> made[4];

        // Bit 0 of the index stands for a new value and bit 1 for an old one, each set only if it
        // is both asked for and available. In a prior notice newValue is null, so options New and
        // Old together give index 2, a record with the old value alone.
        const KeyValueChange& forOptions(KeyValueObservingOptions options) {
            const int index = ((options & KeyValueObservingNew) && newValue ? 1 : 0) |
                              ((options & KeyValueObservingOld) && oldValue ? 2 : 0);
            auto& change = made[index];
            if (!change) {
                change.emplace();
                change->keyPath = key;
                change->object = object;
                change->isPrior = isPrior;
                if (index & 1)
                    change->newValue = *newValue;
                if (index & 2)
                    change->oldValue = *oldValue;
            }
            return *change;
        }
    };

    // Sends the notices before a change and stores what did will need after it. Old values must be
    // read here, as the setter is about to replace them. With no one listening to the key nothing
    // is stored, and did copes with the missing entry.
    static void will(Object& owner, const QString& key) {
        Snapshot regs;
        if (!snapshot(*owner.m_observation, key, &regs))
            return;
        const auto keep = owner.m_observation; // a handler may drop the last registration
        Object::Observation& o = *keep;
        bool wantsOld = false;
        // Path registrations are left out: they need the value at the end of their path, which is
        // read for each of them below.
        for (Registration* r : regs)
            wantsOld = wantsOld || (r->rest.isEmpty() && (r->options & KeyValueObservingOld));
        Error ignored;
        QVariant old;
        if (wantsOld)
            old = currentValue(owner, key, regs);
        // Stored even when no old value was wanted, so that nested changes of one key still pair
        // up correctly; hasOld then keeps did from reporting the empty value as an old one.
        o.pending.push_back({key, old, wantsOld});
        ++o.delivering;
        Changes prior{key, &owner, true, nullptr, wantsOld ? &old : nullptr, {}};
        for (Registration* r : regs) {
            if (r->removed)
                continue;
            if (r->rest.isEmpty()) {
                if (r->options & KeyValueObservingPrior)
                    r->handler(prior.forOptions(r->options));
                continue;
            }
            QVariant value;
            if (r->options & KeyValueObservingOld)
                value = owner.valueForKeyPath(r->keyPath, &ignored);
            // Pushed whether or not Old was asked for, since did pops one entry per change and the
            // two must stay in step. It also comes before the prior notice, whose handler may
            // start a nested change of the same key.
            r->pendingOld.push_back(value);
            if (r->options & KeyValueObservingPrior) {
                KeyValueChange change;
                change.keyPath = r->keyPath;
                change.object = &owner;
                change.oldValue = std::move(value);
                change.isPrior = true;
                r->handler(change);
            }
        }
        endDelivery(o);
    }

    // Sends the notices after a change. It pairs with the latest will of the same key, then reads
    // the new value once for all direct registrations that want it.
    static void did(Object& owner, const QString& key) {
        Object::Observation& o = *owner.m_observation;
        QVariant old;
        bool hasOld = false;
        // The search runs from the back so that the innermost change of a key ends first. The
        // entry is taken out before looking for listeners, because the last one may have been
        // removed since will stored it.
        for (auto it = o.pending.rbegin(); it != o.pending.rend(); ++it) {
            if (it->key == key) {
                old = std::move(it->old);
                hasOld = it->hasOld;
                // Turns the reverse iterator into a forward one to the same element. With pending
                // keys a, b, a, a did for a erases index 2 and leaves a, b.
                o.pending.erase(std::next(it).base());
                break;
            }
        }
        Snapshot regs;
        if (!snapshot(o, key, &regs))
            return;
        const auto keep = owner.m_observation;
        bool wantsNew = false;
        for (Registration* r : regs)
            wantsNew = wantsNew || (r->rest.isEmpty() && (r->options & KeyValueObservingNew));
        Error ignored;
        QVariant current;
        if (wantsNew)
            current = currentValue(owner, key, regs);
        ++o.delivering;
        Changes after{key, &owner, false, wantsNew ? &current : nullptr, hasOld ? &old : nullptr,
                      {}};
        for (Registration* r : regs) {
            if (r->removed)
                continue;
            if (r->rest.isEmpty()) {
                r->handler(after.forOptions(r->options));
                continue;
            }
            // The change may have put another object at `key`, so the inner subscription moves
            // before the observer is told; its handler can then change the new object and hear of
            // it.
            attachInner(owner, *r);
            if (r->removed)
                continue;
            KeyValueChange change;
            change.keyPath = r->keyPath;
            change.object = &owner;
            // Empty when the registration was added between will and did; the observer then gets
            // no old value.
            if (!r->pendingOld.empty()) {
                change.oldValue = std::move(r->pendingOld.back());
                r->pendingOld.pop_back();
            }
            if (r->options & KeyValueObservingNew)
                change.newValue = owner.valueForKeyPath(r->keyPath, &ignored);
            r->handler(change);
        }
        endDelivery(o);
    }
};

// An empty table, so that an object without properties of its own answers each key through the
// undefined-key methods.
const PropertyTable& Object::propertyTable() const {
    static const PropertyTable empty;
    return empty;
}

QVariant Object::valueForKey(const QString& key, Error* error) const {
    if (const auto* property = propertyTable().find(key))
        return property->get(*this);
    return valueForUndefinedKey(key, error);
}

// Sets one key through the property table: checks that it can be written, brings the value to the
// property's type, then wraps the setter in will and did notices for the key and the keys it
// affects. A refused value returns before any notice goes out.
bool Object::setValue(const QVariant& value, const QString& key, Error* error) {
    const auto* property = propertyTable().find(key);
    if (!property)
        return setValueForUndefinedKey(value, key, error);
    if (!property->set)
        return report(error,
                      {QString::fromLatin1(kKeyValueErrorDomain), KeyValueReadOnlyKey,
                       format(QStringLiteral("The key %@ of %@ is read-only."), key, className())});
    // The common case, a value of the property's own kind, needs no converted copy.
    QVariant converted;
    // Object references always go through convert, even when the value already has the ObjectRef
    // type.
    const bool sameKind = property->type.isValid() && value.metaType() == property->type &&
                          property->type != QMetaType::fromType<ObjectRef>();
    if (!sameKind && !property->convert(value, &converted))
        return report(error,
                      {QString::fromLatin1(kKeyValueErrorDomain), KeyValueWrongKind,
                       format(QStringLiteral("The key %@ of %@ does not take a value of type %@."),
                              key, className(),
                              QString::fromLatin1(value.isValid() ? value.typeName() : "null"))});
    const QVariant& accepted = sameKind ? value : converted;
    // Such a setter is left to send its own notices; wrapping it here as well would report the
    // change twice.
    if (property->notifiesItself) {
        property->set(*this, accepted);
        return true;
    }
    // Read once before the setter, so that a change announced by willChange gets its didChange
    // even if a handler removes the last registration in between.
    const bool observed = m_observation && !m_observation->registrations.empty();
    if (observed)
        KeyValueAccess::willChange(*this, property->key, property->affected);
    property->set(*this, accepted);
    if (m_observation)
        ++m_observation->changes;
    // Entries still pending from an enclosing change also lead here without observers, so that did
    // can clear the one that matches this key.
    if (observed || (m_observation && !m_observation->pending.empty()))
        KeyValueAccess::didChange(*this, property->key, property->affected);
    return true;
}

QVariant Object::valueForUndefinedKey(const QString& key, Error* error) const {
    report(error, {QString::fromLatin1(kKeyValueErrorDomain), KeyValueUndefinedKey,
                   format(QStringLiteral("%@ has no key %@."), className(), key)});
    return {};
}

bool Object::setValueForUndefinedKey(const QVariant&, const QString& key, Error* error) {
    return report(error, {QString::fromLatin1(kKeyValueErrorDomain), KeyValueUndefinedKey,
                          format(QStringLiteral("%@ has no key %@."), className(), key)});
}

void Object::observationOfKeyBegan(const QString&) {}
void Object::observationOfKeyEnded(const QString&) {}

static Error notTraversable(const QString& keyPath, const QString& key) {
    return {QString::fromLatin1(kKeyValueErrorDomain), KeyValueNotTraversable,
            format(QStringLiteral("The key path %@ cannot pass through the value of %@."), keyPath,
                   key)};
}

// Walks the path one key at a time through objects, dictionaries and lists. A null or missing
// value on the way ends the walk with an invalid variant and no error; a value of another kind,
// such as a number, is reported as not traversable.
QVariant Object::valueForKeyPath(const QString& keyPath, Error* error) const {
    if (!keyPath.contains(QLatin1Char('.')))
        return valueForKey(keyPath, error);
    const QStringList keys = keyPath.split(QLatin1Char('.'));
    QVariant value = valueForKey(keys.first(), error);
    for (qsizetype i = 1; i < keys.size(); ++i) {
        if (error && !error->isNull())
            return {};
        if (!value.isValid())
            return {};
        if (value.metaType() == QMetaType::fromType<ObjectRef>()) {
            ObjectRef object = objectFromVariant(value);
            if (!object)
                return {};
            value = object->valueForKey(keys[i], error);
        } else if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
            value = value.toMap().value(keys[i]);
        } else if (value.metaType() == QMetaType::fromType<QVariantList>()) {
            // A list answers the list of its elements' values.
            const QString rest = keys.mid(i).join(QLatin1Char('.'));
            // Each object in the list resolves the whole remaining path itself: for
            // "items.frame.x" it is asked for "frame.x", which is why the result returns straight
            // from here. Elements that are neither object nor dictionary add an invalid value, so
            // answers keep the positions of their elements.
            QVariantList values;
            for (const QVariant& element : value.toList()) {
                if (ObjectRef object = objectFromVariant(element))
                    values.append(object->valueForKeyPath(rest, error));
                else if (element.metaType() == QMetaType::fromType<QVariantMap>())
                    values.append(element.toMap().value(keys[i]));
                else
                    values.append(QVariant());
                if (error && !error->isNull())
                    return {};
            }
            return values;
        } else {
            report(error, notTraversable(keyPath, keys[i - 1]));
            return {};
        }
    }
    return value;
}

// `map` with `value` stored at the path keys[from...], inner dictionaries made as needed.
static bool setInMap(QVariantMap& map, const QStringList& keys, qsizetype from,
                     const QVariant& value) {
    // The last key stores the value; the levels above then put their changed copies back. For the
    // keys a, b, c starting at 1 in an empty map, the result is b holding a map with c.
    if (from == keys.size() - 1) {
        map.insert(keys[from], value);
        return true;
    }
    QVariant inner = map.value(keys[from]);
    // Refuses to replace a plain value with a dictionary. The false return passes up before any
    // insert, so `map` is left as it was.
    if (inner.isValid() && inner.metaType() != QMetaType::fromType<QVariantMap>())
        return false;
    QVariantMap innerMap = inner.toMap();
    if (!setInMap(innerMap, keys, from + 1, value))
        return false;
    map.insert(keys[from], innerMap);
    return true;
}

// Follows objects as far as they go and sets the last key on the last one. Dictionaries are
// values, so at the first one the rest of the path is applied to a copy, which is then set whole
// on the object that holds it.
bool Object::setValueForKeyPath(const QVariant& value, const QString& keyPath, Error* error) {
    if (!keyPath.contains(QLatin1Char('.')))
        return setValue(value, keyPath, error);
    const QStringList keys = keyPath.split(QLatin1Char('.'));
    ObjectRef holder; // keeps an intermediate object alive while it is changed
    Object* object = this;
    for (qsizetype i = 0; i < keys.size() - 1; ++i) {
        Error readError;
        QVariant step = object->valueForKey(keys[i], &readError);
        if (!readError.isNull())
            return report(error, readError);
        if (step.metaType() == QMetaType::fromType<ObjectRef>()) {
            holder = objectFromVariant(step);
            if (!holder)
                return report(error, notTraversable(keyPath, keys[i]));
            object = holder.get();
            continue;
        }
        // A missing value counts as an empty dictionary. In "style.font.size", with style an
        // object and font a dictionary, size goes into a copy of font and style gets the new font,
        // so its observers see a change of font.
        if (!step.isValid() || step.metaType() == QMetaType::fromType<QVariantMap>()) {
            QVariantMap map = step.toMap();
            if (!setInMap(map, keys, i + 1, value))
                return report(error, notTraversable(keyPath, keys[i]));
            return object->setValue(map, keys[i], error);
        }
        return report(error, notTraversable(keyPath, keys[i]));
    }
    return object->setValue(value, keys.last(), error);
}

// First half of a manual notice; call it before the value changes and follow it with
// didChangeValueForKey for the same key, since old values are read here.
void Object::willChangeValueForKey(const QString& key) {
    if (!m_observation || m_observation->registrations.empty())
        return;
    KeyValueAccess::willChange(*this, key, propertyTable().keysAffectedBy(key));
}

void Object::didChangeValueForKey(const QString& key) {
    if (!m_observation)
        return;
    // Counted before the early return, so changes that no one observes count too.
    ++m_observation->changes;
    // An observer removed since the will may have left an entry behind; returning on empty
    // registrations alone would leave it to be matched with a later change.
    if (m_observation->registrations.empty() && m_observation->pending.empty())
        return;
    KeyValueAccess::didChange(*this, key, propertyTable().keysAffectedBy(key));
}

ObserverToken observeEveryKey(Object& object, KeyValueObservingOptions options,
                              KeyValueObserver handler) {
    RegistrationRef r = KeyValueAccess::addEveryKey(object, options, std::move(handler));
    return KeyValueAccess::token(KeyValueAccess::observationRef(object), r);
}

ObserverToken observeKeys(Object& object, const QSet<QString>& keys,
                          KeyValueObservingOptions options, KeyValueObserver handler) {
    RegistrationRef r = KeyValueAccess::addKeys(object, keys, options, std::move(handler));
    return KeyValueAccess::token(KeyValueAccess::observationRef(object), r);
}

ObserverToken Object::observe(const QString& keyPath, KeyValueObservingOptions options,
                              KeyValueObserver handler) {
    // The token function takes m_observation by reference, so it sees the state that add creates
    // on the first observation, whichever argument is evaluated first.
    return KeyValueAccess::token(
        m_observation, KeyValueAccess::add(*this, nullptr, keyPath, options, std::move(handler)));
}

void Object::addObserver(const void* observer, const QString& keyPath,
                         KeyValueObservingOptions options, KeyValueObserver handler) {
    KeyValueAccess::add(*this, observer, keyPath, options, std::move(handler));
}

bool Object::removeObserver(const void* observer, const QString& keyPath) {
    if (!m_observation)
        return false;
    auto& regs = m_observation->registrations;
    // Searches from the newest, so an observer registered twice for one path loses its latest
    // registration first, one per call. A null observer matches nothing, which leaves token-based
    // registrations alone.
    for (auto it = regs.rbegin(); it != regs.rend(); ++it) {
        if ((*it)->observer == observer && observer && (*it)->keyPath == keyPath) {
            // A copy, because remove erases the list element that the iterator points to.
            RegistrationRef r = *it;
            auto keep = m_observation;
            KeyValueAccess::remove(keep, r);
            return true;
        }
    }
    return false;
}

void Object::safeRemoveObserver(const void* observer, const QString& keyPath) {
    if (!removeObserver(observer, keyPath))
        log(QStringLiteral("*** safeRemoveObserver exception ***  - tried to remove observer, "
                           "self = %@, object = %@, keypath = %@"),
            description(), pointerText(observer), keyPath);
}

// Creates the observation state if there is none, which is what starts the counting; until then
// didChangeValueForKey and setValue have nowhere to count, and keyChangeCount answers 0.
quint64 countKeyChanges(Object& object) {
    return KeyValueAccess::observation(object).changes;
}

quint64 keyChangeCount(const Object& object) {
    return KeyValueAccess::keyChangeCount(object);
}

// An every-key or key-set registration counts as one, however many keys it hears.
int Object::observationCount() const {
    return m_observation ? int(m_observation->registrations.size()) : 0;
}

} // namespace Platform
