#pragma once

#include <fstream>
#include <string>

// The library's only way of opening files: paths are UTF-8 byte strings.
namespace KRVMetaData::CrossPlatformUtil {

void fileOpen(std::ifstream& stream, const std::string& path, std::ios::openmode mode);
void fileOpen(std::ofstream& stream, const std::string& path, std::ios::openmode mode);
void fileOpen(std::fstream& stream, const std::string& path, std::ios::openmode mode);

} // namespace KRVMetaData::CrossPlatformUtil
