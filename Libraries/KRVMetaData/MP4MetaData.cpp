/*
 * Appends metadata streams to the end of an MP4 file as one KRVM atom holding a DATA atom per
 * stream, and reads the recording scale back through the parser. Each stream is first measured and
 * cut to its last whole entry, because the outer header carries the total size and is written
 * before the contents. Output passes through a large block buffer, and its success is known only
 * after the final flush and close. A guard created before the file is opened puts the file back
 * when an append fails.
 */
#include "Libraries/KRVMetaData/MP4MetaData.h"

#include "Libraries/KRVMetaData/ByteOrder.h"
#include "Libraries/KRVMetaData/CrossPlatformUtil.h"
#include "Libraries/KRVMetaData/MemoryStreams.h"
#include "Libraries/KRVMetaData/ParserUtil.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace KRVMetaData {

namespace {

constexpr std::uint64_t kAtomHeaderSize = 16;

// A 32-bit size of 1 tells MP4 readers that the real size follows the type as 64 bits. That makes
// 4 + 4 + 8 = 16 header bytes, and `size` must include them: 100 bytes of content are announced as
// 116.
void writeAtomHeader(std::ostream& out, const char (&type)[5], std::uint64_t size) {
    writeSwappedInt<std::uint32_t>(out, 1);
    out.write(type, 4);
    writeSwappedInt<std::uint64_t>(out, size);
}

// Copies the first `count` bytes of `in` as one DATA atom.
void copyDataAtom(std::ostream& out, std::istream& in, std::uint64_t count) {
    writeAtomHeader(out, "DATA", count + kAtomHeaderSize);
    // Measuring may have left the input at its end or in a failed state, and a failed stream would
    // refuse the seek.
    in.clear();
    in.seekg(0);
    char buffer[MP4MetaData::kCopyBufferSize];
    std::uint64_t copied = 0;
    while (copied < count && in && out) {
        // Never asks for more than is left, so a cut-off tail stays out of the atom: with a
        // 2048-byte buffer, 5000 bytes go as 2048, 2048 and 904.
        const std::uint64_t want = std::min<std::uint64_t>(count - copied, sizeof buffer);
        in.read(buffer, static_cast<std::streamsize>(want));
        const std::streamsize got = in.gcount();
        if (got <= 0)
            break;
        out.write(buffer, got);
        copied += static_cast<std::uint64_t>(got);
    }
    // An input that gives less than it measured cannot make a sound atom.
    if (copied < count)
        out.setstate(std::ios::badbit);
}

// The whole atom's layout: the bytes each stream contributes, checked before anything is
// written.
struct AtomPlan {
    std::vector<std::uint64_t> lengths;
    std::uint64_t size = kAtomHeaderSize;

    // An empty stream still takes a slot, so that lengths stay in step with the inputs, but adds
    // nothing to the size as no atom is written for it. Lengths 100, 0 and 50 give 16 + 116 + 66 =
    // 198.
    void add(std::uint64_t length) {
        lengths.push_back(length);
        if (length)
            size += kAtomHeaderSize + length;
    }
};

// The file as it was before an append, so a failed one can be undone.
class AppendGuard {
public:
    explicit AppendGuard(const std::string& path) : m_path(path) {
        std::error_code error;
        m_existed = std::filesystem::exists(path, error);
        if (m_existed) {
            const std::uintmax_t size = std::filesystem::file_size(path, error);
            m_length = error ? 0 : size;
        }
    }
    // Call this only after the output is closed, or bytes still on their way could land behind the
    // cut. A file that was not there before is removed.
    void restore() const {
        std::error_code error;
        if (m_existed)
            std::filesystem::resize_file(m_path, m_length, error);
        else
            std::filesystem::remove(m_path, error);
    }

private:
    std::string m_path;
    bool m_existed = false;
    std::uintmax_t m_length = 0;
};

// Gathers the 2048-byte copies into large writes: a file stream passes every write of a
// kilobyte or more straight to the system, which made the append a system call per copy.
class BlockOutputBuffer : public std::streambuf {
public:
    static constexpr std::size_t kBlockSize = 1 << 20;
    explicit BlockOutputBuffer(std::ostream& target)
        : m_target(target), m_block(new char[kBlockSize]) {
        setp(m_block.get(), m_block.get() + kBlockSize);
    }

protected:
    // Called when the block is full. The block is written out first, which makes room for the
    // character that did not fit.
    int_type overflow(int_type c) override {
        if (!drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() && m_target.flush() ? 0 : -1; }

private:
    // On failure the block is left as it is and the error travels up to the stream, where finish()
    // sees it. Destruction does not drain, so gathered bytes reach the file only through overflow
    // or a flush.
    bool drain() {
        const std::streamsize count = pptr() - pbase();
        if (count > 0 && !m_target.write(pbase(), count))
            return false;
        setp(m_block.get(), m_block.get() + kBlockSize);
        return true;
    }
    std::ostream& m_target;
    std::unique_ptr<char[]> m_block;
};

// The output file, written in large blocks.
struct OutputFile {
    // The order of these three matters: each later member points at the one before it, and
    // destruction runs in reverse.
    std::ofstream file;
    std::unique_ptr<BlockOutputBuffer> blocks;
    std::unique_ptr<std::ostream> stream;

