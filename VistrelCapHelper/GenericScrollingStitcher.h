#pragma once

#include "VistrelCapHelper/Placement.h"

#include <QImage>

#include <atomic>
#include <optional>
#include <vector>

// Joins the frames of an accessible scrolling capture by their own pixels: for each pair of
// neighbouring frames it finds how many rows (between columns, pixel columns) they share,
// trying the scroll bars' hint or the previous pair's overlap first and searching only when
// that guess is not a practically exact match; then it cuts every overlap in the middle.
// Frames and hints come as columns (left to right) of frames (top to bottom).
class GenericScrollingStitcher {
public:
    using Frames = std::vector<std::vector<QImage>>;
    using Placements = std::vector<std::vector<Placement>>;

    GenericScrollingStitcher() = default;
    GenericScrollingStitcher(double centerProportion, bool trustsHints)
        : m_centerProportion(centerProportion), m_trustsHints(trustsHints) {}

    // None when there is nothing to place or the stitch was cancelled.
    std::optional<Placements> stitchImages(const Frames& frames, const Placements& hints);
    // The frames drawn at their placements, overlaps removed; a null image when the canvas
    // cannot be made.
    QImage drawImages(const Frames& frames, const Placements& placements) const;

    Placement getFinalHorizontalPlacement(const Frames& frames, const Placements& placementsSoFar,
                                          const Placements& hints, int column, int row) const;
    static void modifyPlacementToRemoveVerticalOverlap(Placement& placement,
                                                       const Placement& above);
    static void modifyPlacementToRemoveHorizontalOverlap(Placement& placement,
                                                         const Placement& left);

    // Share of differing pixels where `above`'s last n rows lie on `below`'s first n rows,
    // leaving out the left margin of (1 − p) / 2 of the width; 1 for an impossible overlap.
    // Counting stops once the result cannot come under `stopAt`.
    static float verticalDifference(const QImage& above, const QImage& below, int n, float p,
                                    float stopAt = 2.0f);
    // Share of differing pixels where `right`'s first n columns lie on `left`'s last n.
    static float horizontalDifference(const QImage& right, const QImage& left, int n, float p,
                                      float stopAt = 2.0f);

    std::atomic<bool> scrollingCaptureCancelled{false};
    double centerProportion() const { return m_centerProportion; }
    bool trustsHints() const { return m_trustsHints; }
    void setCenterProportion(double value) { m_centerProportion = value; }
    void setTrustsHints(bool value) { m_trustsHints = value; }

private:
    double m_centerProportion = 1.0;
    bool m_trustsHints = false;
};
