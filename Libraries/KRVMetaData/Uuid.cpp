#include "Libraries/KRVMetaData/Uuid.h"

#include <iostream>

namespace KRVMetaData {

namespace {

constexpr uuid tableId(std::uint8_t byte2, std::uint8_t byte3) {
    uuid id;
    id.bytes = {0x2b, 0x7b, byte2, byte3, 0x7a, 0x1f, 0x11, 0xe2,
                0x83, 0xd0, 0x00,  0x17,  0xf2, 0x00, 0xbe, 0x7f};
    return id;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::ostream& operator<<(std::ostream& out, const uuid& id) {
    static const char digits[] = "0123456789abcdef";
    char text[36];
    int at = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[at++] = '-';
        text[at++] = digits[id.bytes[i] >> 4];
        text[at++] = digits[id.bytes[i] & 0xf];
    }
    return out.write(text, sizeof text);
}

std::istream& operator>>(std::istream& in, uuid& id) {
    uuid read;
    in >> std::ws;
    for (int i = 0; i < 16 && in; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            in.get();
        char pair[2];
        if (!in.read(pair, 2))
            break;
        const int high = hexDigit(pair[0]);
        const int low = hexDigit(pair[1]);
        if (high < 0 || low < 0) {
            in.setstate(std::ios::failbit);
            break;
        }
        read.bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    if (in)
        id = read;
    return in;
}

const std::array<KnownStream, 18>& knownStreams() {
    using K = ValueKind;
    static const std::array<KnownStream, 18> table = {{
        {tableId(0x6a, 0xef), K::UInt32, K::UInt32, 12},
        {tableId(0x6a, 0xf0), K::UInt32, K::UInt32, 12},
        {tableId(0x6a, 0xf1), K::CursorImage, K::CursorImage, 0},
        {tableId(0x6a, 0xf2), K::Point, K::Point, 16},
        {tableId(0x6a, 0xf3), K::Double, K::Double, 16},
        {tableId(0x6a, 0xf5), K::KeyStroke, K::KeyStroke, 16},
        {tableId(0x6a, 0xf6), K::Rect, K::Rect, 24},
        {tableId(0x6a, 0xf7), K::Rect, K::Rect, 24},
        {tableId(0x6a, 0xf8), K::String, K::String, 0},
        {tableId(0x6a, 0xf9), K::String, K::String, 0},
        {tableId(0x6a, 0xfa), K::String, K::String, 0},
        {tableId(0x6a, 0xfb), K::Double, K::Int64, 16},
        {tableId(0x6a, 0xfc), K::StringList, K::StringList, 0},
        {tableId(0x6a, 0x00), K::StringList, K::StringList, 0},
        {tableId(0x6a, 0x01), K::Int64, K::Int64, 16},
        {tableId(0x6a, 0x02), K::Quad, K::Quad, 72},
        {tableId(0x6a, 0x03), K::Double, K::Double, 16},
        {tableId(0x6a, 0x04), K::StringList, K::StringList, 0},
    }};
    return table;
}

const KnownStream* findKnownStream(const uuid& id) {
    for (const KnownStream& row : knownStreams())
        if (row.id == id)
            return &row;
    return nullptr;
}

uuid recordingScaleUUID() {
    return tableId(0x6a, 0xfb);
}

std::int32_t currentVersionForUUID(const uuid& id) {
    if (findKnownStream(id))
        return 1;
    std::cout << "MetaDataUUID::currentVersionForUUID - unsupported UUID = " << id << "\n";
    return -1;
}

} // namespace KRVMetaData
