/*
 * Keeps a document's applied effects, one of each kind, and draws them through passes found by
 * class name in a table that all renderers share. An effect enters through addEffect, which first
 * chooses its target rectangle, or directly through loadEffect, which stores and observes it. From
 * then on a change to one of its modifiable keys becomes an undo step and a notification under a
 * single key. Drawing is split: drawWithContextInfo handles the flat kinds in a fixed order,
 * drawReflectionPerspectiveWithContextInfo the other two. Passes must be registered before
 * drawing, since a kind without one is silently skipped.
 */
#include "QuorbitEditor/Effects/EffectRenderer.h"

#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/CaptureInfoEffect.h"
#include "Common/Effects/EdgeEffect.h"
#include "Common/Effects/PerspectiveEffect.h"
#include "Common/Effects/ReflectionEffect.h"
#include "Common/Effects/ShadowEffect.h"
#include "Common/VistrelCommon/Foundation/Constants.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Effects/EffectPasses.h"
#include "QuorbitEditor/Effects/PerspectiveCorners.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Archive/MutableArray.h"
#include "Platform/Core/PropertyTable.h"
#include "Platform/Model/UndoManager.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kListKey = QStringLiteral("AppliedEffectList");

QString changedKey() {
    return QString::fromLatin1(EffectRendererProtocol::kSomethingChangedKey);
}

// The table is created on first use, so a pass can be registered even during static
// initialization. It has no lock, so registration belongs before any drawing.
QHash<QString, EffectRenderer::Pass>& passes() {
    static QHash<QString, EffectRenderer::Pass> table;
    return table;
}

// The kinds the pass at the renderer's place draws, in drawing order whatever the order
// they were applied in; reflection and perspective draw at their proxy's place, and the
// shadow draws nothing (the document casts it).
const quint32 kDrawingOrder[] = {BaseEffect::Filter, BaseEffect::CaptureInfo, BaseEffect::Edge,
                                 BaseEffect::Border, BaseEffect::Fade};

} // namespace

EffectRenderer::~EffectRenderer() {
    // The handlers capture this renderer, and the shared effects may outlive it, so one left
    // behind would call into a destroyed object. Effects held without being observed, as in a
    // copy, are passed over.
    for (const auto& effect : m_effects)
        if (m_observed.contains(effect.get()))
            for (const QString& key : effect->effectModifiableKeys())
                effect->safeRemoveObserver(this, key);
}

// Inserting under a class name already present replaces the earlier pass, so the last registration
// wins.
void EffectRenderer::registerPass(const QString& effectClass, Pass pass) {
    passes().insert(effectClass, std::move(pass));
}

void EffectRenderer::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(kArchivedClassName);
    archiveClass.make = [] { return std::make_shared<EffectRenderer>(); };
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        auto& renderer = static_cast<EffectRenderer&>(object);
        // The list may be the MutableArray that encode writes or a plain QVariantList. An invalid
        // value leaves the items empty and reads as a renderer without effects; a value of another
        // kind fails the coder.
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
            // loadEffect refuses only the very same object, so the rule of one per kind has to be
            // kept here. A stored border, shadow and second border leave the first border and the
            // shadow.
            const bool taken = std::any_of(
                renderer.m_effects.begin(), renderer.m_effects.end(),
                [&](const EffectRef& e) { return e->effectType() == effect->effectType(); });
            if (taken)
                continue;
            renderer.loadEffect(effect);
        }
        return !coder.hasFailed();
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        const auto& renderer = static_cast<const EffectRenderer&>(object);
        coder.encodeObject(QVariant::fromValue(Platform::MutableArray{renderer.effectsValue()}),
                           kListKey);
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
    // The set holds bare pointers, valid because m_effects keeps each effect alive: removeEffect
    // takes the pointer out before it drops the effect.
    m_observed.insert(effect.get());
    // The Prior option makes the handler run both before and after a change, and Old supplies the
    // value the undo step needs.
    for (const QString& key : effect->effectModifiableKeys())
        effect->addObserver(
            this, key, Platform::KeyValueObservingOld | Platform::KeyValueObservingPrior,
            [this](const Platform::KeyValueChange& change) { effectChanged(change); });
}

