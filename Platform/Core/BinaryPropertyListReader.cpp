/*
 * Decodes a binary property list held in memory into a tree of QVariants. The trailer is checked
 * first, because it gives the sizes and the offset table that all later steps index by; then
 * reading starts at the top object and alternates between looking an object up by index and
 * decoding its bytes, which looks up its members in turn. Per-object state, cached value and
 * weight are shared across that recursion, so a repeated reference is answered from the cache and
 * a cycle is noticed. The first failure records its message and ends the whole read.
 */
#include "Platform/Core/BinaryPropertyListReader.h"

#include "Platform/Core/PropertyList.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace Platform::BinaryPropertyListReader {

namespace {

// Does no bounds check: callers make sure that `size` bytes lie in the data and that `size` is at
// most 8, beyond which leading bytes would be shifted out. The bytes 01 02 give 258.
std::uint64_t bigEndian(const unsigned char* p, std::uint64_t size) {
    std::uint64_t v = 0;
    for (std::uint64_t i = 0; i < size; ++i)
        v = (v << 8) | p[i];
    return v;
}

const QDateTime& referenceDate() {
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

class Reader {
public:
    // Keeps a pointer into `data` without copying, so the byte array must outlive the reader.
    Reader(const QByteArray& data, int maxNesting, std::int64_t maxValues)
        : m_bytes(reinterpret_cast<const unsigned char*>(data.constData())),
          m_size(static_cast<std::uint64_t>(data.size())), m_maxNesting(maxNesting),
          m_maxValues(maxValues) {}

    std::optional<QVariant> run(QString* problem) {
        std::optional<QVariant> result;
        if (readTrailer())
            result = object(m_top, 0);
        if (!result && problem)
            *problem = m_problem;
        return result;
    }

private:
    // Keeps the first message, which is the most specific, while callers add general ones on the
    // way out. Returning false lets a check end with `return refuse(...)`.
    bool refuse(const QString& why) {
        if (m_problem.isEmpty())
            m_problem = why;
        return false;
    }

    bool readTrailer() {
        // The length is tested first, as the comparison and the trailer pointer rely on it: 8
        // bytes of header and 32 of trailer. Only seven header bytes are compared, leaving the
        // eighth, the last version digit, open.
        if (m_size < 8 + 32 || std::memcmp(m_bytes, "bplist0", 7) != 0)
            return refuse(QStringLiteral("the binary property list is cut short or damaged"));
        const unsigned char* t = m_bytes + m_size - 32;
        m_offsetSize = t[6];
        m_refSize = t[7];
        m_count = bigEndian(t + 8, 8);
        m_top = bigEndian(t + 16, 8);
        m_table = bigEndian(t + 24, 8);
        const std::uint64_t body = m_size - 32;
        // The order matters: the division needs a nonzero offset size and the subtraction a table
        // that starts within the body. With a body of 108 bytes, a table at 100 and 2-byte
        // offsets, at most 4 objects pass. This also keeps the allocations below in proportion to
        // the input.
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 ||
            m_count == 0 || m_count > body || m_top >= m_count || m_table < 8 || m_table > body ||
            m_count > (body - m_table) / m_offsetSize)
            return refuse(
                QStringLiteral("the binary property list's object table does not fit its data"));
        m_cache.resize(m_count);
        m_state.assign(m_count, Unseen);
        m_weight.assign(m_count, 1);
        return true;
    }

    // The length of a value with the marker at `pos`, and where its contents start.
    bool length(std::uint64_t& pos, std::uint64_t& n) {
        // A low nibble under 15 is the count itself; 15 means an integer object with the count
        // follows. The bytes 5f 10 14 give n = 20 and move `pos` on by 3. The count is not yet
        // compared with the data; callers do that with fits.
        n = m_bytes[pos] & 0x0f;
        ++pos;
        if (n != 0x0f)
            return true;
        if (pos >= m_table || (m_bytes[pos] >> 4) != 0x1)
            return refuse(QStringLiteral("the binary property list has a damaged length"));
        const std::uint64_t size = 1ull << (m_bytes[pos] & 0x0f);
        if (size > 8 || pos + 1 + size > m_table)
            return refuse(QStringLiteral("the binary property list has a damaged length"));
        n = bigEndian(m_bytes + pos + 1, size);
        pos += 1 + size;
        return true;
    }

    bool fits(std::uint64_t pos, std::uint64_t count, std::uint64_t unit) {
        // Divides rather than multiplying `count` by `unit`, which could overflow for a huge
        // count. With the table at 100, `pos` 90 and a unit of 2, five units fit and six are
        // refused.
        if (pos > m_table || count > (m_table - pos) / unit)
            return refuse(QStringLiteral("a value runs past the data of the property list"));
        return true;
    }

    std::optional<QVariant> object(std::uint64_t index, int depth) {
        if (index >= m_count) {
            refuse(QStringLiteral("the binary property list refers past its objects"));
            return std::nullopt;
        }
        if (m_state[index] == Done)
            return m_cache[index];
        // Still being decoded further up the call chain, so this reference closes a cycle.
        if (m_state[index] == OnPath) {
            refuse(QStringLiteral("the binary property list contains itself"));
            return std::nullopt;
        }
        // The top object has depth 0 and scalars count too: with a limit of 2, a value inside two
        // lists is read, one inside three unshared lists is refused. This bounds the recursion.
        if (depth > m_maxNesting) {
            refuse(
                QStringLiteral("the property list is nested more than %1 deep").arg(m_maxNesting));
            return std::nullopt;
        }
        std::uint64_t pos = bigEndian(m_bytes + m_table + index * m_offsetSize, m_offsetSize);
        if (pos < 8 || pos >= m_table) {
            refuse(QStringLiteral("an object of the property list lies outside its data"));
            return std::nullopt;
        }
        // Marked before decoding so that a member referring back here is caught. A failure leaves
        // the mark, which does not matter because the whole read then ends.
        m_state[index] = OnPath;
        m_current = index;
        auto value = parse(pos, depth);
        if (!value)
            return std::nullopt;
        m_state[index] = Done;
        m_cache[index] = *value;
        return value;
    }

    // Adds the values `index` stands for, counted in every place it appears, to `weight`.
    bool weigh(std::int64_t& weight, std::uint64_t index) {
        // A list of three integers weighs 4; a list holding that list twice weighs 1 + 4 + 4 = 9,
        // though the inner one is decoded once.
        weight += m_weight[index];
        if (weight > m_maxValues)
            return refuse(
                QStringLiteral("the property list holds more than %1 values").arg(m_maxValues));
        return true;
    }

    std::optional<QVariant> parse(std::uint64_t pos, int depth) {
        const unsigned marker = m_bytes[pos];
        const unsigned low = marker & 0x0f;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08 || marker == 0x09)
                return QVariant(marker == 0x09);
            break;
        case 0x1: {
            const std::uint64_t size = 1ull << low;
            if (size > 16 || !fits(pos + 1, size, 1))
                break;
            // Sixteen-byte integers keep their low half, as other readers do; with the high
            // half zero they are how writers store unsigned values above the signed range.
            const std::uint64_t v =
                bigEndian(m_bytes + pos + 1 + (size == 16 ? 8 : 0), size == 16 ? 8 : size);
            if (size == 16 && bigEndian(m_bytes + pos + 1, 8) == 0 &&
                v > std::uint64_t(std::numeric_limits<qlonglong>::max()))
                return QVariant(static_cast<qulonglong>(v));
            // Shorter integers are unsigned and only the full 64 bits can turn negative: 10 ff is
            // 255, while 13 followed by eight ff bytes is -1.
            return QVariant(static_cast<qlonglong>(v));
        }
        case 0x2:
        case 0x3: {
            const bool date = marker == 0x33;
            if (!date && low != 2 && low != 3)
                break;
            // Marker 0x32 passes the size check above, but dates exist only as eight-byte values.
            if ((marker >> 4) == 0x3 && !date)
                break;
            const std::uint64_t size = 1ull << low;
            if (!fits(pos + 1, size, 1))
                break;
            double d;
            if (size == 4) {
                const auto bits = static_cast<std::uint32_t>(bigEndian(m_bytes + pos + 1, 4));
                float f;
                std::memcpy(&f, &bits, 4);
                d = f;
            } else {
                const std::uint64_t bits = bigEndian(m_bytes + pos + 1, 8);
                std::memcpy(&d, &bits, 8);
            }
            if (!date)
                return QVariant(d);
            // Phrased as a negated range so that NaN is refused too; the bound also keeps the
            // milliseconds below within qint64.
            if (!(d > -1e11 && d < 1e11))
                break;
            return QVariant(referenceDate().addMSecs(static_cast<qint64>(d * 1000.0)));
        }
        case 0x4:
        case 0x5:
        case 0x6: {
            std::uint64_t n = 0;
            if (!length(pos, n))
                return std::nullopt;
            // UTF-16 strings count code units, not bytes, so a surrogate pair counts as two.
            const std::uint64_t unit = (marker >> 4) == 0x6 ? 2 : 1;
            if (!fits(pos, n, unit))
                return std::nullopt;
            const char* p = reinterpret_cast<const char*>(m_bytes + pos);
            if ((marker >> 4) == 0x4)
                return QVariant(QByteArray(p, static_cast<qsizetype>(n)));
            if ((marker >> 4) == 0x5)
                return QVariant(QString::fromLatin1(p, static_cast<qsizetype>(n)));
            QString text(static_cast<qsizetype>(n), Qt::Uninitialized);
            for (std::uint64_t i = 0; i < n; ++i)
                text[static_cast<qsizetype>(i)] =
                    QChar(static_cast<char16_t>(bigEndian(m_bytes + pos + 2 * i, 2)));
            return QVariant(text);
        }
        case 0x8: {
            // The low nibble is the byte count less one: 0x80 has one byte, 0x87 eight, and
            // anything higher is refused.
            const std::uint64_t size = low + 1ull;
            if (size > 8 || !fits(pos + 1, size, 1))
                break;
            return QVariant::fromValue(PropertyListUid{bigEndian(m_bytes + pos + 1, size)});
        }
        case 0xA:
        case 0xC:
        case 0xD: {
            const bool dict = (marker >> 4) == 0xD;
            std::uint64_t n = 0;
            // A dictionary stores all its key references first, then all its values, so entry i
            // has its key at i and its value at n + i. Three entries with 2-byte references need
            // 12 bytes. Sets (0xC) are returned as lists.
            if (!length(pos, n) || !fits(pos, n, m_refSize * (dict ? 2 : 1)))
                return std::nullopt;
            auto ref = [&](std::uint64_t i) {
                return bigEndian(m_bytes + pos + i * m_refSize, m_refSize);
            };
            // Cached objects are shared, not copied, but every walk of the result visits a
            // shared container once per place, so the budget counts it there too.
            std::int64_t weight = 1;
            // Saved before any member is read, because reading one overwrites m_current and the
            // weight would land on the wrong object.
            const std::uint64_t self = m_current;
            if (!dict) {
                QVariantList list;
                list.reserve(static_cast<qsizetype>(n)); // bounded by the data, checked above
                for (std::uint64_t i = 0; i < n; ++i) {
                    auto item = object(ref(i), depth + 1);
                    // The weight is looked up only after object() succeeds, which proves the
                    // reference is below m_count.
                    if (!item || !weigh(weight, ref(i)))
                        return std::nullopt;
                    list.append(*item);
                }
                m_weight[self] = weight;
                return QVariant(list);
            }
            QVariantMap map;
            for (std::uint64_t i = 0; i < n; ++i) {
                auto key = object(ref(i), depth + 1);
                if (!key)
                    return std::nullopt;
                if (key->metaType().id() != QMetaType::QString) {
                    refuse(QStringLiteral("a dictionary of the property list has a key that is "
                                          "not a string"));
                    return std::nullopt;
                }
                auto item = object(ref(n + i), depth + 1);
                if (!item || !weigh(weight, ref(i)) || !weigh(weight, ref(n + i)))
                    return std::nullopt;
                // A repeated key replaces the earlier entry, though both were weighed.
                map.insert(key->toString(), *item);
            }
            m_weight[self] = weight;
            return QVariant(map);
        }
        default:
            break;
        }
        // Reached by each `break` above; if fits has already refused, its message stays.
        refuse(QStringLiteral("the binary property list holds a damaged value"));
        return std::nullopt;
    }

    enum : std::uint8_t { Unseen, OnPath, Done };
    const unsigned char* m_bytes;
    std::uint64_t m_size;
    int m_maxNesting;
    std::int64_t m_maxValues;
    std::uint64_t m_current = 0;
    std::uint64_t m_offsetSize = 0, m_refSize = 0, m_count = 0, m_top = 0, m_table = 0;
    std::vector<QVariant> m_cache;
    std::vector<std::uint8_t> m_state;
    std::vector<std::int64_t> m_weight; // values each object stands for, itself included
    QString m_problem;
};

} // namespace

std::optional<QVariant> read(const QByteArray& data, int maxNesting, std::int64_t maxValues,
                             QString* problem) {
    return Reader(data, maxNesting, maxValues).run(problem);
}

} // namespace Platform::BinaryPropertyListReader
