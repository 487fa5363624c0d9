#pragma once

#include "Libraries/Visorix/KRVVBlockProgress.h"
#include "Libraries/Visorix/Shared/Common/CancellationToken.h"
#include "Libraries/Visorix/Shared/Recognition/TextBlockDetector.h"
#include "Platform/Graphics/Image.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <memory>
#include <mutex>

// One block to cover: its rectangle in the image's points (origin bottom left) and its
// palette index.
class KRVVSimplification {
public:
    KRVVSimplification(const QRectF& bounds, quint64 dominantColorIndex)
        : m_bounds(bounds), m_index(dominantColorIndex) {}
    QRectF bounds() const { return m_bounds; }
    quint64 dominantColorIndex() const { return m_index; }
    // " bounds:{{x, y}, {w, h}} colorIndex:n"
    QString description() const;

private:
    QRectF m_bounds;
    quint64 m_index;
};

class KRVVSimplificationProvider {
public:
    virtual ~KRVVSimplificationProvider() = default;
    // Read after the finish callback; empty once cancelled.
    virtual QList<KRVVSimplification> simplifications() const = 0;
    virtual void cancel() = 0;
};

// One Auto-Simplify run: the detector on a background queue, callbacks on the main queue.
class AutoSimplifyImplementation : public KRVVSimplificationProvider {
public:
    AutoSimplifyImplementation(const Platform::Image& image, double scale, quint64 detail,
                               ProgressBlocks::StartBlock onStart,
                               ProgressBlocks::ProgressBlock onProgress,
                               ProgressBlocks::FinishBlock onFinish);
    static double calculateReversedDetail(double detail) { return 10.0 - detail; }

    // Runs the detection once, blocking; any failure reaches the finish callback as Failed.
    void process();
    void cancel() override { m_token.Cancel(); }
    QList<KRVVSimplification> simplifications() const override;
    quint64 detail() const { return m_detail; }
    double scale() const { return m_scale; }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<KRVVBlockProgress> m_progress;
    KRVV::Recognition::SuiManager m_manager;
    std::shared_ptr<KRVV::Recognition::SuiMorphologyBasedTextBlockDetector> m_detector;
    KRVV::Common::CancellationToken m_token{false};
    Platform::Image m_image;
    double m_scale;
    quint64 m_detail;
};