void EffectRenderer::effectChanged(const Platform::KeyValueChange& change) {
    auto* effect = dynamic_cast<BaseEffect*>(change.object);
    // Only the call after the change registers a step; doing it on both would leave two steps for
    // one edit. If the changed object is no effect, only the notification below is sent.
    if (!change.isPrior && effect) {
        // One step per change, holding the value it replaced (a slider's changes within one group
        // keep the first).
        if (Platform::UndoManager* undo = effect->undoManager();
            undo && undo->isUndoRegistrationEnabled()) {
            undo->registerStep(this, std::make_unique<Platform::ChangeValueStep>(
                                         effect->shared_from_this(), change.keyPath,
                                         change.oldValue, Platform::ChangeValueStep::Setter(),
                                         Platform::ChangeValueStep::Hold::Weakly));
        }
    }
    // The document redraws the flat picture once for the pair of notifications.
    willChangeValueForKey(changedKey());
    didChangeValueForKey(changedKey());
}

// Each list is in order of preference, as addEffect stops at the first kind that is applied: with
// a border and a shadow present, a new edge takes the border's rectangle. Reflection and
// perspective look only to each other, and no list names Fade.
QList<quint32> EffectRenderer::effectTypesForEffectToCoalesceWith(quint32 type) {
    using E = BaseEffect;
    switch (type) {
    case E::Edge:
        return {E::Border, E::CaptureInfo, E::Shadow, E::Perspective, E::Reflection};
    case E::Border:
        return {E::CaptureInfo, E::Shadow, E::Edge, E::Perspective, E::Reflection};
    case E::Reflection:
        return {E::Perspective};
    case E::Perspective:
        return {E::Reflection};
    case E::Shadow:
        return {E::Border, E::CaptureInfo, E::Edge, E::Perspective, E::Reflection};
    case E::Filter:
        return {E::Border, E::CaptureInfo, E::Shadow, E::Edge, E::Perspective, E::Reflection};
    case E::Fade:
        return {E::Filter, E::Border,      E::CaptureInfo, E::Shadow,
                E::Edge,   E::Perspective, E::Reflection};
    case E::CaptureInfo:
        return {E::Border, E::Shadow, E::Edge, E::Perspective, E::Reflection};
    default:
        return {};
    }
}

EffectRef EffectRenderer::effectOfType(quint32 type) const {
    for (const auto& effect : m_effects)
        if (effect->effectType() == type)
            return effect;
    return nullptr;
}

bool EffectRenderer::matchTargetRectOfEffect(const EffectRef& effect, quint32 type) const {
    const EffectRef existing = effectOfType(type);
    if (!existing || !effect)
        return false;
    // The rectangle is asked for with the padding in force now, so the new effect lines up with
    // the existing one in a canvas that has already grown. If the effect gives none, its plain
    // target rectangle serves.
    effect->setTargetRect(
        existing->targetRectAccountingForPadding(currentPad()).value_or(existing->targetRect()));
    return true;
}

bool EffectRenderer::adjustShadowTargetRectToEffect(const EffectRef& effect) const {
    const EffectRef shadow = effectOfType(BaseEffect::Shadow);
    if (!shadow || !effect)
        return false;
    shadow->setTargetRect(effect->targetRect());
    return true;
}

void EffectRenderer::addEffect(const Platform::ObjectRef& object) {
    const EffectRef effect = effectFromObject(object);
    if (!effect || m_effects.contains(effect) || effectOfType(effect->effectType()))
        return; // one of each kind
    const Platform::UndoManager* undo = effect->undoManager();
    if (!undo || !undo->isUndoing())
        for (const quint32 type : effectTypesForEffectToCoalesceWith(effect->effectType()))
            if (matchTargetRectOfEffect(effect, type))
                break;
    // Matching comes before loading, while this renderer does not yet observe the effect, so the
    // new rectangle leaves no undo step through effectChanged.
    loadEffect(effect);
}

void EffectRenderer::loadEffect(const EffectRef& effect) {
    if (!effect || m_effects.contains(effect))
        return;
    // The padding is taken before the effect joins the list, so it covers only those already
    // there. With a border of width 4 as the only one, a new shadow records the origin (4, 4) and
    // the size (-8, -8). During an undo the effect keeps what it recorded before.
    const Platform::UndoManager* undo = effect->undoManager();
    if (!undo || !undo->isUndoing())
        effect->setInitialAppliedPadding(currentPad());
    changeValueForKey(changedKey(), [&] { m_effects.append(effect); });
    observeEffect(effect);
}

