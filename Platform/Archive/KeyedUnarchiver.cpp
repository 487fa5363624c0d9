/*
 * Turns the bytes of a keyed archive back into values and objects. A read parses the property
 * list, checks its header, makes "$top" the bottom of a stack of open entries and decodes the key
 * "root" from it. Keyed decode calls look in the topmost entry; a reference found there goes
 * through decodeReference to decodeEntry, which pushes the referenced entry, lets a value coder or
 * a registered class read its keys through this same coder, and pops it. Results are cached by
 * reference number, so shared objects stay shared. The first error is kept and stops further
 * decoding, so callers may read several keys and check for failure once at the end.
 */
#include "Platform/Archive/KeyedUnarchiver.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/ArchivePlaceholder.h"
#include "Platform/Archive/BraceStrings.h"
#include "Platform/Archive/ValueCoders.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/PropertyList.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Platform {

struct KeyedUnarchiver::Impl {
    Options options;
    // The raw "$objects" table. A reference is an index into it, and entries are decoded only when
    // something refers to them.
    QVariantList objects;
    // Finished results by reference number, plus objects whose keys are still being read. A second
    // reference to the same number gets the same object, not a second copy.
    QHash<quint64, QVariant> decoded;
    // Numbers being read for which there is no result to hand out yet. Meeting one of them again
    // is a cycle that cannot be resolved.
    QSet<quint64> inProgress;
    QSet<quint64> ancestors;       // objects whose keys are being read, by reference
    std::vector<QVariantMap> open; // the objects whose keys are being read, innermost last
    Error error;
    bool failed = false;
    // Running total over the whole read, never reset between images.
    qint64 imagePixels = 0;

    // The returned map lives inside the vector, and decoding a nested object pushes to that vector
    // and may move it. Callers therefore copy the value they want before they decode further.
    const QVariantMap& current() const {
        static const QVariantMap empty;
        return open.empty() ? empty : open.back();
    }
};

namespace {

// Compares the exact stored type, so an ordinary integer is not taken for a reference.
bool isUid(const QVariant& v) {
    return v.metaType() == QMetaType::fromType<PropertyListUid>();
}

// Bools count as numbers, so a stored true reads as 1 through decodeInt64, and a stored 2 reads as
// true through decodeBool.
bool isNumber(const QVariant& v) {
    const int t = v.metaType().id();
    return t == QMetaType::LongLong || t == QMetaType::Double || t == QMetaType::Bool;
}

// XML property lists keep each reference as a dictionary with the single key "CF$UID".
QVariant withXmlReferences(const QVariant& value) {
    // Rebuilds the tree bottom up through lists and dictionaries, so that the rest of the reader
    // sees one form of reference whichever format the data came in.
    if (value.metaType().id() == QMetaType::QVariantList) {
        QVariantList list = value.toList();
        for (QVariant& item : list)
            item = withXmlReferences(item);
        return list;
    }
    if (value.metaType().id() != QMetaType::QVariantMap)
        return value;
    QVariantMap map = value.toMap();
    const QVariant uid = map.value(QStringLiteral("CF$UID"));
    // The dictionary must hold this key alone, with a non-negative integer: {"CF$UID": 5} becomes
    // reference 5, while {"CF$UID": -1}, or the same key beside another one, stays a dictionary. A
    // negative number cast to quint64 would turn into a huge index.
    if (map.size() == 1 && uid.metaType().id() == QMetaType::LongLong && uid.toLongLong() >= 0)
        return QVariant::fromValue(PropertyListUid{static_cast<quint64>(uid.toLongLong())});
    for (auto it = map.begin(); it != map.end(); ++it)
        it.value() = withXmlReferences(it.value());
    return map;
}

} // namespace

