#include "Platform/Archive/KeyedArchiver.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/ArchivePlaceholder.h"
#include "Platform/Archive/BraceStrings.h"
#include "Platform/Archive/ValueCoders.h"
#include "Platform/Core/BinaryPropertyListWriter.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/PropertyList.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <tuple>
#include <vector>

namespace Platform {

namespace {

// One key of an object being written, kept in the form the binary writer takes it.
struct Field {
    enum class Kind : quint8 { Reference, Bool, Integer, Real, Data, Streamed, References, Value };
    QString key;
    quint64 number = 0;  // Reference: the object; Bool, Integer: the value; Real: its bits;
                         // References: the first in Impl::references; Data, Streamed and Value
                         // (a placeholder's inline value): its place in Impl::values
    qsizetype count = 0; // References: how many
    Kind kind = Kind::Reference;
};

// Every key written, in the order written, kept in pieces that never move: an object's keys
// are named by their place here, so finishing an object moves none of them, and the pieces
// are small enough to come from memory the last archive gave back.
class FieldLog {
public:
    quint32 push(Field field) {
        if (m_size % kPiece == 0) {
            m_pieces.emplace_back();
            m_pieces.back().reserve(kPiece);
        }
        m_pieces.back().push_back(std::move(field));
        return m_size++;
    }
    const Field& operator[](quint32 at) const { return m_pieces[at / kPiece][at % kPiece]; }

private:
    static constexpr quint32 kPiece = 1024;
    std::vector<std::vector<Field>> m_pieces;
    quint32 m_size = 0;
};

// The order in which a map keeps one object's keys (sorted, the last of equal keys kept),
// remembered for the next object whose coder writes the same keys in the same order: most
// objects of a class do, so the keys of most objects are compared only for equality.
struct KeyOrder {
    QStringList keys; // as written; held, so their characters stay what they were
    std::vector<qsizetype> order;
};

// An object of the table: a string, a number or data standing alone, an object's keys
// (named in `ordered`) or a class.
struct Entry {
    enum class Kind : quint8 { String, Inline, Object, Class };
    Kind kind = Kind::Object;
    QVariant value; // String: the text; Inline: the value; Class: the "$classes" chain
    qsizetype keysAt = 0;
    qsizetype keyCount = 0;
};

Error archiveError(qint64 code, const QString& message) {
    return Error{QString::fromLatin1(KeyedArchiver::kErrorDomain), code, message, {}, {}};
}

bool isInline(int typeId) {
    switch (typeId) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

// The archive is recorded as it is encoded, each object as the list of its keys, and written
// from that record in one pass: there is no tree of QVariant maps to build and walk again.
// It cannot go to the bytes any sooner: the binary form numbers an object's dictionary before
// the objects it refers to are finished, and the width of every reference follows from the
// count of all objects.
struct KeyedArchiver::Impl {
    std::vector<Entry> objects;
    FieldLog log;
    // The keys of every finished object, the objects in turn, each object's as a map keeps
    // them: places in `log`.
    std::vector<quint32> ordered;
    std::vector<QVariant> values;
    std::vector<quint64> references;
    QHash<const Object*, quint64> objectUids;
    // Objects are known by their address: each written one is held until the archive is
    // done, so an object a coder made for the moment cannot free its address for the next
    // one and be taken for it.
    std::vector<ObjectRef> written;
    QHash<QString, quint64> stringUids;
    QHash<QString, quint64> classUids;
    // The keys of the top and of the objects being written, innermost last, as places in
    // `log`; the lists stay allocated for the next objects at their depth.
    std::vector<std::vector<quint32>> open{1};
    int depth = 0;
    QHash<size_t, KeyOrder> keyOrders;
    std::vector<std::pair<const QString*, qsizetype>> sorting;
    BitmapEncoding bitmapEncoding = BitmapEncoding::Png;
    Error error;
    bool failed = false;

    Impl() { objects.push_back(Entry{Entry::Kind::String, QStringLiteral("$null")}); }

    void add(Field field) { open[depth].push_back(log.push(std::move(field))); }

    void add(const QString& key, Field::Kind kind, quint64 number) {
        add(Field{key, number, 0, kind});
    }

    void add(const QString& key, Field::Kind kind, QVariant value) {
        values.push_back(std::move(value));
        add(key, kind, static_cast<quint64>(values.size() - 1));
    }

    quint64 append(Entry entry) {
        objects.push_back(std::move(entry));
        return static_cast<quint64>(objects.size() - 1);
    }

    void beginObject() {
        ++depth;
        if (static_cast<int>(open.size()) == depth)
            open.emplace_back();
        open[depth].clear();
    }

    const std::vector<qsizetype>& keyOrder(const std::vector<quint32>& keys) {
        // Known by the keys' characters' addresses, which literal keys keep from one object
        // to the next; taken only when the held keys are equal to these.
        size_t signature = keys.size();
        for (quint32 at : keys)
            signature = qHashMulti(signature, log[at].key.constData(), log[at].key.size());
        const auto known = keyOrders.constFind(signature);
        if (known != keyOrders.cend() &&
            known->keys.size() == static_cast<qsizetype>(keys.size()) &&
            std::equal(keys.cbegin(), keys.cend(), known->keys.cbegin(),
                       [this](quint32 at, const QString& key) { return log[at].key == key; }))
            return known->order;
        // Sorted by position among equal keys too, so that the last one written wins.
        sorting.clear();
        for (qsizetype i = 0; i < static_cast<qsizetype>(keys.size()); ++i)
            sorting.emplace_back(&log[keys[static_cast<std::size_t>(i)]].key, i);
        std::sort(sorting.begin(), sorting.end(), [](const auto& a, const auto& b) {
            const int c = QString::compare(*a.first, *b.first);
            return c < 0 || (c == 0 && a.second < b.second);
        });
        KeyOrder made;
        for (std::size_t i = 0; i < sorting.size(); ++i)
            if (i + 1 == sorting.size() || *sorting[i + 1].first != *sorting[i].first)
                made.order.push_back(sorting[i].second);
        for (quint32 at : keys)
            made.keys.append(log[at].key);
        // A coder that makes its keys anew for every object would fill it for nothing.
        if (keyOrders.size() >= kKeyOrdersKept)
            keyOrders.clear();
        return keyOrders.insert(signature, std::move(made))->order;
    }
    static constexpr qsizetype kKeyOrdersKept = 256;

    // The keys of the innermost object (or of the top), as a map keeps them, into `ordered`;
    // answers where they start and how many there are.
    std::pair<qsizetype, qsizetype> orderKeys() {
        const std::vector<quint32>& keys = open[depth];
        const std::vector<qsizetype>& order = keyOrder(keys);
        const auto at = static_cast<qsizetype>(ordered.size());
        for (qsizetype place : order)
            ordered.push_back(keys[static_cast<std::size_t>(place)]);
        return {at, static_cast<qsizetype>(order.size())};
    }

    void endObject(quint64 uid) {
        std::tie(objects[uid].keysAt, objects[uid].keyCount) = orderKeys();
        open[depth].clear();
        --depth;
    }

    quint64 classUid(const QStringList& chain) {
        const auto it = classUids.constFind(chain.first());
        if (it != classUids.cend())
            return *it;
        const quint64 uid = append(Entry{Entry::Kind::Class, QVariant(chain)});
        classUids.insert(chain.first(), uid);
        return uid;
    }

    void setFailed(const Error& e) {
        if (!failed) {
            failed = true;
            error = e;
        }
    }

    bool write(BinaryPropertyListWriter::ObjectTable& table, QString* problem);
    quint64 writeFields(BinaryPropertyListWriter::ObjectTable& table, qsizetype at, qsizetype count,
                        int depth, qint64& counted, QString* problem) const;
};

// The objects in the order the binary writer numbers a tree of the same archive: the top
// dictionary's keys sorted ("$archiver", "$objects", "$top", "$version"), each container
// before its members, a dictionary's members key by key. Counts the values as the readers
// weigh them and refuses what they would not read back.
bool KeyedArchiver::Impl::write(BinaryPropertyListWriter::ObjectTable& table, QString* problem) {
    static const QString archiverKey = QStringLiteral("$archiver");
    static const QString archiverName = QStringLiteral("NSKeyedArchiver");
    static const QString objectsKey = QStringLiteral("$objects");
    static const QString topKey = QStringLiteral("$top");
    static const QString versionKey = QStringLiteral("$version");
    static const QString classesKey = QStringLiteral("$classes");
    static const QString classNameKey = QStringLiteral("$classname");
    // Values as the readers weigh them: so far the top dictionary, the archiver's name, the
    // list of objects and the version.
    qint64 counted = 4;
    const std::pair<qsizetype, qsizetype> topKeys = orderKeys();
    const quint64 root = table.addDictionary(4);
    table.setMember(root, 0, table.addString(archiverKey));
    table.setMember(root, 4, table.addString(archiverName));
    table.setMember(root, 1, table.addString(objectsKey));
    const quint64 list = table.addArray(static_cast<qsizetype>(objects.size()));
    table.setMember(root, 5, list);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const Entry& entry = objects[i];
        quint64 node = 0;
        switch (entry.kind) {
        case Entry::Kind::String:
            node = table.addString(*static_cast<const QString*>(entry.value.constData()));
            ++counted;
            break;
        case Entry::Kind::Inline:
            node = table.addValue(entry.value);
            ++counted;
            break;
        case Entry::Kind::Class: {
            const auto& chain = *static_cast<const QStringList*>(entry.value.constData());
            node = table.addDictionary(2);
            table.setMember(node, 0, table.addString(classesKey));
            table.setMember(node, 2, table.addValue(entry.value));
            table.setMember(node, 1, table.addString(classNameKey));
            table.setMember(node, 3, table.addString(chain.first()));
            counted += 3 + chain.size();
            break;
        }
        case Entry::Kind::Object:
            node = writeFields(table, entry.keysAt, entry.keyCount, 3, counted, problem);
            break;
        }
        table.setMember(list, static_cast<qsizetype>(i), node);
    }
    table.setMember(root, 2, table.addString(topKey));
    table.setMember(root, 6,
                    writeFields(table, topKeys.first, topKeys.second, 2, counted, problem));
    table.setMember(root, 3, table.addString(versionKey));
    table.setMember(root, 7, table.addInteger(100000));
    if (!problem->isEmpty())
        return false;
    if (counted > Limits::kMaxPropertyListValues) {
        *problem = QStringLiteral("The property list holds more than %1 values")
                       .arg(Limits::kMaxPropertyListValues);
        return false;
    }
    return true;
}

// A dictionary of the keys, whose values sit at `depth` of the tree.
quint64 KeyedArchiver::Impl::writeFields(BinaryPropertyListWriter::ObjectTable& table, qsizetype at,
                                         qsizetype count, int depth, qint64& counted,
                                         QString* problem) const {
    const quint64 dict = table.addDictionary(count);
    ++counted;
    for (qsizetype i = 0; i < count; ++i) {
        const Field& field = log[ordered[static_cast<std::size_t>(at + i)]];
        table.setMember(dict, i, table.addString(field.key));
        quint64 node = 0;
        ++counted;
        switch (field.kind) {
        case Field::Kind::Reference:
            node = table.addUid(field.number);
            break;
        case Field::Kind::Bool:
            node = table.addBool(field.number != 0);
            break;
        case Field::Kind::Integer:
            node = table.addInteger(static_cast<qint64>(field.number));
            break;
        case Field::Kind::Real:
            node = table.addReal(std::bit_cast<double>(field.number));
            break;
        case Field::Kind::Data:
            node = table.addData(*static_cast<const QByteArray*>(values[field.number].constData()));
            break;
        case Field::Kind::Streamed:
            node = table.addStreamedData(
                *static_cast<const PropertyListStreamedData*>(values[field.number].constData()));
            break;
        case Field::Kind::References: {
            node = table.addArray(field.count);
            for (qsizetype m = 0; m < field.count; ++m)
                table.setMember(node, m,
                                table.addUid(references[field.number + static_cast<quint64>(m)]));
            counted += field.count;
            break;
        }
        case Field::Kind::Value: {
            const QVariant& value = values[field.number];
            Error refused;
            const std::optional<qint64> weight = PropertyList::valueCount(value, depth, &refused);
            if (!weight) {
                if (problem->isEmpty())
                    *problem = refused.message;
                break;
            }
            counted += *weight - 1;
            node = table.addValue(value);
            break;
        }
        }
        table.setMember(dict, count + i, node);
    }
    return dict;
}

KeyedArchiver::KeyedArchiver() : d(std::make_unique<Impl>()) {}
KeyedArchiver::~KeyedArchiver() = default;

QByteArray KeyedArchiver::archivedData(const QVariant& root, Error* error) {
    return archivedData(root, BitmapEncoding::Png, error);
}

QByteArray KeyedArchiver::archivedData(const QVariant& root, BitmapEncoding bitmaps, Error* error) {
    KeyedArchiver archiver;
    archiver.setBitmapEncoding(bitmaps);
    archiver.encodeObject(root, QStringLiteral("root"));
    return archiver.finishEncoding(error);
}

bool KeyedArchiver::writeArchive(const QVariant& root, BitmapEncoding bitmaps, QIODevice& device,
                                 Error* error) {
    KeyedArchiver archiver;
    archiver.setBitmapEncoding(bitmaps);
    archiver.encodeObject(root, QStringLiteral("root"));
    return archiver.finishEncoding(device, error);
}

void KeyedArchiver::setBitmapEncoding(BitmapEncoding encoding) {
    d->bitmapEncoding = encoding;
}

KeyedArchiver::BitmapEncoding KeyedArchiver::bitmapEncoding() const {
    return d->bitmapEncoding;
}

void KeyedArchiver::encodeObject(const QVariant& value, const QString& key) {
    if (d->failed)
        return;
    const quint64 uid = encodeReference(value);
    d->add(key, Field::Kind::Reference, uid);
}

// Writes `value` into the table (or finds it there) and answers its reference.
quint64 KeyedArchiver::encodeReference(const QVariant& value) {
    Impl& d = *this->d;
    KeyedArchiver& coder = *this;
    if (!value.isValid() || d.failed)
        return 0;
    const int typeId = value.metaType().id();
    if (typeId == QMetaType::QString) {
        const QString& text = *static_cast<const QString*>(value.constData());
        const auto it = d.stringUids.constFind(text);
        if (it != d.stringUids.cend())
            return *it;
        const quint64 uid = d.append(Entry{Entry::Kind::String, value});
        d.stringUids.insert(text, uid);
        return uid;
    }
    if (isInline(typeId))
        return d.append(Entry{Entry::Kind::Inline, value});

    QStringList chain;
    const ObjectRef object = objectFromVariant(value);
    std::optional<ArchiveClass> archiveClass;
    const ArchivePlaceholder* placeholder = nullptr;
    if (object) {
        const auto it = d.objectUids.constFind(object.get());
        if (it != d.objectUids.cend())
            return *it; // written before, or a back reference to one being written
        placeholder = dynamic_cast<const ArchivePlaceholder*>(object.get());
        if (placeholder && !placeholder->contents()) {
            d.setFailed(archiveError(
                1, QStringLiteral("A placeholder for the unreadable class %1 cannot be archived")
                       .arg(placeholder->archivedClassName())));
            return 0;
        }
        if (placeholder) {
            chain = placeholder->contents()->classes;
        } else {
            archiveClass = ArchiveClassRegistry::lookup(object->className());
            if (!archiveClass || !archiveClass->encode) {
                d.setFailed(
                    archiveError(1, QStringLiteral("The class %1 is not registered for archiving")
                                        .arg(object->className())));
                return 0;
            }
            chain = archiveClass->classes;
        }
    } else {
        chain = ValueCoders::classChainFor(value);
        if (chain.isEmpty()) {
            d.setFailed(archiveError(1, QStringLiteral("A value of type %1 cannot be archived")
                                            .arg(QString::fromLatin1(value.typeName()))));
            return 0;
        }
    }
    if (d.depth >= Limits::kMaxArchiveNesting) {
        d.setFailed(archiveError(2, QStringLiteral("Objects are nested more than %1 deep")
                                        .arg(Limits::kMaxArchiveNesting)));
        return 0;
    }
    const quint64 uid = d.append(Entry{});
    if (object) {
        d.objectUids.insert(object.get(), uid);
        d.written.push_back(object);
    }
    d.beginObject();
    if (placeholder)
        encodePlaceholderContents(*placeholder);
    else if (object)
        archiveClass->encode(*object, coder);
    else
        ValueCoders::encode(value, coder);
    // The class is added to the table after what the object holds, and its key with the others.
    d.add(QStringLiteral("$class"), Field::Kind::Reference, d.classUid(chain));
    d.endObject(uid);
    return uid;
}

void KeyedArchiver::encodePlaceholderContents(const ArchivePlaceholder& placeholder) {
    using Kind = ArchivePlaceholder::StoredValue::Kind;
    for (const auto& stored : placeholder.contents()->values) {
        switch (stored.kind) {
        case Kind::Inline:
            d->add(stored.key, Field::Kind::Value, stored.value);
            break;
        case Kind::Reference:
            encodeObject(stored.value, stored.key);
            break;
        case Kind::BackReference: {
            const ObjectRef holder = stored.weakObject.lock();
            encodeObject(holder ? toVariant(holder) : QVariant(), stored.key);
            break;
        }
        case Kind::ReferenceArray: {
            QVariantList members = stored.value.toList();
            for (qsizetype i = 0; i < stored.weakMembers.size() && i < members.size(); ++i)
                if (const ObjectRef holder = stored.weakMembers.at(i).lock())
                    members[i] = toVariant(holder);
            encodeArrayOfObjects(members, stored.key);
            break;
        }
        }
    }
}

void KeyedArchiver::encodeBool(bool value, const QString& key) {
    d->add(key, Field::Kind::Bool, value ? 1 : 0);
}

void KeyedArchiver::encodeInt(qint64 value, const QString& key) {
    d->add(key, Field::Kind::Integer, static_cast<quint64>(value));
}

void KeyedArchiver::encodeFloat(float value, const QString& key) {
    d->add(key, Field::Kind::Real, std::bit_cast<quint64>(static_cast<double>(value)));
}

void KeyedArchiver::encodeDouble(double value, const QString& key) {
    d->add(key, Field::Kind::Real, std::bit_cast<quint64>(value));
}

void KeyedArchiver::encodeData(const QByteArray& value, const QString& key) {
    d->add(key, Field::Kind::Data, QVariant(value));
}

void KeyedArchiver::encodeStreamedData(qint64 size, std::function<bool(QIODevice&)> write,
                                       const QString& key) {
    d->add(key, Field::Kind::Streamed,
           QVariant::fromValue(PropertyListStreamedData{size, std::move(write)}));
}

void KeyedArchiver::encodeString(const QString& value, const QString& key) {
    encodeObject(value, key);
}

void KeyedArchiver::encodePoint(const QPointF& value, const QString& key) {
    encodeObject(BraceStrings::fromPoint(value), key);
}

void KeyedArchiver::encodeSize(const QSizeF& value, const QString& key) {
    encodeObject(BraceStrings::fromSize(value), key);
}

void KeyedArchiver::encodeRect(const QRectF& value, const QString& key) {
    encodeObject(BraceStrings::fromRect(value), key);
}

void KeyedArchiver::encodeArrayOfObjects(const QVariantList& values, const QString& key) {
    // The members are written first, each into its own place in the table: the list of their
    // references may only be reserved once they are, as their own lists come before it.
    std::vector<quint64> members;
    members.reserve(static_cast<std::size_t>(values.size()));
    for (const QVariant& v : values)
        members.push_back(encodeReference(v));
    Field field{key, static_cast<quint64>(d->references.size()),
                static_cast<qsizetype>(members.size()), Field::Kind::References};
    d->references.insert(d->references.end(), members.begin(), members.end());
    d->add(std::move(field));
}

void KeyedArchiver::failWithError(const Error& error) {
    d->setFailed(error);
}

bool KeyedArchiver::hasFailed() const {
    return d->failed;
}

QByteArray KeyedArchiver::finishEncoding(Error* error) {
    if (d->failed) {
        fail(error, d->error);
        return {};
    }
    QString problem;
    BinaryPropertyListWriter::ObjectTable table;
    QByteArray data;
    if (d->write(table, &problem))
        data = table.write(&problem);
    if (data.isEmpty())
        fail(error, archiveError(1, problem));
    return data;
}

bool KeyedArchiver::finishEncoding(QIODevice& device, Error* error) {
    if (d->failed)
        return fail(error, d->error);
    QString problem;
    BinaryPropertyListWriter::ObjectTable table;
    if (!d->write(table, &problem) || !table.write(device, &problem))
        return fail(error, archiveError(1, problem));
    return true;
}

} // namespace Platform
