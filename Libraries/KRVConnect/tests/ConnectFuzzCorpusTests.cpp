// The committed fuzzing seeds and the inputs of past findings, replayed on every run.
#include "Libraries/KRVConnect/fuzz/ConnectFuzzInput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Reads each file of one corpus folder whole, in no particular order. A missing folder throws,
// which fails the test rather than passing with nothing replayed.
std::vector<std::vector<std::uint8_t>> inputsOf(const char* folder) {
    std::vector<std::vector<std::uint8_t>> inputs;
    const std::filesystem::path path = std::filesystem::path(VISTREL_CONNECT_FUZZ_DIR) / folder;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        // Hidden files are skipped, as they are not inputs.
        if (!entry.is_regular_file() || entry.path().filename().string().front() == '.')
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return inputs;
}

// The served count belongs to the process and is never reset, so the equality holds only while no
// other test in the same process calls requestInput. An input whose connection was refused or
// timed out leaves the count short.
TEST(ConnectFuzzCorpus, EveryHeaderSeedAndRequestSeedIsHandledWithoutFault) {
    int count = 0;
    for (const char* folder : {"header/corpus", "header/regressions"}) {
        for (const auto& input : inputsOf(folder)) {
            ConnectFuzz::headerInput(input.data(), input.size());
            ++count;
        }
    }
    int connections = 0;
    for (const char* folder : {"request/corpus", "request/regressions"}) {
        for (const auto& input : inputsOf(folder)) {
            ConnectFuzz::requestInput(input.data(), input.size());
            ++count;
            ++connections;
        }
    }
    // Every connection reached the server and was ended by it.
    EXPECT_EQ(ConnectFuzz::servedConnections(), connections);
    // Guards against corpus folders that exist but are nearly empty.
    EXPECT_GT(count, 30);
}

} // namespace