KeyedUnarchiver::KeyedUnarchiver() : d(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to destroy it, and the header only
// declares that type.
KeyedUnarchiver::~KeyedUnarchiver() = default;

QSet<QString> KeyedUnarchiver::platformValueClasses() {
    return ValueCoders::classNames();
}

// The result has three outcomes: no value at all on failure, an invalid QVariant when the root is
// a nil reference, and otherwise the root itself. A caller must test the optional before the
// QVariant inside it.
std::optional<QVariant> KeyedUnarchiver::unarchivedObject(const QByteArray& data,
                                                          const Options& options, Error* error) {
    KeyedUnarchiver coder;
    coder.d->options = options;
    Error parseError;
    std::optional<QVariant> plist;
    PropertyListFormat format{};
    plist = PropertyList::parse(data, &parseError, &format);
    if (plist && format == PropertyListFormat::Xml)
        plist = withXmlReferences(*plist); // depth and size already bounded by the parser
    if (!plist) {
        coder.fail(NotAnArchive,
                   QStringLiteral("The data is not a keyed archive: %1").arg(parseError.message));
    } else {
        // toMap() gives an empty map for a property list of another kind, so these lookups do no
        // harm before the kind is checked below.
        const QVariantMap archive = plist->toMap();
        const QVariant top = archive.value(QStringLiteral("$top"));
        const QVariant objects = archive.value(QStringLiteral("$objects"));
        const QVariant version = archive.value(QStringLiteral("$version"));
        // All of the header must match before an object is touched. The version has to be an
        // integer: 100000 stored as a floating-point number is refused.
        if (plist->metaType().id() != QMetaType::QVariantMap ||
            archive.value(QStringLiteral("$archiver")).toString() !=
                QLatin1String("NSKeyedArchiver") ||
            version.metaType().id() != QMetaType::LongLong || version.toLongLong() != 100000 ||
            top.metaType().id() != QMetaType::QVariantMap ||
            objects.metaType().id() != QMetaType::QVariantList) {
            coder.fail(NotAnArchive, QStringLiteral("The data is not a keyed archive of version "
                                                    "100000 written by NSKeyedArchiver"));
        } else {
            coder.d->objects = objects.toList();
            // "$top" becomes the bottom of the stack, so "root" is read with the same keyed call
            // as any member. It stays there for the whole read and so counts as one level in the
            // nesting check.
            coder.d->open.push_back(top.toMap());
            if (!coder.containsValueForKey(QStringLiteral("root")))
                coder.fail(NotAnArchive, QStringLiteral("The keyed archive has no root object"));
            else if (options.refusesClassesOutsideAllowed)
                coder.refuseClassesOutsideAllowed();
        }
    }
    QVariant root;
    if (!coder.hasFailed())
        root = coder.decodeObject(QStringLiteral("root"));
    // A failure deep inside the tree also discards the root, so a partly read object graph is not
    // returned.
    if (coder.hasFailed()) {
        Platform::fail(error, coder.d->error);
        return std::nullopt;
    }
    return root;
}

void KeyedUnarchiver::refuseClassesOutsideAllowed() {
    // as_const keeps the loop from detaching the list, which would copy the table when its data is
    // shared.
    for (const QVariant& entry : std::as_const(d->objects)) {
        if (entry.metaType().id() != QMetaType::QVariantMap)
            continue;
        const QVariant name = entry.toMap().value(QStringLiteral("$classname"));
        // Only class descriptions carry "$classname"; object entries have "$class" instead and are
        // passed over.
        if (!name.isValid())
            continue;
        if (name.metaType().id() != QMetaType::QString) {
            fail(WrongKind, QStringLiteral("The archive has a class whose name is not a string"));
            return;
        }
        // The set is asked for the mapped name, as in decodeEntry, so an archive with a legacy
        // name passes when its present name is allowed. The message gives the name as it stands in
        // the archive.
        if (!d->options.allowedClasses.contains(
                ArchiveClassRegistry::mappedClassName(name.toString()))) {
            fail(ClassNotAllowed,
                 QStringLiteral("The archive names the class %1, which is not allowed here")
                     .arg(name.toString()));
            return;
        }
    }
}

// True also for a key that holds a nil reference, which decodeObject answers in the same way as an
// absent key.
bool KeyedUnarchiver::containsValueForKey(const QString& key) const {
    return d->current().contains(key);
}

QVariant KeyedUnarchiver::decodeObject(const QString& key) {
    if (d->failed)
        return {};
    const QVariant value = d->current().value(key);
    if (!value.isValid())
        return {};
    if (isUid(value))
        return decodeReference(value.value<PropertyListUid>().value);
    // Numbers, strings and bytes may stand directly under a key. A list or dictionary there is
    // refused; a list of references has to be read with decodeArrayOfObjects.
    if (isNumber(value) || value.metaType().id() == QMetaType::QString ||
        value.metaType().id() == QMetaType::QByteArray)
        return value;
    fail(WrongKind, QStringLiteral("The value for the key \"%1\" is not an object").arg(key));
    return {};
}

QVariant KeyedUnarchiver::decodeReference(quint64 uid) {
    // Reference 0 is the "$null" entry and means nil, so it answers an invalid QVariant without an
    // error.
    if (d->failed || uid == 0)
        return {};
    // In a table of 10 entries, references 1 to 9 go on and 10 is refused. The comparison is
    // unsigned, so a very large number cannot wrap to a negative index.
    if (uid >= static_cast<quint64>(d->objects.size())) {
        fail(BadReference, QStringLiteral("The archive refers to object %1 of %2")
                               .arg(uid)
                               .arg(d->objects.size()));
        return {};
    }
    const auto done = d->decoded.constFind(uid);
    if (done != d->decoded.cend())
        return *done;
    // Happens for values that exist only once all their members are read: if array 3 holds a
    // reference to 3, there is nothing to give back yet. Registered objects and placeholders that
    // keep their contents are already in the cache by now and were answered above.
    if (d->inProgress.contains(uid)) {
        fail(BadReference,
             QStringLiteral("Object %1 refers back to a value that is still being read").arg(uid));
        return {};
    }
    const QVariant& entry = d->objects.at(static_cast<qsizetype>(uid));
    switch (entry.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::QDateTime:
        // Plain values need no class and no caching, since the table itself holds the result.
        return entry;
    case QMetaType::QVariantMap:
        break;
    default:
        fail(WrongKind, QStringLiteral("Object %1 of the archive is of the wrong kind").arg(uid));
        return {};
    }
    // The stack has one entry for "$top" when the root is read, so an object at depth n finds n
    // entries here. With a limit of N, depth N is read and depth N + 1 fails, before recursion can
    // exhaust the call stack.
    if (static_cast<int>(d->open.size()) > Limits::kMaxArchiveNesting) {
        fail(TooDeep, QStringLiteral("Objects in the archive are nested more than %1 deep")
                          .arg(Limits::kMaxArchiveNesting));
        return {};
    }
    // The two sets part ways during decodeEntry. It drops the number from inProgress once an
    // object exists that others may refer to, but ancestors keeps it until all keys are read,
    // which is how decodePlaceholder recognises a reference to a container.
    d->inProgress.insert(uid);
    d->ancestors.insert(uid);
    QVariant result = decodeEntry(uid, entry.toMap());
    d->ancestors.remove(uid);
    d->inProgress.remove(uid);
    if (d->failed)
        return {};
    d->decoded.insert(uid, result);
    return result;
}

QVariant KeyedUnarchiver::decodeEntry(quint64 uid, const QVariantMap& entry) {
    const QVariant classRef = entry.value(QStringLiteral("$class"));
    // 0 serves as "no class" as well, because entry 0 is "$null" and cannot describe one. A
    // missing "$class" and one that is not a reference thus fail in the same way.
    const quint64 classUid = isUid(classRef) ? classRef.value<PropertyListUid>().value : 0;
    if (classUid == 0 || classUid >= static_cast<quint64>(d->objects.size())) {
        fail(BadReference, QStringLiteral("Object %1 has no class in the archive").arg(uid));
        return {};
    }
    const QVariantMap classDict = d->objects.at(static_cast<qsizetype>(classUid)).toMap();
    const QVariant classNameValue = classDict.value(QStringLiteral("$classname"));
    if (classNameValue.metaType().id() != QMetaType::QString) {
        fail(WrongKind, QStringLiteral("The class of object %1 has no name").arg(uid));
        return {};
    }
    const QString archivedName = classNameValue.toString();
    // From here on the mapped name decides everything: the coder, the registry lookup, the allowed
    // set and the name a placeholder carries.
    const QString name = ArchiveClassRegistry::mappedClassName(archivedName);

    const bool valueClass = ValueCoders::isValueClass(name);
    std::optional<ArchiveClass> modelClass;
    if (!valueClass)
        modelClass = ArchiveClassRegistry::lookup(name);
    // A registered class without both a make and a decode function cannot be read, so it is
    // treated like an unregistered one.
    const bool known = valueClass || (modelClass && modelClass->make && modelClass->decode);
    const bool allowed = d->options.allowedClasses.contains(name);
    // Placeholders stand in for refused classes as well as unknown ones. Without them, a class
    // that is both unknown and not allowed is reported as unknown.
    if (!known || !allowed) {
        if (d->options.placeholdersForUnknownClasses) {
            if (d->options.keepsPlaceholderContents)
                return decodePlaceholder(uid, entry, name,
                                         classDict.value(QStringLiteral("$classes")));
            // The members are not visited here, so errors in them go unnoticed unless something
            // else refers to them.
            const QVariant placeholder = toVariant(std::make_shared<ArchivePlaceholder>(name));
            return placeholder;
        }
        if (!known)
            fail(UnknownClass,
                 QStringLiteral("The archive holds an object of the unknown class %1").arg(name));
        else
            fail(ClassNotAllowed,
                 QStringLiteral("The archive holds an object of the class %1, which is not "
                                "allowed here")
                     .arg(name));
        return {};
    }

    // The coder or class reader below asks for its keys through this coder and must find this
    // entry on top. There is no return between this push and the pop; an unbalanced stack would
    // make the containing object read its remaining keys from the wrong entry.
    d->open.push_back(entry);
    QVariant result;
    if (valueClass) {
        result = ValueCoders::decode(name, *this);
    } else {
        ObjectRef object = modelClass->make();
        if (!object) {
            fail(DecodeFailed,
                 QStringLiteral("An object of the class %1 could not be made").arg(name));
        } else {
            result = toVariant(object);
            // Known before its keys are read, so that objects inside it can refer back to it.
            d->decoded.insert(uid, result);
            d->inProgress.remove(uid);
            // A nested object that refers back to this one receives it with only the keys read so
            // far, so a reader must not count on a back reference being complete. A reader that
            // returns false without giving an error gets the general one; a more exact error is
            // left in place.
            if (!modelClass->decode(*object, *this) && !d->failed)
                fail(DecodeFailed,
                     QStringLiteral("An object of the class %1 could not be read").arg(name));
        }
    }
    d->open.pop_back();
    return result;
}

namespace {

// Searches nested lists and dictionaries too. An empty list holds no reference, so
// decodePlaceholder keeps it as a plain value.
bool holdsReference(const QVariant& value) {
    if (isUid(value))
        return true;
    if (value.metaType().id() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        return std::any_of(list.cbegin(), list.cend(), holdsReference);
    }
    if (value.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        return std::any_of(map.cbegin(), map.cend(), holdsReference);
    }
    return false;
}

} // namespace

// Keeps an entry of an unreadable class member by member. References are decoded like any others,
// so their errors fail the read; the remaining values are stored as they are.
QVariant KeyedUnarchiver::decodePlaceholder(quint64 uid, const QVariantMap& entry,
                                            const QString& name, const QVariant& chain) {
    using Kind = ArchivePlaceholder::StoredValue::Kind;
    auto placeholder = std::make_shared<ArchivePlaceholder>(name);
    const QVariant result = toVariant(placeholder);
    // Known before its keys are read, so that members can refer back to it.
    d->decoded.insert(uid, result);
    d->inProgress.remove(uid);

    ArchivePlaceholder::Contents contents;
    for (const QVariant& link : chain.toList())
        if (link.metaType().id() == QMetaType::QString)
            contents.classes.append(link.toString());
    // A chain that is missing, or has lost a link that was not a string, is replaced as a whole:
    // ["A", 5] leaves one name out of two links and becomes the class name followed by NSObject.
    if (contents.classes.isEmpty() || contents.classes.size() != chain.toList().size())
        contents.classes = {name, QStringLiteral("NSObject")};
    // The archived chain may begin with a legacy name, while the placeholder carries the mapped
    // one. The list is never empty at this point.
    contents.classes.first() = name;

    // Turns false when a member cannot be represented. The loop still goes on, so the other
    // references are read and checked, but the placeholder then gets no contents rather than
    // incomplete ones.
    bool whole = true;
    // decodeArrayOfObjects below looks its key up in the topmost entry, and the nesting check
    // counts this level.
    d->open.push_back(entry);
    for (auto it = entry.cbegin(); it != entry.cend() && !d->failed; ++it) {
        if (it.key() == QLatin1String("$class"))
            continue;
        ArchivePlaceholder::StoredValue stored;
        stored.key = it.key();
        const QVariant& value = it.value();
        if (isUid(value)) {
            const quint64 target = value.value<PropertyListUid>().value;
            stored.kind = Kind::Reference;
            stored.value = decodeReference(target);
            // A reference to an object that contains this one is held weakly, so that a
            // parent and its placeholder do not keep each other alive.
            if (const ObjectRef holder = objectFromVariant(stored.value);
                holder && d->ancestors.contains(target)) {
                // If object 4 is being read and its member 7 is a placeholder that refers to 4,
                // the reference is kept weakly and the strong value is cleared. A placeholder that
                // refers to itself takes this path too, as its own number is among the ancestors.
                stored.kind = Kind::BackReference;
                stored.weakObject = holder;
                stored.value = {};
            }
        } else if (value.metaType().id() == QMetaType::QVariantList && holdsReference(value)) {
            const QVariantList list = value.toList();
            // A list that mixes references with other values, such as a reference beside a number,
            // has no stored kind to go into.
            if (!std::all_of(list.cbegin(), list.cend(), isUid)) {
                whole = false; // references nested in a form no archiver writes
                continue;
            }
            stored.kind = Kind::ReferenceArray;
            QVariantList members = decodeArrayOfObjects(it.key());
            for (qsizetype i = 0; i < members.size() && i < list.size(); ++i) {
                const ObjectRef holder = objectFromVariant(members.at(i));
                if (!holder || !d->ancestors.contains(list.at(i).value<PropertyListUid>().value))
                    continue;
                // Sized to the whole list so that positions agree in both. With references [7, 4]
                // read inside object 4, value holds object 7 and an empty slot, and weakMembers an
                // empty slot and object 4. A list without back references leaves weakMembers
                // empty.
                stored.weakMembers.resize(members.size());
                stored.weakMembers[i] = holder;
                members[i] = QVariant();
            }
            stored.value = members;
        } else if (holdsReference(value)) {
            whole = false;
            continue;
        } else {
            stored.value = value;
        }
        contents.values.append(stored);
    }
    d->open.pop_back();
    // Set only after all members are read, so a member that refers back meets the placeholder
    // before it has its contents.
    if (whole && !d->failed)
        placeholder->setContents(contents);
    return result;
}

// Follows at most one reference and returns the table entry undecoded, so an entry that is a
// dictionary reaches the caller as such and is refused there as the wrong kind. After a failure
// the answer is invalid, which the callers turn into their zero value.
QVariant KeyedUnarchiver::scalarForKey(const QString& key) {
    if (d->failed)
        return {};
    QVariant value = d->current().value(key);
    if (isUid(value)) {
        const quint64 uid = value.value<PropertyListUid>().value;
        if (uid >= static_cast<quint64>(d->objects.size())) {
            fail(BadReference, QStringLiteral("The archive refers to object %1 of %2")
                                   .arg(uid)
                                   .arg(d->objects.size()));
            return {};
        }
        value = d->objects.at(static_cast<qsizetype>(uid));
    }
    return value;
}

bool KeyedUnarchiver::decodeBool(const QString& key) {
    const QVariant v = scalarForKey(key);
    if (!v.isValid())
        return false;
    if (!isNumber(v)) {
        fail(WrongKind, QStringLiteral("The value for the key \"%1\" is not a bool").arg(key));
        return false;
    }
    // Compared as a double so that a fraction is not cut to zero first: 0.5 is true.
    return v.toDouble() != 0.0;
}

qint64 KeyedUnarchiver::decodeInt64(const QString& key) {
    const QVariant v = scalarForKey(key);
    if (!v.isValid())
        return 0;
    if (!isNumber(v)) {
        fail(WrongKind, QStringLiteral("The value for the key \"%1\" is not a number").arg(key));
        return 0;
    }
    if (v.metaType().id() == QMetaType::Double) {
        const double x = v.toDouble();
        // Casting a double outside the range of qint64 is undefined in C++, as it is for infinity
        // and NaN. The bound lies a little inside the largest qint64, about 9.223e18.
        if (!std::isfinite(x) || std::fabs(x) >= 9.2e18) {
            fail(WrongKind,
                 QStringLiteral("The number for the key \"%1\" is out of range").arg(key));
            return 0;
        }
        // The cast drops the fraction towards zero: 2.9 becomes 2 and -2.9 becomes -2.
        return static_cast<qint64>(x);
    }
    return v.toLongLong();
}

int KeyedUnarchiver::decodeInt(const QString& key) {
    const qint64 v = decodeInt64(key);
    // 2147483647 passes and 2147483648 fails the read instead of wrapping to a negative number.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        fail(WrongKind, QStringLiteral("The number for the key \"%1\" is out of range").arg(key));
        return 0;
    }
    return static_cast<int>(v);
}