void EffectRenderer::removeEffect(const Platform::ObjectRef& object) {
    const EffectRef effect = effectFromObject(object);
    // Only an effect from this list goes on; otherwise a border belonging elsewhere could move
    // this renderer's shadow.
    if (!effect || !m_effects.contains(effect))
        return;
    // What the removed effect framed is what the remaining ones frame.
    if (effect->effectType() == BaseEffect::Border)
        adjustShadowTargetRectToEffect(effect);
    // The set's remove tells whether this renderer was observing. A copy holds effects without
    // observing them, and then there is no handler to take off.
    if (m_observed.remove(effect.get()))
        for (const QString& key : effect->effectModifiableKeys())
            effect->safeRemoveObserver(this, key);
    changeValueForKey(changedKey(), [&] { m_effects.removeAll(effect); });
}

QRectF EffectRenderer::currentPad() const {
    if (m_effects.isEmpty())
        return {};
    double b = 0;
    if (const auto border =
            std::dynamic_pointer_cast<BorderEffect>(effectOfType(BaseEffect::Border)))
        b = border->borderWidth();
    double h = 0;
    double w = 0;
    if (const auto info =
            std::dynamic_pointer_cast<CaptureInfoEffect>(effectOfType(BaseEffect::CaptureInfo))) {
        // The band's whole height goes to the origin's side, while the extra width is shared
        // between left and right, hence the half in x below.
        h = info->bandHeight();
        w = info->originalWidthDelta();
    }
    double r = 0;
    double ox = 0;
    double oy = 0;
    if (const auto shadow =
            std::dynamic_pointer_cast<ShadowEffect>(effectOfType(BaseEffect::Shadow))) {
        const Platform::Shadow cast = shadow->shadow();
        r = float(cast.blurRadius());
        ox = cast.offset().x();
        oy = cast.offset().y();
    }
    // A shadow moves the origin only as far as it reaches past the image's left or lower side.
    // With a border of 4, no band, an offset of (12, -12) and a radius of 10, x is 4 + 0 = 4, y is
    // 4 + 22 = 26, and both sizes are -(8 + 12 + 10) = -30.
    return QRectF(b + w * 0.5 + (ox - r <= 0 ? r - ox : 0), b + h + (oy - r <= 0 ? r - oy : 0),
                  -(2 * b + w + std::abs(ox) + r), -(2 * b + h + std::abs(oy) + r));
}

void EffectRenderer::blankOutFlatStuffOutsideRect(const QRectF& rect,
                                                  const QVariantMap& contextInfo) {
    DrawingContext* context = DrawingContext::fromContextInfo(contextInfo);
    if (rect.isNull() || !context)
        return;
    // A missing or zero true scale factor counts as 1: scaled by 0, the rectangle to keep would
    // collapse and the whole picture be cleared.
    bool ok = false;
    double t = contextInfo.value(QString::fromLatin1(Constants::kContextInfoTrueScaleFactor))
                   .toDouble(&ok);
    if (!ok || !(t > 0) || !std::isfinite(t))
        t = 1;
    const QRectF bounds =
        DrawingContext::rectFromContextInfo(contextInfo, Constants::kContextInfoBounds);
    // Between the outer rectangle (the rectangle joined with the bounds, scaled by t) and the
    // rectangle itself, as four bands: an even-odd path of the two would be rasterized
    // across the whole picture for what is only its margin.
    const QRectF united = rect.united(bounds);
    const QRectF outer(united.topLeft() * t, united.size() * t);
    const QRectF inner = rect.normalized();
    // The first two bands run the full width and the last two fill the height between them, so
    // none overlap. For an outer square of 100 and an inner one of 80 at (10, 10), that makes two
    // bands of 100 by 10 and two of 10 by 80.
    const QRectF bands[] = {
        QRectF(QPointF(outer.left(), outer.top()), QPointF(outer.right(), inner.top())),
        QRectF(QPointF(outer.left(), inner.bottom()), QPointF(outer.right(), outer.bottom())),
        QRectF(QPointF(outer.left(), inner.top()), QPointF(inner.left(), inner.bottom())),
        QRectF(QPointF(inner.right(), inner.top()), QPointF(outer.right(), inner.bottom())),
    };
    context->saveGState();
    // The rectangles are in device pixels: drawn without the model transform.
    context->concat(context->worldTransform().inverted());
    // Copying transparency clears exactly as the clearing operation does (coverage c keeps
    // 1 − c of what was there) and takes the painter's fast path, which clearing does not.
    context->setCompositeOperation(DrawingContext::CompositeOperation::Copy);
    context->setFillColor(Platform::Color::white(0, 0));
    // Where the kept rectangle touches or passes the outer edge, a band's size is zero or negative
    // and there is nothing to clear.
    for (const QRectF& band : bands)
        if (band.width() > 0 && band.height() > 0)
            context->fillRect(band);
    context->restoreGState();
}

