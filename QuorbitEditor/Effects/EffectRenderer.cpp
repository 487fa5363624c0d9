#include "QuorbitEditor/Effects/EffectRenderer.h"

#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/ShadowEffect.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Archive/MutableArray.h"
#include "Platform/Core/PropertyTable.h"
#include "Platform/Model/UndoManager.h"

#include <algorithm>

namespace {

const QString kListKey = QStringLiteral("AppliedEffectList");

QString changedKey() {
    return QString::fromLatin1(EffectRendererProtocol::kSomethingChangedKey);
}

QHash<QString, EffectRenderer::Pass>& passes() {
    static QHash<QString, EffectRenderer::Pass> table;
    return table;
}

// The order the kinds draw in: edge, border, reflection, perspective, filter, shadow,
// capture information, fade.
int drawingRank(quint32 type) {
    static const quint32 order[] = {BaseEffect::Edge,   BaseEffect::Border,      BaseEffect::Reflection,
                                    BaseEffect::Perspective, BaseEffect::Filter, BaseEffect::Shadow,
                                    BaseEffect::CaptureInfo, BaseEffect::Fade};
    const auto* at = std::find(std::begin(order), std::end(order), type);
    return int(at - std::begin(order));
}

} // namespace

EffectRenderer::~EffectRenderer() {
    for (const auto& effect : m_effects)
        if (m_observed.contains(effect.get()))
            for (const QString& key : effect->effectModifiableKeys())
                effect->safeRemoveObserver(this, key);
}

void EffectRenderer::registerPass(const QString& effectClass, Pass pass) {
    passes().insert(effectClass, std::move(pass));
}

void EffectRenderer::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(kArchivedClassName);
    archiveClass.make = [] { return std::make_shared<EffectRenderer>(); };
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        auto& renderer = static_cast<EffectRenderer&>(object);
        const QVariant list = coder.decodeObject(kListKey);
        QVariantList items;
        if (list.metaType() == QMetaType::fromType<Platform::MutableArray>())
            items = list.value<Platform::MutableArray>().items;
        else if (list.metaType() == QMetaType::fromType<QVariantList>())
            items = list.toList();
        else if (list.isValid()) {
            coder.fail(Platform::KeyedUnarchiver::WrongKind,
                       QStringLiteral("The applied effects of the effect renderer are not a list"));
            return false;
        }
        // Read without undo: the order is kept as stored, one of each kind.
        for (const QVariant& item : items) {
            const EffectRef effect = effectFromObject(Platform::objectFromVariant(item));
            if (!effect)
                continue;
            const bool taken = std::any_of(renderer.m_effects.begin(), renderer.m_effects.end(),
                                           [&](const EffectRef& e) { return e->effectType() == effect->effectType(); });
            if (taken)
                continue;
            renderer.m_effects.append(effect);
            renderer.observeEffect(effect);
        }
        return !coder.hasFailed();
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        const auto& renderer = static_cast<const EffectRenderer&>(object);
        coder.encodeObject(QVariant::fromValue(Platform::MutableArray{renderer.effectsValue()}), kListKey);
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}

QString EffectRenderer::className() const {
    return QString::fromLatin1(kArchivedClassName);
}

const Platform::PropertyTable& EffectRenderer::propertyTable() const {
    static const Platform::PropertyTable table =
        Platform::PropertyTable(Object::propertyTable())
            .addReadOnly(QStringLiteral("appliedEffects"), &EffectRenderer::effectsValue);
    return table;
}

QVariantList EffectRenderer::effectsValue() const {
    QVariantList items;
    for (const auto& effect : m_effects)
        items.append(Platform::toVariant(std::static_pointer_cast<Platform::Object>(effect)));
    return items;
}

QList<Platform::ObjectRef> EffectRenderer::appliedEffects() const {
    QList<Platform::ObjectRef> list;
    for (const auto& effect : m_effects)
        list.append(effect);
    return list;
}

void EffectRenderer::observeEffect(const EffectRef& effect) {
    m_observed.insert(effect.get());
    for (const QString& key : effect->effectModifiableKeys())
        effect->addObserver(this, key, Platform::KeyValueObservingOld | Platform::KeyValueObservingPrior,
                            [this](const Platform::KeyValueChange& change) { effectChanged(change); });
}

