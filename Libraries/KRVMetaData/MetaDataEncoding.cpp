#include "Libraries/KRVMetaData/MetaDataEncoding.h"

#include "Libraries/KRVMetaData/ByteOrder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

namespace KRVMetaData {

namespace {

[[noreturn]] void invalidEntry() {
    throw std::runtime_error(kInvalidEntryMessage);
}

// Takes bytes of one entry from the input, never more than the stream has left.
class EntrySource {
public:
    EntrySource(std::istream& in, std::uint64_t available) : m_in(in), m_left(available) {}

    std::uint64_t left() const { return m_left; }
    std::uint64_t taken() const { return m_taken; }

    void need(std::uint64_t count) const {
        if (count > m_left)
            invalidEntry();
    }
    void take(void* into, std::uint64_t count) {
        need(count);
        if (count && !m_in.read(static_cast<char*>(into), static_cast<std::streamsize>(count)))
            invalidEntry();
        m_left -= count;
        m_taken += count;
    }
    template <typename U> U little() {
        unsigned char bytes[sizeof(U)];
        take(bytes, sizeof bytes);
        return loadLittleEndian<U>(bytes);
    }
    double real() { return bitsDouble(little<std::uint64_t>()); }
    std::int32_t int32() { return static_cast<std::int32_t>(little<std::uint32_t>()); }

private:
    std::istream& m_in;
    std::uint64_t m_left;
    std::uint64_t m_taken = 0;
};

void putReal(std::ostream& out, double value) {
    writeLittleEndian(out, doubleBits(value));
}
void putInt32(std::ostream& out, std::int32_t value) {
    writeLittleEndian(out, static_cast<std::uint32_t>(value));
}

// A string item: size (bytes + 8), time, bytes. The size must leave room for the time and
// stay inside `limit`, the bytes its entry may still use.
void readStringItem(EntrySource& source, double* time, std::string* value) {
    const std::uint32_t size = source.little<std::uint32_t>();
    if (size < 8)
        invalidEntry();
    source.need(size);
    *time = source.real();
    std::string text(size - 8, '\0');
    source.take(text.data(), text.size());
    *value = std::move(text);
}

void writeStringItem(std::ostream& out, double time, const std::string& value) {
    writeLittleEndian(out, static_cast<std::uint32_t>(value.size() + 8));
    putReal(out, time);
    out.write(value.data(), static_cast<std::streamsize>(value.size()));
}

std::uint64_t availableToEnd(std::istream& in) {
    const std::istream::pos_type at = in.tellg();
    if (at == std::istream::pos_type(-1))
        return 0;
    in.seekg(0, std::ios::end);
    const std::istream::pos_type end = in.tellg();
    in.seekg(at);
    if (end == std::istream::pos_type(-1) || end < at)
        return 0;
    return static_cast<std::uint64_t>(end - at);
}

} // namespace

bool readMetaDataHeader(std::istream& in, MetaDataHeader* header) {
    unsigned char bytes[MetaDataHeader::kSize];
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes))
        return false;
    std::memcpy(header->id.bytes.data(), bytes, 16);
    header->version = static_cast<std::int32_t>(loadLittleEndian<std::uint32_t>(bytes + 16));
    header->entrySize = loadLittleEndian<std::uint32_t>(bytes + 20);
    return true;
}

bool parseMetaDataHeader(const std::string& bytes, MetaDataHeader* header) {
    if (bytes.size() < MetaDataHeader::kSize)
        return false;
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    std::memcpy(header->id.bytes.data(), raw, 16);
    header->version = static_cast<std::int32_t>(loadLittleEndian<std::uint32_t>(raw + 16));
    header->entrySize = loadLittleEndian<std::uint32_t>(raw + 20);
    return true;
}

void writeMetaDataHeader(std::ostream& out, const MetaDataHeader& header) {
    out.write(reinterpret_cast<const char*>(header.id.bytes.data()), 16);
    putInt32(out, header.version);
    writeLittleEndian(out, header.entrySize);
}

