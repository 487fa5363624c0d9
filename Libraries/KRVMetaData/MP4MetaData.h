#pragma once

#include "Libraries/KRVMetaData/MetaDataParser.h"
#include "Libraries/KRVMetaData/Status.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace KRVMetaData {

// Appends metadata streams to the end of an MPEG-4 file as one "KRVM" atom holding one
// "DATA" atom per stream, both in the 64-bit size form. A metadata atom already in the file
// stays; the parser takes every stream both hold from the later one.
class MP4MetaData {
public:
    // Size of the buffer every stream is copied through.
    static constexpr std::size_t kCopyBufferSize = 2048;

    // Appends the map's streams in identifier order. The atom is laid out and every stream
    // checked before the file is touched; when anything fails the file is cut back to its
    // original length (or removed when the append created it), so it stays what it was.
    static Status appendMetaData(const std::string& path, const MetaDataMap& streams);

    // The same from bare stream files, in list order. A file that cannot be opened is left
    // out with a line on standard output and makes the answer a failure; the others are
    // appended.
    static Status appendMetaDataFiles(const std::string& path,
                                      const std::vector<std::string>& files);

    // Writes the whole metadata atom of `streams` to `out` (for appending to a file held
    // elsewhere). Throws std::runtime_error("Got an entry size of 0") before writing anything
    // when a variable-entry stream holds an entry of size 0.
    static void writeMetaDataAtom(std::ostream& out, const MetaDataMap& streams);

    // How many of the input's bytes form whole entries: a stream with its trailing
    // incomplete entry dropped; 0 when the input is shorter than a header. Throws
    // std::runtime_error("Got an entry size of 0").
    static std::uint64_t completeStreamLength(std::istream& in);

    // Writes one stream read from `in` as a DATA atom, through the copy buffer. Nothing is
    // written for an input shorter than a header. Throws like completeStreamLength.
    static void writeStream(std::ostream& out, std::istream& in);
};

namespace Util {

// The last value of the recording-scale stream of the file, 1.0 when it has none or cannot be
// read; "invalid meta data entry" from a damaged stream passes to the caller.
double recordingScaleForMP4AtPath(const std::string& path);

} // namespace Util

} // namespace KRVMetaData
