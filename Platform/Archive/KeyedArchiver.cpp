#include "Platform/Archive/KeyedArchiver.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/ArchivePlaceholder.h"
#include "Platform/Archive/BraceStrings.h"
#include "Platform/Archive/ValueCoders.h"
#include "Platform/Core/BinaryPropertyListWriter.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/PropertyList.h"

#include <QHash>

#include <vector>

namespace Platform {

struct KeyedArchiver::Impl {
    QVariantList objects{QStringLiteral("$null")};
    QHash<const Object*, quint64> objectUids;
    // Objects are known by their address: each written one is held until the archive is
    // done, so an object a coder made for the moment cannot free its address for the next
    // one and be taken for it.
    std::vector<ObjectRef> written;
    QHash<QString, quint64> stringUids;
    QHash<QString, quint64> classUids;
    QVariantMap top;
    BitmapEncoding bitmapEncoding = BitmapEncoding::Png;
    std::vector<QVariantMap> open; // objects whose keys are being written, innermost last
    Error error;
    bool failed = false;

    QVariantMap& current() { return open.empty() ? top : open.back(); }
    QVariantMap archive() const;

    quint64 append(const QVariant& value) {
        objects.append(value);
        return static_cast<quint64>(objects.size() - 1);
    }

    quint64 classUid(const QStringList& chain) {
        const auto it = classUids.constFind(chain.first());
        if (it != classUids.cend())
            return *it;
        QVariantMap dict;
        dict.insert(QStringLiteral("$classname"), chain.first());
        dict.insert(QStringLiteral("$classes"), QVariant(chain));
        const quint64 uid = append(dict);
        classUids.insert(chain.first(), uid);
        return uid;
    }

    void setFailed(const Error& e) {
        if (!failed) {
            failed = true;
            error = e;
        }
    }
};

namespace {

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
    d->current().insert(key, QVariant::fromValue(PropertyListUid{uid}));
}

// Writes `value` into the table (or finds it there) and answers its reference.
quint64 KeyedArchiver::encodeReference(const QVariant& value) {
    Impl& d = *this->d;
    KeyedArchiver& coder = *this;
    if (!value.isValid() || d.failed)
        return 0;
    const int typeId = value.metaType().id();
    if (typeId == QMetaType::QString) {
        const QString text = value.toString();
        const auto it = d.stringUids.constFind(text);
        if (it != d.stringUids.cend())
            return *it;
        const quint64 uid = d.append(text);
        d.stringUids.insert(text, uid);
        return uid;
    }
    if (isInline(typeId))
        return d.append(value);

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
    if (static_cast<int>(d.open.size()) >= Limits::kMaxArchiveNesting) {
        d.setFailed(archiveError(2, QStringLiteral("Objects are nested more than %1 deep")
                                        .arg(Limits::kMaxArchiveNesting)));
        return 0;
    }
    const quint64 uid = d.append(QVariant());
    if (object) {
        d.objectUids.insert(object.get(), uid);
        d.written.push_back(object);
    }
    d.open.emplace_back();
    if (placeholder)
        encodePlaceholderContents(*placeholder);
    else if (object)
        archiveClass->encode(*object, coder);
    else
        ValueCoders::encode(value, coder);
    QVariantMap dict = std::move(d.open.back());
    d.open.pop_back();
    dict.insert(QStringLiteral("$class"), QVariant::fromValue(PropertyListUid{d.classUid(chain)}));
    d.objects[static_cast<qsizetype>(uid)] = dict;
    return uid;
}

void KeyedArchiver::encodePlaceholderContents(const ArchivePlaceholder& placeholder) {
    using Kind = ArchivePlaceholder::StoredValue::Kind;
    for (const auto& stored : placeholder.contents()->values) {
        switch (stored.kind) {
        case Kind::Inline:
            d->current().insert(stored.key, stored.value);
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
    d->current().insert(key, value);
}

void KeyedArchiver::encodeInt(qint64 value, const QString& key) {
    d->current().insert(key, QVariant::fromValue<qlonglong>(value));
}

void KeyedArchiver::encodeFloat(float value, const QString& key) {
    d->current().insert(key, static_cast<double>(value));
}

void KeyedArchiver::encodeDouble(double value, const QString& key) {
    d->current().insert(key, value);
}

void KeyedArchiver::encodeData(const QByteArray& value, const QString& key) {
    d->current().insert(key, value);
}

void KeyedArchiver::encodeStreamedData(qint64 size, std::function<bool(QIODevice&)> write,
                                       const QString& key) {
    d->current().insert(key, QVariant::fromValue(PropertyListStreamedData{size, std::move(write)}));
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
    QVariantList refs;
    refs.reserve(values.size());
    for (const QVariant& v : values)
        refs.append(QVariant::fromValue(PropertyListUid{encodeReference(v)}));
    d->current().insert(key, refs);
}

void KeyedArchiver::failWithError(const Error& error) {
    d->setFailed(error);
}

bool KeyedArchiver::hasFailed() const {
    return d->failed;
}

QVariantMap KeyedArchiver::Impl::archive() const {
    QVariantMap archive;
    archive.insert(QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver"));
    archive.insert(QStringLiteral("$version"), QVariant::fromValue<qlonglong>(100000));
    archive.insert(QStringLiteral("$top"), top);
    archive.insert(QStringLiteral("$objects"), objects);
    return archive;
}

QByteArray KeyedArchiver::finishEncoding(Error* error) {
    if (d->failed) {
        fail(error, d->error);
        return {};
    }
    QString problem;
    QByteArray data = BinaryPropertyListWriter::write(d->archive(), &problem);
    if (data.isEmpty())
        fail(error, archiveError(1, problem));
    return data;
}

bool KeyedArchiver::finishEncoding(QIODevice& device, Error* error) {
    if (d->failed)
        return fail(error, d->error);
    QString problem;
    if (!BinaryPropertyListWriter::write(d->archive(), device, &problem))
        return fail(error, archiveError(1, problem));
    return true;
}

} // namespace Platform
