#include "Common/Effects/Panels/EffectPreview.h"

#include <QPixmap>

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
    for (const QString& key : keys)
        m_observations.push_back(m_effect->observe(key, Platform::KeyValueObservingNew,
                                                   [this](const Platform::KeyValueChange&) { refreshImage(); }));
}

void EffectPreview::refreshImage() {
    ++m_refreshes;
    const QImage image = EffectPreviewDrawing::draw(m_effect, size());
    setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}
