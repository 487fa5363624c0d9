/*
 * Loads, cuts and appends the metadata of one video, all on the same held map. Each step runs
 * inside a wrapper that turns exceptions into failed statuses.
 */
#include "Libraries/KRVMetaData/VideoMetaDataManager.h"

#include "Libraries/KRVMetaData/MP4MetaData.h"
#include "Libraries/KRVMetaData/MetaDataEditor.h"

#include <exception>
#include <new>

using KRVMetaData::Status;

namespace {

template <typename F> Status guarded(F&& work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        // Has to stand before std::exception, its base class, or this message would never be used.
        return Status::failure("Not enough memory for the recording metadata");
    } catch (const std::exception& error) {
        return Status::failure(error.what());
    } catch (...) {
        return Status::failure("Unknown error in the recording metadata");
    }
}

} // namespace

Status VideoMetaDataManager::cacheMetaDataForFile(const std::string& path) {
    // Emptied before the load, so a failure cannot leave the previous file's streams behind.
    _metaDataMap.clear();
    return guarded([&] {
        // Filled locally and moved in once loadAllData has returned: a load that throws part way
        // leaves no partial set.
        KRVMetaData::MetaDataMap streams;
        KRVMetaData::MetaDataParser::create(path)->loadAllData(streams);
        _metaDataMap = std::move(streams);
        return Status::success();
    });
}

Status VideoMetaDataManager::applyCutAt(double start, double duration) {
    return guarded([&] {
        KRVMetaData::MetaDataEditor(&_metaDataMap).applyCut({start, duration});
        return Status::success();
    });
}

Status VideoMetaDataManager::writeMetaDataToFile(const std::string& path) const {
    return guarded([&] { return KRVMetaData::MP4MetaData::appendMetaData(path, _metaDataMap); });
}
