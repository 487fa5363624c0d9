/*
 * Covers three separate helpers: view geometry, text measuring and the deferred action. The view
 * test needs a shown window and processed events before layout can be checked. The deferred action
 * runs on a manual clock, so its delays are exact and take no real time.
 */
#include "Common/VistrelCommon/Controls/ViewAdditions.h"
#include "Common/VistrelCommon/Events/DeferredAction.h"
#include "Common/VistrelCommon/Text/TextSizeAdditions.h"
#include "Platform/Graphics/FontDescriptor.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(ViewAdditions, IntegralPointsFlippedRectsAndPinnedSubviews) {
    QWidget window;
    window.resize(200, 200);
    auto* view = new QWidget(&window);
    // The view sits at the window's origin, so converting adds no offset and the results show the
    // rounding alone.
    view->setGeometry(0, 0, 100, 100);
    // Halves round away from zero.
    EXPECT_EQ(ViewAdditions::integralConvertPoint(view, QPointF(10.5, -2.5), &window),
              QPointF(11, -3));
    EXPECT_EQ(ViewAdditions::integralConvertPoint(view, QPointF(-10.5, 2.4), &window),
              QPointF(-11, 2));
    // Flipping gives 100.7 - 10 - 30 = 60.7, and the fraction is dropped to give 60.
    EXPECT_EQ(ViewAdditions::flippedRect(100.7, QRectF(0, 10, 20, 30)), QRectF(0, 60, 20, 30));

    auto* content = new QWidget;
    ViewAdditions::addSubviewConstrainSize(view, content);
    window.show();
    // Resizing after the content was added shows that it follows its parent, not just that it
    // copied the first size.
    view->resize(80, 60);
    QCoreApplication::processEvents();
    EXPECT_EQ(content->parentWidget(), view);
    EXPECT_EQ(content->geometry(), QRect(0, 0, 80, 60));
    ViewAdditions::setNeedsDisplayInRects(view, std::nullopt);
    ViewAdditions::setNeedsDisplayInRects(view, QVector<QRectF>{QRectF(0, 0, 5, 5)});
}

TEST(TextSizeAdditions, EmptyTextAndProportions) {
    const Platform::AttributedString empty;
    EXPECT_EQ(TextSizeAdditions::calculateTextSizeWithAvailableWidth(empty, 300), QSizeF(0, 0));
    const QVariantMap font{{QStringLiteral("NSFont"), QVariant::fromValue(Platform::FontDescriptor(
                                                          QStringLiteral("Liberation Sans"), 12))}};
    const Platform::AttributedString text(
        QStringLiteral("The quick brown fox jumps over the lazy dog, again and again."), font);
    // A box without height is returned as it is, with no text layout.
    EXPECT_EQ(
        TextSizeAdditions::calculateTextSizeWithPreservingAspectRatio(text, QSizeF(200, 0), 500),
        QSizeF(200, 0));
    // A box lower than two lines of the font is laid out at the maximum width.
    EXPECT_EQ(
        TextSizeAdditions::calculateTextSizeWithPreservingAspectRatio(text, QSizeF(100, 20), 500),
        TextSizeAdditions::calculateTextSizeWithAvailableWidth(text, 500));
    // At 120 points the sentence wraps onto more lines than at 1000, so it must come out taller.
    const QSizeF narrow = TextSizeAdditions::calculateTextSizeWithAvailableWidth(text, 120);
    const QSizeF wide = TextSizeAdditions::calculateTextSizeWithAvailableWidth(text, 1000);
    EXPECT_LE(narrow.width(), 120);
    EXPECT_GT(narrow.height(), wide.height());
    // 5 % over the laid-out lines.
    const QSizeF oneLine = TextSizeAdditions::calculateTextSizeWithAvailableWidth(
        Platform::AttributedString(QStringLiteral("x"), font), 1000);
    EXPECT_NEAR(oneLine.height() / 1.05, std::round(oneLine.height() / 1.05), 1.0);
}

// Each call restarts the 500 ms wait. The calls come at 0, 100 and 200 ms, so nothing has run at
// 699 and the block runs at 700. It does not repeat by itself, but a later call starts a new wait.
TEST(DeferredAction, RunsOnceAfterTheLastOfABurst) {
    // The clock and the counter are declared before the action that uses them, so they outlive it.
    Platform::ManualClock clock;
    int runs = 0;
    DeferredAction action(
        500ms, [&] { ++runs; }, clock);
    action.actionHappened();
    clock.advance(100ms);
    action.actionHappened();
    clock.advance(100ms);
    action.actionHappened();
    clock.advance(499ms);
    EXPECT_EQ(runs, 0);
    clock.advance(1ms);
    EXPECT_EQ(runs, 1);
    clock.advance(2s);
    EXPECT_EQ(runs, 1);
    action.actionHappened();
    clock.advance(500ms);
    EXPECT_EQ(runs, 2);
}
