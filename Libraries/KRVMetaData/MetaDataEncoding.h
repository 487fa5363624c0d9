#pragma once

#include "Libraries/KRVMetaData/Uuid.h"
#include "Libraries/KRVMetaData/ValueTypes.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace KRVMetaData {

// The 24 bytes that open every stream; a header made before reading holds the all-zero
// identifier, version -1 and entry size 0.
struct MetaDataHeader {
    static constexpr std::uint32_t kSize = 24;
    uuid id;
    std::int32_t version = -1;
    std::uint32_t entrySize = 0;
};

// Reads 24 bytes at the stream's position; false (the header left as made) when they are not
// all there.
bool readMetaDataHeader(std::istream& in, MetaDataHeader* header);
void writeMetaDataHeader(std::ostream& out, const MetaDataHeader& header);
// The header of the first 24 bytes of `bytes`; false when there are fewer.
bool parseMetaDataHeader(const std::string& bytes, MetaDataHeader* header);

// The message of every entry that does not fit in what is left of its stream.
inline constexpr const char* kInvalidEntryMessage = "invalid meta data entry";

// Entry size written into a stream header: the size of every entry, or 0 when they vary.
template <typename T> std::uint32_t metaDataFixedEntrySize();

// Reads one entry at the stream's position. `available` bounds it: the bytes from the
// position to the end of the stream (and of the input). An entry, or any length it declares,
// that does not fit throws std::runtime_error(kInvalidEntryMessage) before anything is
// allocated for it or delivered; returns the bytes taken.
template <typename T>
std::uint64_t metaDataReadBounded(std::istream& in, double* time, T* value,
                                  std::uint64_t available);

// The same, bounded by the end of the input.
template <typename T> void metaDataRead(std::istream& in, double* time, T* value);

// Writes one entry.
template <typename T> void metaDataWrite(double time, const T& value, std::ostream* out);

// The bytes metaDataWrite writes for this entry.
template <typename T> std::uint64_t metaDataEncodedSize(const T& value);

#define KRVMETADATA_DECLARE_CODEC(T)                                                               \
    template <> std::uint32_t metaDataFixedEntrySize<T>();                                         \
    template <> std::uint64_t metaDataReadBounded<T>(std::istream&, double*, T*, std::uint64_t);   \
    template <> void metaDataRead<T>(std::istream&, double*, T*);                                  \
    template <> void metaDataWrite<T>(double, const T&, std::ostream*);                            \
    template <> std::uint64_t metaDataEncodedSize<T>(const T&);

KRVMETADATA_DECLARE_CODEC(std::uint32_t)
KRVMETADATA_DECLARE_CODEC(std::int64_t)
KRVMETADATA_DECLARE_CODEC(double)
KRVMETADATA_DECLARE_CODEC(Point)
KRVMETADATA_DECLARE_CODEC(KeyStroke)
KRVMETADATA_DECLARE_CODEC(Rect)
KRVMETADATA_DECLARE_CODEC(Quad)
KRVMETADATA_DECLARE_CODEC(std::string)
KRVMETADATA_DECLARE_CODEC(StringList)
KRVMETADATA_DECLARE_CODEC(CursorImage)

#undef KRVMETADATA_DECLARE_CODEC

// Calls `f` with a default value of the type that `kind` names (for code that picks the type
// by the identifier table).
template <typename F> decltype(auto) withValueType(ValueKind kind, F&& f) {
    switch (kind) {
    case ValueKind::UInt32:
        return f(std::uint32_t{});
    case ValueKind::Int64:
        return f(std::int64_t{});
    case ValueKind::Double:
        return f(double{});
    case ValueKind::Point:
        return f(Point{});
    case ValueKind::KeyStroke:
        return f(KeyStroke{});
    case ValueKind::Rect:
        return f(Rect{});
    case ValueKind::Quad:
        return f(Quad{});
    case ValueKind::String:
        return f(std::string{});
    case ValueKind::StringList:
        return f(StringList{});
    case ValueKind::CursorImage:
        break;
    }
    return f(CursorImage{});
}

} // namespace KRVMetaData
