#pragma once

#include "Platform/Graphics/AttributedString.h"
#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Shadow.h"
#include "QuorbitEditor/Annotations/DocumentObjectProtocol.h"
#include "QuorbitEditor/CanvasGeometry/ResizableKnobControl.h"

#include <QSet>
#include <QStringList>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>

class GraphicDrawerBase;

namespace Platform {
class UndoManager;
class UndoStep;
} // namespace Platform

// The base of every annotation object: its style, its tool type, its identity, how it is
// archived, copied and compared, and the geometry and yes-or-no behaviour queries the canvas
// and the tools ask of it. Drawing is done by its drawer (GraphicDrawerBase), found by the
// object's exact class name. Objects are held by shared pointers (the drawer, undo and the
// root refer back through them). Objects belong to the thread that owns their document; a
// frame draws them on a thread of the global pool while that thread waits for it
// (DrawingFrame), so drawing may read and cache but nothing else runs on them meanwhile.
class ShapeGraphic : public ResizableKnobControl, public DocumentObjectProtocol {
public:
    // Tool types shared by the tools and the objects.
    enum ToolType : qint64 {
        ToolPreferences = -1,
        ToolSelection = 0,
        ToolCallout = 1,
        ToolArrow = 2,
        ToolStamp = 3,
        ToolPen = 4,
        ToolHighlight = 5,
        ToolMove = 6,
        ToolBlur = 7,
        ToolStep = 8,
        ToolShape = 9,
        ToolFill = 10,
        ToolEraser = 11,
        ToolCrop = 12,
        ToolCutOut = 15,
        ToolText = 16,
        ToolMagnify = 17,
        ToolMagicWand = 18,
        ToolSimplify = 19,
        ToolFavorites = 20,
    };

    ShapeGraphic();
    // A zero-size object at the point, ready to be dragged out.
    explicit ShapeGraphic(const QPointF& point);
    explicit ShapeGraphic(const QList<QPointF>& points);
    ~ShapeGraphic() override;

    QString className() const override;
    bool isKindOfClass(const QString& name) const override;
    const Platform::PropertyTable& propertyTable() const override;
    QString description() const override;

    // The archive names of the tool types: 18 names, "Line" and "Arrow" both for 2. Crop,
    // Cut Out and Favorites have none.
    static const QList<std::pair<QString, qint64>>& toolTypeNames();
    // 0 for a name the table does not know.
    static qint64 toolTypeForName(const QString& name);
    // The first name for the number; empty when it has none.
    static QString nameForToolType(qint64 toolType);

    // Style.
    qint32 zOrder() const { return m_zOrder; }
    void setZOrder(qint32 zOrder) { m_zOrder = zOrder; }
    float opacity() const { return m_opacity; }
    void setOpacity(float opacity) { m_opacity = opacity; }
    // Percent, for the property panels.
    float visibleOpacity() const;
    virtual void setVisibleOpacity(float percent);
    float strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(float width) { m_strokeWidth = width; }
    std::optional<Platform::Color> strokeColor() const { return m_strokeColor; }
    virtual void setStrokeColor(std::optional<Platform::Color> color) {
        m_strokeColor = std::move(color);
    }
    std::optional<Platform::Color> fillColor() const { return m_fillColor; }
    virtual void setFillColor(std::optional<Platform::Color> color) {
        m_fillColor = std::move(color);
    }
    // None when the object has no shadow.
    virtual std::optional<Platform::Shadow> shadow() const { return m_shadow; }
    virtual void setShadow(std::optional<Platform::Shadow> shadow) { m_shadow = std::move(shadow); }
    // Offset (3, -3), blur 2, the theme's shadow colour; a new value every time.
    static Platform::Shadow defaultShadow();
    // Dash style: -1 no line, 0 solid, 1 dashed, 2 dotted, 3 dash-dot, 4 dash-dot-dot.
    qint64 lineStyle() const { return m_lineStyle; }
    void setLineStyle(qint64 style) { m_lineStyle = style; }

