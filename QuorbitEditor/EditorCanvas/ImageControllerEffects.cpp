/*
 * Passes effects, shadow and canvas size on to the document and has the flat picture refreshed
 * after changes to its content. Effects and the shadow also mark the thumbnail dirty. Effect
 * proxies live in the document's flattened list, where adding keeps one per class and counts its
 * users, so adding and removing have to be paired. Most methods do nothing, or return an empty
 * value, without a document.
 */
#include "QuorbitEditor/EditorCanvas/ImageController.h"

#include "Common/Effects/BaseEffect.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"
#include "QuorbitEditor/Document/EffectProxy.h"
#include "QuorbitEditor/Document/EffectRendererProtocol.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"

void ImageController::addEffect(const Platform::ObjectRef& effect) {
    if (!m_document || !effect)
        return;
    m_document->addEffect(effect);
    m_document->markThumbnailDirty();
    flatPictureChanged();
}

void ImageController::removeEffect(const Platform::ObjectRef& effect) {
    if (!m_document || !effect)
        return;
    m_document->removeEffect(effect);
    m_document->markThumbnailDirty();
    flatPictureChanged();
}

void ImageController::adjustCanvasRect(const QRectF& rect) {
    // Refused before anything is sized for it.
    if (!BaseEffect::isAcceptableRect(rect) ||
        !Platform::Limits::imageSizeAllowed(std::max<qint64>(1, qint64(rect.width())),
                                            std::max<qint64>(1, qint64(rect.height())))) {
        Platform::log("Refused the effect's canvas (%.1f, %.1f, %.1f, %.1f)", rect.x(), rect.y(),
                      rect.width(), rect.height());
        return;
    }
    setCanvasRect(rect);
}

// Matches by effect type alone, so the result may be another object with other settings than the
// one passed. It is the applied object itself, the first of its type, or null if there is none or
// the argument is no effect.
Platform::ObjectRef ImageController::findEffectMatching(const Platform::ObjectRef& object) const {
    const EffectRef wanted = effectFromObject(object);
    if (!wanted)
        return nullptr;
    for (const auto& applied : appliedEffects())
        if (const EffectRef effect = effectFromObject(applied);
            effect && effect->effectType() == wanted->effectType())
            return applied;
    return nullptr;
}

QList<Platform::ObjectRef> ImageController::appliedEffects() const {
    return m_document ? m_document->appliedEffects() : QList<Platform::ObjectRef>();
}

// The origin is (0, 0) whatever the canvas rectangle's own origin; only the size comes from the
// document.
QRectF ImageController::currentTargetRect() const {
    return m_document ? QRectF(QPointF(), m_document->canvasSize()) : QRectF();
}

// An empty optional is handed on like any other value, not skipped.
void ImageController::setShadow(const std::optional<Platform::Shadow>& shadow) {
    if (!m_document)
        return;
    m_document->docData()->setShadow(shadow);
    m_document->markThumbnailDirty();
    flatPictureChanged();
}

QString ImageController::fileURL() const {
    return m_document ? m_document->fileURL() : QString();
}

void ImageController::addProxy(const Platform::ObjectRef& proxy) {
    if (!m_document || !dynamic_cast<EffectProxy*>(proxy.get()))
        return;
    // Looks for a proxy of the same class. In a flat list of A, P, B, adding another P raises the
    // count of the one at index 1 and moves it to index 2; the object passed in is not stored.
    const auto flat = m_document->flattenedObjects();
    for (qsizetype i = 0; i < flat.size(); ++i) {
        if (!flat[i] || flat[i]->className() != proxy->className())
            continue;
        // The one proxy of the class draws above everything flattened since.
        if (auto* kept = dynamic_cast<EffectProxy*>(flat[i].get()))
            kept->incrementRefCount();
        moveFlatObject(flat[i], int(flat.size() - 1));
        return;
    }
    // The renderer is set before the proxy joins the flat list, so it is never in there without
    // that step.
    if (auto* fresh = dynamic_cast<EffectProxy*>(proxy.get()))
        fresh->setRenderer(m_document->docData()->effectRenderer());
    m_document->addFlatGraphic(proxy);
    flatPictureChanged();
}

void ImageController::removeProxy(const Platform::ObjectRef& proxy) {
    if (!m_document || !proxy)
        return;
    // The loop runs over a copy of the list, so taking an object out of the document does not
    // disturb it.
    const auto flat = m_document->flattenedObjects();
    for (const auto& object : flat) {
        auto* kept = object ? dynamic_cast<EffectProxy*>(object.get()) : nullptr;
        // Compared by class, not identity: the caller may pass a different instance from the one
        // that was kept.
        if (!kept || object->className() != proxy->className())
            continue;
        kept->decrementRefCount();
        // While other users remain the proxy stays in the list, and only its count changes.
        if (kept->referenceCount() == 0)
            m_document->removeFlatGraphic(object);
    }
    flatPictureChanged();
}
