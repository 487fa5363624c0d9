#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>

namespace KRVMetaData {

// The 16-byte name of one metadata stream, kept in the byte order of its text form.
struct uuid {
    std::array<std::uint8_t, 16> bytes{};

    uuid() = default;
    explicit uuid(const std::array<std::uint8_t, 16>& raw) : bytes(raw) {}

    friend bool operator==(const uuid& a, const uuid& b) { return a.bytes == b.bytes; }
    friend bool operator!=(const uuid& a, const uuid& b) { return !(a == b); }
    // Byte by byte, unsigned: the same as comparing the two halves as big-endian numbers.
    friend bool operator<(const uuid& a, const uuid& b) { return a.bytes < b.bytes; }
};

// 36 lower-case characters, 8-4-4-4-12.
std::ostream& operator<<(std::ostream& out, const uuid& id);
// Two hex digits per byte; the four separators are read and not checked.
std::istream& operator>>(std::istream& in, uuid& id);

// The value type a stream of the identifier table carries.
enum class ValueKind {
    UInt32,
    Int64,
    Double,
    Point,
    KeyStroke,
    Rect,
    Quad,
    String,
    StringList,
    CursorImage
};

struct KnownStream {
    uuid id;
    ValueKind kind;  // as the recorder writes and readers read it
    ValueKind cutAs; // as the cutter decodes it: the recording scale travels as int64
    std::uint32_t fixedEntrySize;
};

// The 18 streams the library knows, in table order.
const std::array<KnownStream, 18>& knownStreams();
// The table row of `id`, or null for an identifier the library does not know.
const KnownStream* findKnownStream(const uuid& id);

// The recording scale stream, read as double.
uuid recordingScaleUUID();

// 1 for every identifier of the table; any other identifier is reported on standard output
// and gives -1.
std::int32_t currentVersionForUUID(const uuid& id);

} // namespace KRVMetaData