Platform::ObjectRef EffectRenderer::copyRenderer() const {
    auto copy = std::make_shared<EffectRenderer>();
    // m_observed stays empty in the copy, so changes are reported by the renderer that loaded the
    // effects, and destroying the copy removes no handlers. A setting changed later shows in both.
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
        // Border, shadow and reflection paint beyond their target rectangle, so each brings its
        // own reach; the other kinds count with the target alone.
        QRectF r = effect->targetRect();
        if (const auto* border = dynamic_cast<const BorderEffect*>(effect.get()))
            r = border->insetRect(r, true);
        else if (const auto* shadow = dynamic_cast<const ShadowEffect*>(effect.get()))
            r = ShadowEffect::shadowRect(r, std::nullopt, shadow->shadow());
        else if (const auto* reflection = dynamic_cast<const ReflectionEffect*>(effect.get()))
            r |= reflection->reflectionRectAccountingForPadding(currentPad());
        reach |= r;
    }
    QList<QRectF> rects;
    for (const auto& effect : m_effects)
        for (const QRectF& r : effect->dirtyRects())
            if (!r.isEmpty())
                rects.append(r);
    reach |= perspectiveEffectedRect();
    if (!reach.isEmpty())
        rects.append(reach);
    return rects;
}

void EffectRenderer::drawWithContextInfo(const QVariantMap& contextInfo) {
    DrawingContext* context = DrawingContext::fromContextInfo(contextInfo);
    const QList<EffectRef> snapshot = m_effects;
    // Flat content outside what the effects frame gives way to them.
    QRectF framed;
    for (const auto& effect : snapshot)
        framed |= effect->targetRect();
    // A border alone copies over its whole band: clearing that band first would be work
    // thrown away, so only what lies beyond the band is cleared.
    const auto border = std::dynamic_pointer_cast<BorderEffect>(effectOfType(BaseEffect::Border));
    // Only kinds in the drawing order count as company: a shadow, reflection or perspective beside
    // the border leaves this true.
    const bool borderAlone =
        border && border->borderWidth() > 0 &&
        std::none_of(std::begin(kDrawingOrder), std::end(kDrawingOrder), [&](quint32 type) {
            return type != BaseEffect::Border && effectOfType(type);
        });
    if (borderAlone && !framed.isEmpty()) {
        // Half of the stroke lies outside the outline, so a border of width 6 extends the frame by
        // 3 on each side.
        const double half = border->borderWidth() / 2.0;
        framed |= border->outlineRect().adjusted(-half, -half, half, half);
    }
    if (context && !framed.isEmpty())
        blankOutFlatStuffOutsideRect(context->worldTransform().mapRect(framed), contextInfo);
    // Each pass sees the outline the ones before it drew: the border follows a torn edge.
    QVariantMap info = contextInfo;
    // Set before the loop because the edge is drawn ahead of the border and must already know how
    // wide the coming stroke is.
    if (border)
        info.insert(QString::fromLatin1(EffectPasses::kExpansionWidthKey),
                    border->borderWidth() / 2.0);
    for (const quint32 type : kDrawingOrder) {
        const EffectRef effect = effectOfType(type);
        if (!effect)
            continue;
        // A kind with no registered pass draws nothing, yet its outline is still recorded below
        // for the passes after it.
        const auto pass = passes().constFind(effect->className());
        if (pass != passes().constEnd())
            (*pass)(*effect, info);
        // The band and the image are one outline for the edge and the border.
        if (const auto band = std::dynamic_pointer_cast<CaptureInfoEffect>(effect))
            info.insert(QString::fromLatin1(EffectPasses::kCoalescePathKey),
                        QVariant::fromValue(Platform::BezierPath::withRect(band->coalesceRect())));
        // This replaces the band's outline under the same key: with capture info, edge and border
        // applied, the border receives the edge's path.
        if (const auto edge = std::dynamic_pointer_cast<EdgeEffect>(effect))
            info.insert(QString::fromLatin1(EffectPasses::kCoalescePathKey),
                        QVariant::fromValue(edge->edgeEffectPath()));
    }
}

