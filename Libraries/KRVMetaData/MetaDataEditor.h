#pragma once

#include "Libraries/KRVMetaData/MetaDataParser.h"

#include <utility>
#include <vector>

namespace KRVMetaData {

// A time range taken out of a recording: start and length, in seconds.
using Cut = std::pair<double, double>;

// Cuts time ranges out of every stream of an identifier-to-bytes map it does not own.
class MetaDataEditor {
public:
    explicit MetaDataEditor(MetaDataMap* streams) : m_streams(streams) {}

    void applyCut(const Cut& cut);
    // Applies the cuts in list order, each on the timeline the earlier ones left, to every
    // stream the library knows. Entries before a cut keep their times, the entries inside it
    // become one entry at its start with the last of their values, the entries behind it move
    // earlier by its length; entries sharing a time are all kept, in stored order. Streams of
    // unknown identifiers or versions keep their bytes (with a line on standard output).
    // Throws std::runtime_error for a cut whose start or length is not a finite number or
    // whose length is negative, and for a damaged stream; the map is then left as it was.
    void applyCuts(const std::vector<Cut>& cuts);

private:
    MetaDataMap* m_streams;
};

} // namespace KRVMetaData
