#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Shadow.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// A quick style as the other edition of the product reads and writes it: a flat map of text keys
// to texts, numbers and booleans.
using StyleDictionary = QJsonObject;

// The one converter between the values of a style dictionary and the editor's own: the name
// tables of the enumerated keys, one reading operation per key (a missing key, an unknown name
// or a value of another kind reads as 0, no, none) and one writing operation per key or group.
class ToolConverter {
public:
    using NameTable = QList<std::pair<QString, qint64>>;

    // The nine tables, in the order of their rows.
    static const NameTable& toolTable();
    static const NameTable& lineStyleTable();
    static const NameTable& lineCapTable();
    static const NameTable& shapeTable();
    static const NameTable& calloutStyleTable();
    static const NameTable& stepStyleTable();
    static const NameTable& stepSequenceTable();
    static const NameTable& horizontalAlignTable();
    static const NameTable& verticalAlignTable();
    // The callout body names whose callouts carry a tail.
    static bool calloutNameHasTails(const QString& name);

    // {"Version": "1.0"}, merged into the top level of a theme's dictionary.
    static StyleDictionary versionInfo();

    // Reading.
    static qint64 toolModeForInfo(const StyleDictionary& info);
    static std::optional<Platform::Color> fillColorForInfo(const StyleDictionary& info);
    static std::optional<Platform::Color> strokeColorForInfo(const StyleDictionary& info);
    static std::optional<Platform::Color> textFillColorForInfo(const StyleDictionary& info);
    static std::optional<Platform::Color> textStrokeColorForInfo(const StyleDictionary& info);
    static float opacityForInfo(const StyleDictionary& info);
    static float strokeWidthForInfo(const StyleDictionary& info);
    static float toleranceForInfo(const StyleDictionary& info);
    static float magnifyScaleForInfo(const StyleDictionary& info);
    static float textLineWidthForInfo(const StyleDictionary& info);
    static std::optional<Platform::Shadow> shadowForInfo(const StyleDictionary& info);
    static quint64 stepStyleForInfo(const StyleDictionary& info);
    static quint64 stepSequenceForInfo(const StyleDictionary& info);
    static qint64 lineDashForInfo(const StyleDictionary& info);
    static quint64 lineStartCapForInfo(const StyleDictionary& info);
    static quint64 lineEndCapForInfo(const StyleDictionary& info);
    static quint64 polygonShapeForInfo(const StyleDictionary& info);
    static quint64 horizontalAlignmentForInfo(const StyleDictionary& info);
    static quint64 verticalAlignmentForInfo(const StyleDictionary& info);
    static quint64 calloutShapeForInfo(const StyleDictionary& info);
    static bool calloutHasTails(const StyleDictionary& info);
    static std::optional<QString> rawFontNameForInfo(const StyleDictionary& info);
    // The named font when it is installed, else the system font.
    static QString fontNameForInfo(const StyleDictionary& info);
    static double fontSizeForInfo(const StyleDictionary& info);
    static double paddingForInfo(const StyleDictionary& info);
    static bool isFontBoldForInfo(const StyleDictionary& info);
    static bool isFontItalicForInfo(const StyleDictionary& info);
    static bool isFontUnderlinedForInfo(const StyleDictionary& info);

    // Writing.
    static StyleDictionary infoForToolType(qint64 toolType);
    static StyleDictionary infoForBackgroundColor(const std::optional<Platform::Color>& color);
    static StyleDictionary infoForForegroundColor(const std::optional<Platform::Color>& color);
    static StyleDictionary infoForFontColor(const std::optional<Platform::Color>& color);
    static StyleDictionary infoForTextOutlineColor(const std::optional<Platform::Color>& color);
    static StyleDictionary infoForOpacity(float opacity);
    static StyleDictionary infoForShadow(const std::optional<Platform::Shadow>& shadow);
    static StyleDictionary infoForTolerance(float percent);
    static StyleDictionary infoForStrokeWidth(float width);
    static StyleDictionary infoForLineWidth(float width);
    static StyleDictionary infoForMagnification(float percent);
    static StyleDictionary infoForPadding(double padding);
    static StyleDictionary infoForTextOutlineWidth(float width);
    static StyleDictionary infoForStepStyle(quint64 style);
    static StyleDictionary infoForStepSequence(quint64 sequence);
    static StyleDictionary infoForShape(quint64 shape);
    static StyleDictionary infoForLineStyle(qint64 style);
    static StyleDictionary infoForHorizontalAlign(quint64 alignment);
    static StyleDictionary infoForVerticalAlign(quint64 alignment);
    // One fixed name per body: the first name of the body with a tail when the callout has
    // tails, the first without one otherwise, so that reading it back gives the same tail.
    static StyleDictionary infoForCalloutShape(quint64 body, bool hasTails);
    static StyleDictionary infoForLineCap(quint64 headStyle, bool isStart);
    // The family, size and traits of the named font, or of the system font at 14 when the
    // font is not installed.
    static StyleDictionary infoForFont(const std::optional<QString>& installedFontName,
                                       double size);
    static StyleDictionary infoForFontUnderline(qint64 underline);
    static StyleDictionary infoForPenShape();

    // The number rules, for the readers and writers above and their tests.
    static double numberFromValue(const QJsonValue& value);
    static bool boolFromValue(const QJsonValue& value);
    static qint64 roundHalfAwayFromZero(double value);
    static QString systemFontName();

    // Merges `part` into `into`.
    static void merge(StyleDictionary& into, const StyleDictionary& part);
};
