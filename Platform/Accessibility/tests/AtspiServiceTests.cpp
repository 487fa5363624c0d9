// The AT-SPI service against a Qt program on the test's own accessibility bus: the elements
// of a scroll area and a menu bar at their screen points, and a stopped program costing a
// bounded wait.
#include "Platform/Accessibility/AccessibilityProbe.h"
#include "Platform/Accessibility/AccessibilityStatus.h"
#include "Platform/Accessibility/AtspiAccessibilityService.h"
#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Display/XConnection.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace Platform::Accessibility;
using namespace std::chrono_literals;

namespace {

// PatternWindow's client area at 100,100 (the window manager's frame moves it a little): a
// 19-pixel menu bar, the pattern, then the scroll area in the lower half.
const QStringList kArguments{QStringLiteral("--scroll"), QStringLiteral("--menubar"),
                             QStringLiteral("--geometry"), QStringLiteral("300x400+100+100")};

struct AtspiFixture : ::testing::Test {
    // A process group of its own: a stopped member of an orphaned group gets SIGHUP, so the
    // window one case stops would die, with this program, if the shell that started the test
    // leaves while it is stopped.
    TestSupport::PatternWindowProcess window{kArguments, [] { ::setpgid(0, 0); }};
    AtspiAccessibilityService service;
    TestSupport::WindowGeometry client;

    void SetUp() override {
        ASSERT_TRUE(isAccessibilityEnabled());
        ASSERT_TRUE(window.waitUntilShown());
        ASSERT_TRUE(service.isAvailable());
        client = TestSupport::windowGeometry(window.window());
        // The program registers its tree on the bus shortly after its window shows.
        TestSupport::waitUntil(
            [&] { return !service.elementAtPoint(window.pid(), scrollPoint()).isNull(); }, 10s);
    }

    QPoint scrollPoint() const { return {client.x + 150, client.y + client.height * 3 / 4}; }
    QPoint fileItemPoint() const { return {client.x + 15, client.y + 9}; }

    Element ancestorWithScrollBar(Element element, Element* bar) {
        for (int depth = 0; element && depth < 10; ++depth, element = service.parent(element))
            for (const Element& child : service.children(element)) {
                if (service.role(child) == Role::ScrollBar) {
                    *bar = child;
                    return element;
                }
                for (const Element& grandchild : service.children(child))
                    if (service.role(grandchild) == Role::ScrollBar) {
                        *bar = grandchild;
                        return element;
                    }
            }
        return {};
    }
};

} // namespace

TEST_F(AtspiFixture, ScrollAreaIsFoundAtItsPointWithAVerticalBarThatCanScroll) {
    const Element hit = service.elementAtPoint(window.pid(), scrollPoint());
    ASSERT_FALSE(hit.isNull());
    Element bar;
    const Element area = ancestorWithScrollBar(hit, &bar);
    ASSERT_FALSE(area.isNull());
    // The lower half of the client area, below the menu bar.
    const QRect extents = service.extents(area);
    EXPECT_TRUE(extents.contains(scrollPoint()));
    EXPECT_NEAR(extents.bottom(), client.y + client.height - 1, 2);
    EXPECT_NEAR(extents.width(), client.width, 2);
    EXPECT_NEAR(extents.height(), (client.height - 19) / 2, 3);
    // Qt's bridge gives scroll bars no orientation state; their shape tells it.
    EXPECT_FALSE(service.states(bar) & Horizontal);
    EXPECT_GT(service.extents(bar).height(), service.extents(bar).width());
    const auto range = service.value(bar);
    ASSERT_TRUE(range.has_value());
    EXPECT_GT(range->maximum, range->minimum);
    EXPECT_TRUE(extents.contains(service.extents(bar)));

    EXPECT_EQ(service.applicationName(hit), QStringLiteral("PatternWindow"));
    EXPECT_EQ(service.processId(hit), window.pid());
    // Handles of one element compare equal however they were reached.
    EXPECT_EQ(service.elementAtPoint(window.pid(), scrollPoint()), hit);
    EXPECT_GT(service.ping(hit).count(), 0);
}

