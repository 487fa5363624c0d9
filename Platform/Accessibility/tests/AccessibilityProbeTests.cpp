/*
 * Checks how a probe bounds a search: an answer inside the wait is taken, a late one is dropped
 * and counted, and a finished search may still find nothing. These cases use an in-memory tree,
 * with a gate holding one search back until a second one opens it. The last case points the
 * process at a dead bus address and checks the real service's empty answers.
 */
#include "Platform/Accessibility/AccessibilityProbe.h"
#include "Platform/Accessibility/AtspiAccessibilityService.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTree.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace Platform::Accessibility;
using namespace std::chrono_literals;

namespace {

// A gate a stalled search waits at until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void wait() {
        std::unique_lock lock(mutex);
        // The predicate covers a gate opened before the wait starts: `open` stays true, so an
        // early release is not lost.
        opened.wait(lock, [this] { return open; });
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

// The panes span x 0 to 99 and 200 to 299, so x = 10 hits `area` and x = 150 falls in the gap.
// `tree` comes first because the elements are initialised from it.
struct ProbeFixture : ::testing::Test {
    FakeAccessibilityTree tree;
    Element app = tree.addApplication(QStringLiteral("Viewer"), 4242);
    Element area = tree.add(app, {Role::ScrollPane, QStringLiteral("area"), QRect(0, 0, 100, 100)});
    Element other =
        tree.add(app, {Role::ScrollPane, QStringLiteral("other"), QRect(200, 0, 100, 100)});
};

} // namespace

TEST_F(ProbeFixture, AnswerWithinTheWaitIsTaken) {
    AccessibilityProbe probe(tree);
    const auto outcome = probe.run([&](const auto&) {
        return tree.elementAtPoint(4242, {10, 10});
    });
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.element, area);
    EXPECT_LT(outcome.waited, 500ms);
}

TEST_F(ProbeFixture, LateAnswerIsDroppedAndNeverTakenByTheNextProbe) {
    Gate gate;
    AccessibilityProbe probe(tree);
    bool sawCancel = false;
    const auto first = probe.run(
        [&](const std::function<bool()>& cancelled) {
            gate.wait();
            sawCancel = cancelled();
            // A real element, so the null in `first.element` cannot have come from the search
            // itself.
            return area;
        },
        50ms);
    EXPECT_FALSE(first.finished);
    EXPECT_TRUE(first.element.isNull());
    EXPECT_GE(first.waited, 50ms);
    EXPECT_LT(first.waited, 500ms);

    // The next probe waits for its own answer while the first one's arrives late.
    const auto second = probe.run([&](const auto&) {
        // This search has to run while the first still blocks at the gate; the fake tree's `post`
        // gives each task its own thread. The loop is bounded, so a drop that is never counted
        // fails the test instead of hanging it.
        gate.release();
        const auto until = std::chrono::steady_clock::now() + 400ms;
        while (probe.droppedAnswers() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        return other;
    });
    EXPECT_TRUE(second.finished);
    EXPECT_EQ(second.element, other);
    EXPECT_GT(second.generation, first.generation);
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(probe.droppedAnswers(), 1u);
}

TEST_F(ProbeFixture, SearchThatFindsNothingFinishesWithNull) {
    AccessibilityProbe probe(tree);
    const auto outcome = probe.run([&](const auto&) {
        return tree.elementAtPoint(4242, {150, 10});
    });
    EXPECT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.element.isNull());
}

TEST(AtspiWithoutBus, EveryLookupAnswersNothingAtOnce) {
    // Must be set before the service is constructed, and stays set for the rest of the process.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    const auto start = std::chrono::steady_clock::now();
    AtspiAccessibilityService service;
    EXPECT_FALSE(service.isAvailable());
    const Element element{QStringLiteral(":1.5"), QStringLiteral("/org/a11y/atspi/accessible/1")};
    EXPECT_TRUE(service.elementAtPoint(1, {5, 5}).isNull());
    EXPECT_TRUE(service.parent(element).isNull());
    EXPECT_TRUE(service.children(element).empty());
    EXPECT_EQ(service.role(element), Role::Unknown);
    EXPECT_TRUE(service.name(element).isEmpty());
    EXPECT_EQ(service.states(element), 0u);
    EXPECT_TRUE(service.extents(element).isNull());
    EXPECT_FALSE(service.value(element).has_value());
    EXPECT_TRUE(service.documentUrl(element).isEmpty());
    EXPECT_EQ(service.processId(element), -1);
    bool ran = false;
    service.post([&] { ran = true; });
    // Checked without waiting, so with no bus `post` has to run the task before it returns.
    EXPECT_TRUE(ran);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}
