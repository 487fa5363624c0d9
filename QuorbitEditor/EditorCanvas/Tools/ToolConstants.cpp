/*
 * Generates the body of each name accessor from a single macro, which takes the function name and
 * the text it answers. The text sits in a static inside the function, so the returned reference
 * stays valid after the call and can be kept, and no start-up order between source files matters.
 * The macro is undefined at the end so that it stays local to this source.
 */
#include "QuorbitEditor/EditorCanvas/Tools/ToolConstants.h"

// Each text is made once, on first use (thread-safe), and every caller gets the same one.
#define VISTREL_TOOL_CONSTANT(function, text)                                                      \
    const QString& ToolConstants::function() {                                                     \
        static const QString value = QStringLiteral(text);                                         \
        return value;                                                                              \
    }

// The function name and the text are independent, and the text is what gets stored and compared.
// simplifyShapeProperty() answers "simplifyGraphicType", and verticalTextAlignment() answers
// "verticalAlignment" while verticalAlignment() answers "_verticalAlignment". Changing a text cuts
// the link to settings already saved under it and to code that spells it out:
// ToolController::keypathChanged compares with a literal "fontName", so a new text for fontName()
// would silently stop its font menu update.
VISTREL_TOOL_CONSTANT(strokeColorProperty, "strokeColor")
VISTREL_TOOL_CONSTANT(fillColorProperty, "fillColor")
VISTREL_TOOL_CONSTANT(strokeWidthProperty, "strokeWidth")
VISTREL_TOOL_CONSTANT(lineStyleProperty, "lineStyle")
VISTREL_TOOL_CONSTANT(shadowProperty, "shadow")
VISTREL_TOOL_CONSTANT(visibleOpacity, "visibleOpacity")
VISTREL_TOOL_CONSTANT(bodyStyleNumProperty, "bodyStyleNum")
VISTREL_TOOL_CONSTANT(styleProperty, "style")
VISTREL_TOOL_CONSTANT(controlPointProperty, "controlPoint")
VISTREL_TOOL_CONSTANT(stepStyleProperty, "stepStyle")
VISTREL_TOOL_CONSTANT(magnifyShapeProperty, "magnifyShape")
VISTREL_TOOL_CONSTANT(firstHeadStyleProperty, "firstHeadStyle")
VISTREL_TOOL_CONSTANT(secondHeadStyleProperty, "secondHeadStyle")
VISTREL_TOOL_CONSTANT(blurTypeProperty, "blurType")
VISTREL_TOOL_CONSTANT(blurStyleProperty, "blurStyle")
VISTREL_TOOL_CONSTANT(blurRadiusProperty, "blurRadius")
VISTREL_TOOL_CONSTANT(toleranceProperty, "tolerance")
VISTREL_TOOL_CONSTANT(visibleToleranceProperty, "visibleTolerance")
VISTREL_TOOL_CONSTANT(smartMoveEnabledProperty, "smartMoveEnabled")
VISTREL_TOOL_CONSTANT(simplifyFillColorProperty, "simplifyFillColor")
VISTREL_TOOL_CONSTANT(simplifyTextBackgroundColorProperty, "backgroundTextColor")
VISTREL_TOOL_CONSTANT(simplifyShapeProperty, "simplifyGraphicType")
VISTREL_TOOL_CONSTANT(simplifyTextHeight, "simplifyTextHeight")
VISTREL_TOOL_CONSTANT(simplifyGapSize, "simplifyGapSize")
VISTREL_TOOL_CONSTANT(fontName, "fontName")
VISTREL_TOOL_CONSTANT(fontSize, "fontSize")
VISTREL_TOOL_CONSTANT(fontColor, "fontColor")
VISTREL_TOOL_CONSTANT(fontShadow, "fontShadow")
VISTREL_TOOL_CONSTANT(fontStrokeColor, "fontStrokeColor")
VISTREL_TOOL_CONSTANT(fontStrokeWidth, "fontStrokeWidth")
VISTREL_TOOL_CONSTANT(horizontalTextAlignment, "horizontalTextAlignment")
VISTREL_TOOL_CONSTANT(verticalTextAlignment, "verticalAlignment")
VISTREL_TOOL_CONSTANT(fontUnderline, "fontUnderline")
VISTREL_TOOL_CONSTANT(fontStrikethrough, "fontStrikethrough")
VISTREL_TOOL_CONSTANT(currentText, "currentText")
VISTREL_TOOL_CONSTANT(textString, "_textString")
VISTREL_TOOL_CONSTANT(verticalAlignment, "_verticalAlignment")
VISTREL_TOOL_CONSTANT(horizontalAlignment, "_horizontalAlignment")
VISTREL_TOOL_CONSTANT(globalStyleAndGalleryText, "_globalStyleAndGalleryText")
VISTREL_TOOL_CONSTANT(floatyStrokeColorProperty, "floatyStrokeColor")
VISTREL_TOOL_CONSTANT(floatyFillColorProperty, "floatyFillColor")
VISTREL_TOOL_CONSTANT(floatyFontStrokeColorProperty, "floatyFontStrokeColor")
VISTREL_TOOL_CONSTANT(floatyFontColorProperty, "floatyFontColor")

#undef VISTREL_TOOL_CONSTANT
