#include "Libraries/KRVMetaData/MetaDataEditor.h"

#include "Libraries/KRVMetaData/MemoryStreams.h"
#include "Libraries/KRVMetaData/MetaDataWriter.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace KRVMetaData {

namespace {

// One decoded stream waiting to be cut and encoded again.
class DecodedStream {
public:
    virtual ~DecodedStream() = default;
    virtual void cut(const std::vector<Cut>& cuts) = 0;
    virtual std::string encode(const uuid& id) = 0;
};

// Collects a stream's entries in stored order, then orders them by time, keeping entries of
// one time in the order they were stored. Entries whose time is not a number have no place
// on the timeline and are dropped.
template <typename T>
class MetaDataCutterObserver final : public DataStreamObserver<T>, public DecodedStream {
public:
    bool dataRead(double time, const T& value) override {
        if (!std::isnan(time))
            m_entries.push_back(Entry{time, value});
        return true;
    }
    virtual void startTimeRead(double) {}

    void order() {
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const Entry& a, const Entry& b) { return a.time < b.time; });
    }

    void cut(const std::vector<Cut>& cuts) override {
        for (const Cut& cut : cuts)
            cutOne(cut.first, cut.second);
    }

    std::string encode(const uuid& id) override {
        std::uint64_t size = MetaDataHeader::kSize;
        for (const Entry& entry : m_entries)
            size += metaDataEncodedSize(entry.value);
        std::string bytes;
        bytes.reserve(size);
        {
            StringOutputStream out(bytes);
            MetaDataStreamWriter<T> writer(out);
            writer.writeHeader(id, currentVersionForUUID(id));
            for (Entry& entry : m_entries) {
                writer.write(entry.time, entry.value, true);
                // Cursor pictures are most of a recording's metadata: each goes as soon as it
                // is written, so a stream is never held three times over.
                if constexpr (std::is_same_v<T, CursorImage>)
                    entry.value.freeImageData(true);
            }
            out.flush();
        }
        m_entries.clear();
        m_entries.shrink_to_fit();
        return bytes;
    }

private:
    struct Entry {
        double time;
        T value;
    };

    void cutOne(double start, double length) {
        const double end = start + length;
        const auto byTime = [](const Entry& entry, double time) { return entry.time < time; };
        const std::size_t inside =
            std::lower_bound(m_entries.begin(), m_entries.end(), start, byTime) - m_entries.begin();
        const std::size_t behind =
            std::lower_bound(m_entries.begin() + inside, m_entries.end(), end, byTime) -
            m_entries.begin();
        std::size_t write = inside;
        // The entries inside the cut become one at its start carrying the last value, unless an
        // entry from behind the cut lands exactly there and takes its place.
        const bool collapse = behind > inside && !(behind < m_entries.size() &&
                                                   m_entries[behind].time - length == start);
        if (collapse) {
            if (write != behind - 1)
                m_entries[write] = std::move(m_entries[behind - 1]);
            m_entries[write].time = start;
            ++write;
        }
        for (std::size_t read = behind; read < m_entries.size(); ++read, ++write) {
            if (write != read)
                m_entries[write] = std::move(m_entries[read]);
            m_entries[write].time = m_entries[write].time - length;
        }
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(write), m_entries.end());
        // Rounding of t - length can put a moved entry a hair before the cut's start.
        if (!std::is_sorted(m_entries.begin(), m_entries.end(),
                            [](const Entry& a, const Entry& b) { return a.time < b.time; }))
            order();
    }

    std::vector<Entry> m_entries;
};

template <typename T>
std::unique_ptr<DecodedStream> decode(const uuid& id, const std::string& bytes) {
    MemoryInputStream in(bytes);
    const std::unique_ptr<MetaDataParser> parser = MetaDataParser::create(in, MetaDataParser::Raw);
    auto observer = std::make_unique<MetaDataCutterObserver<T>>();
    if (!parser->loadDataType<T>(id, observer.get()))
        return nullptr;
    observer->order();
    return observer;
}

} // namespace

void MetaDataEditor::applyCut(const Cut& cut) {
    applyCuts({cut});
}

void MetaDataEditor::applyCuts(const std::vector<Cut>& cuts) {
    for (const Cut& cut : cuts)
        if (!std::isfinite(cut.first) || !std::isfinite(cut.second) || cut.second < 0)
            throw std::runtime_error("invalid cut");

    // Everything is decoded before anything changes, so a damaged stream leaves the whole
    // map as it was.
    std::vector<std::pair<MetaDataMap::iterator, std::unique_ptr<DecodedStream>>> decoded;
    for (auto it = m_streams->begin(); it != m_streams->end(); ++it) {
        const KnownStream* known = findKnownStream(it->first);
        if (!known) {
            std::cout << "MetaDataCutter::ApplyCut- unsupported UUID: " << it->first << "\n";
            continue;
        }
        std::unique_ptr<DecodedStream> stream = withValueType(known->cutAs, [&](auto value) {
            return decode<decltype(value)>(it->first, it->second);
        });
        if (stream)
            decoded.emplace_back(it, std::move(stream));
    }
    for (auto& [it, stream] : decoded) {
        stream->cut(cuts);
        it->second = stream->encode(it->first);
        stream.reset();
    }
}

} // namespace KRVMetaData