    // The parent's tool type when there is a parent, else the stored one.
    virtual qint64 toolType() const;
    qint64 toolTypeForChild() const { return m_toolType; }
    void setToolType(qint64 toolType) { m_toolType = toolType; }
    QString toolName() const { return nameForToolType(m_toolType); }

    // Flags kept for the canvas, the tools and the galleries.
    bool isBeingEdited() const { return m_isBeingEdited; }
    void setIsBeingEdited(bool on) { m_isBeingEdited = on; }
    bool isBeingMovedOrResized() const { return m_isBeingMovedOrResized; }
    void setIsBeingMovedOrResized(bool on) { m_isBeingMovedOrResized = on; }
    virtual bool rasterfarian() const { return m_rasterfarian; }
    void setRasterfarian(bool on) { m_rasterfarian = on; }
    bool ignoresUndoAll() const { return m_ignoresUndoAll; }
    void setIgnoresUndoAll(bool on) { m_ignoresUndoAll = on; }
    bool isInGallery() const { return m_isInGallery; }
    void setIsInGallery(bool on) { m_isInGallery = on; }
    bool isBeingCreated() const { return m_isBeingCreated; }
    void setIsBeingCreated(bool on) { m_isBeingCreated = on; }

    // Identity across archives and copies.
    QString guid() const { return m_guid; }
    void setGuid(const QString& guid) { m_guid = guid; }
    // The GUID, or a new UUID string (not stored) when it is empty.
    QString validGUID() const;
    static QString newUUIDString();

    std::shared_ptr<ShapeGraphic> parent() const { return m_parent.lock(); }
    void setParent(const std::shared_ptr<ShapeGraphic>& parent) { m_parent = parent; }
    // Following the parents up to the object without one.
    std::shared_ptr<const ShapeGraphic> rootGraphic() const;
    virtual QList<std::shared_ptr<ShapeGraphic>> children() const;
    Platform::ObjectRef documentData() const { return m_documentData.lock(); }
    virtual void setDocumentData(const Platform::ObjectRef& data) { m_documentData = data; }
    qint64 selectedPointIndex() const { return m_selectedPointIndex; }
    void setSelectedPointIndex(qint64 index) { m_selectedPointIndex = index; }
    // Relative to the bounding box: (0, 0) its origin, (1, 1) the opposite corner.
    QPointF controlPoint() const { return m_controlPoint; }
    void setControlPoint(const QPointF& point) { m_controlPoint = point; }

    // The format version written under "_shapeGraphicVersion".
    virtual float getVersion() const;

    // Archive.
    void encodeWithCoder(Platform::KeyedArchiver& coder) const override;
    bool initWithCoder(Platform::KeyedUnarchiver& coder) override;
    static void registerArchiveClass();
    // Drops the shadow of every run whose shadow is the null placeholder; text-bearing
    // objects call it on the text they read.
    static void removeShadowPropertyIfNull(Platform::AttributedString& text);

    // A new object of the same class with this one's points, rotation and style, the tool
    // type as read and a new GUID; everything else as a new object has it.
    std::shared_ptr<ShapeGraphic> copy() const;
    // The copy a saved snapshot holds: the same GUID and everything the archive writes, also
    // what a plain copy starts afresh.
    virtual std::shared_ptr<ShapeGraphic> snapshotCopy() const;
    template <typename T> std::shared_ptr<T> copyAs() const {
        return std::static_pointer_cast<T>(copy());
    }

