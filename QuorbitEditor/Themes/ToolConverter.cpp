/*
 * Translates tool properties between the editor's numbers, colours and fonts and a dictionary of
 * named JSON values. Name tables link the text names with the numeric values: reading searches
 * them by name, writing by value, and row order decides when several names share a value. The
 * reading methods each pick their keys out of one dictionary and fall back to a default when a
 * value is absent or of the wrong type. The writing methods each return a small dictionary, which
 * merge() can combine into a full one. Some round trips lose detail, because numbers are rounded
 * or cut and several names can collapse into one value.
 */
#include "QuorbitEditor/Themes/ToolConverter.h"

#include "Common/VistrelCommon/Controls/ShadowPickerView.h"
#include "Libraries/KorvaneKit/KRKColorText.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphicBase.h"

#include <QFontDatabase>
#include <QJsonValue>

#include <cmath>

namespace {

QString key(const char* text) {
    return QString::fromLatin1(text);
}

// The match is exact, including case. A missing key, a value that is not text and an unknown name
// all give 0, which cannot be told apart from the row whose value is 0, such as "Select" or
// "Solid".
qint64 valueForName(const ToolConverter::NameTable& table, const QJsonValue& value) {
    if (!value.isString())
        return 0;
    const QString name = value.toString();
    for (const auto& [rowName, rowValue] : table)
        if (rowName == name)
            return rowValue;
    return 0;
}

// The first row with the value wins, so 2 in the tool table gives "Line" and not "Arrow". Only the
// low 32 bits are compared: 4294967298 matches 2 as well. No match gives an empty name.
QString nameForValue(const ToolConverter::NameTable& table, qint64 value) {
    for (const auto& [rowName, rowValue] : table)
        if (qint32(rowValue) == qint32(value))
            return rowName;
    return QString();
}

StyleDictionary single(const char* name, const QJsonValue& value) {
    StyleDictionary info;
    info.insert(key(name), value);
    return info;
}

std::optional<Platform::Color> colorFor(const StyleDictionary& info, const char* name) {
    const QJsonValue value = info.value(key(name));
    return value.isString() ? KRKColorText::colorFromARGBHexString(value.toString()) : std::nullopt;
}

StyleDictionary infoForColor(const char* name, const std::optional<Platform::Color>& color) {
    // A colour the object does not have is written as the empty text, which reads as none.
    return single(name, color ? KRKColorText::argbHexString(*color) : QString());
}

float floatFor(const StyleDictionary& info, const char* name) {
    return float(ToolConverter::numberFromValue(info.value(key(name))));
}

// Removes the face only where a space stands before it: "Sans Bold" becomes "Sans", while "Bold
// Sans" and "Sans-Bold" stay whole.
QString withoutFaceName(const QString& name, const QString& face) {
    QString family = name;
    family.replace(QLatin1Char(' ') + face, QString());
    return family;
}

} // namespace

// "Line" and "Arrow" share the value 2. "Line" stands first and is what a search by value finds;
// infoForToolType() relies on this and replaces it.
const ToolConverter::NameTable& ToolConverter::toolTable() {
    static const NameTable table{{key("Select"), 0},
                                 {key("Pen"), 4},
                                 {key("Shape"), 9},
                                 {key("Fill"), 10},
                                 {key("Line"), 2},
                                 {key("Arrow"), 2},
                                 {key("Eraser"), 11},
                                 {key("Highlight"), 5},
                                 {key("Text"), 16},
                                 {key("Stamp"), 3},
                                 {key("VectorSelection"), 6},
                                 {key("Callout"), 1},
                                 {key("Step"), 8},
                                 {key("Blur"), 7},
                                 {key("Crop"), 12},
                                 {key("CutOut"), 15},
                                 {key("Magnify"), 17},
                                 {key("Wand"), 18},
                                 {key("Favorites"), 20},
                                 {key("Simplify"), 19}};
    return table;
}

// Each value has one name here, so a dash style survives writing and reading unchanged.
const ToolConverter::NameTable& ToolConverter::lineStyleTable() {
    static const NameTable table{{key("Solid"), 0},
                                 {key("Dash"), 1},
                                 {key("Dot"), 2},
                                 {key("DashDot"), 3},
                                 {key("DashDotDot"), 4}};
    return table;
}

