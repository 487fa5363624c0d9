#pragma once

#include <istream>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace KRVMetaData {

// A seekable read-only buffer over bytes the caller keeps alive: streams held in memory are
// parsed in place instead of being copied into a string stream first.
class MemoryInputBuffer : public std::streambuf {
public:
    explicit MemoryInputBuffer(std::string_view bytes);

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    std::streamsize showmanyc() override;
};

class MemoryInputStream : public std::istream {
public:
    explicit MemoryInputStream(std::string_view bytes) : std::istream(nullptr), m_buffer(bytes) {
        rdbuf(&m_buffer);
    }

private:
    MemoryInputBuffer m_buffer;
};

// Appends everything written to a string the caller owns (which may be reserved up front).
class StringOutputBuffer : public std::streambuf {
public:
    explicit StringOutputBuffer(std::string& target) : m_target(target) {}

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;

private:
    std::string& m_target;
};

class StringOutputStream : public std::ostream {
public:
    explicit StringOutputStream(std::string& target) : std::ostream(nullptr), m_buffer(target) {
        rdbuf(&m_buffer);
    }

private:
    StringOutputBuffer m_buffer;
};

} // namespace KRVMetaData
