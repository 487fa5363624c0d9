// Recording metadata: cutting an hour-long recording's streams, scanning a large movie for
// its metadata atom, and appending streams to a movie; each beside a baseline of the same run.
//   build/bench/MetaDataBench
#include "Libraries/KRVMetaData/MP4MetaData.h"
#include "Libraries/KRVMetaData/MemoryStreams.h"
#include "Libraries/KRVMetaData/MetaDataEditor.h"
#include "Libraries/KRVMetaData/MetaDataParser.h"
#include "Libraries/KRVMetaData/MetaDataWriter.h"
#include "bench/BenchMemory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

using namespace KRVMetaData;

namespace {

uuid tableId(std::uint8_t byte3) {
    uuid id;
    id.bytes = {0x2b, 0x7b, 0x6a, byte3, 0x7a, 0x1f, 0x11, 0xe2,
                0x83, 0xd0, 0x00, 0x17,  0xf2, 0x00, 0xbe, 0x7f};
    return id;
}

template <typename T>
std::string encode(const uuid& id, const std::vector<std::pair<double, T>>& entries) {
    std::string bytes;
    StringOutputStream out(bytes);
    MetaDataStreamWriter<T> writer(out);
    writer.writeHeader(id, 1);
    for (const auto& [time, value] : entries)
        writer.write(time, value, false);
    return bytes;
}

// An hour at 30 frames a second: pointer positions, 2 KiB cursor pictures and window titles.
MetaDataMap hourOfRecording() {
    std::vector<std::pair<double, Point>> points;
    for (int i = 0; i < 108000; ++i)
        points.emplace_back(i / 30.0, Point(i % 1440, i % 900));
    std::vector<std::pair<double, CursorImage>> cursors;
    for (int i = 0; i < 20000; ++i) {
        auto* pixels = static_cast<std::uint8_t*>(std::malloc(2048));
        std::memset(pixels, i & 0xff, 2048);
        cursors.emplace_back(i * 0.18, CursorImage(std::uint64_t(i), 2048 + 8, 16, 16, pixels));
    }
    std::vector<std::pair<double, std::string>> titles;
    for (int i = 0; i < 1000; ++i)
        titles.emplace_back(i * 3.6, "Window title number " + std::to_string(i));
    return {{tableId(0xf2), encode(tableId(0xf2), points)},
            {tableId(0xf1), encode(tableId(0xf1), cursors)},
            {tableId(0xf8), encode(tableId(0xf8), titles)}};
}

std::vector<Cut> twentyCuts() {
    std::vector<Cut> cuts;
    for (int i = 0; i < 20; ++i)
        cuts.emplace_back(60.0 + i * 150.0, 20.0);
    return cuts;
}

std::size_t bytesOf(const MetaDataMap& map) {
    std::size_t total = 0;
    for (const auto& [id, bytes] : map)
        total += bytes.size();
    return total;
}

// The cut as first described: decode into an ordered map (one entry per time), then a fresh
// map per cut with every value copied, then encode through a string stream.
template <typename T> class LiteralObserver final : public DataStreamObserver<T> {
public:
    bool dataRead(double time, const T& value) override {
        entries[time] = value;
        return true;
    }
    std::map<double, T> entries;
};

template <typename T>
std::string literalCut(const uuid& id, const std::string& bytes, const std::vector<Cut>& cuts) {
    std::istringstream in(bytes);
    const auto parser = MetaDataParser::create(in, MetaDataParser::Raw);
    LiteralObserver<T> observer;
    parser->loadDataType(id, &observer);
    std::map<double, T> current = std::move(observer.entries);
    for (const auto& [start, length] : cuts) {
        const double end = start + length;
        std::map<double, T> next;
        for (const auto& [time, value] : current) {
            if (time < start)
                next[time] = value;
            else if (time < end)
                next[start] = value;
            else if (time >= end)
                next[time - length] = value;
        }
        current = std::move(next);
    }
    std::ostringstream out;
    MetaDataStreamWriter<T> writer(out);
    writer.writeHeader(id, 1);
    for (const auto& [time, value] : current)
        writer.write(time, value, true);
    out.flush();
    return out.str();
}

void literalApplyCuts(MetaDataMap& map, const std::vector<Cut>& cuts) {
    for (auto& [id, bytes] : map) {
        const KnownStream* known = findKnownStream(id);
        bytes = withValueType(
            known->cutAs, [&](auto value) { return literalCut<decltype(value)>(id, bytes, cuts); });
    }
}

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// 20 cuts beside the empty cut list (decode and encode only) and the literal algorithm; the
// peak is what the process held above the map itself while cutting, over the stream bytes.
void BM_CutHourOfRecording(benchmark::State& state) {
    const MetaDataMap source = hourOfRecording();
    const std::size_t streamBytes = bytesOf(source);
    const std::vector<Cut> cuts = twentyCuts();
    double empty = 0, twenty = 0, literal = 0, peakRatio = 0;
    for (auto _ : state) {
        MetaDataMap a = source;
        empty += secondsOf([&] { MetaDataEditor(&a).applyCuts({}); });
        MetaDataMap b = source;
        const qint64 before = statusBytes("VmRSS:");
        resetPeak();
        twenty += secondsOf([&] { MetaDataEditor(&b).applyCuts(cuts); });
        peakRatio =
            std::max(peakRatio, double(statusBytes("VmHWM:") - before + qint64(streamBytes)) /
                                    double(streamBytes));
        MetaDataMap c = source;
        literal += secondsOf([&] { literalApplyCuts(c, cuts); });
        benchmark::DoNotOptimize(b);
    }
    const double n = double(state.iterations());
    state.counters["stream_MB"] = double(streamBytes) / 1e6;
    state.counters["empty_list_ms"] = empty / n * 1e3;
    state.counters["twenty_cuts_ms"] = twenty / n * 1e3;
    state.counters["literal_ms"] = literal / n * 1e3;
    state.counters["cuts_vs_empty"] = twenty / empty;     // target <= 1.5
    state.counters["literal_vs_cuts"] = literal / twenty; // target >= 3
    state.counters["peak_vs_stream"] = peakRatio;         // target <= 2.5 (map included)
}
BENCHMARK(BM_CutHourOfRecording)->Unit(benchmark::kMillisecond)->Iterations(3);

class BenchFolder {
public:
    BenchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "krvmetadata-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~BenchFolder() {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    std::string path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string be32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 3; i >= 0; --i, v >>= 8)
        s[i] = char(v & 0xff);
    return s;
}
std::string be64(std::uint64_t v) {
    std::string s(8, '\0');
    for (int i = 7; i >= 0; --i, v >>= 8)
        s[i] = char(v & 0xff);
    return s;
}

// A movie whose mdat is `mdatBytes` long (a hole in the file), followed by the metadata atom.
void writeMovie(const std::string& path, std::uint64_t mdatBytes, const std::string& metadata) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << be32(24) << "ftyp"
            << "isom" << be32(0) << "isom"
            << "mp41";
        out << be32(1) << "mdat" << be64(mdatBytes);
    }
    std::filesystem::resize_file(path, 24 + mdatBytes);
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << metadata;
}

