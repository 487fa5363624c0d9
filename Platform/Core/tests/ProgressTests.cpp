#include "Platform/Core/Progress.h"

#include <QList>

#include <gtest/gtest.h>

using Platform::Progress;

TEST(Progress, FractionsOfChildrenIndeterminateTotalsAndCancellation) {
    // Indeterminate until a total is known; never above one.
    const auto parent = Progress::make();
    EXPECT_TRUE(parent->isIndeterminate());
    EXPECT_DOUBLE_EQ(parent->fractionCompleted(), 0.0);
    parent->setTotalUnitCount(100);
    parent->setCompletedUnitCount(10);
    EXPECT_DOUBLE_EQ(parent->fractionCompleted(), 0.1);

    // Upload then publish: children with their pending units, reported to the observer.
    const auto upload = Progress::make(1000);
    const auto publish = Progress::make(Progress::kIndeterminate);
    parent->addChild(upload, 60);
    parent->addChild(publish, 30);
    QList<double> seen;
    parent->setObserver([&](double fraction) { seen << fraction; });
    upload->setCompletedUnitCount(500);
    EXPECT_DOUBLE_EQ(parent->fractionCompleted(), 0.4);
    upload->setCompletedUnitCount(1000);
    EXPECT_DOUBLE_EQ(parent->fractionCompleted(), 0.7);
    publish->setTotalUnitCount(100);
    publish->setCompletedUnitCount(100);
    EXPECT_DOUBLE_EQ(parent->fractionCompleted(), 1.0);
    EXPECT_EQ(seen, (QList<double>{0.4, 0.7, 0.7, 1.0}));
    EXPECT_FALSE(parent->isFinished()) << "its own units are not all done";
    parent->setCompletedUnitCount(500);
    EXPECT_DOUBLE_EQ(parent->fractionCompleted(), 1.0);

    // Cancelling runs the handler once and reaches the children; a late handler runs at once.
    int cancelled = 0;
    parent->setCancellationHandler([&] { ++cancelled; });
    parent->cancel();
    parent->cancel();
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(upload->isCancelled());
    int late = 0;
    upload->setCancellationHandler([&] { ++late; });
    EXPECT_EQ(late, 1);
}
