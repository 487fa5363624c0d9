#include "Libraries/KRVMetaData/MemoryStreams.h"

namespace KRVMetaData {

MemoryInputBuffer::MemoryInputBuffer(std::string_view bytes) {
    char* begin = const_cast<char*>(bytes.data());
    setg(begin, begin, begin + bytes.size());
}

MemoryInputBuffer::pos_type MemoryInputBuffer::seekoff(off_type offset, std::ios_base::seekdir dir,
                                                       std::ios_base::openmode which) {
    if (!(which & std::ios_base::in))
        return pos_type(off_type(-1));
    off_type base = 0;
    if (dir == std::ios_base::cur)
        base = gptr() - eback();
    else if (dir == std::ios_base::end)
        base = egptr() - eback();
    return seekpos(pos_type(base + offset), which);
}

MemoryInputBuffer::pos_type MemoryInputBuffer::seekpos(pos_type position,
                                                       std::ios_base::openmode which) {
    const off_type at = off_type(position);
    // Nothing lies past the end of bytes in memory: such a seek fails.
    if (!(which & std::ios_base::in) || at < 0 || at > egptr() - eback())
        return pos_type(off_type(-1));
    setg(eback(), eback() + at, egptr());
    return position;
}

std::streamsize MemoryInputBuffer::showmanyc() {
    const std::streamsize left = egptr() - gptr();
    return left > 0 ? left : -1;
}

StringOutputBuffer::int_type StringOutputBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    m_target.push_back(traits_type::to_char_type(c));
    return c;
}

std::streamsize StringOutputBuffer::xsputn(const char* data, std::streamsize count) {
    m_target.append(data, static_cast<std::size_t>(count));
    return count;
}

StringOutputBuffer::pos_type StringOutputBuffer::seekoff(off_type offset,
                                                         std::ios_base::seekdir dir,
                                                         std::ios_base::openmode which) {
    // Only the position is asked for (tellp); the buffer never moves back.
    if (offset == 0 && dir != std::ios_base::beg && (which & std::ios_base::out))
        return pos_type(off_type(m_target.size()));
    return pos_type(off_type(-1));
}

} // namespace KRVMetaData