// Serves reading, where several heads fall together: the round, square and diamond anchors are all
// 3. infoForLineCap() writes from its own list, so a "DiamondAnchor" that was read comes back out
// as "RoundAnchor".
const ToolConverter::NameTable& ToolConverter::lineCapTable() {
    static const NameTable table{
        {key("Flat"), 0},         {key("Round"), 5},         {key("RoundAnchor"), 3},
        {key("SquareAnchor"), 3}, {key("DiamondAnchor"), 3}, {key("TaperArrow"), 2},
        {key("RoundedArrow"), 4}, {key("BarbedArrow"), 2},   {key("EquilateralArrow"), 1},
        {key("LineArrow"), 4},    {key("TArrow"), 6}};
    return table;
}

const ToolConverter::NameTable& ToolConverter::shapeTable() {
    static const NameTable table{{key("Rectangle"), 0},
                                 {key("RoundedRectangle"), 1},
                                 {key("Ellipse"), 2},
                                 {key("Polygon"), 3}};
    return table;
}

// Many names share a body: "CTBalloon1", "CTBalloon2" and "CTBalloon5" are all 1.
// infoForCalloutShape() takes the first fitting row, so moving rows or inserting one earlier
// changes the names that get written.
const ToolConverter::NameTable& ToolConverter::calloutStyleTable() {
    static const NameTable table{{key("CTArrow1"), 8},
                                 {key("CTArrow2"), 9},
                                 {key("CTArrow3"), 5},
                                 {key("CTArrow4"), 7},
                                 {key("CTArrow5"), 8},
                                 {key("CTArrow6"), 6},
                                 {key("CTBalloon1"), 1},
                                 {key("CTBalloon2"), 1},
                                 {key("CTBalloon3"), 2},
                                 {key("CTBalloon4"), 3},
                                 {key("CTBalloon5"), 1},
                                 {key("CTBalloon6"), 0},
                                 {key("CTBalloon7"), 2},
                                 {key("CTBalloon8"), 3},
                                 {key("CTBalloon9"), 10},
                                 {key("CTBalloon10"), 4},
                                 {key("CTBalloon11"), 12},
                                 {key("CTBalloon12"), 2},
                                 {key("CTBasicSpeechBubble1"), 13},
                                 {key("CTBasicSpeechBubble2"), 14},
                                 {key("CTBasicThoughtBubble1"), 15},
                                 {key("CTBasicThoughtBubble2"), 16},
                                 {key("CTBasicArrowText1"), 17},
                                 {key("CTBasicArrowText2"), 18},
                                 {key("CloudWithThoughtBubbles"), 11}};
    return table;
}

const ToolConverter::NameTable& ToolConverter::stepStyleTable() {
    static const NameTable table{{key("Circle"), 0},
                                 {key("Square"), 3},
                                 {key("CirclePointed"), 1},
                                 {key("SquarePointed"), 2}};
    return table;
}

const ToolConverter::NameTable& ToolConverter::stepSequenceTable() {
    static const NameTable table{{key("Number"), 0}, {key("Uppercase"), 1}, {key("Lowercase"), 2}};
    return table;
}

// Right is 1 and Center is 2, not the order on screen. A missing or unknown name reads as 0, which
// is Left.
const ToolConverter::NameTable& ToolConverter::horizontalAlignTable() {
    static const NameTable table{{key("Left"), 0}, {key("Center"), 2}, {key("Right"), 1}};
    return table;
}

// Here 0 is Center, so a missing or unknown vertical alignment reads as centred, not as top.
const ToolConverter::NameTable& ToolConverter::verticalAlignTable() {
    static const NameTable table{{key("Top"), 1}, {key("Center"), 0}, {key("Bottom"), 2}};
    return table;
}

// Tails belong to the name and not to the number: "CTBalloon1" and "CTBalloon5" both read as body
// 1, yet only the first has tails. A new callout name with tails must be added here as well as to
// the table.
bool ToolConverter::calloutNameHasTails(const QString& name) {
    static const QStringList tailed{
        key("CTBalloon1"),           key("CTBalloon2"),           key("CTBalloon3"),
        key("CTBalloon4"),           key("CTBalloon11"),          key("CTBalloon12"),
        key("CTBasicSpeechBubble1"), key("CTBasicSpeechBubble2"), key("CTBasicThoughtBubble1"),
        key("CTBasicThoughtBubble2")};
    return tailed.contains(name);
}

StyleDictionary ToolConverter::versionInfo() {
    return single("Version", key("1.0"));
}

// Numbers and booleans.

