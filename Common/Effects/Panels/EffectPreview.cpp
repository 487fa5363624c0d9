/*
 * Holds one program-wide drawing function and a label showing what it makes of an effect.
 * refreshImage hands the label's effect and current size to the drawer and shows the result, or
 * clears the label when the image is null. setEffect calls it directly; watched key changes call
 * it once they have ended. Observations belong to the effect present when setObserverKeys ran, so
 * a later effect needs that call again.
 */
#include "Common/Effects/Panels/EffectPreview.h"

#include <QPixmap>

#include <algorithm>

namespace {

EffectPreviewDrawing::Drawer& sharedDrawer() {
    static EffectPreviewDrawing::Drawer drawer;
    return drawer;
}

} // namespace

void EffectPreviewDrawing::setDrawer(Drawer drawer) {
    sharedDrawer() = std::move(drawer);
}

bool EffectPreviewDrawing::hasDrawer() {
    return bool(sharedDrawer());
}

QImage EffectPreviewDrawing::draw(const EffectRef& effect, const QSize& size) {
    return sharedDrawer() && effect && !size.isEmpty() ? sharedDrawer()(effect, size) : QImage();
}

EffectPreview::EffectPreview(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("EffectPreview"));
    setAlignment(Qt::AlignCenter);
}

EffectPreview::~EffectPreview() = default;

void EffectPreview::setEffect(const EffectRef& effect) {
    m_effect = effect;
    refreshImage();
}

void EffectPreview::setObserverKeys(const QStringList& keys) {
    m_keys = keys;
    m_observations.clear();
    if (!m_effect)
        return;
    // Changes inside another change of a watched key (a colour carrying its opacity) are drawn
    // once, when the outermost one ends.
    m_changeDepth = 0;
    for (const QString& key : keys)
        m_observations.push_back(m_effect->observe(
            key, Platform::KeyValueObservingNew | Platform::KeyValueObservingPrior,
            [this](const Platform::KeyValueChange& change) {
                if (change.isPrior) {
                    ++m_changeDepth;
                    return;
                }
                // A change nested in another counts 1, 2, 1, 0 and draws only at 0; the floor
                // keeps an end without a counted start from going negative.
                m_changeDepth = std::max(0, m_changeDepth - 1);
                if (m_changeDepth == 0)
                    refreshImage();
            }));
}

void EffectPreview::refreshImage() {
    ++m_refreshes;
    const QImage image = EffectPreviewDrawing::draw(m_effect, size());
    setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}
