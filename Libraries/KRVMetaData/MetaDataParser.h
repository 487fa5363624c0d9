#pragma once

#include "Libraries/KRVMetaData/MetaDataReader.h"
#include "Libraries/KRVMetaData/Uuid.h"

#include <cstdint>
#include <istream>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace KRVMetaData {

// Identifier to the whole bytes of one stream (header and entries).
using MetaDataMap = std::map<uuid, std::string>;

// Finds the metadata streams of a recording file, or of bytes in memory, and copies them out
// or parses one into an observer.
class MetaDataParser {
public:
    enum StreamType : int { None = 0, Riff = 1, Atoms = 2, Raw = 3 };

    struct CachedFileData {
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
    };

    virtual ~MetaDataParser();
    virtual StreamType getStreamType() const = 0;
    virtual std::istream& getStream() = 0;
    virtual void close() = 0;

    // Opens the file at the UTF-8 `path` (its kind by its extension, ASCII lower-cased) and
    // scans it. Never fails: an unknown kind or an unopenable file gives no streams.
    static std::unique_ptr<MetaDataParser> create(const std::string& path);
    // Scans a stream the caller owns and keeps alive for the parser's lifetime.
    static std::unique_ptr<MetaDataParser> create(std::istream& stream, StreamType type);
    // The kind a path's extension names.
    static StreamType streamTypeForPath(const std::string& path);

    std::list<uuid> getAvailableMetaDataUUIDs() const;
    // Offset and size 0 for an identifier that is not cached.
    CachedFileData fileDataForUUID(const uuid& id) const;

    // Copies every cached stream into `map`, replacing what it held under that identifier. A
    // stream the input does not hold whole is skipped with a line on standard error; nothing
    // is ever made up for missing bytes.
    void loadAllData(MetaDataMap& map);

    // Parses one cached stream into `observer`; nothing when it is not cached. The reader's
    // "invalid meta data entry" passes to the caller. Returns whether the stream was cached and
    // had a header this library reads.
    template <typename T> bool loadDataType(const uuid& id, DataStreamObserver<T>* observer) {
        const auto found = m_cache.find(id);
        if (found == m_cache.end())
            return false;
        return MetaDataReader<T>().parseStream(observer, getStream(), found->second.offset,
                                               found->second.size);
    }

    // The scan; empties the cache first.
    void cacheFileStreamInfo();

protected:
    MetaDataParser() = default;

private:
    void scanRaw(std::istream& stream, std::uint64_t length);
    void scanAtoms(std::istream& stream, std::uint64_t length);
    void scanRiff(std::istream& stream, std::uint64_t length);
    void file(const uuid& id, std::uint64_t offset, std::uint64_t size);

    std::map<uuid, CachedFileData> m_cache;
};

} // namespace KRVMetaData
