#include "Common/VistrelCommon/Controls/ShadowPickerView.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"

#include <QCoreApplication>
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

namespace {

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// A picker on a panel of a flat colour, shown, with the events it caused handled.
struct PickerOnPanel {
    PickerOnPanel() {
        QPalette palette = panel.palette();
        palette.setColor(QPalette::Window, kPanel);
        panel.setPalette(palette);
        panel.setAutoFillBackground(true);
        panel.resize(100, 100);
        picker = new ShadowPickerView(QRect(20, 20, 60, 60), &panel);
        panel.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&panel));
        settle();
    }
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // The darkest grey level of the panel's row `y` under the picker's width.
    int darkestInRow(int y) {
        const QImage image = panel.grab().toImage();
        int level = 255;
        for (int x = 25; x < 75; ++x)
            level = std::min(level, qGray(image.pixel(x, y)));
        return level;
    }
    static constexpr QRgb kPanel = qRgb(255, 255, 255);
    QWidget panel;
    ShadowPickerView* picker = nullptr;
};

} // namespace

// The picker casts its own shadow around its frame, outside its bounds: the theme's button
// shadow, which falls one point down.
TEST(ShadowPickerView, CastsItsOwnShadowOutsideItsFrame) {
    PickerOnPanel f;
    ASSERT_TRUE(f.picker->controlShadow());
    EXPECT_EQ(f.picker->controlShadow()->offset(), QPointF(0, -1));
    EXPECT_LT(f.darkestInRow(80), 250) << "the row just below the picker is shadowed";
    EXPECT_EQ(f.darkestInRow(90), 255) << "and the shadow ends soon";

    // A choice casts its shadow until the next redraw gives back the button shadow.
    f.picker->setControlEnabled(true);
    f.picker->clickAtPoint({10, 50});
    EXPECT_EQ(f.picker->controlShadow()->offset(), QPointF(-3, 3));
    f.settle();
    EXPECT_EQ(f.picker->controlShadow()->offset(), QPointF(0, -1));
    EXPECT_LT(f.darkestInRow(80), 250);
}

// Made in code, the picker redraws at a theme change without being told to observe.
TEST(ShadowPickerView, RedrawsWhenTheThemeChanges) {
    PickerOnPanel f;
    PaintCounter counter;
    f.picker->installEventFilter(&counter);
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Dark"));
    f.settle();
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Light"));
    f.settle();
    EXPECT_GE(counter.paints, 2);
}
