#include "Libraries/KRVCapture/LeftOutWindows.h"

#include <QPainter>

#include <algorithm>

namespace KRVCapture {

using Platform::Display::WindowRecord;

LeftOutWindows::LeftOutWindows(std::shared_ptr<Platform::Display::WindowServer> listing,
                               std::shared_ptr<Platform::Display::WindowServer> pictures,
                               qint64 pid, QRect grabRect, QImage desktop)
    : m_listing(std::move(listing)), m_pictures(std::move(pictures)), m_pid(pid),
      m_grabRect(grabRect), m_desktop(std::move(desktop)) {}

LeftOutWindows::~LeftOutWindows() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<LeftOutWindows::Covered> LeftOutWindows::coveredBy(const QList<WindowRecord>& list,
                                                               qint64 pid, const QRect& grabRect) {
    std::vector<Covered> result;
    if (pid <= 0)
        return result;
    // The list runs front to back.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const WindowRecord& window = list[i];
        if (window.pid != pid)
            continue;
        Covered covered;
        covered.area = window.frame.intersected(grabRect);
        if (covered.area.isEmpty())
            continue;
        for (qsizetype k = list.size() - 1; k >= 0; --k) {
            const WindowRecord& other = list[k];
            if (k == i || other.pid == pid || !other.frame.intersects(covered.area))
                continue;
            (k > i ? covered.behind : covered.inFront).push_back(other);
        }
        result.push_back(std::move(covered));
    }
    return result;
}

void LeftOutWindows::start() {
    if (!m_listing || !m_pictures || m_pid <= 0)
        return;
    const std::vector<Covered> first = coveredBy(m_listing->windowList(), m_pid, m_grabRect);
    {
        std::lock_guard lock(m_mutex);
        m_covered = first;
    }
    m_thread = std::thread([this] { listLoop(); });
}

void LeftOutWindows::listLoop() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        m_wake.wait_for(lock, kListPeriod, [this] { return m_stopping; });
        if (m_stopping)
            break;
        lock.unlock();
        std::vector<Covered> now = coveredBy(m_listing->windowList(), m_pid, m_grabRect);
        lock.lock();
        m_covered = std::move(now);
    }
}

void LeftOutWindows::apply(QImage& frame) {
    std::vector<Covered> covered;
    {
        std::lock_guard lock(m_mutex);
        covered = m_covered;
    }
    if (covered.empty())
        return;
    QPainter painter(&frame);
    const QPoint origin = m_grabRect.topLeft();
    const auto draw = [&](const WindowRecord& window, const QRect& area) {
        const QRect part = window.frame.intersected(area);
        const Platform::Display::WindowImage picture =
            m_pictures->windowImagePart(window, part.translated(-window.frame.topLeft()));
        if (picture.hasImage())
            painter.drawImage(part.topLeft() - origin, picture.image);
    };
    // Without Composite a window's picture is what the screen shows of it: the left-out
    // window's own pixels where it covers it.
    const bool pictures = m_pictures->hasCoveredWindowImages();
    for (const Covered& one : covered) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(one.area.topLeft() - origin, m_desktop, one.area.translated(-origin));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (!pictures)
            continue;
        for (const WindowRecord& window : one.behind)
            draw(window, one.area);
        for (const WindowRecord& window : one.inFront)
            draw(window, one.area);
    }
}

} // namespace KRVCapture
