#pragma once

#include "Platform/Core/Object.h"
#include "QuorbitEditor/CanvasGeometry/ResizableKnobControl.h"
#include "QuorbitEditor/EditorCanvas/ToolControllerProtocol.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class CanvasViewProtocol;
class ImageController;
class ImageDocument;
class ShapeGraphic;
class ToolController;
class ToolCursorBuilder;

// The base of every editing tool: its identity, policy flags and the hooks the tool controller
// and the canvas call. Every hook answers a harmless default, so a tool overrides only what it
// needs. One instance per tool type lives in the shared tool table. Main thread only.
class BaseTool : public ToolProtocol {
public:
    // A context-menu entry as a tool describes it; the tool controller makes the menu item.
    struct ContextMenuEntry {
        QString title;
        QString keyEquivalent;
        // The tool operation, run with the object and `argument2`.
        std::function<void(BaseTool& tool, const Platform::ObjectRef& object,
                           const QVariant& argument2)>
            toolOperation;
        QVariant argument2;
        // Instead of a tool operation: an action of the tool controller itself.
        QString toolControllerAction;
    };

    BaseTool(qint64 toolType, QString nonLocalizedName, QString shortName, QString fullName);
    ~BaseTool() override;
    BaseTool(const BaseTool&) = delete;
    BaseTool& operator=(const BaseTool&) = delete;

    // Identity.
    int toolType() const override { return int(m_toolType); }
    const QString& nonLocalizedName() const { return m_nonLocalizedName; }
    const QString& shortName() const { return m_shortName; }
    const QString& fullName() const { return m_fullName; }
    virtual QString nameOfTool() const { return m_fullName; }
    virtual QString tooltip() const { return m_fullName; }
    // The class the table entry is of, for lookups and tests.
    virtual QString className() const { return QStringLiteral("BaseTool"); }

    // Where the tool works: the canvas controller (the current one when none was set or it has
    // gone) and its canvas view.
    std::shared_ptr<ImageController> imageController() const;
    void setImageController(const std::shared_ptr<ImageController>& controller) {
        m_imageController = controller;
    }
    CanvasViewProtocol* editorImageView() const { return m_editorImageView; }
    virtual void setEditorImageView(CanvasViewProtocol* view) { m_editorImageView = view; }
    std::shared_ptr<ImageDocument> document() const;
    // The tool controller of that canvas controller; none without one.
    ToolController* toolController() const;
    // The removal animation where something of an object went, at a point of the canvas;
    // nothing while the canvas view is not on the screen.
    void poofWithPoint(const QPointF& canvasPoint) const;

    // Stored flags.
    bool isThemeable() const { return m_isThemeable; }
    bool hasUniqueToolCapabilityKeys() const { return m_hasUniqueToolCapabilityKeys; }
    bool shouldSetValueOnToolWithSelections() const { return m_shouldSetValueOnToolWithSelections; }
    bool shouldDrawOnClick() const override { return m_shouldDrawOnClick; }
    bool selectOnCreation() const override { return m_selectOnCreation; }
    bool allowsFill() const { return m_allowsFill; }
    bool allowsNoneColor() const { return m_allowsNoneColor; }
    bool moveGraphicWhileCreating() const { return m_moveGraphicWhileCreating; }
    bool showsPropertiesFromOtherTools() const override { return m_showsPropertiesFromOtherTools; }
    bool canAddGalleryItem() const { return m_canAddGalleryItem; }
    bool ignoreKVOEvents() const { return m_ignoreKVOEvents; }
    void setIgnoreKVOEvents(bool on) override { m_ignoreKVOEvents = on; }

    // Policies.
    virtual bool shouldClearSelectionsOnSwitch() const { return true; }
    bool canBeSelected() const override { return true; }
    virtual bool allowsShape() const { return true; }
    virtual bool allowsOutline() const { return true; }
    virtual bool resizeGraphicWhileCreating() const { return true; }
    virtual bool canBeFavorited() const { return true; }
    virtual bool allowsQuickStyleReset() const { return true; }
    virtual bool hasOptions() const { return true; }
    bool hasProperties() const override { return true; }
    // Points along either axis that count as a real drag.
    virtual int pixelThreshold() const { return 2; }

