#pragma once

#include "Platform/Core/ObserverToken.h"
#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/Color.h"
#include "QuorbitEditor/Annotations/StampImageGraphic.h"

#include <QRgba64>
#include <QVariantMap>

#include <optional>
#include <vector>

class SimplifyTool;

// A flat placeholder that hides part of a capture: a plain shape, a block of placeholder text
// lines or a recoloured icon. Its fill is either its own colour (group 4) or linked to one of
// the four palette colours the document keeps for the Simplify tool (groups 0-3), which it
// follows. Objects made by Auto Simplify say so, and remember whether the user changed them.
class SimplifyGraphic : public StampImageGraphic {
public:
    enum Type : qint64 {
        Rectangle = 0,
        Circle = 1,
        RoundedRectangle = 2,
        VariableText = 3,
        JustifiedText = 4,
        AllJustifiedText = 5,
        Image = 6,
        MediaPlaceholder = 7,
        Avatar = 8,
    };
    static constexpr qint32 kUngrouped = 4;
    static constexpr const char* kRectangleShapeFile = "01-SUI_Rectangle.pdf";

    SimplifyGraphic();
    explicit SimplifyGraphic(const QList<QPointF>& points);
    // The designated maker: points from the centre and size, then group and kind (without the
    // kind-change rule), the rounding knob at (0.95, 1), the current document's tool data and
    // the palette colour of the group.
    SimplifyGraphic(const std::optional<AnnotationImage>& image, const QPointF& center,
                    const QSizeF& size, float rotation, qint32 group, qint64 type);
    // A zero-size object of the kind and group with the rectangle shape as its image; without
    // the shape resource the object still fills with its colour.
    static std::shared_ptr<SimplifyGraphic> placeholder(qint32 group, qint64 type);
    // An Auto Simplify rectangle over a detected block of the given palette index.
    static std::shared_ptr<SimplifyGraphic> withSimplification(const QRectF& bounds,
                                                               qint64 dominantColorIndex);
    // Where the resources keep a shape file.
    static QString shapePath(const QString& fileName);
    // The shape PDF of the resources, none when missing or unreadable.
    static std::optional<AnnotationImage> shapeImageNamed(const QString& fileName);
    static std::optional<AnnotationImage> shapeImageAtPath(const QString& path);

    QString className() const override;
    bool isKindOfClass(const QString& name) const override;
    const Platform::PropertyTable& propertyTable() const override;
    QString description() const override;

    static bool isValidType(qint64 raw) { return raw >= Rectangle && raw <= Avatar; }
    qint64 simplifyGraphicType() const { return m_type; }
    // Runs the kind-change rule.
    void setSimplifyGraphicType(qint64 type);
    bool isTextShapeType() const;
    bool isImageType() const;

    qint32 colorPaletteGroup() const { return m_group; }
    // A group outside 0-4 becomes 4 with the nearest palette colour as the object's own.
    void setColorPaletteGroup(qint32 group);
    Platform::Color simplifyFillColor() const { return m_privateFillColor; }
    void setSimplifyFillColor(const Platform::Color& color);
    Platform::Color privateFillColor() const { return m_privateFillColor; }
    void setPrivateFillColor(const Platform::Color& color) { m_privateFillColor = color; }
    Platform::Color backgroundTextColor() const { return m_backgroundTextColor; }
    void setBackgroundTextColor(const Platform::Color& color) { m_backgroundTextColor = color; }
    float simplifyTextHeight() const { return m_textHeight; }
    void setSimplifyTextHeight(float height) { m_textHeight = height; }
    float simplifyGapSize() const { return m_gapSize; }
    void setSimplifyGapSize(float gap) { m_gapSize = gap; }
    quint64 horizontalTextAlignment() const { return m_alignment; }
    void setHorizontalTextAlignment(quint64 alignment) { m_alignment = alignment; }
    bool isAutoSimplify() const { return m_isAutoSimplify; }
    void setIsAutoSimplify(bool on) { m_isAutoSimplify = on; }
    bool hasManualEdits() const { return m_hasManualEdits; }
    void setHasManualEdits(bool on) { m_hasManualEdits = on; }
    bool finalized() const { return m_finalized; }
    void setFinalized(bool on) { m_finalized = on; }

