/*
 * Finds text blocks in a picture on a background queue and turns them into rectangles with a
 * colour index. The factory builds one job, gives the queue a shared reference and returns the
 * same job to the caller. The run fills the block manager under the mutex, and reading the results
 * takes the same mutex, so a read during detection waits for its end. Cancelling touches only the
 * token, so it need not wait for that mutex.
 */
#include "Libraries/Visorix/AutoSimplify.h"

#include "Libraries/Visorix/KRVVision.h"
#include "Platform/Core/DispatchQueue.h"

#include <QDebug>

#include <exception>

namespace {
// Seventeen significant digits let a double be read back unchanged; 0.1 prints as
// 0.10000000000000001.
QString Number(double value) {
    return QString::number(value, 'g', 17);
}
} // namespace

QString KRVVSimplification::description() const {
    return QStringLiteral(" bounds:{{%1, %2}, {%3, %4}} colorIndex:%5")
        .arg(Number(m_bounds.x()), Number(m_bounds.y()), Number(m_bounds.width()),
             Number(m_bounds.height()))
        .arg(m_index);
}

// The detail is stored reversed: 3 becomes 10 - 3 = 7, and detail() then returns 7.
AutoSimplifyImplementation::AutoSimplifyImplementation(const Platform::Image& image, double scale,
                                                       quint64 detail,
                                                       ProgressBlocks::StartBlock onStart,
                                                       ProgressBlocks::ProgressBlock onProgress,
                                                       ProgressBlocks::FinishBlock onFinish)
    : m_progress(std::make_shared<KRVVBlockProgress>(std::move(onStart), std::move(onProgress),
                                                     std::move(onFinish))),
      m_detector(std::make_shared<KRVV::Recognition::SuiMorphologyBasedTextBlockDetector>()),
      m_image(image), m_scale(scale), m_detail(quint64(calculateReversedDetail(double(detail)))) {}

void AutoSimplifyImplementation::process() {
    std::lock_guard lock(m_mutex);
    // The detector is dropped after the first run, so a second call ends here.
    if (!m_detector)
        return;
    try {
        // Converted inside the try because an image beyond the size limits throws.
        const cv::Mat matrix = VisionImageBridge::cvMat8UC4(m_image);
        m_detector->Process(matrix, m_manager, int(m_detail), m_progress, m_token);
    } catch (const std::exception& error) {
        qWarning("Exception in KRVV::AutoSimplifyImplementation:process: %s", error.what());
    }
    // Released here: a sink not yet told an end reports Failed as it goes.
    m_progress.reset();
    m_detector.reset();
}

QList<KRVVSimplification> AutoSimplifyImplementation::simplifications() const {
    QList<KRVVSimplification> results;
    if (m_token.Cancelled())
        return results;
    std::lock_guard lock(m_mutex);
    const double h = m_image.size().height(), s = m_scale;
    for (auto block = m_manager.CBegin(); block != m_manager.CEnd(); ++block) {
        if (block->rects.empty())
            continue;
        // Only the first rectangle counts. With height 100 and scale 2, one at y 20 and 30 high
        // gets y 50 - 10 - 15 = 25.
        const cv::Rect r = block->rects.front();
        results.append(KRVVSimplification(
            QRectF(r.x / s, h / s - r.y / s - r.height / s, r.width / s, r.height / s),
            quint64(qint64(block->colorIndex))));
    }
    return results;
}

std::shared_ptr<KRVVSimplificationProvider>
KRVVision::simplificationProviderForImage(const Platform::Image& image, double scale,
                                          quint64 detail, StartCallback onStart,
                                          ProgressCallback onProgress, FinishCallback onFinish) {
    // No callback is called on this path; the null result is the only sign.
    if (image.representations().isEmpty())
        return nullptr;
    std::shared_ptr<AutoSimplifyImplementation> job;
    try {
        job = std::make_shared<AutoSimplifyImplementation>(
            image, scale, detail, std::move(onStart), std::move(onProgress), std::move(onFinish));
    } catch (const std::exception& error) {
        qWarning("Exception in KRVV::simplificationProviderForImage:...: %s", error.what());
        return nullptr;
    }
    // The captured pointer keeps the job alive until process() returns, even if the caller lets go
    // of it.
    Platform::DispatchQueue::global()->async([job] { job->process(); });
    return job;
}
