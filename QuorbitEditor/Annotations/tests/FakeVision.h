#pragma once

#include "Libraries/Visorix/KRVVision.h"

#include <QHash>
#include <QImage>

#include <mutex>

// A vision facade for the editor's tests: it answers from results handed to it (recognised-text
// objects and component masks by identifier) instead of detecting anything. Guarded by a
// lock, so the editor's background work may query it.
class FakeVision : public KRVVision {
public:
    void addTextObject(const EUIObjectRef& object);
    void addComponentMask(quint64 identifier, const QImage& mask);

    EUIObjectRef imageRefObjectAtID(quint64 identifier) const override;
    // How many queries were answered: lets tests see whether work was done again.
    int queryCount() const;

private:
    mutable std::mutex m_mutex;
    QHash<quint64, EUIObjectRef> m_texts;
    QHash<quint64, QImage> m_masks;
    mutable int m_queries = 0;
};
