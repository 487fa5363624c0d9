// Open menus over a fake window list and accessibility tree: their order, the opener and
// where each piece goes in the composed picture.
#include "Libraries/KRVRegionSelection/MenuCreator.h"
#include "Libraries/KRVRegionSelection/RectHelpers.h"
#include "Libraries/KRVRegionSelection/RegionSelectorController.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTree.h"
#include "Platform/Display/tests/FakeDisplay.h"

#include <gtest/gtest.h>

using namespace Platform::Accessibility;

namespace {

constexpr qint64 kPid = 4321;
// At 800 points high and scale 1, flipping turns a rectangle's y into 800 - y - height, and pixels
// equal points.
const Platform::ScreenInfo kScreen{1, QStringLiteral("ONE"), QRectF(0, 0, 1000, 800),
                                   QRectF(0, 0, 1000, 800), 1};

// A program window with a menu bar holding "File" (whose text is a label of its own) and
// "Edit", a push button, and a panel nested four and five deep under two more buttons.
struct Program {
    FakeAccessibilityTree tree;
    Element app, frame, bar, file, edit, button, four, five;
    Program() {
        app = tree.addApplication(QStringLiteral("Notes"), kPid);
        frame = tree.add(app, {Role::Frame, {}, QRect(0, 0, 600, 400)});
        bar = tree.add(frame, {Role::MenuBar, {}, QRect(0, 0, 600, 20)});
        file = tree.add(bar, {Role::MenuItem, QStringLiteral("File"), QRect(5, 0, 40, 20)});
        // The label has the same rectangle as its menu item, so a lookup by position can land on
        // the label and has to climb one parent to reach "File".
        tree.add(file, {Role::Label, QStringLiteral("File"), QRect(5, 0, 40, 20)});
        edit = tree.add(bar, {Role::MenuItem, QStringLiteral("Edit"), QRect(50, 0, 40, 20)});
        button = tree.add(frame, {Role::PushButton, {}, QRect(100, 50, 60, 20)});
        // `four` keeps the button while `parent` walks down. The panels all share the button's
        // rectangle, so a lookup at that place can reach the deepest one, p4, and then climb p3,
        // p2, p1 and the button: four steps.
        Element parent = four = tree.add(frame, {Role::PushButton, {}, QRect(200, 50, 60, 20)});
        for (int i = 0; i < 4; ++i)
            parent = tree.add(parent, {Role::Panel, {}, QRect(200, 50, 60, 20)});
        // One panel more than above puts this button five steps from the deepest panel, just past
        // the limit.
        parent = five = tree.add(frame, {Role::ToggleButton, {}, QRect(300, 50, 60, 20)});
        for (int i = 0; i < 5; ++i)
            parent = tree.add(parent, {Role::Panel, {}, QRect(300, 50, 60, 20)});
    }
};

// A menu record whose top-left corner lies at `topLeft` (top-left points).
WindowInfoRef menuAt(qint32 id, QPointF topLeft, QSizeF size = QSizeF(120, 90)) {
    auto info = std::make_shared<WindowInfo>();
    info->setWindowID(id);
    info->setWindowLevel(WindowInfo::kMenuLevel);
    info->setOwnerPID(qint32(kPid));
    // Window records use y-up points, so the corner is flipped here: a 120 x 90 menu at (5, 20)
    // gets y = 800 - 20 - 90 = 690.
    info->setFrame(RectHelpers::flippedRect(QRectF(topLeft, size), {kScreen}));
    return info;
}

QImage filled(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

} // namespace

TEST(MenuCreator, TheOpenerIsTheMenuBarItemOrButtonJustAtTheMenusCornerWithinFourParents) {
    Program program;
    struct Case {
        const char* what;
        // In the cases with an opener, the menu's top edge is the opener's bottom edge. "File"
        // covers y 0 to 20 and its menu starts at 20, so the corner itself is already outside the
        // item and the lookup has to reach a little beyond it.
        QPointF menuTopLeft;
        // Empty means that no opener may be found, which the lookup reports as an element that
        // tests false.
        std::optional<Element> opener;
    } cases[] = {
        {"a menu-bar item, answered through its own label", QPointF(5, 20), program.file},
        {"the other item", QPointF(50, 20), program.edit},
        {"a push button above the menu", QPointF(100, 70), program.button},
        {"a button four parents up", QPointF(200, 70), program.four},
        {"a button five parents up is too far", QPointF(300, 70), std::nullopt},
        {"a contextual menu over the window's body", QPointF(400, 200), std::nullopt},
        {"a menu over nothing of the program", QPointF(800, 600), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Element found = MenuCreator::copyMenuSourceWithPid(
            program.tree, kPid, QRectF(c.menuTopLeft, QSizeF(120, 90)));
        if (c.opener)
            EXPECT_EQ(found, *c.opener);
        else
            EXPECT_FALSE(found);
    }
}

TEST(MenuCreator, MenusComeBackMostFirstAndOnlyTheFirstWithAnOpenerIsTheRoot) {
    Program program;
    Platform::Display::FakeWindowServer server;
    // An ordinary window without the menu level. It goes through the same list and must not come
    // back as a menu, hence three results from four records.
    auto normal = std::make_shared<WindowInfo>();
    normal->setWindowID(9);
    normal->setFrame(QRectF(0, 400, 600, 400));
    struct Case {
        const char* what;
        QPointF first;  // the back-most menu's corner
        int root;       // index of the root among the three menus
        // The union of the three 120 x 90 menus and the root's opener. In the first case, it runs
        // from x = 5 to 300 + 120 = 420 and from y = 0, the top of "File", to 300 + 90 = 390,
        // which gives 415 x 390. In the second, it runs from "Edit" at 50 to 400 + 120 = 520,
        // which gives 470.
        QRectF outline; // top-left points
    } cases[] = {
        {"File, its submenu and the submenu's submenu", QPointF(5, 20), 0, QRectF(5, 0, 415, 390)},
        {"a contextual menu first: the next menu looks again", QPointF(400, 200), 1,
         QRectF(50, 0, 470, 390)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Front-most first, as the window list comes; the second menu opens below "Edit".
        const QList<WindowInfoRef> infos{menuAt(13, QPointF(300, 300)), menuAt(12, QPointF(50, 20)),
                                         menuAt(11, c.first), normal};
        // Pictures are keyed by window ID, so the second pass replaces those of the first. The
        // server lives outside the loop because the checks after it still use picture 11.
        for (const WindowInfoRef& info : infos)
            server.images.insert(quint32(info->windowID()),
                                 {Platform::Display::WindowImage::Status::Ok,
                                  filled(info->frame().size().toSize(), Qt::white)});
        MenuCreator::Sources sources;
        sources.windowServer = &server;
        sources.accessibility = &program.tree;
        sources.screens = {kScreen};
        // Supplies the opener's picture at the size of the rectangle asked for; the 40 x 20 check
        // further down shows that the opener's own rectangle was requested.
        sources.screenPicture = [](const QRectF& rect) {
            return filled(rect.size().toSize(), Qt::blue);
        };
        const QList<MenuRef> menus = MenuCreator::menusFromWindowInfos(infos, sources);
        ASSERT_EQ(menus.size(), 3);
        // The input is front-most first and the result is back-most first, so 11 leads and 13 ends
        // the list.
        EXPECT_EQ(menus[0]->windowInfo()->windowID(), 11);
        EXPECT_EQ(menus[2]->windowInfo()->windowID(), 13);
        for (int i = 0; i < 3; ++i) {
            // In the first case, menu 12 also sits right below "Edit", yet it must not be a root,
            // because menu 11 has already found its opener.
            EXPECT_EQ(menus[i]->isRoot(), i == c.root) << i;
            // The pictures are exactly as large as the windows and the scale is 1, so the composed
            // frame is just the flipped window frame.
            EXPECT_EQ(menus[i]->frameWithShadow(),
                      RectHelpers::flippedRect(menus[i]->frame(), {kScreen}));
        }
        const MenuRef& root = menus[c.root];
        const QRectF opener = c.root == 0 ? QRectF(5, 0, 40, 20) : QRectF(50, 0, 40, 20);
        EXPECT_EQ(root->sourceFrameWithShadow(), opener);
        // The two frames describe the same opener in different systems: (5, 0) counted from the
        // top is (5, 780) in y-up points, as 800 - 0 - 20 = 780.
        EXPECT_EQ(root->sourceFrame(), RectHelpers::flippedRect(opener, {kScreen}));
        EXPECT_EQ(root->sourceImageWithShadow().size(), QSize(40, 20));
        // The outline the overlay offers: the menus and the root's opener.
        EXPECT_EQ(RegionSelectorController::createPathFromMenus(menus).boundingRect(),
                  RectHelpers::flippedRect(c.outline, {kScreen}));
    }
    // Without accessibility there is no opener and no root.
    MenuCreator::Sources bare;
    // `accessibility` is left unset, so menu 11, which was a root when placed under "File" above,
    // is now an ordinary menu.
    bare.windowServer = &server;
    bare.screens = {kScreen};
    for (const MenuRef& menu :
         MenuCreator::menusFromWindowInfos({menuAt(11, QPointF(5, 20))}, bare))
        EXPECT_FALSE(menu->isRoot());
    // The server still holds a picture for this window, so it is the window's level that keeps it
    // out.
    EXPECT_TRUE(MenuCreator::menusFromWindowInfos({normal}, bare).isEmpty());
}

TEST(MenuCreator, PiecesTakeTheirPixelPlacesAndTheOpenerMeetsAShadowedMenusEdge) {
    const QList<Platform::ScreenInfo> screens{
        Platform::ScreenInfo{1, QStringLiteral("A"), QRectF(0, 0, 500, 400), QRectF(0, 0, 500, 400),
                             2},
        Platform::ScreenInfo{2, QStringLiteral("B"), QRectF(500, 0, 500, 400),
                             QRectF(500, 0, 500, 400), 2}};
    struct Case {
        const char* what;
        QRectF frameTopLeft; // points
        // The picture's size against the frame's shows the shadow. A 100 x 50 point frame at scale
        // 2 is 200 x 100 pixels; a picture of 240 x 140 has 40 more each way, 20 per side, so the
        // menu starts at (200 - 20, 60 - 20) = (180, 40).
        QSize image;
        QRectF menuPixels;
        // How many pixels the opener moves up from its plain scaled place. In the shadow case, its
        // top is 10 points, or 20 pixels, and ends at 20 - 12 = 8.
        qreal openerUp;
    } cases[] = {
        {"no shadow: the frame in pixels", QRectF(100, 30, 100, 50), QSize(200, 100),
         QRectF(200, 60, 200, 100), 0},
        {"40 pixels of shadow: the opener 12 up", QRectF(100, 30, 100, 50), QSize(240, 140),
         QRectF(180, 40, 240, 140), 12},
        {"across a screen edge: kept in points", QRectF(450, 30, 100, 50), QSize(100, 50),
         QRectF(450, 30, 100, 50), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRectF frame = RectHelpers::flippedRect(c.frameTopLeft, screens);
        // The opener is 40 x 20 points and rests directly on the menu's top edge.
        const QRectF openerTopLeft(c.frameTopLeft.x(), c.frameTopLeft.y() - 20, 40, 20);
        const Menu menu(filled(c.image, Qt::white), frame, filled(QSize(80, 40), Qt::blue),
                        RectHelpers::flippedRect(openerTopLeft, screens), nullptr, screens);
        EXPECT_TRUE(menu.isRoot());
        EXPECT_EQ(menu.frameWithShadow(), c.menuPixels);
        // Equal widths in pixels and points mean that the menu stayed in points, as it does when
        // it runs from 450 to 550 across the edge at 500; otherwise both screens have scale 2. The
        // opener must use the same unit as its menu.
        const qreal scale = c.menuPixels.width() == c.frameTopLeft.width() ? 1 : 2;
        EXPECT_EQ(menu.sourceFrameWithShadow(),
                  QRectF(openerTopLeft.x() * scale, openerTopLeft.y() * scale - c.openerUp,
                         40 * scale, 20 * scale));
    }
    // No opener picture, or an empty opener rectangle: not the root.
    EXPECT_FALSE(Menu(filled(QSize(10, 10), Qt::white), QRectF(0, 0, 10, 10), QImage(), QRectF(),
                      nullptr, screens)
                     .isRoot());
    // Here there is an opener picture, so the empty rectangle alone is enough to deny the root.
    EXPECT_FALSE(Menu(filled(QSize(10, 10), Qt::white), QRectF(0, 0, 10, 10),
                      filled(QSize(4, 4), Qt::blue), QRectF(), nullptr, screens)
                     .isRoot());
}