double KeyedUnarchiver::decodeDouble(const QString& key) {
    const QVariant v = scalarForKey(key);
    if (!v.isValid())
        return 0.0;
    if (!isNumber(v)) {
        fail(WrongKind, QStringLiteral("The value for the key \"%1\" is not a number").arg(key));
        return 0.0;
    }
    // Integers beyond 2^53 may be rounded: 9007199254740993 comes back as 9007199254740992.
    return v.toDouble();
}

float KeyedUnarchiver::decodeFloat(const QString& key) {
    return static_cast<float>(decodeDouble(key));
}

QByteArray KeyedUnarchiver::decodeData(const QString& key) {
    const QVariant v = d->current().value(key);
    if (!v.isValid() || d->failed)
        return {};
    // Bytes may stand inline or be an object of their own; a reference goes through decodeObject,
    // so the class checks apply to it. A nil reference gives empty bytes without an error, like an
    // absent key.
    const QVariant value = isUid(v) ? decodeObject(key) : v;
    if (!value.isValid())
        return {};
    if (value.metaType().id() != QMetaType::QByteArray) {
        fail(WrongKind, QStringLiteral("The value for the key \"%1\" is not data").arg(key));
        return {};
    }
    return value.toByteArray();
}

QString KeyedUnarchiver::decodeString(const QString& key) {
    const QVariant value = decodeObject(key);
    // Nil and absent both give a null string and no error; a caller that must tell them apart asks
    // containsValueForKey first.
    if (!value.isValid())
        return {};
    if (value.metaType().id() != QMetaType::QString) {
        fail(WrongKind, QStringLiteral("The value for the key \"%1\" is not a string").arg(key));
        return {};
    }
    return value.toString();
}