    // The keys tools may change, named as the style panels name them; subclasses add theirs.
    virtual QSet<QString> setOfToolModifyableKeys() const;
    // Keys left out when two objects are compared.
    virtual QSet<QString> setOfIgnoredToolModifyableKeys() const;
    // The floating properties window's keys: the tool-modifiable ones without
    // "visibleOpacity", "shadow" and "lineStyle".
    virtual QSet<QString> setOfFloatyPropertyKeys() const;
    virtual void copyToolModifyableKeysFrom(const ShapeGraphic& other);
    static bool isSelectionProperty(const ShapeGraphic& other, const QString& key);
    bool isEqualTo(const ShapeGraphic& other) const;
    static bool isPropertyEqual(const QVariant& a, const QVariant& b, const QString& key);
    // The comparison isEqualTo makes for one key; a kind with a looser equality for one of
    // its keys answers it here.
    virtual bool isPropertyEqualForKey(const QVariant& a, const QVariant& b,
                                       const QString& key) const {
        return isPropertyEqual(a, b, key);
    }
    // Components compared in one colour space.
    static bool isEqualToColor(const Platform::Color& a, const Platform::Color& b);
    // A cleared numeric binding: "strokeWidth" becomes 1 and "visibleOpacity" 100.
    virtual void setNilValueForKey(const QString& key);

    // Observation of "points", the tool-modifiable keys and "rotation".
    void startObservingWithObserver(const void* observer,
                                    const Platform::KeyValueObserver& handler) override;
    void stopObservingWithObserver(const void* observer) override;

    // Points and movement.
    void setPoints(const QList<QPointF>& points) override;
    void addPoint(const QPointF& point);
    void updatePointsForRect(const QRectF& rect);
    void moveBy(const QPointF& delta) override;
    void canvasShiftedBy(const QPointF& delta) override;
    // Scales every point about the canvas origin.
    virtual void growByXbyY(float x, float y);
    // growByXbyY, then the stroke width by the mean of the factors.
    void scaleByXbyY(float x, float y) override;
    // Scales about the centre point; answers the transform used.
    virtual QTransform applyTransformWithScale(const QPointF& scale);

    // Areas to redraw.
    // The rotated box grown by the stroke allowance.
    QRectF rotatedBoundingBox() const override;
    static float strokeAllowance(float strokeWidth, float rotation);
    QList<QRectF> dirtyRects() const override;
    QRectF dirtyRect() const;
    QRectF boundingRectForSnapping() const override;
    QList<QRectF> dirtyKnobRectsWithTolerance(float tolerance) const override;
    QList<QRectF> controlKnobRectsWithTolerance(float tolerance) const;

    // Corner rounding through the control point, which moves along the top edge.
    QList<QPointF> controlPointHotKnobs() const;
    void moveControlPointToPoint(const QPointF& point, quint32 modifierFlags);
    float cornerRadius() const;

    // Freeform points.
    void moveFreeformPointTo(const QPointF& point, quint32 modifierFlags);
    Platform::BezierPath generatePolygonPath() const;
    QList<QPointF> rotatedPolygonKnobs() const;

    // Undo of knob drags: the points ("_points") and the rotation ("_rotation") before the
    // drag, and the inverse registered after it through the target (the document), whose
    // changeKeyPath sets a key path of this object to a value.
    using ChangeKeyPath =
        std::function<void(const QString& keyPath, const std::shared_ptr<ShapeGraphic>& object,
                           const QVariant& value)>;
    virtual QVariantMap undoableKnobs() const;
    virtual void setupUndoableKnobs(const QVariantMap& knobs, Platform::UndoManager& undoManager,
                                    const void* target, const ChangeKeyPath& changeKeyPath);
    // The step that sets one knob key path back through changeKeyPath.
    static std::unique_ptr<Platform::UndoStep> knobStep(const std::shared_ptr<ShapeGraphic>& self,
                                                        const QString& keyPath,
                                                        const QVariant& value,
                                                        const ChangeKeyPath& changeKeyPath);

    // Hit testing and children.
    virtual bool hitTest(const QPointF& point, float tolerance) const;
    std::shared_ptr<ShapeGraphic> childAtPoint(const QPointF& point, float tolerance) const;

