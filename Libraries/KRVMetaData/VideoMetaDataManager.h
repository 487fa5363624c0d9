#pragma once

#include "Libraries/KRVMetaData/MetaDataParser.h"
#include "Libraries/KRVMetaData/Status.h"

#include <string>

// Holds one video file's metadata streams while a cut video is saved: read from the source
// before the movie is written, cut as the user cut the video, appended to the saved file.
// Every answer is a status; nothing the library throws leaves it, so the caller decides what
// a failure means for its save.
class VideoMetaDataManager {
public:
    // Replaces the held streams with those of the file at the UTF-8 `path`. A file without
    // metadata (or that cannot be opened, or of a kind the parser does not know) leaves none.
    KRVMetaData::Status cacheMetaDataForFile(const std::string& path);
    // Cuts `duration` seconds at `start` (a time on the timeline the earlier cuts left). On
    // failure the streams stay as they were.
    KRVMetaData::Status applyCutAt(double start, double duration);
    // Appends the held streams to the file at `path`; on failure the file keeps its length.
    KRVMetaData::Status writeMetaDataToFile(const std::string& path) const;

    const KRVMetaData::MetaDataMap& metaDataMap() const { return _metaDataMap; }

private:
    KRVMetaData::MetaDataMap _metaDataMap;
};
