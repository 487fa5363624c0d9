/*
 * Drives the metadata library with arbitrary bytes, taking them in turn as each of three container
 * kinds. Each pass loads the streams, reads them as every value type, cuts them, appends them to a
 * small in-memory file and looks them up again. A std::runtime_error counts as a normal refusal of
 * bad input; a stream lost on the way back aborts the process.
 */
#include "Libraries/KRVMetaData/fuzz/MetaDataFuzzInput.h"

#include "Libraries/KRVMetaData/MP4MetaData.h"
#include "Libraries/KRVMetaData/MemoryStreams.h"
#include "Libraries/KRVMetaData/MetaDataEditor.h"
#include "Libraries/KRVMetaData/MetaDataParser.h"

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace KRVMetaData {

namespace {

template <typename T> class CountingObserver final : public DataStreamObserver<T> {
public:
    // Answers true for the first 99999 entries and false from the 100000th on.
    bool dataRead(double, const T&) override { return ++count < 100000; }
    std::size_t count = 0;
};

void readEveryType(MetaDataParser& parser, const uuid& id) {
    for (ValueKind kind : {ValueKind::UInt32, ValueKind::Int64, ValueKind::Double, ValueKind::Point,
                           ValueKind::KeyStroke, ValueKind::Rect, ValueKind::Quad,
                           ValueKind::String, ValueKind::StringList, ValueKind::CursorImage}) {
        // Caught per value type, so a refusal as one type does not keep the stream from being read
        // as the others.
        try {
            withValueType(kind, [&](auto value) {
                // The argument only supplies its type, which picks the observer and with it the
                // loadDataType to run.
                CountingObserver<decltype(value)> observer;
                parser.loadDataType(id, &observer);
                return 0;
            });
        } catch (const std::runtime_error&) {
        }
    }
}

} // namespace

void metaDataFuzzInput(const std::uint8_t* data, std::size_t size) {
    // The library's diagnostics would drown the fuzzer's own output.
    std::ostringstream quiet;
    // Both buffers are put back at the end of the function; cout and cerr must not keep pointing
    // at `quiet` once it is destroyed.
    std::streambuf* out = std::cout.rdbuf(quiet.rdbuf());
    std::streambuf* err = std::cerr.rdbuf(quiet.rdbuf());
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (MetaDataParser::StreamType type :
         {MetaDataParser::Riff, MetaDataParser::Atoms, MetaDataParser::Raw}) {
        MemoryInputStream in(bytes);
        const std::unique_ptr<MetaDataParser> parser = MetaDataParser::create(in, type);
        MetaDataMap map;
        parser->loadAllData(map);
        for (const uuid& id : parser->getAvailableMetaDataUUIDs())
            readEveryType(*parser, id);
        try {
            MetaDataEditor(&map).applyCuts({{0.5, 1}, {0, 0.25}, {2, 3}});
        } catch (const std::runtime_error&) {
        }
        // An empty 8-byte atom: a big-endian size of 8, then the type. The explicit length keeps
        // the leading zero bytes, and the split literal stops \x08 from taking the f of "free" as
        // another hex digit.
        std::string file("\0\0\0\x08"
                         "free",
                         8);
        try {
            StringOutputStream movie(file);
            MP4MetaData::writeMetaDataAtom(movie, map);
        } catch (const std::runtime_error&) {
            // A map the writer refuses has nothing to read back; the next container kind follows.
            continue;
        }
        // What was appended reads back: every stream of the map with a sound header is found.
        MemoryInputStream appended(file);
        const std::unique_ptr<MetaDataParser> reread =
            MetaDataParser::create(appended, MetaDataParser::Atoms);
        for (const auto& [id, stream] : map) {
            MetaDataHeader header;
            // Looked up by the identifier in the stream's own header, not by the map key.
            if (parseMetaDataHeader(stream, &header) &&
                reread->fileDataForUUID(header.id).size == 0)
                std::abort();
        }
    }
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
}

} // namespace KRVMetaData
