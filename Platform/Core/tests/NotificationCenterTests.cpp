/*
 * Registers observers with a name and sender filter, posts notifications, and lets the lambdas
 * record what reached them in locals captured by reference. Registration hands back tokens that
 * the tests keep in locals, since dropping a token ends its observation. The last test posts from
 * other threads and checks delivery on the main one.
 */
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/NotificationCenter.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using Platform::Notification;
using Platform::NotificationCenter;
using Platform::ObserverToken;

TEST(NotificationCenter, DeliversByNameAndSenderInOrder) {
    NotificationCenter center;
    int sender = 0, other = 0;
    QStringList seen;
    auto any = center.addObserver(QString(), nullptr,
                                  [&](const Notification& n) { seen << "any:" + n.name; });
    auto named = center.addObserver(QStringLiteral("a"), nullptr, [&](const Notification& n) {
        seen << "a:" + n.userInfo.value(QStringLiteral("k")).toString();
    });
    auto fromSender = center.addObserver(QStringLiteral("a"), &sender,
                                         [&](const Notification&) { seen << "sender"; });
    // This post matches all three filters, so they append in the order they were registered. The
    // next one comes from another sender and carries no user info, leaving "a:" with nothing after
    // it; "b" reaches only the observer without a name.
    center.post(QStringLiteral("a"), &sender, {{QStringLiteral("k"), QStringLiteral("v")}});
    center.post(QStringLiteral("a"), &other);
    center.post(QStringLiteral("b"));
    EXPECT_EQ(seen, (QStringList{"any:a", "a:v", "sender", "any:a", "a:", "any:b"}));
}

TEST(NotificationCenter, ObserverRemovedDuringDeliveryIsNotCalledAgain) {
    NotificationCenter center;
    int firstCalls = 0, secondCalls = 0, selfRemovingCalls = 0;
    std::optional<ObserverToken> second;
    // Declared before registration so that the lambda can reach its own token by reference.
    ObserverToken selfRemoving;
    auto first = center.addObserver(QStringLiteral("n"), nullptr, [&](const Notification&) {
        ++firstCalls;
        second.reset(); // another observer, removed before its turn
    });
    second = center.addObserver(QStringLiteral("n"), nullptr,
                                [&](const Notification&) { ++secondCalls; });
    selfRemoving = center.addObserver(QStringLiteral("n"), nullptr, [&](const Notification&) {
        ++selfRemovingCalls;
        selfRemoving.remove();
    });
    center.post(QStringLiteral("n"));
    center.post(QStringLiteral("n"));
    EXPECT_EQ(firstCalls, 2);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(selfRemovingCalls, 1);
    EXPECT_EQ(center.observerCount(), 1);
}

TEST(NotificationCenter, DroppedTokenRemovesAndOutlivingTokenIsHarmless) {
    ObserverToken survivor;
    {
        NotificationCenter center;
        int calls = 0;
        {
            auto token = center.addObserver(QStringLiteral("n"), nullptr,
                                            [&](const Notification&) { ++calls; });
            center.post(QStringLiteral("n"));
        }
        center.post(QStringLiteral("n"));
        EXPECT_EQ(calls, 1);
        // Kept in the outer token, so the centre is destroyed at the end of this block while it
        // still has an observer.
        survivor = center.addObserver(QStringLiteral("n"), nullptr, [](const Notification&) {});
    }
    survivor.remove(); // the centre is gone; removing must not touch it
    EXPECT_FALSE(survivor.isActive());
}

TEST(NotificationCenter, MainQueueObserverRunsOnTheMainThread) {
    NotificationCenter center;
    std::atomic<bool> onMain{false};
    std::atomic<int> calls{0};
    auto token =
        center.addObserverOnMainQueue(QStringLiteral("n"), nullptr, [&](const Notification&) {
            // Set before the count goes up: once the wait below sees one call, this result is
            // already there.
            onMain = Platform::DispatchQueue::main()->isCurrent();
            ++calls;
        });
    std::thread poster([&] { center.post(QStringLiteral("n")); });
    poster.join();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return calls == 1; }));
    EXPECT_TRUE(onMain);

    // A delivery still queued when the token goes is dropped.
    std::thread late([&] { center.post(QStringLiteral("n")); });
    late.join();
    token.remove();
    // Gives a queued delivery its chance to run; without this the count would stay at 1 even if
    // remove() had dropped nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}
