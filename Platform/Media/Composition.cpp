/*
 * Edits a timeline by rewriting lists of segments; the movies behind them are only pointed at,
 * never changed. A cut or a split makes copies of a segment with other ranges over the same asset.
 * Removal applies to every track, which keeps picture and sound in step, while insertion shifts
 * one track alone. Both build their result in timeline order, on which `end()` and the append
 * shortcut depend.
 */
#include "Platform/Media/Composition.h"

namespace Platform::Media {

// Null for a track without segments. An edit may bring another segment to the front, so ask again
// after one.
const AssetTrack* CompositionTrack::sourceTrack() const {
    if (segments.empty() || !segments.front().asset)
        return nullptr;
    return segments.front().asset->trackWithID(segments.front().sourceTrackID);
}

MediaTime CompositionTrack::end() const {
    return segments.empty() ? MediaTime::zero() : segments.back().end();
}

Composition Composition::fromAsset(const std::shared_ptr<const Asset>& asset) {
    Composition composition;
    if (!asset)
        return composition;
    for (const AssetTrack& track : asset->tracks()) {
        CompositionTrack added{track.trackID, track.mediaType, {}};
        // A track with an empty range is still added, without a segment: its end is then zero,
        // which also brings `minimumTrackEndTime()` down to zero.
        if (!track.timeRange.isEmpty())
            added.segments.push_back(
                {asset, track.trackID, track.timeRange, MediaTime::make(0, track.timescale)});
        composition.m_tracks.push_back(std::move(added));
    }
    return composition;
}

std::vector<const CompositionTrack*> Composition::tracksWithMediaType(MediaType type) const {
    std::vector<const CompositionTrack*> found;
    for (const CompositionTrack& track : m_tracks)
        if (track.mediaType == type)
            found.push_back(&track);
    return found;
}

const CompositionTrack* Composition::trackWithID(int trackID) const {
    for (const CompositionTrack& track : m_tracks)
        if (track.trackID == trackID)
            return &track;
    return nullptr;
}

MediaTime Composition::duration() const {
    MediaTime longest = MediaTime::zero();
    for (const CompositionTrack& track : m_tracks)
        longest = MediaTime::maximum(longest, track.end());
    return longest;
}

MediaTime Composition::minimumTrackEndTime() const {
    MediaTime earliest = MediaTime::positiveInfinity();
    for (const CompositionTrack& track : m_tracks)
        earliest = MediaTime::minimum(earliest, track.end());
    return earliest;
}

bool Composition::removeTimeRange(const MediaTimeRange& range) {
    if (!range.isValid())
        return false;
    if (range.duration.value == 0)
        return true;
    const MediaTime cutStart = range.start;
    const MediaTime cutEnd = range.end();
    for (CompositionTrack& track : m_tracks) {
        std::vector<CompositionSegment> kept;
        for (const CompositionSegment& segment : track.segments) {
            const MediaTime start = segment.start;
            const MediaTime end = segment.end();
            if (end <= cutStart) {
                kept.push_back(segment);
                continue;
            }
            if (start >= cutEnd) {
                CompositionSegment moved = segment;
                moved.start = start - range.duration;
                kept.push_back(moved);
                continue;
            }
            // A segment the cut covers whole passes neither this test nor the next and is dropped;
            // one that reaches past both sides passes both and is split. With a segment of 0–10 s
            // and a cut of 3–5 s, source 0–3 stays at 0 and source 5–10 goes to 3, so the track
            // ends at 8.
            if (start < cutStart) { // the part before the cut
                CompositionSegment before = segment;
                before.sourceRange.duration = cutStart - start;
                kept.push_back(before);
            }
            if (end > cutEnd) { // the part after it, moved to where the cut began
                CompositionSegment after = segment;
                // Measured from the segment's start, as the cut may begin before it: for a segment
                // at 4–10 s and a cut of 2–6 s, 2 s of source are skipped and the rest starts at
                // 2.
                const MediaTime skipped = cutEnd - start;
                after.sourceRange = MediaTimeRange::fromStartEnd(
                    segment.sourceRange.start + skipped, segment.sourceRange.end());
                after.start = cutStart;
                kept.push_back(after);
            }
        }
        track.segments = std::move(kept);
    }
    return true;
}

bool Composition::insertTimeRange(const MediaTimeRange& sourceRange,
                                  const std::shared_ptr<const Asset>& asset, int sourceTrackID,
                                  const MediaTime& at, int compositionTrackID) {
    if (!asset || !sourceRange.isValid() || !at.isNumeric() || at < MediaTime::zero())
        return false;
    const AssetTrack* source = asset->trackWithID(sourceTrackID);
    if (!source)
        return false;
    CompositionTrack* target = nullptr;
    for (CompositionTrack& track : m_tracks)
        if (track.trackID == compositionTrackID)
            target = &track;
    if (!target) {
        m_tracks.push_back({compositionTrackID, source->mediaType, {}});
        // Taken only after the push, which may move the tracks in memory; pointers got earlier
        // from `trackWithID()` or `tracksWithMediaType()` may no longer be valid then.
        target = &m_tracks.back();
    } else if (target->mediaType != source->mediaType) {
        return false;
    }
    const CompositionSegment inserted{asset, sourceTrackID, sourceRange, at};
    // At or after the end nothing moves: a track filled piece by piece grows in steps of one.
    if (at >= target->end()) {
        // A start past the end leaves a gap before the new segment.
        target->segments.push_back(inserted);
        return true;
    }
    std::vector<CompositionSegment> result;
    bool placed = false;
    for (const CompositionSegment& segment : target->segments) {
        if (segment.end() <= at) {
            result.push_back(segment);
            continue;
        }
        // Inserting 2 s at 4 into a segment of 0–10 s gives source 0–4 at 0, the new piece at 4
        // and source 4–10 at 6.
        if (!placed && segment.start < at) { // split around the insertion
            CompositionSegment before = segment;
            before.sourceRange.duration = at - segment.start;
            result.push_back(before);
            CompositionSegment after = segment;
            after.sourceRange = MediaTimeRange::fromStartEnd(
                segment.sourceRange.start + (at - segment.start), segment.sourceRange.end());
            after.start = at + sourceRange.duration;
            result.push_back(inserted);
            placed = true;
            result.push_back(after);
            continue;
        }
        // Here the insertion falls on a segment's start or in a gap before it, so nothing is
        // split: it goes in ahead of the first segment that moves.
        if (!placed) {
            result.push_back(inserted);
            placed = true;
        }
        CompositionSegment moved = segment;
        moved.start = segment.start + sourceRange.duration;
        result.push_back(moved);
    }
    if (!placed)
        result.push_back(inserted);
    target->segments = std::move(result);
    return true;
}

} // namespace Platform::Media
