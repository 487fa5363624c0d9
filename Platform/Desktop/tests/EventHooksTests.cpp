/*
 * Checks that hooks on the process-wide instance run once before and once after an outermost input
 * event, and not for an event nested inside it or for one that is not input. The hooks log into a
 * local list, so they must be removed before the test returns.
 */
#include "Platform/Core/EventHooks.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "TestSupport/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Sends a second input event from inside the first, as a synthesised event would be.
class NestingWidget : public QWidget {
public:
    // Cleared before the nested event is sent, so a widget nests for one press only.
    bool nestOnce = false;

protected:
    void mousePressEvent(QMouseEvent*) override {
        if (nestOnce) {
            nestOnce = false;
            QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
            QApplication::sendEvent(this, &key);
        }
    }
};

} // namespace

TEST(EventHooks, RunOnceAroundEachOutermostInputEvent) {
    QStringList calls;
    auto before = Platform::EventHooks::instance().addBeforeEvent(
        [&](const QEvent& e) { calls << QStringLiteral("before %1").arg(int(e.type())); });
    auto after = Platform::EventHooks::instance().addAfterEvent([&](const QEvent& e) {
        // The dispatch already counts as finished when an after-hook runs.
        EXPECT_TRUE(Platform::EventHooks::isDispatchingEvent() == false);
        calls << QStringLiteral("after %1").arg(int(e.type()));
    });
    NestingWidget widget;
    widget.nestOnce = true;
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    const int pressType = int(QEvent::MouseButtonPress);
    // Two entries, not four: the key press sent from inside the mouse press adds none.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("before %1").arg(pressType),
                                  QStringLiteral("after %1").arg(pressType)}));

    calls.clear();
    QEvent paint(QEvent::UpdateRequest);
    QApplication::sendEvent(&widget, &paint);
    EXPECT_TRUE(calls.isEmpty()) << "only input events run the hooks";

    // The same press that ran the hooks above must now leave the list empty.
    before.remove();
    after.remove();
    QApplication::sendEvent(&widget, &press);
    EXPECT_TRUE(calls.isEmpty());
}