double ToolConverter::numberFromValue(const QJsonValue& value) {
    if (value.isDouble()) {
        // Infinity and NaN become 0, so callers can count on a finite number.
        const double number = value.toDouble();
        return std::isfinite(number) ? number : 0.0;
    }
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    if (!value.isString())
        return 0.0;
    // The leading decimal number of the text, as the other edition's reader takes it.
    const QString text = value.toString().trimmed();
    // Finds the end of an optional sign, digits and an optional fraction, and ignores what
    // follows: "12.5px" gives 12.5 and "-.5" gives -0.5. Exponents are not part of it, so "1e3"
    // gives 1.
    qsizetype end = 0;
    if (end < text.size() && (text[end] == QLatin1Char('-') || text[end] == QLatin1Char('+')))
        ++end;
    bool digits = false;
    while (end < text.size() && text[end].isDigit()) {
        ++end;
        digits = true;
    }
    if (end < text.size() && text[end] == QLatin1Char('.')) {
        ++end;
        while (end < text.size() && text[end].isDigit()) {
            ++end;
            digits = true;
        }
    }
    // A sign or a point alone, like text that starts with a letter, holds no number and counts as
    // 0.
    if (!digits)
        return 0.0;
    bool ok = false;
    const double number = text.left(end).toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0.0;
}