    explicit OutputFile(const std::string& path) {
        // Set before opening, when the request for no buffering takes effect; the blocks above
        // already do the gathering.
        file.rdbuf()->pubsetbuf(nullptr, 0);
        CrossPlatformUtil::fileOpen(file, path, std::ios::out | std::ios::app | std::ios::binary);
        blocks = std::make_unique<BlockOutputBuffer>(file);
        stream = std::make_unique<std::ostream>(blocks.get());
    }
    bool isOpen() const { return file.is_open() && file.good(); }
    // Writes what is gathered and closes; false when any write failed.
    bool finish() {
        stream->flush();
        // Taken before closing and combined with the state afterwards, since the close itself can
        // fail. The bad bit set by a short copy also shows here, which turns it into a write
        // failure.
        const bool written = stream->good() && file.good();
        file.close();
        return written && !file.fail();
    }
};

std::string openFailure(const std::string& path) {
    return "Couldn't open output file for appending meta data: " + path;
}

std::string writeFailure(const std::string& path) {
    return "Couldn't write meta data to file: " + path;
}

} // namespace

// Returns how many leading bytes of the input are worth keeping, header included. The result is 0,
// meaning no atom, when the input cannot be measured or has no readable header.
std::uint64_t MP4MetaData::completeStreamLength(std::istream& in) {
    in.clear();
    const std::uint64_t n = ParserUtil::calcFileSize(in);
    in.clear();
    MetaDataHeader header;
    if (n == UINT64_MAX || n < MetaDataHeader::kSize || !in.seekg(0) ||
        !readMetaDataHeader(in, &header))
        return 0;
    if (n == MetaDataHeader::kSize)
        return n;
    // Fixed-size entries: the remainder after the last whole one is dropped. With 10-byte entries,
    // 37 bytes after the header keep 30.
    if (header.entrySize != 0)
        return n - (n - MetaDataHeader::kSize) % header.entrySize;
    // Variable entries: up to the end of the last entry the input holds whole. A stream whose
    // very first entry is incomplete is kept as it is.
    std::uint64_t copy = n;
    // Offset of the next size field. It never passes n, so the unsigned subtractions below cannot
    // wrap.
    std::uint64_t position = MetaDataHeader::kSize;
    while (n - position >= 4) {
        unsigned char field[4];
        if (!in.read(reinterpret_cast<char*>(field), 4))
            break;
        const std::uint32_t size = loadLittleEndian<std::uint32_t>(field);
        if (size == 0)
            throw std::runtime_error("Got an entry size of 0");
        // Four bytes are the size field itself. If 20 bytes follow the header and the sizes read 6
        // and 12, the first entry ends at 10; the second has only 6 bytes left for its 12, so the
        // copy stops after the first.
        if (size > n - position - 4)
            break;
        position += 4 + std::uint64_t(size);
        copy = position;
        if (!in.seekg(static_cast<std::streamoff>(position)))
            break;
    }
    in.clear();
    return copy;
}

void MP4MetaData::writeStream(std::ostream& out, std::istream& in) {
    const std::uint64_t length = completeStreamLength(in);
    if (length)
        copyDataAtom(out, in, length);
}

// Goes over the map twice, first to plan and then to write, as the total must be known for the
// header. Both passes see the same map order, which is what ties plan.lengths to the streams.
void MP4MetaData::writeMetaDataAtom(std::ostream& out, const MetaDataMap& streams) {
    AtomPlan plan;
    for (const auto& [id, bytes] : streams) {
        MemoryInputStream in(bytes);
        plan.add(completeStreamLength(in));
    }
    writeAtomHeader(out, "KRVM", plan.size);
    std::size_t index = 0;
    for (const auto& [id, bytes] : streams) {
        const std::uint64_t length = plan.lengths[index++];
        if (!length)
            continue;
        MemoryInputStream in(bytes);
        copyDataAtom(out, in, length);
    }
}

Status MP4MetaData::appendMetaData(const std::string& path, const MetaDataMap& streams) {
    // Checked first: a stream the atom cannot hold fails before the file is opened.
    try {
        for (const auto& [id, bytes] : streams) {
            MemoryInputStream in(bytes);
            completeStreamLength(in);
        }
    } catch (const std::exception& error) {
        return Status::failure(error.what());
    }
    const AppendGuard guard(path);
    OutputFile out(path);
    if (!out.isOpen()) {
        guard.restore();
        return Status::failure(openFailure(path));
    }
    try {
        writeMetaDataAtom(*out.stream, streams);
    } catch (const std::exception& error) {
        // Closes the file before the guard cuts it back; the result is ignored because the append
        // has already failed.
        out.finish();
        guard.restore();
        return Status::failure(error.what());
    }
    if (!out.finish()) {
        guard.restore();
        return Status::failure(writeFailure(path));
    }
    return Status::success();
}

// Input files that cannot be opened are skipped and the others are still appended, so a failure
// naming a missing file can come with a changed output file. Failures while opening the output,
// measuring or writing are undone instead.
Status MP4MetaData::appendMetaDataFiles(const std::string& path,
                                        const std::vector<std::string>& files) {
    const AppendGuard guard(path);
    OutputFile out(path);
    if (!out.isOpen()) {
        std::cout << "Couldn't open output file for appending meta data: " << path << "\n";
        guard.restore();
        return Status::failure(openFailure(path));
    }
    std::string missing;
    std::vector<std::unique_ptr<std::ifstream>> inputs;
    AtomPlan plan;
    try {
        for (const std::string& file : files) {
            auto in = std::make_unique<std::ifstream>();
            CrossPlatformUtil::fileOpen(*in, file, std::ios::in | std::ios::binary);
            if (!in->is_open() || !in->good()) {
                std::cout << "Couldn't open meta data file: " << file << "\n";
                // Only the first missing file is reported to the caller; each one is printed.
                if (missing.empty())
                    missing = "Couldn't open meta data file: " + file;
                continue;
            }
            // Plan and inputs grow together, so index i means the same file in both, whatever was
            // skipped.
            plan.add(completeStreamLength(*in));
            inputs.push_back(std::move(in));
        }
    } catch (const std::exception& error) {
        out.finish();
        guard.restore();
        return Status::failure(error.what());
    }
    writeAtomHeader(*out.stream, "KRVM", plan.size);
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (plan.lengths[i])
            copyDataAtom(*out.stream, *inputs[i], plan.lengths[i]);
    if (!out.finish()) {
        guard.restore();
        return Status::failure(writeFailure(path));
    }
    return missing.empty() ? Status::success() : Status::failure(missing);
}

namespace Util {

namespace {

// Keeps the last value delivered, and 1.0 if there is none, so a recording without a scale entry
// counts as unscaled.
class RecordingScaleDataObserver final : public DataStreamObserver<double> {
public:
    bool dataRead(double, const double& value) override {
        scale = value;
        return true;
    }
    double scale = 1.0;
};

} // namespace

double recordingScaleForMP4AtPath(const std::string& path) {
    const std::unique_ptr<MetaDataParser> parser = MetaDataParser::create(path);
    RecordingScaleDataObserver observer;
    parser->loadDataType<double>(recordingScaleUUID(), &observer);
    return observer.scale;
}

} // namespace Util

} // namespace KRVMetaData
