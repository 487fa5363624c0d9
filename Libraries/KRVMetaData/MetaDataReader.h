#pragma once

#include "Libraries/KRVMetaData/MetaDataEncoding.h"
#include "Libraries/KRVMetaData/ParserUtil.h"

#include <cstdint>
#include <iostream>
#include <istream>

namespace KRVMetaData {

// Receives one stream's entries, one call per entry in stored order; false ends the parse.
template <typename T> class DataStreamObserver {
public:
    virtual ~DataStreamObserver() = default;
    virtual bool dataRead(double time, const T& value) = 0;
};

// Turns one stream into calls on an observer.
template <typename T> class MetaDataReader {
public:
    // Reads the stream whose header lies at `offset` of `stream` and which is `size` bytes
    // long. Entries are bounded by the end of the stream and of the input: one that does not
    // fit throws std::runtime_error("invalid meta data entry") after the entries before it
    // were delivered. Returns whether the header was one this library reads (a known
    // identifier at its current version); otherwise the reason is on standard output and
    // nothing is delivered.
    bool parseStream(DataStreamObserver<T>* observer, std::istream& stream, std::uint64_t offset,
                     std::uint64_t size) const {
        stream.clear();
        const std::uint64_t length = ParserUtil::calcFileSize(stream);
        stream.clear();
        std::uint64_t end = offset + size < offset ? UINT64_MAX : offset + size;
        if (end > length)
            end = length;
        if (!stream.seekg(static_cast<std::streamoff>(offset)))
            return false;
        MetaDataHeader header;
        const bool complete = readMetaDataHeader(stream, &header);
        if (currentVersionForUUID(header.id) != header.version) {
            std::cout
                << "MetaDataReader<T>::parseFile - Version is larger than what we can handle\n";
            return false;
        }
        if (!complete)
            return false;
        std::uint64_t position = offset + MetaDataHeader::kSize;
        while (position < end) {
            double time = 0;
            T value{};
            position += metaDataReadBounded<T>(stream, &time, &value, end - position);
            if (!observer->dataRead(time, value))
                break;
        }
        return true;
    }
};

} // namespace KRVMetaData
