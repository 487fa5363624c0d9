// krvmetadata-tool: the recording metadata of a file, for inspection by hand.
//   list FILE                      every stream: identifier, version, entry size, entries, first
//   and last time dump FILE UUID                 the entries of one stream, one per line cut FILE
//   START LENGTH OUT      a copy of FILE with its streams cut and appended
#include "Libraries/KRVMetaData/MetaDataParser.h"
#include "Libraries/KRVMetaData/VideoMetaDataManager.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

using namespace KRVMetaData;

namespace {

int usage() {
    std::cerr << "usage: krvmetadata-tool list FILE\n"
                 "       krvmetadata-tool dump FILE UUID\n"
                 "       krvmetadata-tool cut FILE START LENGTH OUT\n";
    return 2;
}

std::ostream& printValue(std::ostream& out, const std::string& value) {
    return out << '"' << value << '"';
}
std::ostream& printValue(std::ostream& out, const StringList& value) {
    out << "[";
    for (std::size_t i = 0; i < value.size(); ++i)
        printValue(out << (i ? ", " : ""), value[i]);
    return out << "]";
}
template <typename T> std::ostream& printValue(std::ostream& out, const T& value) {
    return out << value;
}

// Counts a stream's entries and notes its first and last time.
template <typename T> class SummaryObserver final : public DataStreamObserver<T> {
public:
    bool dataRead(double time, const T&) override {
        if (count++ == 0)
            first = time;
        last = time;
        return true;
    }
    std::uint64_t count = 0;
    double first = 0;
    double last = 0;
};

template <typename T> class DumpObserver final : public DataStreamObserver<T> {
public:
    bool dataRead(double time, const T& value) override {
        printValue(std::cout << time << " ", value) << "\n";
        return true;
    }
};

bool readable(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (in)
        return true;
    std::cerr << "krvmetadata-tool: cannot open " << path << "\n";
    return false;
}

int list(const std::string& path) {
    if (!readable(path))
        return 1;
    const auto parser = MetaDataParser::create(path);
    if (parser->getStreamType() == MetaDataParser::None) {
        std::cerr << "krvmetadata-tool: " << path
                  << ": not a kind of file that holds recording metadata\n";
        return 1;
    }
    int status = 0;
    for (const uuid& id : parser->getAvailableMetaDataUUIDs()) {
        const MetaDataParser::CachedFileData data = parser->fileDataForUUID(id);
        std::istream& in = parser->getStream();
        in.clear();
        in.seekg(static_cast<std::streamoff>(data.offset));
        MetaDataHeader header;
        readMetaDataHeader(in, &header);
        std::cout << id << " version " << header.version << " entry-size " << header.entrySize
                  << " bytes " << data.size;
        const KnownStream* known = findKnownStream(id);
        if (!known) {
            std::cout << " (unknown identifier)\n";
            continue;
        }
        try {
            withValueType(known->kind, [&](auto value) {
                SummaryObserver<decltype(value)> summary;
                std::ostringstream ignored;
                std::streambuf* kept = std::cout.rdbuf(ignored.rdbuf());
                const bool read = parser->loadDataType(id, &summary);
                std::cout.rdbuf(kept);
                if (!read)
                    std::cout << " (unsupported version)";
                else if (summary.count)
                    std::cout << " entries " << summary.count << " first " << summary.first
                              << " last " << summary.last;
                else
                    std::cout << " entries 0";
                return 0;
            });
        } catch (const std::exception& error) {
            std::cout << " (" << error.what() << ")";
            status = 1;
        }
        std::cout << "\n";
    }
    return status;
}

int dump(const std::string& path, const std::string& text) {
    uuid id;
    std::istringstream in(text);
    if (!(in >> id) || text.size() != 36) {
        std::cerr << "krvmetadata-tool: not an identifier: " << text << "\n";
        return 2;
    }
    const KnownStream* known = findKnownStream(id);
    if (!known) {
        std::cerr << "krvmetadata-tool: unknown identifier " << id << "\n";
        return 1;
    }
    if (!readable(path))
        return 1;
    const auto parser = MetaDataParser::create(path);
    if (parser->fileDataForUUID(id).size == 0) {
        std::cerr << "krvmetadata-tool: " << path << " has no stream " << id << "\n";
        return 1;
    }
    try {
        withValueType(known->kind, [&](auto value) {
            DumpObserver<decltype(value)> observer;
            parser->loadDataType(id, &observer);
            return 0;
        });
    } catch (const std::exception& error) {
        std::cerr << "krvmetadata-tool: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

bool parseNumber(const std::string& text, double* value) {
    char* end = nullptr;
    errno = 0;
    *value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && errno == 0 && std::isfinite(*value);
}

int cut(const std::string& path, const std::string& startText, const std::string& lengthText,
        const std::string& outPath) {
    double start = 0;
    double length = 0;
    if (!parseNumber(startText, &start) || !parseNumber(lengthText, &length)) {
        std::cerr << "krvmetadata-tool: START and LENGTH are seconds\n";
        return 2;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::equivalent(path, outPath, error)) {
        std::cerr << "krvmetadata-tool: OUT must not be FILE\n";
        return 2;
    }
    VideoMetaDataManager manager;
    Status status = manager.cacheMetaDataForFile(path);
    if (status)
        status = manager.applyCutAt(start, length);
    if (!status) {
        std::cerr << "krvmetadata-tool: " << status.message() << "\n";
        return 1;
    }
    // Built beside OUT and moved into place whole, so OUT is never a half-written file.
    const std::string partial = outPath + ".partial-" + std::to_string(getpid());
    if (!fs::copy_file(path, partial, fs::copy_options::overwrite_existing, error)) {
        std::cerr << "krvmetadata-tool: cannot copy " << path << ": " << error.message() << "\n";
        return 1;
    }
    status = manager.writeMetaDataToFile(partial);
    if (status) {
        fs::rename(partial, outPath, error);
        if (error)
            status = Status::failure("cannot write " + outPath + ": " + error.message());
    }
    if (!status) {
        fs::remove(partial, error);
        std::cerr << "krvmetadata-tool: " << status.message() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "list")
        return list(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "dump")
        return dump(argv[2], argv[3]);
    if (argc == 6 && std::string(argv[1]) == "cut")
        return cut(argv[2], argv[3], argv[4], argv[5]);
    return usage();
}