// Fixed types: the whole entry must fit, so a value is never delivered half read.
#define KRVMETADATA_FIXED_CODEC(T, SIZE, READ, WRITE)                                              \
    template <> std::uint32_t metaDataFixedEntrySize<T>() {                                        \
        return SIZE;                                                                               \
    }                                                                                              \
    template <> std::uint64_t metaDataEncodedSize<T>(const T&) {                                   \
        return SIZE;                                                                               \
    }                                                                                              \
    template <>                                                                                    \
    std::uint64_t metaDataReadBounded<T>(std::istream & in, double* time, T* value,                \
                                         std::uint64_t available) {                                \
        EntrySource source(in, available);                                                         \
        source.need(SIZE);                                                                         \
        *time = source.real();                                                                     \
        READ;                                                                                      \
        return source.taken();                                                                     \
    }                                                                                              \
    template <> void metaDataWrite<T>(double time, const T& value, std::ostream* out) {            \
        putReal(*out, time);                                                                       \
        WRITE;                                                                                     \
    }

KRVMETADATA_FIXED_CODEC(std::uint32_t, 12, *value = source.little<std::uint32_t>(),
                        writeLittleEndian(*out, value))
KRVMETADATA_FIXED_CODEC(std::int64_t, 16,
                        *value = static_cast<std::int64_t>(source.little<std::uint64_t>()),
                        writeLittleEndian(*out, static_cast<std::uint64_t>(value)))
KRVMETADATA_FIXED_CODEC(double, 16, *value = source.real(), putReal(*out, value))
KRVMETADATA_FIXED_CODEC(Point, 16, (value->x = source.int32(), value->y = source.int32()),
                        (putInt32(*out, value.x), putInt32(*out, value.y)))
KRVMETADATA_FIXED_CODEC(KeyStroke, 16,
                        (value->a = source.little<std::uint32_t>(),
                         value->b = source.little<std::uint32_t>()),
                        (writeLittleEndian(*out, value.a), writeLittleEndian(*out, value.b)))
KRVMETADATA_FIXED_CODEC(Rect, 24,
                        (value->a = source.int32(), value->b = source.int32(),
                         value->c = source.int32(), value->d = source.int32()),
                        (putInt32(*out, value.a), putInt32(*out, value.b), putInt32(*out, value.c),
                         putInt32(*out, value.d)))
KRVMETADATA_FIXED_CODEC(
    Quad, 72,
    for (DoublePoint& corner
         : value->points) {
        corner.x = source.real();
        corner.y = source.real();
    },
    for (const DoublePoint& corner
         : value.points) {
        putReal(*out, corner.x);
        putReal(*out, corner.y);
    })

#undef KRVMETADATA_FIXED_CODEC

// string: size (bytes + 8), time, bytes.
template <> std::uint32_t metaDataFixedEntrySize<std::string>() {
    return 0;
}
template <> std::uint64_t metaDataEncodedSize<std::string>(const std::string& value) {
    return 12 + value.size();
}
template <>
std::uint64_t metaDataReadBounded<std::string>(std::istream& in, double* time, std::string* value,
                                               std::uint64_t available) {
    EntrySource source(in, available);
    readStringItem(source, time, value);
    return source.taken();
}
template <>
void metaDataWrite<std::string>(double time, const std::string& value, std::ostream* out) {
    writeStringItem(*out, time, value);
}

// list of strings: size (4 + the items), count, then every item as a string entry carrying
// the entry's time. The count and every item must fit in the declared size.
template <> std::uint32_t metaDataFixedEntrySize<StringList>() {
    return 0;
}
template <> std::uint64_t metaDataEncodedSize<StringList>(const StringList& value) {
    std::uint64_t size = 8;
    for (const std::string& item : value)
        size += 12 + item.size();
    return size;
}
template <>
std::uint64_t metaDataReadBounded<StringList>(std::istream& in, double* time, StringList* value,
                                              std::uint64_t available) {
    EntrySource outer(in, available);
    const std::uint32_t size = outer.little<std::uint32_t>();
    if (size < 4)
        invalidEntry();
    outer.need(size);
    EntrySource source(in, size);
    const std::uint32_t count = source.little<std::uint32_t>();
    if (count > source.left() / 12)
        invalidEntry();
    StringList items;
    items.reserve(count);
    double itemTime = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string item;
        readStringItem(source, &itemTime, &item);
        items.push_back(std::move(item));
    }
    // The list's own size only bounds its items: the next entry follows the last item.
    *time = count ? itemTime : 0;
    *value = std::move(items);
    return 4 + source.taken();
}
template <>
void metaDataWrite<StringList>(double time, const StringList& value, std::ostream* out) {
    writeLittleEndian(*out, static_cast<std::uint32_t>(metaDataEncodedSize(value) - 4));
    writeLittleEndian(*out, static_cast<std::uint32_t>(value.size()));
    for (const std::string& item : value)
        writeStringItem(*out, time, item);
}