QPointF KeyedUnarchiver::decodePoint(const QString& key) {
    if (!containsValueForKey(key))
        return {};
    const auto point = BraceStrings::toPoint(decodeString(key));
    // When decodeString has already failed, its error describes the cause better than this one
    // would.
    if (!point && !d->failed)
        fail(WrongKind, QStringLiteral("The value for the key \"%1\" is not a point").arg(key));
    return point.value_or(QPointF());
}

QSizeF KeyedUnarchiver::decodeSize(const QString& key) {
    // QSizeF() is the invalid -1 × -1; an absent or refused size reads as zero.
    if (!containsValueForKey(key))
        return QSizeF(0, 0);
    const auto size = BraceStrings::toSize(decodeString(key));
    if (!size && !d->failed)
        fail(WrongKind, QStringLiteral("The value for the key \"%1\" is not a size").arg(key));
    return size.value_or(QSizeF(0, 0));
}

QRectF KeyedUnarchiver::decodeRect(const QString& key) {
    if (!containsValueForKey(key))
        return {};
    const auto rect = BraceStrings::toRect(decodeString(key));
    if (!rect && !d->failed)
        fail(WrongKind, QStringLiteral("The value for the key \"%1\" is not a rectangle").arg(key));
    return rect.value_or(QRectF());
}