// The scan seeks over the 4 GiB mdat: it takes about as long as in a 4 KiB file and reads
// nothing of it.
void BM_ScanLargeMovie(benchmark::State& state) {
    BenchFolder folder;
    std::string metadata;
    {
        StringOutputStream out(metadata);
        MP4MetaData::writeMetaDataAtom(out, {{tableId(0xfb), std::string(24, '\0')}});
    }
    const std::string large = folder.path("large.mp4");
    const std::string small = folder.path("small.mp4");
    writeMovie(large, (std::uint64_t(4) << 30) - 40, metadata);
    writeMovie(small, 4096 - 40, metadata);
    double largeSeconds = 0, smallSeconds = 0;
    qint64 growth = 0;
    for (auto _ : state) {
        const qint64 before = statusBytes("VmRSS:");
        largeSeconds += secondsOf([&] {
            benchmark::DoNotOptimize(MetaDataParser::create(large)->getAvailableMetaDataUUIDs());
        });
        growth = std::max(growth, statusBytes("VmRSS:") - before);
        smallSeconds += secondsOf([&] {
            benchmark::DoNotOptimize(MetaDataParser::create(small)->getAvailableMetaDataUUIDs());
        });
    }
    const double n = double(state.iterations());
    state.counters["large_us"] = largeSeconds / n * 1e6;
    state.counters["small_us"] = smallSeconds / n * 1e6;
    state.counters["large_vs_small"] = largeSeconds / smallSeconds; // target <= 2
    state.counters["rss_growth_KiB"] = double(growth) / 1024;       // target < 1024
}
BENCHMARK(BM_ScanLargeMovie)->Unit(benchmark::kMicrosecond)->Iterations(200);

// Appending 100 MB of streams beside writing the same bytes plainly to the same folder.
void BM_Append100MB(benchmark::State& state) {
    BenchFolder folder;
    MetaDataMap map;
    for (std::uint8_t i = 0; i < 10; ++i) {
        std::string stream(24 + 16 * 625000, char(i));
        std::memcpy(stream.data(), tableId(0xf3 + i % 2).bytes.data(), 16);
        std::memcpy(stream.data() + 16, "\x01\0\0\0\x10\0\0\0", 8);
        uuid key = tableId(0xf3);
        key.bytes[0] = i;
        map[key] = std::move(stream);
    }
    const double bytes = double(bytesOf(map));
    double append = 0, plain = 0;
    const std::string a = folder.path("append.mp4");
    const std::string p = folder.path("plain.bin");
    const auto appendOnce = [&] {
        append += secondsOf([&] {
            if (!MP4MetaData::appendMetaData(a, map).ok())
                state.SkipWithError("append failed");
        });
        std::filesystem::remove(a);
    };
    const auto plainOnce = [&] {
        plain += secondsOf([&] {
            std::ofstream out(p, std::ios::binary | std::ios::app);
            for (const auto& [id, stream] : map)
                out.write(stream.data(), std::streamsize(stream.size()));
        });
        std::filesystem::remove(p);
    };
    // Turn about, so the page cache's write-back falls on both alike.
    bool appendFirst = true;
    for (auto _ : state) {
        if (appendFirst) {
            appendOnce();
            plainOnce();
        } else {
            plainOnce();
            appendOnce();
        }
        appendFirst = !appendFirst;
    }
    const double n = double(state.iterations());
    state.counters["append_MBps"] = bytes * n / append / 1e6;
    state.counters["plain_MBps"] = bytes * n / plain / 1e6;
    state.counters["append_vs_plain"] = plain / append; // target >= 0.5
}
BENCHMARK(BM_Append100MB)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
