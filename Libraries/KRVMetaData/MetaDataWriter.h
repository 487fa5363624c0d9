#pragma once

#include "Libraries/KRVMetaData/MetaDataEncoding.h"

#include <cstdint>
#include <fstream>
#include <ostream>

namespace KRVMetaData {

// Writes one stream: its header once, then one entry per write in ascending time.
template <typename T> class MetaDataWriter {
public:
    MetaDataWriter() = default;
    MetaDataWriter(const MetaDataWriter&) = delete;
    MetaDataWriter& operator=(const MetaDataWriter&) = delete;
    virtual ~MetaDataWriter() { close(); }

    virtual std::ostream& getStream() { return m_file; }

    void init(const uuid& id, std::int32_t version) { writeHeader(id, version); }

    void writeHeader(const uuid& id, std::int32_t version) {
        MetaDataHeader header;
        header.id = id;
        header.version = version;
        header.entrySize = metaDataFixedEntrySize<T>();
        writeMetaDataHeader(getStream(), header);
        getStream().flush();
    }

    void write(double time, const T& value, bool flush) {
        metaDataWrite<T>(time, value, &getStream());
        if (flush)
            getStream().flush();
    }

    // Closes the writer's own file; a failed close leaves that stream failed.
    void close() {
        if (m_file.is_open())
            m_file.close();
    }

protected:
    std::ofstream m_file;
};

// A writer into a stream the caller owns and keeps alive while the writer is used.
template <typename T> class MetaDataStreamWriter : public MetaDataWriter<T> {
public:
    explicit MetaDataStreamWriter(std::ostream& out) : m_out(out) {}
    std::ostream& getStream() override { return m_out; }

private:
    std::ostream& m_out;
};

} // namespace KRVMetaData
