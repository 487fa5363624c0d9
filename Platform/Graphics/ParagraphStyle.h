#pragma once

#include <QMetaType>

namespace Platform {

// The paragraph attributes that styled text in annotations uses. Alignment and line-break
// numbers are the stored ones (alignment 0 left, 1 right, 2 centre, 3 justified, 4 natural).
class ParagraphStyle {
public:
    enum Alignment { Left = 0, Right = 1, Center = 2, Justified = 3, Natural = 4 };

    int alignment = Natural;
    int lineBreakMode = 0; // word wrapping
    double lineSpacing = 0.0;
    double paragraphSpacing = 0.0;
    double paragraphSpacingBefore = 0.0;
    double firstLineHeadIndent = 0.0;
    double headIndent = 0.0;
    double tailIndent = 0.0;
    double minimumLineHeight = 0.0;
    double maximumLineHeight = 0.0;
    double lineHeightMultiple = 0.0;

    bool operator==(const ParagraphStyle& other) const = default;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::ParagraphStyle)
