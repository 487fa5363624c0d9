#pragma once

#include "Platform/Media/Asset.h"

#include <memory>
#include <vector>

namespace Platform::Media {

// A stretch of one source track placed on a composition's timeline.
struct CompositionSegment {
    std::shared_ptr<const Asset> asset;
    int sourceTrackID = 0;
    MediaTimeRange sourceRange; // on the source track's timeline
    MediaTime start;            // where it begins on the composition's timeline
    MediaTime end() const { return start + sourceRange.duration; }
};

struct CompositionTrack {
    int trackID = 0;
    MediaType mediaType = MediaType::Video;
    std::vector<CompositionSegment> segments; // in timeline order, not overlapping
    // The source track of the first segment: what the track's pictures or sound are like.
    const AssetTrack* sourceTrack() const;
    MediaTime end() const;
};

// An editable timeline over the tracks of movie files: cutting a range out moves everything
// after it earlier; nothing is decoded or written. A value: copies are independent.
class Composition {
public:
    // Kinds of composition that stand for something else (an animated GIF) derive from it.
    Composition() = default;
    Composition(const Composition&) = default;
    Composition(Composition&&) = default;
    Composition& operator=(const Composition&) = default;
    Composition& operator=(Composition&&) = default;
    virtual ~Composition() = default;

    // One composition track per track of the asset, with the same track identifier, holding
    // the whole of that track from zero.
    static Composition fromAsset(const std::shared_ptr<const Asset>& asset);

    const std::vector<CompositionTrack>& tracks() const { return m_tracks; }
    std::vector<const CompositionTrack*> tracksWithMediaType(MediaType type) const;
    const CompositionTrack* trackWithID(int trackID) const;
    // The end of the longest track; zero when empty.
    MediaTime duration() const;
    // The earliest end among the tracks; positive infinity without tracks.
    MediaTime minimumTrackEndTime() const;

    // Removes the range from every track and closes the gap. False, changing nothing, for
    // a range that is invalid or not numeric.
    bool removeTimeRange(const MediaTimeRange& range);
    // Inserts the source track's range at `at` on the composition track with the given
    // identifier (made when there is none), moving what follows later.
    bool insertTimeRange(const MediaTimeRange& sourceRange,
                         const std::shared_ptr<const Asset>& asset, int sourceTrackID,
                         const MediaTime& at, int compositionTrackID);

private:
    std::vector<CompositionTrack> m_tracks;
};

} // namespace Platform::Media
