#pragma once

#include "Platform/Core/Clock.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

// A small retained tree of drawing layers: each overlay keeps one and paints it with one
// QPainter, and tests read the layers' state instead of pixels. Frames are in the parent's
// coordinates, y up (the origin is the parent's bottom-left corner); painting flips once.
class Layer {
public:
    explicit Layer(QString name = {});
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    QString name;
    QRectF frame;
    qreal z = 0;
    bool hidden = false;
    qreal opacity = 1;
    bool masksToBounds = false;

    // An image drawn over the frame; `contentsRect` is the part of it shown, in unit
    // coordinates measured y up from the image's bottom-left corner.
    QImage contents;
    QRectF contentsRect{0, 0, 1, 1};
    bool smoothContents = true;

    // A path in the layer's own coordinates (y up), stroked and filled.
    QPainterPath path;
    QColor strokeColor = Qt::transparent;
    QColor fillColor = Qt::transparent;
    qreal lineWidth = 1;
    QVector<qreal> dashPattern; // in points, Core Animation style (on, off, ...)
    qreal dashPhase = 0;

    // Text centred in the frame; `runs`, when given, are drawn one after the other in their
    // own colours instead of `text`.
    struct TextRun {
        QString text;
        QColor color;
    };
    QString text;
    QList<TextRun> runs;
    QString plainText() const;
    QColor textColor = Qt::white;
    QFont font;
    QColor backgroundColor = Qt::transparent;

    Layer* addSublayer(std::unique_ptr<Layer> layer);
    template <typename T = Layer> T* add(QString layerName) {
        return static_cast<T*>(addSublayer(std::make_unique<T>(std::move(layerName))));
    }
    void removeSublayer(Layer* layer);
    void removeAllSublayers();
    const std::vector<std::unique_ptr<Layer>>& sublayers() const { return m_sublayers; }
    Layer* parent() const { return m_parent; }
    // The first layer of this name in the tree, depth first.
    Layer* find(const QString& layerName);
    // Visible means neither it nor any ancestor is hidden or fully transparent.
    bool isVisible() const;

    // Paints the tree into a painter whose device is `height` points tall (y down).
    void paint(QPainter& painter, qreal height) const;

private:
    void paintSelf(QPainter& painter) const;
    void paintTree(QPainter& painter) const;

    Layer* m_parent = nullptr;
    std::vector<std::unique_ptr<Layer>> m_sublayers;
};

// A layer that never grows beyond a fixed size (zero: no limit): a frame asked for larger in
// either dimension keeps its origin and takes the fixed size.
class FixedSizeLayer : public Layer {
public:
    using Layer::Layer;
    QSizeF fixedSize;
    void setFrame(const QRectF& requested);
};

// Runs value animations on a clock: each step sets a property through a setter, so tests
// move a ManualClock and read the layer. One tick every 1/60 s while anything runs.
class LayerAnimator {
public:
    explicit LayerAnimator(Platform::Clock& clock);
    ~LayerAnimator();

    // from → to over `duration`; repeated without end when `repeats`; a new animation under
    // the same key replaces the old one.
    void animate(const QString& key, qreal from, qreal to, std::chrono::milliseconds duration,
                 std::function<void(qreal)> setter, bool repeats = false,
                 std::function<void()> onChange = {});
    void stop(const QString& key);
    void stopAll();
    bool isRunning(const QString& key) const;

private:
    struct Animation;
    void tick();

    Platform::Clock& m_clock;
    std::vector<std::shared_ptr<Animation>> m_animations;
    Platform::Timer m_timer;
};
