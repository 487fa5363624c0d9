#pragma once

// The accessibility trees of the desktop's programs over AT-SPI. libatspi is not
// thread-safe, so one worker thread owns its connection and makes every call; a call from
// another thread is handed to it and waited for. Each call to a program is bounded by a
// time-out (about 250 ms), so a program that does not answer costs that, never a hang.
// Without an accessibility bus every lookup answers nothing at once.

#include "Platform/Accessibility/AccessibilityService.h"

#include <chrono>
#include <memory>

namespace Platform::Accessibility {

class AtspiAccessibilityService final : public AccessibilityService {
public:
    static constexpr std::chrono::milliseconds kCallTimeout{250};

    AtspiAccessibilityService();
    ~AtspiAccessibilityService() override;
    AtspiAccessibilityService(const AtspiAccessibilityService&) = delete;
    AtspiAccessibilityService& operator=(const AtspiAccessibilityService&) = delete;

    // The one service of the process, made on first use.
    static AtspiAccessibilityService& shared();

    bool isAvailable() const override;
    Element elementAtPoint(qint64 pid, QPoint point) override;
    Element parent(const Element& element) override;
    std::vector<Element> children(const Element& element) override;
    Role role(const Element& element) override;
    QString name(const Element& element) override;
    std::uint32_t states(const Element& element) override;
    QRect extents(const Element& element) override;
    std::optional<ValueRange> value(const Element& element) override;
    bool setCurrentValue(const Element& element, double value) override;
    QString documentUrl(const Element& element) override;
    QString applicationName(const Element& element) override;
    qint64 processId(const Element& element) override;
    void post(std::function<void()> task) override;

    // The round trip of org.freedesktop.DBus.Peer.Ping to the program owning `element` on
    // the accessibility bus: the floor under every lookup. Negative when it does not answer.
    std::chrono::microseconds ping(const Element& element);

    struct Worker;

private:
    std::shared_ptr<Worker> m_worker;
};

} // namespace Platform::Accessibility
