#include "Platform/Core/PropertyList.h"

#include "Platform/Core/BinaryPropertyListReader.h"
#include "Platform/Core/BinaryPropertyListWriter.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/XmlPropertyListReader.h"
#include "Platform/Core/XmlPropertyListWriter.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace Platform {

namespace {

Error plistError(int code, const QString& message) {
    return Error{QString::fromLatin1(PropertyList::kErrorDomain), code, message, {}, {}};
}

// What a value stands for once every list and dictionary is counted in each place it
// appears: lists and dictionaries share their contents, so one nested in itself twice per
// level is small in memory and vast to walk or write. Each shared container is weighed once.
class Weigher {
public:
    // False for a value that holds other kinds, is nested too deeply or stands for more
    // than Limits::kMaxPropertyListValues values.
    bool accepts(const QVariant& value, Error* error) {
        const std::optional<Weight> weight = weigh(value, 0);
        if (!weight) {
            fail(error, m_problem);
            return false;
        }
        return true;
    }

    std::optional<std::int64_t> count(const QVariant& value, int depth, Error* error) {
        const std::optional<Weight> weight = weigh(value, depth);
        if (!weight) {
            fail(error, m_problem);
            return std::nullopt;
        }
        return weight->values;
    }

private:
    struct Weight {
        std::int64_t values = 1;
        int height = 0; // containers below this value, at the deepest
    };

    std::optional<Weight> refuse(int code, const QString& message) {
        if (m_problem.isNull())
            m_problem = plistError(code, message);
        return std::nullopt;
    }

    std::optional<Weight> tooDeep() {
        return refuse(PropertyList::TooDeep, QStringLiteral("Property list nested too deeply"));
    }

    // Members is called in place (no std::function): archives weigh thousands of containers.
    template <typename Members>
    std::optional<Weight> container(const void* shared, int depth, const Members& members) {
        if (depth > Limits::kMaxPropertyListNesting)
            return tooDeep();
        // The storage of a list or dictionary held by the value being weighed lives as long
        // as that value, so its address names it for the whole walk.
        if (shared) {
            const auto known = m_known.constFind(shared);
            if (known != m_known.cend()) {
                if (depth + known->height > Limits::kMaxPropertyListNesting)
                    return refuse(PropertyList::TooDeep,
                                  QStringLiteral("Property list nested too deeply"));
                return *known;
            }
        }
        Weight weight;
        if (!members(weight))
            return std::nullopt;
        if (shared)
            m_known.insert(shared, weight);
        return weight;
    }

    bool add(Weight& total, const QVariant& member, int depth) {
        const std::optional<Weight> weight = weigh(member, depth + 1);
        if (!weight)
            return false;
        total.values += weight->values;
        total.height = std::max(total.height, weight->height + 1);
        if (total.values <= Limits::kMaxPropertyListValues)
            return true;
        refuse(PropertyList::TooLarge, QStringLiteral("The property list holds more than %1 values")
                                           .arg(Limits::kMaxPropertyListValues));
        return false;
    }

    // The first member's address names a list's, map's or hash's shared storage.
    template <typename Container>
    std::optional<Weight> weighMembers(const Container& items, int depth) {
        return container(items.isEmpty() ? nullptr : &*items.cbegin(), depth, [&](Weight& w) {
            for (const QVariant& item : items)
                if (!add(w, item, depth))
                    return false;
            return true;
        });
    }

    std::optional<Weight> weigh(const QVariant& value, int depth) {
        if (value.metaType() == QMetaType::fromType<PropertyListUid>() ||
            value.metaType() == QMetaType::fromType<PropertyListStreamedData>())
            return Weight{};
        switch (value.metaType().id()) {
        case QMetaType::QVariantList:
            return weighMembers(*static_cast<const QVariantList*>(value.constData()), depth);
        case QMetaType::QVariantMap:
            return weighMembers(*static_cast<const QVariantMap*>(value.constData()), depth);
        case QMetaType::QVariantHash:
            return weighMembers(*static_cast<const QVariantHash*>(value.constData()), depth);
        case QMetaType::QStringList: {
            const auto& strings = *static_cast<const QStringList*>(value.constData());
            const int height = strings.isEmpty() ? 0 : 1;
            if (depth + height > Limits::kMaxPropertyListNesting)
                return tooDeep();
            return Weight{1 + strings.size(), height};
        }
        case QMetaType::QString:
        case QMetaType::QByteArray:
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::UChar:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::QDateTime:
            if (depth > Limits::kMaxPropertyListNesting)
                return tooDeep();
            return Weight{};
        default:
            break;
        }
        return refuse(PropertyList::InvalidValue,
                      QStringLiteral("A value of type %1 cannot be stored in a property list")
                          .arg(QString::fromLatin1(value.typeName())));
    }

    QHash<const void*, Weight> m_known;
    Error m_problem;
};

} // namespace

QByteArray PropertyList::serialize(const QVariant& value, PropertyListFormat format, Error* error) {
    // Weighed first, so a value that shares its containers far beyond what a reader takes is
    // refused before anything is made of it. Both writers keep the cost of the rest to the
    // size of what they write: the binary form writes each shared list once, the XML form
    // measures its text before writing it.
    if (!Weigher().accepts(value, error))
        return {};
    QString problem;
    bool tooLarge = false;
    QByteArray result = format == PropertyListFormat::Binary
                            ? BinaryPropertyListWriter::write(value, &problem)
                            : XmlPropertyListWriter::write(value, Limits::kMaxPropertyListBytes,
                                                           &problem, &tooLarge);
    if (result.isEmpty())
        fail(error,
             plistError(tooLarge ? TooLarge : InvalidValue,
                        problem.isEmpty() ? QStringLiteral("Could not write the property list")
                                          : problem));
    return result;
}

std::optional<QVariant> PropertyList::parse(const QByteArray& data, Error* error,
                                            PropertyListFormat* format, QStringList* dropped) {
    if (data.size() > Limits::kMaxPropertyListBytes) {
        fail(error, plistError(TooLarge, QStringLiteral("The property list is too large")));
        return std::nullopt;
    }
    if (data.isEmpty()) {
        fail(error, plistError(Unreadable, QStringLiteral("The property list is empty")));
        return std::nullopt;
    }
    const bool binary = data.startsWith("bplist00");
    if (format)
        *format = binary ? PropertyListFormat::Binary : PropertyListFormat::Xml;
    // Both readers are our own: libplist recurses once per nesting level and overflows the
    // stack on hostile input, and neither of its parsers takes a bound on values.
    QString problem;
    auto value =
        binary ? BinaryPropertyListReader::read(data, Limits::kMaxPropertyListNesting,
                                                Limits::kMaxPropertyListValues, &problem)
               : XmlPropertyListReader::read(data, Limits::kMaxPropertyListNesting,
                                             Limits::kMaxPropertyListValues, &problem, dropped);
    if (!value)
        fail(error,
             plistError(problem == QStringLiteral("the property list holds more than %1 values")
                                       .arg(Limits::kMaxPropertyListValues)
                            ? TooLarge
                            : Unreadable,
                        QStringLiteral("The data is not a property list: ") + problem));
    return value;
}

bool PropertyList::isPropertyListValue(const QVariant& value, Error* error) {
    return Weigher().accepts(value, error);
}

std::optional<std::int64_t> PropertyList::valueCount(const QVariant& value, int depth,
                                                     Error* error) {
    return Weigher().count(value, depth, error);
}

} // namespace Platform