// CursorImage: size (dataSize + 20), time, id, dataSize, then with a data block valueA,
// valueB and the image bytes. A stored dataSize of 1 to 8 holds no block and reads as 0.
template <> std::uint32_t metaDataFixedEntrySize<CursorImage>() {
    return 0;
}
template <> std::uint64_t metaDataEncodedSize<CursorImage>(const CursorImage& value) {
    return 24 + (value.dataSize > 8 ? value.dataSize : 0);
}
template <>
std::uint64_t metaDataReadBounded<CursorImage>(std::istream& in, double* time, CursorImage* value,
                                               std::uint64_t available) {
    EntrySource source(in, available);
    const std::uint32_t size = source.little<std::uint32_t>();
    source.need(std::max<std::uint64_t>(size, 20));
    *time = source.real();
    const std::uint64_t id = source.little<std::uint64_t>();
    const std::uint32_t dataSize = source.little<std::uint32_t>();
    if (dataSize <= 8) {
        *value = CursorImage(id, 0, 0, 0, nullptr);
        return source.taken();
    }
    // The block must lie in the stream before anything is allocated for it.
    source.need(dataSize);
    const std::int32_t valueA = source.int32();
    const std::int32_t valueB = source.int32();
    const std::size_t imageBytes = dataSize - 8;
    std::unique_ptr<std::uint8_t, decltype(&std::free)> buffer(
        static_cast<std::uint8_t*>(std::malloc(imageBytes)), &std::free);
    if (!buffer)
        throw std::bad_alloc();
    source.take(buffer.get(), imageBytes);
    *value = CursorImage(id, dataSize, valueA, valueB, buffer.release());
    return source.taken();
}
template <>
void metaDataWrite<CursorImage>(double time, const CursorImage& value, std::ostream* out) {
    const std::uint32_t dataSize = value.dataSize > 8 ? value.dataSize : 0;
    writeLittleEndian(*out, static_cast<std::uint32_t>(dataSize + 20));
    putReal(*out, time);
    writeLittleEndian(*out, value.id);
    writeLittleEndian(*out, dataSize);
    if (dataSize) {
        putInt32(*out, value.valueA);
        putInt32(*out, value.valueB);
        if (value.imageData)
            out->write(reinterpret_cast<const char*>(value.imageData),
                       static_cast<std::streamsize>(dataSize - 8));
        else
            for (std::uint32_t i = 8; i < dataSize; ++i)
                out->put('\0');
    }
}

#define KRVMETADATA_UNBOUNDED_READ(T)                                                              \
    template <> void metaDataRead<T>(std::istream & in, double* time, T* value) {                  \
        metaDataReadBounded<T>(in, time, value, availableToEnd(in));                               \
    }
KRVMETADATA_UNBOUNDED_READ(std::uint32_t)
KRVMETADATA_UNBOUNDED_READ(std::int64_t)
KRVMETADATA_UNBOUNDED_READ(double)
KRVMETADATA_UNBOUNDED_READ(Point)
KRVMETADATA_UNBOUNDED_READ(KeyStroke)
KRVMETADATA_UNBOUNDED_READ(Rect)
KRVMETADATA_UNBOUNDED_READ(Quad)
KRVMETADATA_UNBOUNDED_READ(std::string)
KRVMETADATA_UNBOUNDED_READ(StringList)
KRVMETADATA_UNBOUNDED_READ(CursorImage)
#undef KRVMETADATA_UNBOUNDED_READ

} // namespace KRVMetaData