    // Policies.
    bool isValid() const override { return true; }
    bool isVector() const override { return true; }
    virtual bool allowsUndo() const { return true; }
    virtual bool supportsOCR() const { return false; }
    virtual bool supportsSmartMove() const { return false; }
    virtual bool supportsTails() const { return false; }
    virtual QPointF newTailKnob() const { return QPointF(); }
    virtual quint32 deselectBehavior() const { return 0; }
    virtual bool shouldClearSelectionForToolType(qint64) const { return false; }
    virtual bool shouldSnapBoundsAfterResize() const { return false; }
    virtual bool shouldEndEditingOnResize() const { return false; }
    virtual bool shouldCreateOnClick() const { return false; }
    virtual bool canUpdateTolerance() const { return false; }
    virtual bool needsTempDrawerOnKnobModification() const { return false; }
    virtual bool hasDoubleClickCursor() const { return false; }
    virtual bool needsKnobRefresh() const { return true; }
    virtual bool needsEndModfiyingGraphic() const { return true; }
    virtual bool shouldSnapOnDraw() const { return true; }
    virtual bool shouldAppendPointsWhenDrawing() const { return false; }
    virtual bool shouldShowPixelSizeOnDraw() const { return false; }
    virtual bool allowsTypeToEditText() const { return false; }
    virtual bool allowsTextModifications() const { return false; }
    virtual bool includeWhenPasting() const { return true; }
    // The knobs would cover the object: area × zoom ≤ tolerance² × number of knobs.
    virtual bool shouldIgnoreResizeWithZoom(double zoom, double knobTolerance) const;
    virtual double moveGraphicFriction() const { return 0.75; }
    virtual bool supportsAction(const QString&) const { return true; }

    // Gallery samples.
    static QList<QPointF> galleryItemTemplatePoints();
    virtual void prepareForGallery();
    virtual bool isGalleryStyleDeletable() const { return true; }
    std::shared_ptr<ShapeGraphic> draggableGalleryObject() const;
    // The style values of a gallery sample, one line each: outline, fill, opacity, shadow.
    virtual QString tooltipForObject() const;

    // The drawer, made on first use from the lookup table (none for an unlisted class).
    GraphicDrawerBase* drawer();
    void setDrawer(std::unique_ptr<GraphicDrawerBase> drawer);
    void drawWithContextInfo(const QVariantMap& contextInfo) override;
    void drawForGalleryInRect(const QRectF& rect);
    void drawForDragImageInRect(const QRectF& rect);
    void drawKnobsInRect(const QRectF& rect);
    void drawSpecialKnobsInRect(const QRectF& rect);
    void drawHoveredKnobsInRect(const QRectF& rect);

protected:
    // The press on a shape drawn by style: a free-form figure grabs its own points; other
    // figures their corners, and a rounded one also its corner-rounding knob.
    KnobMover grabStyledShapeKnob(const QPointF& point, float tolerance, bool freeform,
                                  bool rounded) const;
    // A new, empty object of the most derived class; copy() fills it.
    virtual std::shared_ptr<ShapeGraphic> makeInstance() const;
    // Fills a copy; subclasses call the base first.
    virtual void copyValuesInto(ShapeGraphic& copy) const;
    QVariant valueForUndefinedKey(const QString& key, Platform::Error* error) const override;
    bool setValueForUndefinedKey(const QVariant& value, const QString& key,
                                 Platform::Error* error) override;

private:
    qint32 m_zOrder = 0;
    float m_opacity = 1;
    float m_strokeWidth = 5;
    std::optional<Platform::Color> m_strokeColor;
    std::optional<Platform::Color> m_fillColor;
    std::optional<Platform::Shadow> m_shadow;
    bool m_isBeingEdited = false;
    bool m_isBeingMovedOrResized = false;
    bool m_rasterfarian = false;
    std::unique_ptr<GraphicDrawerBase> m_drawer;
    bool m_drawerLookedUp = false;
    qint64 m_lineStyle = 0;
    qint64 m_toolType = ToolMove;
    bool m_ignoresUndoAll = false;
    bool m_isInGallery = false;
    bool m_isBeingCreated = false;
    QString m_guid;
    std::weak_ptr<ShapeGraphic> m_parent;
    qint64 m_selectedPointIndex = 0;
    Platform::WeakObjectRef m_documentData;
    QPointF m_controlPoint;
};