bool ToolConverter::boolFromValue(const QJsonValue& value) {
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0.0;
    if (!value.isString())
        return false;
    // Skips spaces, one sign and leading zeros, then lets a single character decide: "true", "Yes"
    // and "007" are true, while "false", "no" and "0" are not. The text "0.5" is false because the
    // point comes next, although the number 0.5 is true.
    const QString text = value.toString();
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    while (i < text.size() && text[i] == QLatin1Char('0'))
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text[i];
    return c == QLatin1Char('T') || c == QLatin1Char('t') || c == QLatin1Char('Y') ||
           c == QLatin1Char('y') || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

// 2.5 gives 3 and -2.5 gives -3. Infinity and NaN give 0 and must be caught before the clamp. The
// clamp keeps the cast inside the range of qint64 and within the integers a double holds exactly.
qint64 ToolConverter::roundHalfAwayFromZero(double value) {
    if (!std::isfinite(value))
        return 0;
    return qint64(std::round(std::clamp(value, -9.0e15, 9.0e15)));
}

QString ToolConverter::systemFontName() {
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

// A key present in both takes its value from the later part, so the order of merging matters.
void ToolConverter::merge(StyleDictionary& into, const StyleDictionary& part) {
    for (auto it = part.begin(); it != part.end(); ++it)
        into.insert(it.key(), it.value());
}

// Reading.

qint64 ToolConverter::toolModeForInfo(const StyleDictionary& info) {
    // "Line" and "Arrow" both give 2, so the result does not tell which of them was written.
    return valueForName(toolTable(), info.value(key("ToolMode")));
}

std::optional<Platform::Color> ToolConverter::fillColorForInfo(const StyleDictionary& info) {
    return colorFor(info, "BackgroundColor");
}

std::optional<Platform::Color> ToolConverter::strokeColorForInfo(const StyleDictionary& info) {
    return colorFor(info, "ForegroundColor");
}

std::optional<Platform::Color> ToolConverter::textFillColorForInfo(const StyleDictionary& info) {
    return colorFor(info, "TextSelectionColor");
}

std::optional<Platform::Color> ToolConverter::textStrokeColorForInfo(const StyleDictionary& info) {
    return colorFor(info, "TextOutlineColor");
}

// The text or number is a percentage cut to a whole one: 45.9 becomes 45 and then 0.45. The clamp
// only keeps the cast defined; it does not limit the result to 0 to 1, so 250 gives 2.5.
float ToolConverter::opacityForInfo(const StyleDictionary& info) {
    const double number = numberFromValue(info.value(key("Opacity")));
    const qint64 percent = qint64(std::trunc(std::clamp(number, -1.0e9, 1.0e9)));
    return float(percent) / 100.0f;
}

// Returned as found: a missing width is 0 and a negative one stays negative. The same goes for the
// tolerance, scale and outline width below.
float ToolConverter::strokeWidthForInfo(const StyleDictionary& info) {
    return floatFor(info, "StrokeWidth");
}

float ToolConverter::toleranceForInfo(const StyleDictionary& info) {
    return floatFor(info, "Tolerance");
}

float ToolConverter::magnifyScaleForInfo(const StyleDictionary& info) {
    return floatFor(info, "MagnifyScale");
}

float ToolConverter::textLineWidthForInfo(const StyleDictionary& info) {
    return floatFor(info, "TextOutlineWidth");
}

std::optional<Platform::Shadow> ToolConverter::shadowForInfo(const StyleDictionary& info) {
    if (!boolFromValue(info.value(key("DropShadowEnabled"))))
        return std::nullopt;
    // Only the direction of the offset travels, never its length.
    const auto normalized = [](float value) {
        // An offset of -3 becomes minus the default length and 0 stays 0, so a shadow may still
        // fall straight down or sideways.
        return value == 0.0f ? 0.0 : (value < 0 ? -kDefaultShadowOffset : kDefaultShadowOffset);
    };
    const double x = normalized(floatFor(info, "ShadowDirectionX"));
    const double y = normalized(floatFor(info, "ShadowDirectionY"));
    const float blur = floatFor(info, "ShadowBlur");
    // An enabled shadow without a positive blur counts as no shadow; written this way round, the
    // test would catch NaN too.
    if (!(blur > 0.0f))
        return std::nullopt;
    // The colour is that of the default shadow. The "ShadowColor" and "ShadowOpacity" entries that
    // infoForShadow() writes are not consulted.
    return Platform::Shadow(QPointF(x, y), blur, ShapeGraphic::defaultShadow().color());
}

// The table holds no negative values, so the cast to unsigned changes nothing. The other unsigned
// readers below depend on the same for their tables.
quint64 ToolConverter::stepStyleForInfo(const StyleDictionary& info) {
    return quint64(valueForName(stepStyleTable(), info.value(key("StepStyle"))));
}

quint64 ToolConverter::stepSequenceForInfo(const StyleDictionary& info) {
    return quint64(valueForName(stepSequenceTable(), info.value(key("StepSequenceType"))));
}

qint64 ToolConverter::lineDashForInfo(const StyleDictionary& info) {
    return valueForName(lineStyleTable(), info.value(key("DashType")));
}

quint64 ToolConverter::lineStartCapForInfo(const StyleDictionary& info) {
    return quint64(valueForName(lineCapTable(), info.value(key("ArrowStart"))));
}

quint64 ToolConverter::lineEndCapForInfo(const StyleDictionary& info) {
    return quint64(valueForName(lineCapTable(), info.value(key("ArrowEnd"))));
}

quint64 ToolConverter::polygonShapeForInfo(const StyleDictionary& info) {
    return quint64(valueForName(shapeTable(), info.value(key("ToolShape"))));
}

quint64 ToolConverter::horizontalAlignmentForInfo(const StyleDictionary& info) {
    return quint64(valueForName(horizontalAlignTable(), info.value(key("ToolHorizontalAlign"))));
}

quint64 ToolConverter::verticalAlignmentForInfo(const StyleDictionary& info) {
    return quint64(valueForName(verticalAlignTable(), info.value(key("ToolVerticalAlign"))));
}

quint64 ToolConverter::calloutShapeForInfo(const StyleDictionary& info) {
    return quint64(valueForName(calloutStyleTable(), info.value(key("CalloutShape"))));
}

// Read separately from the same key as the shape, since the body number alone has lost this. A
// caller that wants to write the callout back needs both values.
bool ToolConverter::calloutHasTails(const StyleDictionary& info) {
    const QJsonValue value = info.value(key("CalloutShape"));
    return value.isString() && calloutNameHasTails(value.toString());
}

// Gives the name as written, installed or not, so that a caller can tell an absent font from one
// this computer lacks; fontNameForInfo() hides that difference.
std::optional<QString> ToolConverter::rawFontNameForInfo(const StyleDictionary& info) {
    const QJsonValue value = info.value(key("FontFamily"));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// A missing, empty or not installed font falls back to the system font, so the result is not
// simply what the dictionary says.
QString ToolConverter::fontNameForInfo(const StyleDictionary& info) {
    const auto name = rawFontNameForInfo(info);
    if (name && !name->isEmpty() && TextGraphicBase::fontIsInstalled(*name))
        return *name;
    return systemFontName();
}

// No default is put in: a missing size reads as 0, even where fontNameForInfo() has fallen back to
// the system font.
double ToolConverter::fontSizeForInfo(const StyleDictionary& info) {
    return double(floatFor(info, "FontSize"));
}

double ToolConverter::paddingForInfo(const StyleDictionary& info) {
    return double(floatFor(info, "ToolPadding"));
}

bool ToolConverter::isFontBoldForInfo(const StyleDictionary& info) {
    return boolFromValue(info.value(key("TextSelectionBold")));
}

bool ToolConverter::isFontItalicForInfo(const StyleDictionary& info) {
    return boolFromValue(info.value(key("TextSelectionItalic")));
}

bool ToolConverter::isFontUnderlinedForInfo(const StyleDictionary& info) {
    return boolFromValue(info.value(key("TextSelectionUnderline")));
}

// Writing.

StyleDictionary ToolConverter::infoForToolType(qint64 toolType) {
    // The search finds "Line" for 2, and the tool is written as "Arrow"; both read back as 2. A
    // type without a row is written with an empty name, which reads back as 0.
    QString name = nameForValue(toolTable(), toolType);
    if (name == key("Line"))
        name = key("Arrow");
    return single("ToolMode", name);
}

StyleDictionary ToolConverter::infoForBackgroundColor(const std::optional<Platform::Color>& color) {
    return infoForColor("BackgroundColor", color);
}

StyleDictionary ToolConverter::infoForForegroundColor(const std::optional<Platform::Color>& color) {
    return infoForColor("ForegroundColor", color);
}

StyleDictionary ToolConverter::infoForFontColor(const std::optional<Platform::Color>& color) {
    return infoForColor("TextSelectionColor", color);
}

StyleDictionary
ToolConverter::infoForTextOutlineColor(const std::optional<Platform::Color>& color) {
    return infoForColor("TextOutlineColor", color);
}

// Cut and not rounded, so a value may drop by one percent on its way out: 0.29f reads back as
// 0.28. Infinity and NaN are written as 0.
StyleDictionary ToolConverter::infoForOpacity(float opacity) {
    // Widened first: an opacity kept as 0.29f is written 28, as the other edition writes it.
    const double percent = double(opacity) * 100.0;
    return single("Opacity", std::isfinite(percent)
                                 ? qint64(std::trunc(std::clamp(percent, -1.0e9, 1.0e9)))
                                 : 0);
}

StyleDictionary ToolConverter::infoForShadow(const std::optional<Platform::Shadow>& shadow) {
    // Without a shadow all the keys are still written, with no offset and no blur, so that merging
    // this over older entries leaves none of the old shadow's values behind.
    const Platform::Shadow written =
        shadow ? *shadow : Platform::Shadow(QPointF(), 0, ShapeGraphic::defaultShadow().color());
    StyleDictionary info;
    // Written as text and not as a JSON boolean; boolFromValue() reads it by its first letter.
    info.insert(key("DropShadowEnabled"), shadow ? key("true") : key("false"));
    // The real offset is written, but shadowForInfo() takes only its signs, so the length does not
    // survive being read back.
    info.insert(key("ShadowDirectionX"), written.offset().x());
    info.insert(key("ShadowDirectionY"), written.offset().y());
    info.insert(key("ShadowBlur"), written.blurRadius());
    info.insert(key("ShadowColor"), KRKColorText::argbHexString(written.effectiveColor()));
    // A fixed number, whatever the opacity of the shadow passed in.
    info.insert(key("ShadowOpacity"), 50);
    return info;
}

// Cut towards zero, unlike the widths below, which are rounded: 12.9 is written as 12.
StyleDictionary ToolConverter::infoForTolerance(float percent) {
    return single("Tolerance", std::isfinite(percent)
                                   ? qint64(std::trunc(std::clamp(double(percent), -1.0e9, 1.0e9)))
                                   : 0);
}

// Whole numbers only: 2.5 is written as 3, and a width below one half becomes 0.
StyleDictionary ToolConverter::infoForStrokeWidth(float width) {
    return single("StrokeWidth", roundHalfAwayFromZero(width));
}

StyleDictionary ToolConverter::infoForLineWidth(float width) {
    StyleDictionary info = infoForStrokeWidth(width);
    // Halved from the exact width and rounded afterwards: a width of 5 gives 2.5 and so 3 for both
    // ends, beside a "StrokeWidth" of 5.
    const float half = width * 0.5f;
    info.insert(key("ArrowStartWidth"), roundHalfAwayFromZero(half));
    info.insert(key("ArrowEndWidth"), roundHalfAwayFromZero(half));
    return info;
}

StyleDictionary ToolConverter::infoForMagnification(float percent) {
    return single("MagnifyScale", roundHalfAwayFromZero(percent));
}

StyleDictionary ToolConverter::infoForPadding(double padding) {
    return single("ToolPadding", roundHalfAwayFromZero(padding));
}

StyleDictionary ToolConverter::infoForTextOutlineWidth(float width) {
    return single("TextOutlineWidth", roundHalfAwayFromZero(width));
}

// A style outside the table is written as an empty name and reads back as 0, "Circle". The other
// writers that look a name up by value behave the same way, each with its own table's zero.
StyleDictionary ToolConverter::infoForStepStyle(quint64 style) {
    return single("StepStyle", nameForValue(stepStyleTable(), qint64(style)));
}

StyleDictionary ToolConverter::infoForStepSequence(quint64 sequence) {
    return single("StepSequenceType", nameForValue(stepSequenceTable(), qint64(sequence)));
}

StyleDictionary ToolConverter::infoForShape(quint64 shape) {
    return single("ToolShape", nameForValue(shapeTable(), qint64(shape)));
}

StyleDictionary ToolConverter::infoForLineStyle(qint64 style) {
    return single("DashType", nameForValue(lineStyleTable(), style));
}

StyleDictionary ToolConverter::infoForHorizontalAlign(quint64 alignment) {
    return single("ToolHorizontalAlign", nameForValue(horizontalAlignTable(), qint64(alignment)));
}

StyleDictionary ToolConverter::infoForVerticalAlign(quint64 alignment) {
    return single("ToolVerticalAlign", nameForValue(verticalAlignTable(), qint64(alignment)));
}

// Looks for a name that fits both the body and the tails: body 1 gives "CTBalloon1" with tails and
// "CTBalloon5" without. A body that is not in the table gives an empty name.
StyleDictionary ToolConverter::infoForCalloutShape(quint64 body, bool hasTails) {
    QString chosen;
    for (const auto& [name, value] : calloutStyleTable()) {
        if (qint32(value) != qint32(body))
            continue;
        if (calloutNameHasTails(name) == hasTails) {
            chosen = name;
            break;
        }
        // Remembers the first name of the body in case none fits the tails. Body 8 with tails ends
        // as "CTArrow1", since neither of its names has any.
        if (chosen.isEmpty())
            chosen = name;
    }
    return single("CalloutShape", chosen);
}

StyleDictionary ToolConverter::infoForLineCap(quint64 headStyle, bool isStart) {
    // The position in the list is the head style, so the order must agree with the values in
    // lineCapTable(): "TaperArrow" stands at 2 here and has the value 2 there.
    static const QStringList names{key("Flat"),        key("EquilateralArrow"), key("TaperArrow"),
                                   key("RoundAnchor"), key("RoundedArrow"),     key("Round"),
                                   key("TArrow")};
    // A head style without a name is written as no head.
    const QString name = headStyle < quint64(names.size()) ? names[qsizetype(headStyle)] : names[0];
    return single(isStart ? "ArrowStart" : "ArrowEnd", name);
}

StyleDictionary ToolConverter::infoForFont(const std::optional<QString>& installedFontName,
                                           double size) {
    QString name = installedFontName.value_or(QString());
    double written = size;
    // Without a font name the size passed in is dropped too, and the system font is written at 14.
    if (name.isEmpty()) {
        name = systemFontName();
        written = 14;
    }
    // The editor names a face by its family and style; the traits travel as flags.
    const bool bold = name.contains(QLatin1String("Bold"));
    // Both traits are read from the full name, before the face names are cut from it. "Sans Bold
    // Italic" at 12.5 is written as family "Sans", size 13, with both flags set.
    const bool italic =
        name.contains(QLatin1String("Italic")) || name.contains(QLatin1String("Oblique"));
    QString family = withoutFaceName(
        withoutFaceName(withoutFaceName(name, key("Bold")), key("Italic")), key("Oblique"));
    StyleDictionary info;
    info.insert(key("FontFamily"), family.trimmed());
    info.insert(key("FontSize"), roundHalfAwayFromZero(written));
    info.insert(key("TextSelectionBold"), bold);
    info.insert(key("TextSelectionItalic"), italic);
    return info;
}

// Only the value 1 counts as underlined; any other value, 2 for instance, is written as false.
StyleDictionary ToolConverter::infoForFontUnderline(qint64 underline) {
    return single("TextSelectionUnderline", underline == 1);
}

// The same entry for every pen, as nothing about the pen is passed in.
StyleDictionary ToolConverter::infoForPenShape() {
    return single("PenShape", key("Round"));
}
