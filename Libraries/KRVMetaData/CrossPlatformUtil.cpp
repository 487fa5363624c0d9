#include "Libraries/KRVMetaData/CrossPlatformUtil.h"

namespace KRVMetaData::CrossPlatformUtil {

// On Linux a UTF-8 path is the file name as it is.
void fileOpen(std::ifstream& stream, const std::string& path, std::ios::openmode mode) {
    stream.open(path, mode);
}

void fileOpen(std::ofstream& stream, const std::string& path, std::ios::openmode mode) {
    stream.open(path, mode);
}

void fileOpen(std::fstream& stream, const std::string& path, std::ios::openmode mode) {
    stream.open(path, mode);
}

} // namespace KRVMetaData::CrossPlatformUtil