TEST_F(AtspiFixture, MenuBarItemAndTheTopLevelElement) {
    const Element item = service.elementAtPoint(window.pid(), fileItemPoint());
    ASSERT_FALSE(item.isNull());
    EXPECT_EQ(service.role(item), Role::MenuItem);
    EXPECT_EQ(service.name(item), QStringLiteral("File"));
    const Element bar = service.parent(item);
    EXPECT_EQ(service.role(bar), Role::MenuBar);
    // Walking up ends at the application, whose child is the window, titled as it is.
    Element top = bar;
    for (Element up = service.parent(top); up && service.role(up) != Role::Application;
         up = service.parent(up))
        top = up;
    EXPECT_EQ(service.name(top), QStringLiteral("Pattern"));
    EXPECT_EQ(service.role(service.parent(top)), Role::Application);

    // Points of other programs and of nowhere give nothing.
    EXPECT_TRUE(service.elementAtPoint(window.pid(), {1900, 1000}).isNull());
    EXPECT_TRUE(service.elementAtPoint(999999, scrollPoint()).isNull());
}

TEST_F(AtspiFixture, StoppedProgramCostsABoundedWaitAndAnswersAgainWhenContinued) {
    AccessibilityProbe probe(service);
    const QPoint point = scrollPoint();
    const qint64 pid = window.pid();
    ASSERT_FALSE(probe.run([&](const auto&) { return service.elementAtPoint(pid, point); })
                     .element.isNull());

    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGSTOP), 0);
    for (int poll = 0; poll < 3; ++poll) {
        const auto outcome = probe.run([&](const std::function<bool()>& cancelled) {
            Element hit = service.elementAtPoint(pid, point);
            // A search of several lookups gives up between them once abandoned.
            if (!cancelled())
                hit = service.parent(hit);
            return hit;
        });
        EXPECT_LE(outcome.waited, 600ms) << "poll " << poll;
    }
    // A direct lookup costs its call time-outs, never a hang.
    const auto start = std::chrono::steady_clock::now();
    service.role(service.elementAtPoint(pid, point));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGCONT), 0);

    // The abandoned searches drain; a later probe answers with its own element.
    Element again;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (again.isNull() && std::chrono::steady_clock::now() < until)
        again = probe.run([&](const auto&) { return service.elementAtPoint(pid, point); }).element;
    EXPECT_FALSE(again.isNull());
    EXPECT_GE(probe.droppedAnswers(), 1u);
}

// A scrolled document: its bar's value is set through the bus and the area shows the rows
// from there.
TEST(AtspiValues, SettingTheBarsValueScrollsItsArea) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("doc.png"));
    TestSupport::PatternWindowProcess window{
        {QStringLiteral("--document"), QStringLiteral("400x3000"), QStringLiteral("--header"),
         QStringLiteral("30"), QStringLiteral("--write-document"), path,
         QStringLiteral("--geometry"), QStringLiteral("416x330+100+100")}};
    AtspiAccessibilityService service;
    ASSERT_TRUE(window.waitUntilShown());
    const QImage document = QImage(path).convertToFormat(QImage::Format_RGB32);
    const TestSupport::WindowGeometry client = TestSupport::windowGeometry(window.window());
    const QPoint inDocument(client.x + 200, client.y + 130);
    Element hit;
    TestSupport::waitUntil(
        [&] { return !(hit = service.elementAtPoint(window.pid(), inDocument)).isNull(); }, 10s);
    ASSERT_FALSE(hit.isNull());
    // The area is the document's grandparent (document, viewport, area); its bar sits in a
    // container beside the viewport.
    const Element area = service.parent(service.parent(hit));
    Element bar;
    for (const Element& child : service.children(area))
        for (const Element& inside : service.children(child))
            if (service.role(inside) == Role::ScrollBar)
                bar = inside;
    ASSERT_FALSE(bar.isNull());
    const auto range = service.value(bar);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->maximum, 3000 - 300);
    ASSERT_TRUE(service.setCurrentValue(bar, 500));
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return service.value(bar) && service.value(bar)->current == 500; }, 5s));
    const auto viewportShows = [&](int row) {
        Platform::Display::XScreenGrabber grabber(Platform::Display::XConnection::forProcess());
        const QImage shown = grabber.grab(QRect(client.x, client.y + 30, 400, 300))
                                 .convertToFormat(QImage::Format_RGB32);
        return shown == document.copy(0, row, 400, 300);
    };
    EXPECT_TRUE(TestSupport::waitUntil([&] { return viewportShows(500); }, 5s));
    // A value beyond the range is refused or kept within it, never taken as it is.
    service.setCurrentValue(bar, 1e9);
    EXPECT_LE(service.value(bar)->current, range->maximum);
}
