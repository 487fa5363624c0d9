#pragma once

#include "Platform/Graphics/AttributedString.h"
#include "QuorbitEditor/EditorCanvas/Tools/StyleObjectTool.h"
#include "QuorbitEditor/EditorCanvas/Undo/TextUndoSteps.h"

#include <QMetaObject>

#include <memory>

class InPlaceTextEditor;
class QTextDocument;
class StepGraphic;
class StrokedTextView;

// The Step tool (type 8): each click places a badge showing the next value of the document's
// sequence (1, 2, 3…, A, B, C… or a, b, c…). A badge's text is typed over in place: at most
// five characters of one kind (digits, lower-case or upper-case letters), the font shrinking
// to fit; typing has its own undo, and the document's history gets one step per edit.
class StepTool : public StyleObjectTool, public TextUndoTarget {
public:
    StepTool();
    ~StepTool() override;

    bool resizeGraphicWhileCreating() const override { return false; }
    CanvasCursor cursor() const override;

    std::shared_ptr<ShapeGraphic> createShapeGraphicAtPoint(const QPointF& point) override;
    bool finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) override;
    void startModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object) override;
    void endModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object,
                             const CanvasInputEvent* event) override;
    void setSetting(const QVariant& value, const QString& key) override;
    void keypathChanged(const QString& keyPath, const Platform::ObjectRef& object) override;
    QList<ContextMenuEntry> contextMenuItemsForGraphic(const Platform::ObjectRef& object,
                                                       const QPointF& point,
                                                       float tolerance) override;

    // The sequence.
    // The first value of the badge's numbering style, stored as the document's next value of
    // that style; empty (logged) for an unknown style.
    QString resetSequenceString(const StepGraphic& badge);
    void resetStepSequence();
    void resetStepSequenceForGraphic(StepGraphic& badge);

    // Editing.
    void beginEditingGraphic(const Platform::ObjectRef& object) override;
    void endEditingGraphic(const Platform::ObjectRef& object) override;
    bool isEditing() const { return m_editor != nullptr; }
    StrokedTextView* textView() const;
    // Whether a badge may hold `text` after typing `replacement`: every typed character a
    // digit or letter, at most five in all, and no two kinds mixed.
    static bool isAcceptableStepText(const QString& text, const QString& replacement);

private:
    void textDidChange();
    void verticallyAlignTextView();
    void setUndoTextWithGraphic(const std::shared_ptr<StepGraphic>& badge,
                                const Platform::AttributedString& text);
    void setUndoForResizeWithGraphic(const std::shared_ptr<StepGraphic>& badge);
    void restoreText(const Platform::ObjectRef& graphic,
                     const Platform::AttributedString& text) override;
    // A badge sizes itself to its text: its frame is only drawn again.
    void restoreFrame(const Platform::ObjectRef& graphic, const QList<QPointF>& points) override;
    std::shared_ptr<StepGraphic> style() const;

    std::shared_ptr<StepGraphic> m_storedEditStepGraphic;
    Platform::AttributedString m_storedText;
    std::unique_ptr<QTextDocument> m_textContents;
    std::unique_ptr<InPlaceTextEditor> m_editor;
    QList<QMetaObject::Connection> m_connections;
    // The text as last accepted, put back when a change breaks the rules.
    QString m_acceptedText;
    bool m_changingText = false;
};
