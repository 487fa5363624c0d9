#pragma once

#include "Platform/Core/Object.h"
#include "Platform/Graphics/AttributedString.h"
#include "Platform/Model/UndoStep.h"

#include <QList>
#include <QPointF>

#include <memory>
#include <optional>

// What puts a text object's text and frame back: the tools that edit text in place. Each
// records, as it puts one back, the step that puts the present one back again.
class TextUndoTarget {
public:
    virtual void restoreText(const Platform::ObjectRef& graphic,
                             const Platform::AttributedString& text) = 0;
    // A tool whose objects size themselves to their text only redraws (the points are unused).
    virtual void restoreFrame(const Platform::ObjectRef& graphic, const QList<QPointF>& points) = 0;

protected:
    ~TextUndoTarget() = default;
};

// A text object's text, its frame, or both, changed by an edit; undo puts the text back
// first, then the frame. The keys of one edit follow each other in its group and come to one
// step holding the text and frame the edit began with.
class ChangeTextStep : public Platform::UndoStep {
public:
    static std::unique_ptr<ChangeTextStep> text(TextUndoTarget& tool, Platform::ObjectRef graphic,
                                                Platform::AttributedString text);
    static std::unique_ptr<ChangeTextStep> frame(TextUndoTarget& tool, Platform::ObjectRef graphic,
                                                 QList<QPointF> points);
    static std::unique_ptr<ChangeTextStep> textAndFrame(TextUndoTarget& tool,
                                                        Platform::ObjectRef graphic,
                                                        Platform::AttributedString text,
                                                        QList<QPointF> points);
    void undo() override;
    bool absorbs(const Platform::UndoStep& later) override;

    const std::optional<Platform::AttributedString>& text() const { return m_text; }
    const std::optional<QList<QPointF>>& frame() const { return m_frame; }

private:
    ChangeTextStep(TextUndoTarget& tool, Platform::ObjectRef graphic)
        : m_tool(tool), m_graphic(std::move(graphic)) {}

    TextUndoTarget& m_tool;
    Platform::ObjectRef m_graphic;
    std::optional<Platform::AttributedString> m_text;
    std::optional<QList<QPointF>> m_frame;
};
