#pragma once

#include "Platform/Graphics/BezierPath.h"

class LineGraphic;

// What is drawn at one end of a line: the head styles by number (0 none, 1 equilateral
// arrowhead, 2 tapered, 3 circle, 4 rounded arrowhead, 5 small circle, 6 T-bar), their sizes
// and how far the shaft is cut back under them. Stateless; any other number is no head.
class LineHeadStyle {
public:
    enum Style : qint64 {
        None = 0,
        EquilateralArrow = 1,
        TaperedArrow = 2,
        Circle = 3,
        RoundedArrow = 4,
        RoundedLine = 5,
        TLine = 6,
    };

    // Whether the number names a head.
    static bool isHeadStyle(qint64 style);
    static float headLengthForPathWidth(qint64 style, float width);
    static float headWidthForPathWidth(qint64 style, float width);
    static float trimLengthForPathWidth(qint64 style, float width);
    // The head at the start (first) or end (second) of the line's drawn path; empty for no
    // head or a line with fewer than two points.
    static Platform::BezierPath firstHeadPathForGraphic(qint64 style, const LineGraphic& line);
    static Platform::BezierPath secondHeadPathForGraphic(qint64 style, const LineGraphic& line);
    // 1 for the circle, 0.5 for the small circle.
    static float circleRadiusScale(qint64 style);

    // The arrowhead at the start of `path`: length `length`, half-angle 30°, closed when
    // `notch` is 0, else cut in to the notch at that fraction.
    static Platform::BezierPath arrowHeadAtStartOfPath(const Platform::BezierPath& path,
                                                       float length, float notch);
};
