// Where the dark bar of the bottom bar puts its centred view.
#include "QuorbitEditor/Tray/TrayButtonBarView.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(TrayButtonBarView, CentresOnWholePointsOutwardFirstAndTruncatedAfter) {
    using R = TrayButtonBarView::Rounding;
    struct Case {
        QSize bar, view;
        R rounding;
        QRect frame;
    };
    const Case cases[] = {
        {{200, 26}, {80, 20}, R::Outward, {60, 3, 80, 20}},
        // Half a point off: outward grows the view by a point, truncation keeps its size.
        {{201, 27}, {80, 20}, R::Outward, {60, 3, 81, 21}},
        {{201, 27}, {80, 20}, R::TruncateOrigin, {60, 3, 80, 20}},
        // A bar narrower than its view: the view overhangs both ends alike.
        {{60, 26}, {81, 20}, R::TruncateOrigin, {-10, 3, 81, 20}},
        {{60, 26}, {81, 20}, R::Outward, {-11, 3, 82, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrayButtonBarView::centredFrame(c.bar, c.view, c.rounding), c.frame)
            << c.bar.width() << "×" << c.bar.height() << " " << c.view.width() << "×"
            << c.view.height();
}

TEST(TrayButtonBarView, KeepsItsViewCentredWhenTheBarOrTheViewChangesSize) {
    TrayButtonBarView bar;
    bar.resize(400, 26);
    auto* view = new QWidget;
    auto* layout = new QHBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new QPushButton(QStringLiteral("100%"), view);
    layout->addWidget(button);
    bar.setCenteredView(view);
    bar.show();
    const auto centred = [&] {
        const QRect frame = view->geometry();
        return std::abs((frame.left() + frame.right() + 1) - bar.width()) <= 1;
    };
    EXPECT_EQ(view->parentWidget(), &bar);
    EXPECT_TRUE(centred());
    bar.resize(733, 26);
    EXPECT_TRUE(centred());
    // A longer title widens the view; it is centred again once its layout has run.
    button->setText(QStringLiteral("a much longer title than before"));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(view->size().width(), view->sizeHint().width());
    EXPECT_TRUE(centred());
    EXPECT_GE(bar.minimumSizeHint().width(), view->sizeHint().width());
    // The bar holds its view weakly.
    delete view;
    EXPECT_EQ(bar.centeredView(), nullptr);
    bar.resize(500, 26);
}
