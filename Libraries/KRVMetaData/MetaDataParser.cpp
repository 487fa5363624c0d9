#include "Libraries/KRVMetaData/MetaDataParser.h"

#include "Libraries/KRVMetaData/CrossPlatformUtil.h"
#include "Libraries/KRVMetaData/ParserUtil.h"

#include <cctype>
#include <fstream>
#include <iostream>

namespace KRVMetaData {

namespace {

using ParserUtil::fourCC;

std::uint64_t positionOf(std::istream& stream) {
    const std::istream::pos_type at = stream.tellg();
    return at == std::istream::pos_type(-1)
               ? UINT64_MAX
               : static_cast<std::uint64_t>(static_cast<std::streamoff>(at));
}

bool seekTo(std::istream& stream, std::uint64_t position) {
    return static_cast<bool>(stream.seekg(static_cast<std::streamoff>(position)));
}

// The end of a region of `size` bytes at `start`, or 0 when it wraps or does not move
// forward: the scan then stops instead of going round.
std::uint64_t forwardEnd(std::uint64_t start, std::uint64_t size) {
    if (size == 0 || start + size < start || start + size > std::uint64_t(INT64_MAX))
        return 0;
    return start + size;
}

class MetaDataFileParser final : public MetaDataParser {
public:
    explicit MetaDataFileParser(const std::string& path)
        : m_path(path), m_type(streamTypeForPath(path)) {
        CrossPlatformUtil::fileOpen(m_file, path, std::ios::in | std::ios::binary);
    }
    ~MetaDataFileParser() override {
        if (m_file.is_open())
            close();
    }
    StreamType getStreamType() const override { return m_type; }
    std::istream& getStream() override { return m_file; }
    void close() override { m_file.close(); }

private:
    std::string m_path;
    StreamType m_type;
    std::ifstream m_file;
};

class MetaDataStreamParser final : public MetaDataParser {
public:
    MetaDataStreamParser(std::istream& stream, StreamType type) : m_stream(stream), m_type(type) {}
    StreamType getStreamType() const override { return m_type; }
    std::istream& getStream() override { return m_stream; }
    void close() override {}

private:
    std::istream& m_stream;
    StreamType m_type;
};

} // namespace

MetaDataParser::~MetaDataParser() = default;

MetaDataParser::StreamType MetaDataParser::streamTypeForPath(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return None;
    std::string extension;
    for (std::size_t i = dot; i < path.size(); ++i)
        extension.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(path[i]))));
    if (extension == ".avi" || extension == ".wav")
        return Riff;
    if (extension == ".krec" || extension == ".mp4" || extension == ".mov")
        return Atoms;
    if (extension == ".dat")
        return Raw;
    return None;
}

std::unique_ptr<MetaDataParser> MetaDataParser::create(const std::string& path) {
    std::unique_ptr<MetaDataParser> parser = std::make_unique<MetaDataFileParser>(path);
    parser->cacheFileStreamInfo();
    return parser;
}

std::unique_ptr<MetaDataParser> MetaDataParser::create(std::istream& stream, StreamType type) {
    std::unique_ptr<MetaDataParser> parser = std::make_unique<MetaDataStreamParser>(stream, type);
    parser->cacheFileStreamInfo();
    return parser;
}

std::list<uuid> MetaDataParser::getAvailableMetaDataUUIDs() const {
    std::list<uuid> ids;
    for (const auto& [id, data] : m_cache)
        ids.push_back(id);
    return ids;
}

MetaDataParser::CachedFileData MetaDataParser::fileDataForUUID(const uuid& id) const {
    const auto found = m_cache.find(id);
    return found == m_cache.end() ? CachedFileData{} : found->second;
}

void MetaDataParser::file(const uuid& id, std::uint64_t offset, std::uint64_t size) {
    m_cache[id] = CachedFileData{offset, size};
}

void MetaDataParser::cacheFileStreamInfo() {
    m_cache.clear();
    std::istream& stream = getStream();
    stream.clear();
    const std::uint64_t length = ParserUtil::calcFileSize(stream);
    // An input that cannot be measured (one that did not open) holds nothing.
    if (!stream || length == UINT64_MAX || !seekTo(stream, 0))
        return;
    switch (getStreamType()) {
    case Raw:
        scanRaw(stream, length);
        break;
    case Atoms:
        scanAtoms(stream, length);
        break;
    case Riff:
        scanRiff(stream, length);
        break;
    case None:
        break;
    }
    stream.clear();
}

void MetaDataParser::scanRaw(std::istream& stream, std::uint64_t length) {
    MetaDataHeader header;
    if (length < MetaDataHeader::kSize || !readMetaDataHeader(stream, &header))
        return;
    file(header.id, 0, length);
}