// The result has one member for each reference, in order: [3, 0, 5] gives three, with an invalid
// QVariant for the nil in the middle. Any failure gives an empty list, not the members read up to
// then.
QVariantList KeyedUnarchiver::decodeArrayOfObjects(const QString& key) {
    const QVariant v = d->current().value(key);
    if (!v.isValid() || d->failed)
        return {};
    if (v.metaType().id() != QMetaType::QVariantList) {
        fail(WrongKind, QStringLiteral("The value for the key \"%1\" is not an array").arg(key));
        return {};
    }
    const QVariantList refs = v.toList();
    QVariantList result;
    result.reserve(refs.size()); // bounded by the parsed data, not by a stored count
    for (const QVariant& ref : refs) {
        if (!isUid(ref)) {
            fail(WrongKind,
                 QStringLiteral("The array for the key \"%1\" holds a value that is not a "
                                "reference")
                     .arg(key));
            return {};
        }
        result.append(decodeReference(ref.value<PropertyListUid>().value));
        if (d->failed)
            return {};
    }
    return result;
}

bool KeyedUnarchiver::chargeImagePixels(qint64 width, qint64 height) {
    if (d->failed)
        return false;
    // Each side is raised to zero before multiplying. Otherwise one negative side would lower the
    // total and make room for later images, and two negative sides would count as a real area.
    d->imagePixels += std::max<qint64>(0, width) * std::max<qint64>(0, height);
    // A total exactly at the limit still passes. Readers have to call this before they allocate
    // the image for the limit to save any memory.
    if (d->imagePixels <= Limits::kMaxArchivePixels)
        return true;
    fail(ImageTooLarge, QStringLiteral("The images of the archive hold more than %1 pixels")
                            .arg(Limits::kMaxArchivePixels));
    return false;
}

bool KeyedUnarchiver::preservesMutability() const {
    return d->options.preservesMutability;
}

void KeyedUnarchiver::failWithError(const Error& error) {
    // Only the first error is kept. Later ones are often mere consequences of the empty values
    // handed out after it.
    if (!d->failed) {
        d->failed = true;
        d->error = error;
    }
}

void KeyedUnarchiver::fail(ErrorCode code, const QString& message) {
    failWithError(Error{QString::fromLatin1(kErrorDomain), code, message, {}, {}});
}

bool KeyedUnarchiver::hasFailed() const {
    return d->failed;
}

} // namespace Platform
