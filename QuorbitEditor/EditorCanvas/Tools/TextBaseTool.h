#pragma once

#include "Platform/Graphics/AttributedString.h"
#include "QuorbitEditor/EditorCanvas/Tools/StyleObjectTool.h"
#include "QuorbitEditor/EditorCanvas/Undo/TextUndoSteps.h"

#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QPointF>
#include <QVariantMap>

#include <memory>

class ImageDocument;
class InPlaceTextEditor;
class QTextDocument;
class StrokedTextView;
class TextGraphicBase;

// The base of the tools whose objects carry editable rich text (Text and Callout): while an
// object is edited, a text view lies over its text area (InPlaceTextEditor), every change
// flows back into the object, its size, the document's undo history (the whole edit is one
// undo group) and the tool's style; style changes made meanwhile apply to the selected part
// of the text. One edit is open at a time per tool. Main thread only.
class TextBaseTool : public StyleObjectTool, public TextUndoTarget {
public:
    explicit TextBaseTool(Description description);
    ~TextBaseTool() override;

    bool allowsOutline() const override { return true; }
    bool allowsShape() const override { return false; }

    // Editing.
    void beginEditingGraphic(const Platform::ObjectRef& object) override;
    void endEditingGraphic(const Platform::ObjectRef& object) override;
    bool isEditing() const { return m_editor != nullptr; }
    std::shared_ptr<TextGraphicBase> editedGraphic() const { return m_storedEditTextGraphic; }
    // The open edit's text view; none outside an edit.
    StrokedTextView* textView() const;
    CanvasMouseResponder* textEditor() override;
    void selectAllText();
    void verticalAlignmentChanged();
    void resizeGraphicForCurrentText();
    // The colour behind the text view of a rotated object: its fill colour here.
    virtual std::optional<QColor>
    rotatedTextBackgroundColorForGraphic(const TextGraphicBase& g) const;

    void startModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object) override;
    void endModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object,
                             const CanvasInputEvent* event) override;
    std::shared_ptr<ShapeGraphic> createShapeGraphicAtPoint(const QPointF& point) override;
    // A drag of the threshold along either axis gets the minimum box and opens the edit.
    bool finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) override;
    void setSetting(const QVariant& value, const QString& key) override;
    void keypathChanged(const QString& keyPath, const Platform::ObjectRef& object) override;
    // One of the tool's objects became selected: an open font panel shows the tool's font.
    void setSelected(bool selected) override;
    QList<ContextMenuEntry> contextMenuItemsForGraphic(const Platform::ObjectRef& object,
                                                       const QPointF& point,
                                                       float tolerance) override;

    // Text attributes into the tool's style, through the tool controller.
    void updateStoredSettingsProperties(const QVariantMap& attributes);
    // The text attribute a style key drives; empty for none.
    static QString attributeKeyForSetting(const QString& key);
    // A run's attributes after a style change of `key` to `value`.
    static QVariantMap applySettingToRun(QVariantMap attributes, const QString& key,
                                         const QVariant& value);
    // Undo actions; each registers its own inverse.
    void setUndoTextWithGraphic(const std::shared_ptr<TextGraphicBase>& graphic,
                                const Platform::AttributedString& text);
    void setUndoForResizeWithGraphic(const std::shared_ptr<TextGraphicBase>& graphic,
                                     const QList<QPointF>& points);
    void restoreText(const Platform::ObjectRef& graphic,
                     const Platform::AttributedString& text) override;
    void restoreFrame(const Platform::ObjectRef& graphic, const QList<QPointF>& points) override;
    // A small freshly drawn box grows to 50 × 30 points from the release point.
    static void updateMinSizeOfGraphic(ShapeGraphic& graphic);

    // The text view's typing attributes as text attributes.
    QVariantMap typingAttributes() const;
    void setTypingAttributes(const QVariantMap& attributes);

protected:
    // Keys whose change on the edited object ends the edit.
    virtual bool keyPathEndsEditing(const QString& keyPath) const;
    // The answer of the base's drag test.
    bool finalizeAsDrawn(const std::shared_ptr<ShapeGraphic>& object);

private:
    class MouseForwarder;
    void textDidChange();
    void typingAttributesDidChange();
    void updateCaretColor();
    void setEditedTextFromView();

    std::unique_ptr<QTextDocument> m_textContents;
    std::unique_ptr<InPlaceTextEditor> m_editor;
    std::unique_ptr<MouseForwarder> m_mouseForwarder;
    std::shared_ptr<TextGraphicBase> m_storedEditTextGraphic;
    Platform::AttributedString m_previousText;
    QList<QMetaObject::Connection> m_connections;
    bool m_groupsByEventBeforeEdit = true;
    // The document whose undo group the edit holds open: it is closed there, whichever
    // canvas the tool works in when the edit ends.
    std::weak_ptr<ImageDocument> m_editDocument;
    // Set while the tool itself changes the text view's text, which is no typing.
    bool m_changingText = false;
};