    // Settings and the stored style object.
    virtual QVariant settingForKey(const QString& key) const { return m_settings.value(key); }
    virtual void setSetting(const QVariant& value, const QString& key) {
        m_settings.insert(key, value);
    }
    virtual QSet<QString> setOfToolCapabilityKeys() const;
    virtual QSet<QString> observableKeyPaths() const { return {}; }
    virtual std::shared_ptr<ShapeGraphic> storedObject() const { return nullptr; }
    virtual void setStoredObject(const std::shared_ptr<ShapeGraphic>& object) { (void)object; }
    virtual QString preferencesKey() const { return {}; }
    // The tool's answer for one of its capability keys ("allowsFill", "allowsShape", ...).
    virtual QVariant capabilityValue(const QString& key) const;
    // The object's tool-modifiable style becomes the style of the tool's new objects.
    virtual void takeStyleFromObject(const ShapeGraphic& object);
    // The tool's default style becomes the current theme's first quick style of its class.
    virtual void selectDefaultToolGraphic() {}
    // Reads / writes the stored object as a keyed archive under preferencesKey.
    virtual void loadSettings();
    virtual void saveSettings();

    // Object life cycle. The canvas asks for the object as any object; the tools make shapes.
    Platform::ObjectRef createGraphicAtPoint(const QPointF& point) final;
    virtual std::shared_ptr<ShapeGraphic> createShapeGraphicAtPoint(const QPointF& point);
    virtual bool finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag);
    virtual void startModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object);
    // Runs the knob mover with the point and the event's modifier flags.
    virtual bool modifyGraphic(const std::shared_ptr<ShapeGraphic>& object,
                               ResizableKnobControl::KnobMover mover, const QPointF& newPoint,
                               const CanvasInputEvent& event);
    virtual void endModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object,
                                     const CanvasInputEvent* event);
    virtual void beginEditingGraphic(const Platform::ObjectRef& object) { (void)object; }
    virtual void endEditingGraphic(const Platform::ObjectRef& object) { (void)object; }
    virtual void keypathChanged(const QString& keyPath, const Platform::ObjectRef& object) {
        (void)keyPath;
        (void)object;
    }
    void setSelected(bool selected) override { (void)selected; }
    void snapPathToGraphic(const Platform::ObjectRef& object) override { (void)object; }
    void incrementBy(int amount) override { (void)amount; }
    void documentWasReverted() override {}
    void objectsHaveBeenFlattened() override {}
    CanvasMouseResponder* textEditor() override { return nullptr; }
    bool smartMoveEnabled() const override { return false; }
    void hideAnts() override {}
    bool isSelectionTool() const override { return false; }
    bool showLowToleranceWarning() const override { return m_showLowToleranceWarning; }
    // A change is announced to observers of the tool controller's "showLowToleranceWarning"
    // (the selection panels' warning).
    void setShowLowToleranceWarning(bool show) override;
    virtual void effectsPanelActivated() {}

    // Menus and images.
    virtual QList<ContextMenuEntry> contextMenuItemsForGraphic(const Platform::ObjectRef& object,
                                                               const QPointF& point,
                                                               float tolerance);
    virtual QString helpRedirectTarget() const;
    virtual QImage toolImageWithSize(const QSizeF& size) const;
    virtual QImage dynamicToolImageWithSize(const QSizeF& size) const {
        return toolImageWithSize(size);
    }
    // Drawn from the stored object each time it is asked, so it follows style changes.
    QImage imageOfStoredObjectWithSize(const QSizeF& size) const;

    // Cursors.
    CanvasCursor cursor() const override;
    CanvasCursor addToSelectionCursor() const override { return cursor(); }
    virtual CanvasCursor doubleClickCursor() const { return cursor(); }
    // Over an object this tool can select.
    static CanvasCursor hoverCursor();
    // The Move tool has an instance hover cursor of its own.
    virtual std::optional<CanvasCursor> instanceHoverCursor() const { return std::nullopt; }
    const std::shared_ptr<ToolCursorBuilder>& cursorBuilder() const { return m_cursorBuilder; }
    void setCursorBuilder(std::shared_ptr<ToolCursorBuilder> builder) {
        m_cursorBuilder = std::move(builder);
    }

    // Counts the tool's use once per run, in the category "Tools".
    void countUseOnce() const;

protected:
    bool m_isThemeable = false;
    bool m_hasUniqueToolCapabilityKeys = false;
    bool m_shouldSetValueOnToolWithSelections = false;
    bool m_shouldDrawOnClick = false;
    bool m_selectOnCreation = false;
    bool m_allowsFill = false;
    bool m_allowsNoneColor = false;
    bool m_moveGraphicWhileCreating = false;
    bool m_showsPropertiesFromOtherTools = false;
    bool m_canAddGalleryItem = false;
    bool m_ignoreKVOEvents = false;
    bool m_showLowToleranceWarning = false;

private:
    qint64 m_toolType;
    QString m_nonLocalizedName;
    QString m_shortName;
    QString m_fullName;
    QVariantMap m_settings;
    std::weak_ptr<ImageController> m_imageController;
    CanvasViewProtocol* m_editorImageView = nullptr;
    std::shared_ptr<ToolCursorBuilder> m_cursorBuilder;
};