void MetaDataParser::scanAtoms(std::istream& stream, std::uint64_t length) {
    while (stream) {
        const std::uint64_t p = positionOf(stream);
        if (p >= length)
            return;
        std::uint64_t size = 0;
        std::uint32_t type = 0;
        std::uint32_t headerSize = 0;
        if (!ParserUtil::readAtomSizeAndType(stream, length, &size, &type, &headerSize)) {
            if (length - p >= 8)
                std::cerr << "Found an atom of invalid size in the KRV meta data file\n";
            return;
        }
        const std::uint64_t atomEnd = forwardEnd(p, size);
        if (atomEnd == 0 || size < headerSize) {
            std::cerr << "Found an atom of invalid size in the KRV meta data file\n";
            return;
        }
        if (type == fourCC("KRVM")) {
            const std::uint64_t walkEnd = std::min(atomEnd, length);
            while (stream) {
                const std::uint64_t c = positionOf(stream);
                if (c >= walkEnd)
                    break;
                std::uint64_t childSize = 0;
                std::uint32_t childType = 0;
                std::uint32_t childHeader = 0;
                if (!ParserUtil::readAtomSizeAndType(stream, walkEnd, &childSize, &childType,
                                                     &childHeader))
                    break;
                const std::uint64_t childEnd = forwardEnd(c, childSize);
                if (childEnd == 0 || childSize < childHeader) {
                    std::cerr << "Found an atom of invalid size in the KRV meta data file\n";
                    break;
                }
                if (childType == fourCC("DATA")) {
                    MetaDataHeader header;
                    const std::uint64_t q = positionOf(stream);
                    if (childSize < childHeader + MetaDataHeader::kSize) {
                        std::cerr << "Found a DATA atom too small for a meta data stream\n";
                    } else if (!ParserUtil::enoughBytesLeft(stream, length,
                                                            MetaDataHeader::kSize) ||
                               !readMetaDataHeader(stream, &header)) {
                        break;
                    } else {
                        file(header.id, q, childSize - childHeader);
                    }
                } else {
                    std::cerr << "Found a non DATA atom mixed in the KRV meta data\n";
                }
                if (childEnd >= walkEnd || !seekTo(stream, childEnd))
                    break;
            }
        }
        stream.clear();
        if (atomEnd >= length || !seekTo(stream, atomEnd))
            return;
    }
}

void MetaDataParser::scanRiff(std::istream& stream, std::uint64_t length) {
    while (stream) {
        const std::uint64_t p = positionOf(stream);
        if (p >= length)
            return;
        std::uint32_t id = 0;
        std::uint32_t size = 0;
        if (!ParserUtil::readChunkTypeAndSize(stream, length, &id, &size) || size == 0)
            return;
        const std::uint64_t chunkEnd = p + 8 + size + (size & 1);
        if (id == fourCC("KRVM")) {
            const std::uint64_t walkEnd = std::min<std::uint64_t>(p + 8 + size, length);
            while (stream) {
                const std::uint64_t c = positionOf(stream);
                if (c >= walkEnd)
                    break;
                std::uint32_t childId = 0;
                std::uint32_t childSize = 0;
                if (!ParserUtil::readChunkTypeAndSize(stream, length, &childId, &childSize))
                    break;
                // A child of size 0 ends the whole scan.
                if (childSize == 0)
                    return;
                if (childId == fourCC("DATA")) {
                    MetaDataHeader header;
                    if (childSize < MetaDataHeader::kSize) {
                        std::cerr << "Found a DATA chunk too small for a meta data stream\n";
                    } else if (!ParserUtil::enoughBytesLeft(stream, length,
                                                            MetaDataHeader::kSize) ||
                               !readMetaDataHeader(stream, &header)) {
                        break;
                    } else {
                        file(header.id, c + 8, childSize);
                    }
                } else {
                    std::cerr << "Found a non DATA chunk mixed in the KRV meta data\n";
                }
                const std::uint64_t childEnd = c + 8 + childSize + (childSize & 1);
                if (childEnd >= walkEnd || !seekTo(stream, childEnd))
                    break;
            }
        }
        stream.clear();
        if (chunkEnd >= length || !seekTo(stream, chunkEnd))
            return;
    }
}

void MetaDataParser::loadAllData(MetaDataMap& map) {
    std::istream& stream = getStream();
    stream.clear();
    const std::uint64_t length = ParserUtil::calcFileSize(stream);
    for (const auto& [id, data] : m_cache) {
        stream.clear();
        if (length == UINT64_MAX || data.offset > length || data.size > length - data.offset) {
            std::cerr << "Skipped a truncated KRV meta data stream " << id << "\n";
            continue;
        }
        if (!seekTo(stream, data.offset))
            continue;
        std::string bytes(data.size, '\0');
        if (!stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
            std::cerr << "Skipped a truncated KRV meta data stream " << id << "\n";
            continue;
        }
        map[id] = std::move(bytes);
    }
    stream.clear();
}

} // namespace KRVMetaData