QRectF EffectRenderer::perspectiveEffectedRect() const {
    // The reflection draws within the canvas it grew; a tilted picture may reach beyond it.
    const auto perspective =
        std::dynamic_pointer_cast<PerspectiveEffect>(effectOfType(BaseEffect::Perspective));
    // A tilt about either axis is enough; with both angles at zero the picture stays flat and
    // there is no extra reach to report.
    if (!perspective || (perspective->xRotation() == 0 && perspective->yRotation() == 0))
        return {};
    const QRectF padding = currentPad();
    const QRectF target = *perspective->targetRectAccountingForPadding(padding);
    QRectF reach = target;
    // The corners are relative to the base's origin and are moved there. Each joins as a rectangle
    // 0.001 wide, because QRectF leaves a rectangle of zero size out of a union. Corners that are
    // not finite are passed over, as one would spoil the whole reach.
    const auto add = [&](const std::array<QPointF, 4>& corners, const QRectF& base, double lift) {
        for (const QPointF& p : corners)
            if (std::isfinite(p.x()) && std::isfinite(p.y()))
                reach |= QRectF(base.x() + p.x(), base.y() + p.y() + lift, 0.001, 0.001);
    };
    add(PerspectiveCorners::perspectiveOnRect(QRectF(QPointF(), target.size()), target.size(),
                                              perspective->xRotation(), perspective->yRotation(),
                                              perspective->perspectiveAmount()),
        target, 0);
    if (const auto reflection =
            std::dynamic_pointer_cast<ReflectionEffect>(effectOfType(BaseEffect::Reflection))) {
        const QRectF band = reflection->reflectionRectAccountingForPadding(padding);
        add(PerspectiveCorners::reflectedPerspectiveOnRect(
                QRectF(QPointF(), band.size()), target.size(), perspective->xRotation(),
                perspective->yRotation(), perspective->perspectiveAmount()),
            target, 1);
        reach |= band;
    }
    // Rounded outward to whole units: a reach from 10.2 to 20.7 becomes 10 to 21, so its partly
    // covered margin is not lost.
    return reach.toAlignedRect();
}

void EffectRenderer::drawReflectionPerspectiveWithContextInfo(const QVariantMap& contextInfo) {
    DrawingContext* context = DrawingContext::fromContextInfo(contextInfo);
    if (!context)
        return;
    QVariantMap info = contextInfo;
    const QRectF padding = currentPad();
    info.insert(QString::fromLatin1(EffectPasses::kCurrentPaddingKey), padding);
    // The reflection first, then the perspective tilts the image and the reflection together.
    for (const quint32 type : {BaseEffect::Reflection, BaseEffect::Perspective}) {
        const EffectRef effect = effectOfType(type);
        if (!effect)
            continue;
        const auto pass = passes().constFind(effect->className());
        if (pass == passes().constEnd())
            continue;
        // A pass's clip or transform ends with it, so the perspective starts from the caller's
        // state and the band below is mapped with the caller's transform, not one the reflection
        // pass left.
        context->saveGState();
        (*pass)(*effect, info);
        context->restoreGState();
        // The perspective pass comes next and needs the place of the reflection. The entry is made
        // only after a reflection pass has run.
        if (const auto reflection = std::dynamic_pointer_cast<ReflectionEffect>(effect))
            info.insert(QString::fromLatin1(EffectPasses::kReflectionRectKey),
                        context->worldTransform().mapRect(
                            reflection->reflectionRectAccountingForPadding(padding)));
    }
}

void EffectRenderer::startObservingWithObserver(const void* observer,
                                                const Platform::KeyValueObserver& handler) {
    addObserver(observer, changedKey(),
                Platform::KeyValueObservingOld | Platform::KeyValueObservingPrior, handler);
}

void EffectRenderer::stopObservingWithObserver(const void* observer) {
    // Key and observer pointer must match those given when observing started, so a caller has to
    // pass the same address to both methods.
    safeRemoveObserver(observer, changedKey());
}
