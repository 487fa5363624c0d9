/*
 * Turns values into the exact bytes of a metadata stream and its containers, for tests to feed to
 * the parser and reader or compare with the writer's output. The encoders build on each other:
 * numbers become entries, entries follow a 24-byte header to form a stream, and streams are
 * wrapped in atoms or chunks. For the results, an observer collects delivered entries, a guard
 * object diverts the standard output streams, and a folder object keeps files on disk for the
 * length of a test.
 */
#pragma once

// Streams, containers and captured output for the metadata tests, built byte by byte here
// so the tests do not trust the code they check.
#include "Libraries/KRVMetaData/ByteOrder.h"
#include "Libraries/KRVMetaData/MemoryStreams.h"
#include "Libraries/KRVMetaData/MetaDataEncoding.h"
#include "Libraries/KRVMetaData/MetaDataReader.h"

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace MetaDataTest {

using namespace KRVMetaData;

// The table identifiers share every byte but the third and fourth.
inline uuid tableId(std::uint8_t byte3, std::uint8_t byte2 = 0x6a) {
    uuid id;
    // tableId(0xef), for example, prints as 2b7b6aef-7a1f-11e2-83d0-0017f200be7f.
    id.bytes = {0x2b, 0x7b, byte2, byte3, 0x7a, 0x1f, 0x11, 0xe2,
                0x83, 0xd0, 0x00,  0x17,  0xf2, 0x00, 0xbe, 0x7f};
    return id;
}
inline const uuid kUInt32Id = tableId(0xef);
inline const uuid kCursorId = tableId(0xf1);
inline const uuid kPointId = tableId(0xf2);
inline const uuid kDoubleId = tableId(0xf3);
inline const uuid kKeyStrokeId = tableId(0xf5);
inline const uuid kRectId = tableId(0xf6);
inline const uuid kStringId = tableId(0xf8);
inline const uuid kScaleId = tableId(0xfb);
inline const uuid kListId = tableId(0xfc);
inline const uuid kInt64Id = tableId(0x01, 0x6a);
inline const uuid kQuadId = tableId(0x02, 0x6a);
// Must stay out of the table of known streams, because tests rely on its lookup failing.
inline const uuid kUnknownId = tableId(0xf4);

inline std::string le32(std::uint32_t value) {
    // Sized before the store, which writes through a raw pointer and cannot grow the string.
    std::string bytes(4, '\0');
    storeLittleEndian(value, reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}
inline std::string le64(std::uint64_t value) {
    std::string bytes(8, '\0');
    storeLittleEndian(value, reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}
// Atom sizes are big-endian, while streams and chunk sizes are little-endian.
inline std::string be32(std::uint32_t value) {
    std::string bytes(4, '\0');
    storeBigEndian(value, reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}
inline std::string be64(std::uint64_t value) {
    std::string bytes(8, '\0');
    storeBigEndian(value, reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}
inline std::string f64(double value) {
    return le64(doubleBits(value));
}

// Sixteen identifier bytes, four of version and four of entry size make 24. An entry size of 0
// marks entries of varying length. The version is signed so that tests can store a negative one.
inline std::string header(const uuid& id, std::int32_t version = 1, std::uint32_t entrySize = 0) {
    return std::string(reinterpret_cast<const char*>(id.bytes.data()), 16) +
           le32(static_cast<std::uint32_t>(version)) + le32(entrySize);
}

// Entries as the recorder writes them.
inline std::string u32Entry(double time, std::uint32_t value) {
    return f64(time) + le32(value);
}
inline std::string f64Entry(double time, double value) {
    return f64(time) + f64(value);
}
inline std::string i64Entry(double time, std::int64_t value) {
    return f64(time) + le64(static_cast<std::uint64_t>(value));
}
inline std::string stringEntry(double time, const std::string& text) {
    // The stored size covers the 8-byte time and the text but not itself: "hello" stores 13 and
    // takes 17 bytes.
    return le32(static_cast<std::uint32_t>(text.size() + 8)) + f64(time) + text;
}
inline std::string listEntry(double time, const std::vector<std::string>& items) {
    // A list has no time of its own; each item carries it, so an empty list stores none.
    std::string body = le32(static_cast<std::uint32_t>(items.size()));
    for (const std::string& item : items)
        body += stringEntry(time, item);
    return le32(static_cast<std::uint32_t>(body.size())) + body;
}
inline std::string cursorEntry(double time, std::uint64_t id, const std::string& image,
                               std::int32_t a = 7, std::int32_t b = 9) {
    // The data block is the two 32-bit values plus the image. A 92-byte image gives a dataSize of
    // 100, an entry size of 120 (time 8, id 8, dataSize field 4, block 100) and 124 bytes in all.
    // Without an image the block is left out, and a and b with it.
    const std::uint32_t dataSize = image.empty() ? 0 : static_cast<std::uint32_t>(image.size() + 8);
    std::string entry = le32(dataSize + 20) + f64(time) + le64(id) + le32(dataSize);
    if (dataSize)
        entry += le32(static_cast<std::uint32_t>(a)) + le32(static_cast<std::uint32_t>(b)) + image;
    return entry;
}

inline std::string uint32Stream(std::initializer_list<std::pair<double, std::uint32_t>> entries) {
    std::string bytes = header(kUInt32Id, 1, 12);
    for (const auto& [time, value] : entries)
        bytes += u32Entry(time, value);
    return bytes;
}

// Atom and chunk containers.
inline std::string atom64(const char* type, const std::string& payload) {
    // A 32-bit size of 1 says that the real size follows the type as 64 bits. That size includes
    // the 16 header bytes.
    return be32(1) + std::string(type, 4) + be64(16 + payload.size()) + payload;
}
inline std::string atom32(const char* type, const std::string& payload) {
    return be32(static_cast<std::uint32_t>(8 + payload.size())) + std::string(type, 4) + payload;
}
inline std::string krvmAtom(std::initializer_list<std::string> streams) {
    std::string payload;
    for (const std::string& stream : streams)
        payload += atom64("DATA", stream);
    return atom64("KRVM", payload);
}
inline std::string chunk(const char* id, const std::string& data) {
    // The stored size leaves out both the 8-byte header and the pad byte, so 61 bytes of data
    // store 61 but occupy 70.
    std::string bytes = std::string(id, 4) + le32(static_cast<std::uint32_t>(data.size())) + data;
    if (data.size() % 2)
        bytes.push_back('\0');
    return bytes;
}
// A movie-like prefix: ftyp and a small mdat.
inline std::string moviePrefix() {
    return atom32("ftyp", "isom\0\0\0\0isom") + atom32("mdat", std::string(100, 'x'));
}

// Everything `std::cout` and `std::cerr` receive while it lives.
class CapturedOutput {
public:
    CapturedOutput()
        : m_out(std::cout.rdbuf(m_outText.rdbuf())), m_err(std::cerr.rdbuf(m_errText.rdbuf())) {}
    ~CapturedOutput() {
        // The old buffers go back before the text members are destroyed. Nested captures must
        // therefore end in reverse order.
        std::cout.rdbuf(m_out);
        std::cerr.rdbuf(m_err);
    }
    std::string out() const { return m_outText.str(); }
    std::string err() const { return m_errText.str(); }

private:
    // Both text streams must be declared before the saved pointers, since the initializers of
    // those already use their buffers.
    std::ostringstream m_outText;
    std::ostringstream m_errText;
    std::streambuf* m_out;
    std::streambuf* m_err;
};

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Records every entry a stream delivers.
template <typename T> struct Recorder : DataStreamObserver<T> {
    std::vector<std::pair<double, T>> entries;
    std::size_t stopAfter = SIZE_MAX;
    bool dataRead(double time, const T& value) override {
        entries.emplace_back(time, value);
        // Checked after the entry is stored, so a limit of 1 keeps one entry and then asks the
        // reader to stop.
        return entries.size() < stopAfter;
    }
};

} // namespace MetaDataTest

#include <filesystem>
#include <stdlib.h>

namespace MetaDataTest {

// A private folder removed with the object.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "krvmetadata-test-XXXXXX").string();
        // mkdtemp replaces the X characters in place. On failure m_path stays empty, which valid()
        // reports and the destructor uses to remove nothing.
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TemporaryFolder() {
        // Passing an error code keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, error);
    }
    std::string path(const std::string& name) const { return m_path + "/" + name; }
    bool valid() const { return !m_path.empty(); }

private:
    std::string m_path;
};

} // namespace MetaDataTest