    // The document's tool data while the object is in a document, else the snapshot it carries.
    QVariantMap documentToolData() const;
    const std::optional<QVariantMap>& toolDataSnapshot() const { return m_toolData; }
    void setDocumentToolData(const std::optional<QVariantMap>& data) { m_toolData = data; }
    void setDocumentData(const Platform::ObjectRef& data) override;

    // The shared Simplify tool; tests may hand one in.
    SimplifyTool* simplifyTool() const;
    void setSimplifyTool(SimplifyTool* tool) {
        m_tool = tool;
        m_toolSet = true;
    }

    // Policies.
    qint64 toolType() const override { return ToolSimplify; }
    bool shouldCreateOnClick() const override { return false; }
    bool supportsSmartMove() const override { return false; }
    bool shouldConstrainAspectRatio(quint32 modifierFlags) const override;
    bool isValid() const override;
    double minOriginalAspectRatio() const override;
    QList<QPointF> hotKnobs() const override;
    KnobMover grabKnobModifierUnderPoint(const QPointF& point, float tolerance) const override;
    void moveBy(const QPointF& delta) override;

    QSet<QString> setOfToolModifyableKeys() const override;
    QSet<QString> setOfFloatyPropertyKeys() const override { return {}; }
    // The same keys as a shape's, in one registration per observer: a document observes
    // every placeholder it holds, and Auto Simplify adds hundreds at once.
    void startObservingWithObserver(const void* observer,
                                    const Platform::KeyValueObserver& handler) override;
    void stopObservingWithObserver(const void* observer) override;
    // Gallery matching: image kinds by shape file and group, the others by kind and style.
    bool isEqualToSimplify(const ShapeGraphic& other) const;
    void syncPropertiesWithGraphic(const SimplifyGraphic& other);
    // A saved snapshot keeps the Auto Simplify flags a plain copy starts without.
    std::shared_ptr<ShapeGraphic> snapshotCopy() const override;

    // The image recoloured (no image stays none); the fill colour is not changed.
    void updateImageWithColor(const Platform::Color& color);
    // First point the larger x and y, last the smaller.
    void adjustPointsIfFlipped();
    static QPointF graphicScaleFromPoint(const QPointF& first, const QPointF& second);
    // The tool's show-original opacity while show original is on, else 1.
    float effectiveOpacity() const;
    std::optional<Platform::BezierPath> pathForSimplifyShapeType() const;
    // The colour shapes and text lines are drawn in; none only when the group finds no colour.
    std::optional<Platform::Color> simplifyShapeColor();
    std::optional<Platform::Color> documentColorForGroup(qint32 group) const;
    // Takes the palette colour of the group (nothing for group 4 or without a colour).
    void updateImageUsingColorPaletteGroup();

    // The text-line layout: lines for the box height, each shortened by kind and alignment.
    static constexpr float kMinimumTextHeight = 10;
    static constexpr float kMinimumGapSize = 1;
    int numberOfTextLines() const;
    Platform::BezierPath rectForShapeText();
    QList<QRectF> textLineRects();
    int widthAdjustmentForTextPattern(int line, int lines);

    void encodeWithCoder(Platform::KeyedArchiver& coder) const override;
    bool initWithCoder(Platform::KeyedUnarchiver& coder) override;
    static void registerArchiveClass();

protected:
    std::shared_ptr<ShapeGraphic> makeInstance() const override;
    void copyValuesInto(ShapeGraphic& copy) const override;

private:
    void setDefaults();
    void recolorFromPalette();
    void notifyFillColorChanged();

    qint64 m_type = Image;
    qint32 m_group = kUngrouped;
    Platform::Color m_privateFillColor;
    Platform::Color m_backgroundTextColor = Platform::Color::clear();
    float m_textHeight = 15;
    float m_gapSize = 10;
    quint64 m_alignment = 0;
    bool m_isAutoSimplify = false;
    bool m_hasManualEdits = false;
    bool m_finalized = false;
    std::optional<QVariantMap> m_toolData;
    SimplifyTool* m_tool = nullptr;
    bool m_toolSet = false;
    int m_patternCounter = 0;
    // The colour the image was last recoloured with.
    std::optional<quint64> m_imageColor;
    std::optional<AnnotationImage> m_recoloredImage;
    // Each observer's registrations, the latest last; never copied with the object.
    std::vector<std::pair<const void*, Platform::ObserverToken>> m_observers;
};
