// The committed fuzzing corpus and the inputs of past findings, replayed on every run.
#include "Libraries/KRVMetaData/fuzz/MetaDataFuzzInput.h"
#include "Libraries/KRVMetaData/tests/MetaDataTestStreams.h"

#include <gtest/gtest.h>

#include <filesystem>

// Needs few checks of its own: the replayed function aborts the process on a lost stream, and an
// exception that escapes it fails the test.
TEST(MetaDataFuzzCorpus, ReplaysWithoutCrashing) {
    int inputs = 0;
    for (const char* folder : {"corpus", "regressions"}) {
        const std::filesystem::path path =
            std::filesystem::path(VISTREL_METADATA_FUZZ_DIR) / folder;
        // A folder that does not exist is passed over; the count at the end decides whether enough
        // was replayed.
        if (!std::filesystem::exists(path))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            if (!entry.is_regular_file())
                continue;
            SCOPED_TRACE(entry.path().filename().string());
            const std::string data = MetaDataTest::readBytes(entry.path().string());
            KRVMetaData::metaDataFuzzInput(reinterpret_cast<const std::uint8_t*>(data.data()),
                                           data.size());
            ++inputs;
        }
    }
    // Guards against a wrong directory, where the loop would find nothing and the test would pass
    // without replaying any input.
    EXPECT_GT(inputs, 10);
}
