/*
 * Builds and replays the undo steps for edits of a text object. Each factory fills only the
 * optional values its edit changed, and undo hands just those to the tool that recorded them. When
 * a later step is offered, absorbs answers whether this one already covers it.
 */
#include "QuorbitEditor/EditorCanvas/Undo/TextUndoSteps.h"

std::unique_ptr<ChangeTextStep> ChangeTextStep::text(TextUndoTarget& tool,
                                                     Platform::ObjectRef graphic,
                                                     Platform::AttributedString text) {
    std::unique_ptr<ChangeTextStep> step(new ChangeTextStep(tool, std::move(graphic)));
    step->m_text = std::move(text);
    return step;
}

std::unique_ptr<ChangeTextStep>
ChangeTextStep::frame(TextUndoTarget& tool, Platform::ObjectRef graphic, QList<QPointF> points) {
    std::unique_ptr<ChangeTextStep> step(new ChangeTextStep(tool, std::move(graphic)));
    step->m_frame = std::move(points);
    return step;
}

std::unique_ptr<ChangeTextStep> ChangeTextStep::textAndFrame(TextUndoTarget& tool,
                                                             Platform::ObjectRef graphic,
                                                             Platform::AttributedString text,
                                                             QList<QPointF> points) {
    std::unique_ptr<ChangeTextStep> step(new ChangeTextStep(tool, std::move(graphic)));
    step->m_text = std::move(text);
    step->m_frame = std::move(points);
    return step;
}

void ChangeTextStep::undo() {
    if (m_text)
        m_tool.restoreText(m_graphic, *m_text);
    if (m_frame)
        m_tool.restoreFrame(m_graphic, *m_frame);
}

bool ChangeTextStep::absorbs(const Platform::UndoStep& later) {
    const auto* change = dynamic_cast<const ChangeTextStep*>(&later);
    // The later step may hold only parts this one holds too: a text step absorbs another text
    // step, but not a text-and-frame one, whose old frame would be lost. Nothing is copied from
    // it, so the values from before the first change stay.
    return change && &change->m_tool == &m_tool && change->m_graphic == m_graphic &&
           (!change->m_text || m_text) && (!change->m_frame || m_frame);
}
