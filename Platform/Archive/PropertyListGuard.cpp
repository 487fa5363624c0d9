/*
 * Decides whether a property list may go on to libplist by bounding its container nesting without
 * recursing itself. check() looks at the leading bytes: binary lists go to checkBinary(), which
 * proves that the trailer and offset table fit the data and then walks the object graph with a
 * stack of its own; everything else goes to checkXml(), which counts open container tags. Both
 * give back an empty string for acceptance or a sentence naming the problem. Nothing is kept
 * between calls.
 */
#include "Platform/Archive/PropertyListGuard.h"

#include <cstdint>
#include <vector>

namespace Platform::PropertyListGuard {

namespace {

// Callers keep size between 1 and 8, so nothing is shifted out of the result: the bytes 01 02 give
// 1 * 256 + 2 = 258.
std::uint64_t readBigEndian(const unsigned char* p, int size) {
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | p[i];
    return v;
}

QString checkBinary(const QByteArray& data, int maxNesting) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const std::uint64_t size = static_cast<std::uint64_t>(data.size());
    // Eight header bytes and a 32-byte trailer are the least there can be; with less, the trailer
    // pointer would lie before the buffer.
    if (size < 8 + 32)
        return QStringLiteral("the binary property list is cut short");
    const unsigned char* trailer = bytes + size - 32;
    const int offsetSize = trailer[6];
    const int refSize = trailer[7];
    const std::uint64_t count = readBigEndian(trailer + 8, 8);
    const std::uint64_t top = readBigEndian(trailer + 16, 8);
    const std::uint64_t tableOffset = readBigEndian(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8)
        return QStringLiteral("the binary property list has an impossible trailer");
    const std::uint64_t body = size - 32;
    // Dividing instead of multiplying keeps count * offsetSize from overflowing. Once this holds,
    // offsetOf() may read the entry of any object below count, and the state vector cannot grow
    // past one byte for each byte of input.
    if (count == 0 || count > body || top >= count || tableOffset < 8 || tableOffset > body ||
        count > (body - tableOffset) / static_cast<std::uint64_t>(offsetSize))
        return QStringLiteral("the binary property list's object table does not fit its data");

    auto offsetOf = [&](std::uint64_t object) {
        return readBigEndian(bytes + tableOffset + object * offsetSize, offsetSize);
    };
    // The references of a container (arrays, sets, dictionaries: keys then values), or false
    // for damaged ones. Other kinds have none.
    auto references = [&](std::uint64_t object, std::uint64_t& first,
                          std::uint64_t& refs) -> bool {
        refs = 0;
        std::uint64_t pos = offsetOf(object);
        if (pos < 8 || pos >= tableOffset)
            return false;
        const unsigned marker = bytes[pos];
        const unsigned kind = marker >> 4;
        if (kind != 0xA && kind != 0xC && kind != 0xD)
            return true;
        std::uint64_t n = marker & 0x0f;
        ++pos;
        // A low nibble of 15 says that the real count follows as an integer object: AF 11 01 00 is
        // an array of 256, because 11 announces 1 << 1 = 2 bytes.
        if (n == 0x0f) {
            if (pos >= tableOffset || (bytes[pos] >> 4) != 0x1)
                return false;
            const int intSize = 1 << (bytes[pos] & 0x0f);
            if (intSize > 8 || pos + 1 + intSize > tableOffset)
                return false;
            n = readBigEndian(bytes + pos + 1, intSize);
            pos += 1 + intSize;
        }
        // A dictionary has a value for each key, so D2 stands for four references. Bounding n
        // first keeps the doubling from wrapping round to a small number.
        if (kind == 0xD) {
            if (n > tableOffset)
                return false;
            n *= 2;
        }
        if (n > (tableOffset - pos) / static_cast<std::uint64_t>(refSize))
            return false;
        first = pos;
        refs = n;
        return true;
    };

    // Depth-first over the objects reachable from the top, each measured once.
    enum : std::uint8_t { Unseen, OnPath, Done };
    std::vector<std::uint8_t> state(count, Unseen);
    struct Frame {
        std::uint64_t object, first, refs, next;
    };
    std::vector<Frame> path;
    auto enter = [&](std::uint64_t object) -> QString {
        // An object still on the path closes a cycle, while a finished one is merely shared and
        // needs no second walk.
        if (state[object] == OnPath)
            return QStringLiteral("the binary property list contains itself");
        if (state[object] == Done)
            return {};
        // Each object entered takes a frame, strings and numbers included, so with a limit of 2 a
        // string inside two nested arrays is refused.
        if (static_cast<int>(path.size()) >= maxNesting)
            return QStringLiteral("the property list is nested more than %1 deep").arg(maxNesting);
        Frame frame{object, 0, 0, 0};
        if (!references(object, frame.first, frame.refs))
            return QStringLiteral("the binary property list has a damaged container");
        state[object] = OnPath;
        path.push_back(frame);
        return {};
    };
    QString problem = enter(top);
    while (problem.isEmpty() && !path.empty()) {
        Frame& frame = path.back();
        if (frame.next == frame.refs) {
            state[frame.object] = Done;
            path.pop_back();
            continue;
        }
        const std::uint64_t child =
            readBigEndian(bytes + frame.first + frame.next * refSize, refSize);
        // Advance before enter(), whose push_back may move the frames and leave this reference
        // dangling.
        ++frame.next;
        if (child >= count)
            return QStringLiteral("the binary property list refers past its objects");
        problem = enter(child);
    }
    return problem;
}

// XML: the nesting of container elements. Comments and character data could hide tags
// from this count, so archives that hold them are refused.
QString checkXml(const QByteArray& data, int maxNesting) {
    if (data.contains("<!--") || data.contains("<![CDATA["))
        return QStringLiteral("XML archives with comments or character data are not read");
    int depth = 0;
    for (qsizetype i = data.indexOf('<'); i >= 0; i = data.indexOf('<', i + 1)) {
        const char* p = data.constData() + i + 1;
        const qsizetype left = data.size() - i - 1;
        auto startsWith = [&](const char* word, qsizetype length) {
            return left >= length && qstrncmp(p, word, static_cast<size_t>(length)) == 0;
        };
        const bool close = startsWith("/", 1);
        const char* name = close ? p + 1 : p;
        const qsizetype nameLeft = close ? left - 1 : left;
        const bool container = (nameLeft >= 5 && qstrncmp(name, "array", 5) == 0) ||
                               (nameLeft >= 4 && qstrncmp(name, "dict", 4) == 0);
        if (!container)
            continue;
        const qsizetype end = data.indexOf('>', i);
        // A self-closed container such as <array/> has no closing tag to bring the depth down
        // again, so it must not raise it.
        const bool empty = end > 0 && data.at(end - 1) == '/';
        if (close)
            --depth;
        else if (!empty && ++depth > maxNesting)
            return QStringLiteral("the property list is nested more than %1 deep").arg(maxNesting);
    }
    return {};
}

} // namespace

QString check(const QByteArray& data, int maxNesting) {
    if (data.startsWith("bplist"))
        return checkBinary(data, maxNesting);
    return checkXml(data, maxNesting);
}

} // namespace Platform::PropertyListGuard
