#include "Common/VistrelCommon/ShadowPickerView.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

TEST(ShadowPickerView, CellsWinOverTheQuadrantsBeneathThem) {
    ShadowPickerView picker(QRect(0, 0, 60, 60));
    struct Case {
        QPointF point; // y-up
        int part;
    } cases[] = {
        {{10, 50}, 0}, {{50, 50}, 1}, {{10, 10}, 2}, {{50, 10}, 3}, {{30, 30}, 4},
        {{30, 50}, 5}, {{10, 30}, 6}, {{50, 30}, 7}, {{30, 10}, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(picker.partIndexAtPoint(c.point), c.part) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(picker.parts()[4].shadow.blurRadius(), 5.0);
    EXPECT_EQ(picker.parts()[4].shadow.offset(), QPointF(0, 0));
    for (int i : {0, 1, 2, 3, 5, 6, 7, 8})
        EXPECT_EQ(picker.parts()[i].shadow.blurRadius(), 2.0);
    EXPECT_EQ(picker.parts()[0].shadow.offset(), QPointF(-3, 3));
}

TEST(ShadowPickerView, ClicksToggleAndOnlyWhileEnabled) {
    ShadowPickerView picker(QRect(0, 0, 60, 60));
    int changes = 0;
    QObject::connect(&picker, &ShadowPickerView::selectedShadowChanged, [&] { ++changes; });
    picker.clickAtPoint({10, 50});
    EXPECT_FALSE(picker.selectedShadow());
    picker.setControlEnabled(true);
    // Qt's y-down click at (10, 10) is the y-up point (10, 50): the top-left cell.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(picker.selectedShadow());
    EXPECT_EQ(picker.selectedShadow()->offset(), QPointF(-3, 3));
    EXPECT_TRUE(picker.parts()[0].isSelected);
    picker.clickAtPoint({10, 50});
    EXPECT_FALSE(picker.selectedShadow());
    EXPECT_FALSE(picker.parts()[0].isSelected);
    EXPECT_EQ(changes, 2);

    // Disabling keeps the selection.
    picker.clickAtPoint({30, 30});
    picker.setControlEnabled(false);
    EXPECT_TRUE(picker.parts()[4].isSelected);
}

TEST(ShadowPickerView, ChoiceMatchesByOffsetAlone) {
    ShadowPickerView picker(QRect(0, 0, 60, 60));
    picker.setDefaultShadowOffset(1);
    picker.generateShadows();
    picker.setSelectedShadow(Platform::Shadow(QPointF(1, -1), 5));
    EXPECT_TRUE(picker.parts()[3].isSelected);
    ASSERT_TRUE(picker.controlShadow());
    picker.setSelectedShadow(Platform::Shadow(QPointF(1, -2), 2));
    for (const ShadowPickerBezierPart& part : picker.parts())
        EXPECT_FALSE(part.isSelected);
    ASSERT_TRUE(picker.selectedShadow());
    EXPECT_EQ(picker.selectedShadow()->offset(), QPointF(1, -2));
    EXPECT_FALSE(picker.controlShadow());

    // Bound as a property: a null value is no shadow.
    picker.setProperty("selectedShadow", QVariant::fromValue(Platform::Shadow(QPointF(0, 1), 2)));
    EXPECT_TRUE(picker.parts()[5].isSelected);
    picker.setProperty("selectedShadow", QVariant());
    EXPECT_FALSE(picker.selectedShadow());
}
