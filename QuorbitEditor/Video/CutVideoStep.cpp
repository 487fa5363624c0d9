/*
 * Applies the reverse of one recorded cut to its document, picking the direction from m_cut. The
 * document is a plain reference, so the expired-token test must come before it is used.
 */
#include "QuorbitEditor/Video/CutVideoStep.h"

#include "QuorbitEditor/Video/VideoDocument.h"

CutVideoStep::CutVideoStep(VideoDocument& document, std::weak_ptr<bool> documentAlive,
                           CutAction action, bool cut)
    : m_document(document), m_documentAlive(std::move(documentAlive)), m_action(std::move(action)),
      m_cut(cut) {}

void CutVideoStep::undo() {
    if (m_documentAlive.expired())
        return;
    if (m_cut)
        m_document.undoCutWithParameters(m_action);
    else
        m_document.cutWithParameters(m_action);
}