void EffectRenderer::effectChanged(const Platform::KeyValueChange& change) {
    auto* effect = dynamic_cast<BaseEffect*>(change.object);
    if (!change.isPrior && effect) {
        // One step per change, holding the value it replaced.
        if (Platform::UndoManager* undo = effect->undoManager();
            undo && undo->isUndoRegistrationEnabled()) {
            const std::weak_ptr<Platform::Object> weak = effect->shared_from_this();
            const QString key = change.keyPath;
            const QVariant old = change.oldValue;
            undo->registerUndo(this, [weak, key, old] {
                if (const auto object = weak.lock())
                    object->setValue(old, key);
            });
        }
    }
    // The document redraws the flat picture once for the pair of notifications.
    willChangeValueForKey(changedKey());
    didChangeValueForKey(changedKey());
}

void EffectRenderer::addEffect(const Platform::ObjectRef& object) {
    const EffectRef effect = effectFromObject(object);
    if (!effect || m_effects.contains(effect))
        return;
    for (const auto& applied : m_effects)
        if (applied->effectType() == effect->effectType())
            return; // one of each kind
    // Lines up with what is already applied: the content rectangle is the same for all.
    if (!m_effects.isEmpty())
        effect->setTargetRect(m_effects.first()->targetRect());
    changeValueForKey(changedKey(), [&] {
        m_effects.append(effect);
        std::stable_sort(m_effects.begin(), m_effects.end(), [](const EffectRef& a, const EffectRef& b) {
            return drawingRank(a->effectType()) < drawingRank(b->effectType());
        });
    });
    observeEffect(effect);
}

void EffectRenderer::removeEffect(const Platform::ObjectRef& object) {
    const EffectRef effect = effectFromObject(object);
    if (!effect || !m_effects.contains(effect))
        return;
    if (m_observed.remove(effect.get()))
        for (const QString& key : effect->effectModifiableKeys())
            effect->safeRemoveObserver(this, key);
    changeValueForKey(changedKey(), [&] { m_effects.removeAll(effect); });
}

Platform::ObjectRef EffectRenderer::copyRenderer() const {
    auto copy = std::make_shared<EffectRenderer>();
    copy->m_effects = m_effects;
    return copy;
}

void EffectRenderer::moveBy(const QPointF& delta) {
    for (const auto& effect : m_effects)
        effect->moveBy(delta);
}

void EffectRenderer::canvasShiftedBy(const QPointF& delta) {
    for (const auto& effect : m_effects)
        effect->canvasShiftedBy(delta);
}

void EffectRenderer::scaleByXbyY(float x, float y) {
    for (const auto& effect : m_effects)
        effect->scaleByXbyY(x, y);
}

QList<QRectF> EffectRenderer::dirtyRects() const {
    // An effect not bound to a canvas yet (read from a project) still covers its content
    // and the margin it added around it.
    QRectF reach;
    for (const auto& effect : m_effects) {
        QRectF r = effect->targetRect();
        if (const auto* border = dynamic_cast<const BorderEffect*>(effect.get()))
            r = border->insetRect(r, true);
        else if (const auto* shadow = dynamic_cast<const ShadowEffect*>(effect.get()))
            r = ShadowEffect::shadowRect(r, std::nullopt, shadow->shadow());
        reach |= r;
    }
    QList<QRectF> rects;
    for (const auto& effect : m_effects)
        for (const QRectF& r : effect->dirtyRects())
            if (!r.isEmpty())
                rects.append(r);
    if (!reach.isEmpty())
        rects.append(reach);
    return rects;
}

void EffectRenderer::drawWithContextInfo(const QVariantMap& contextInfo) {
    const QList<EffectRef> snapshot = m_effects;
    for (const auto& effect : snapshot) {
        const auto pass = passes().constFind(effect->className());
        if (pass != passes().constEnd())
            (*pass)(*effect, contextInfo);
    }
}

void EffectRenderer::startObservingWithObserver(const void* observer,
                                                const Platform::KeyValueObserver& handler) {
    addObserver(observer, changedKey(), Platform::KeyValueObservingOld | Platform::KeyValueObservingPrior,
                handler);
}

void EffectRenderer::stopObservingWithObserver(const void* observer) {
    safeRemoveObserver(observer, changedKey());
}
