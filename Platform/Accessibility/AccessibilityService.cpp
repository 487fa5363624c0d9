/*
 * Picks the accessibility service for the whole process and turns roles into text. The first call
 * of system asks the plug-in for its shared service and keeps the result; when the entry point
 * does not resolve, an implementation with empty answers takes its place. That one answers lookups
 * directly on the calling thread but still sends posted tasks through a serial queue.
 */
#include "Platform/Accessibility/AccessibilityService.h"

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/PlugIns.h"

namespace Platform::Accessibility {

namespace {

// libatspi and GObject, which a program that never reads another program's tree need not map.
constexpr const char* kPlugInFileName = "PlatformAtspiService.so";

// What the desktop offers without the plug-in: no tree. Tasks still run off the caller's
// thread, one after another, as the desktop's service runs them.
class AbsentAccessibilityService final : public AccessibilityService {
public:
    bool isAvailable() const override { return false; }
    Element elementAtPoint(qint64, QPoint) override { return {}; }
    Element parent(const Element&) override { return {}; }
    std::vector<Element> children(const Element&) override { return {}; }
    // Unknown stands for no answer, whereas Other would claim that a program had reported some
    // role.
    Role role(const Element&) override { return Role::Unknown; }
    QString name(const Element&) override { return {}; }
    std::uint32_t states(const Element&) override { return 0; }
    QRect extents(const Element&) override { return {}; }
    std::optional<ValueRange> value(const Element&) override { return std::nullopt; }
    QString documentUrl(const Element&) override { return {}; }
    QString applicationName(const Element&) override { return {}; }
    // A default of 0 would read as a process id.
    qint64 processId(const Element&) override { return -1; }
    // The task is queued and not called here, so a caller that goes on to wait with a time limit
    // keeps that limit.
    void post(std::function<void()> task) override { m_queue->async(std::move(task)); }

private:
    std::shared_ptr<DispatchQueue> m_queue =
        DispatchQueue::makeSerial(QStringLiteral("Accessibility"));
};

} // namespace

AccessibilityService& AccessibilityService::system() {
    // Initialised once even when several threads make the first call together; the choice then
    // holds for the rest of the process.
    static AccessibilityService* const service = [] {
        using Shared = AccessibilityService* (*)();
        const auto shared = PlugIns::resolveAs<Shared>(QLatin1String(kPlugInFileName),
                                                       "vistrelSharedAccessibilityService");
        // A null shared selects the empty service. Otherwise the plug-in's function supplies the
        // pointer, which is never deleted here.
        return shared ? shared() : new AbsentAccessibilityService();
    }();
    return *service;
}

QString roleName(Role role) {
    switch (role) {
    case Role::Unknown:
        return QStringLiteral("unknown");
    case Role::Application:
        return QStringLiteral("application");
    case Role::Frame:
        return QStringLiteral("frame");
    case Role::Window:
        return QStringLiteral("window");
    case Role::Dialog:
        return QStringLiteral("dialog");
    case Role::ScrollPane:
        return QStringLiteral("scroll pane");
    case Role::Viewport:
        return QStringLiteral("viewport");
    case Role::ScrollBar:
        return QStringLiteral("scroll bar");
    case Role::DocumentWeb:
        return QStringLiteral("document web");
    case Role::Ruler:
        return QStringLiteral("ruler");
    case Role::ColumnHeader:
        return QStringLiteral("column header");
    case Role::Table:
        return QStringLiteral("table");
    case Role::Tree:
        return QStringLiteral("tree");
    case Role::Menu:
        return QStringLiteral("menu");
    case Role::MenuBar:
        return QStringLiteral("menu bar");
    case Role::MenuItem:
        return QStringLiteral("menu item");
    case Role::PopupMenu:
        return QStringLiteral("popup menu");
    case Role::PushButton:
        return QStringLiteral("push button");
    case Role::ToggleButton:
        return QStringLiteral("toggle button");
    case Role::Label:
        return QStringLiteral("label");
    case Role::Filler:
        return QStringLiteral("filler");
    case Role::Panel:
        return QStringLiteral("panel");
    case Role::Other:
        return QStringLiteral("other");
    }
    // Reached only by a value outside the enumerators, such as an integer cast to Role. It reads
    // as "other", since "unknown" means that no answer came.
    return QStringLiteral("other");
}

} // namespace Platform::Accessibility
