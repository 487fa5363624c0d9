#pragma once

#include <QString>

// The one vocabulary of style names: tools keep their settings under them, objects answer
// them as properties, the tool controller and the panels read and write by them. Each call
// answers the same text. Some archive keys differ from the property names on purpose
// ("_verticalAlignment" beside "verticalAlignment").
class ToolConstants {
public:
    static const QString& strokeColorProperty();
    static const QString& fillColorProperty();
    static const QString& strokeWidthProperty();
    static const QString& lineStyleProperty();
    static const QString& shadowProperty();
    static const QString& visibleOpacity();
    static const QString& bodyStyleNumProperty();
    static const QString& styleProperty();
    static const QString& controlPointProperty();
    static const QString& stepStyleProperty();
    static const QString& magnifyShapeProperty();
    static const QString& firstHeadStyleProperty();
    static const QString& secondHeadStyleProperty();
    static const QString& blurTypeProperty();
    static const QString& blurStyleProperty();
    static const QString& blurRadiusProperty();
    static const QString& toleranceProperty();
    static const QString& visibleToleranceProperty();
    static const QString& smartMoveEnabledProperty();
    static const QString& simplifyFillColorProperty();
    static const QString& simplifyTextBackgroundColorProperty();
    static const QString& simplifyShapeProperty();
    static const QString& simplifyTextHeight();
    static const QString& simplifyGapSize();
    static int defaultDetailLevel() { return 8; }
    static const QString& fontName();
    static const QString& fontSize();
    static const QString& fontColor();
    static const QString& fontShadow();
    static const QString& fontStrokeColor();
    static const QString& fontStrokeWidth();
    static const QString& horizontalTextAlignment();
    static const QString& verticalTextAlignment();
    static const QString& fontUnderline();
    static const QString& fontStrikethrough();
    static const QString& currentText();
    // Archive keys of the text object.
    static const QString& textString();
    static const QString& verticalAlignment();
    static const QString& horizontalAlignment();
    static const QString& globalStyleAndGalleryText();
    // The floating panel's colour names; nothing reads or writes a value under them.
    static const QString& floatyStrokeColorProperty();
    static const QString& floatyFillColorProperty();
    static const QString& floatyFontStrokeColorProperty();
    static const QString& floatyFontColorProperty();
};
