#pragma once

#include "Common/Effects/BaseEffect.h"
#include "Platform/Core/ObserverToken.h"

#include <QImage>
#include <QLabel>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Draws one effect on the gallery's sample picture at a size. The editor registers one (its
// renderer draws the effects); a program without it shows the panels without pictures.
class EffectPreviewDrawing {
public:
    using Drawer = std::function<QImage(const EffectRef& effect, const QSize& size)>;
    static void setDrawer(Drawer drawer);
    static bool hasDrawer();
    // A null image without a drawer.
    static QImage draw(const EffectRef& effect, const QSize& size);
};

// The small live picture of a settings panel: the effect drawn on the sample picture, drawn
// again whenever one of the chosen keys of the effect changes.
class EffectPreview : public QLabel {
public:
    explicit EffectPreview(QWidget* parent = nullptr);
    ~EffectPreview() override;

    EffectRef effect() const { return m_effect; }
    void setEffect(const EffectRef& effect);
    QStringList observerKeys() const { return m_keys; }
    // Observes each key of the current effect from now on; give the effect first.
    void setObserverKeys(const QStringList& keys);
    void refreshImage();
    // How often the picture was drawn, for those who watch it.
    int refreshCount() const { return m_refreshes; }

private:
    EffectRef m_effect;
    QStringList m_keys;
    std::vector<Platform::ObserverToken> m_observations;
    int m_refreshes = 0;
    // Watched changes begun and not yet ended.
    int m_changeDepth = 0;
};
