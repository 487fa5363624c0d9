/*
 * Turns the first video track of a movie file into one integer per frame, in reading order; a file
 * that fails to open or has no video track gives an empty vector.
 */
#include "QuorbitEditor/Video/tests/VideoTestSupport.h"

#include "Platform/Media/AssetReader.h"

using namespace Platform::Media;

std::vector<int> frameCodesOfFile(const QString& path) {
    const auto asset = Asset::open(path);
    if (!asset)
        return {};
    const Composition composition = Composition::fromAsset(asset);
    const auto video = composition.tracksWithMediaType(MediaType::Video);
    if (video.empty())
        return {};
    VideoTrackReader reader(*video.front());
    std::vector<int> codes;
    while (auto sample = reader.next())
        codes.push_back(MovieFixtures::decodeFrame(sample->image));
    return codes;
}

