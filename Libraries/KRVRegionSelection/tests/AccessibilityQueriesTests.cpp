// The accessibility lookups over a fake tree: the program-specific rules, the scroll
// directions, the crops, and what nothing gives.
#include "Libraries/KRVRegionSelection/AccessibilityQueries.h"
#include "Libraries/KRVRegionSelection/WindowInfo.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTree.h"
#include "Platform/Display/tests/FakeDisplay.h"

#include <gtest/gtest.h>

using namespace Platform::Accessibility;
using Node = FakeAccessibilityTree::Node;

namespace {

// Every fake program here runs under this process ID; the activation test tells its windows from
// those of another program by it.
constexpr qint64 kPid = 321;

// A bar with this range counts as able to scroll in the direction tests, while one with the range
// of fits() has nowhere to go.
ValueRange scrolls() {
    return {0, 100, 0};
}
ValueRange fits() {
    return {0, 0, 0};
}

// A program with one window holding a scroll pane: a document inside, a vertical bar at the
// right edge and a horizontal one at the bottom.
struct Program {
    FakeAccessibilityTree tree;
    Element app, window, pane, document, cell, vertical, horizontal;

    // The parts fill the pane exactly: it spans x 10 to 510 and y 20 to 420, the bars are 14 thick
    // and start at x = 496 and y = 406, and the document takes the remaining 486 by 386. The crop
    // test counts on these numbers. By default only the vertical bar can scroll; passing
    // std::nullopt gives a bar without a value.
    explicit Program(const QString& name, std::optional<ValueRange> verticalRange = scrolls(),
                     std::optional<ValueRange> horizontalRange = fits(),
                     Role paneRole = Role::ScrollPane) {
        app = tree.addApplication(name, kPid);
        window = tree.add(app, {Role::Frame, QStringLiteral("Doc"), QRect(0, 0, 800, 600)});
        pane = tree.add(window, {paneRole, {}, QRect(10, 20, 500, 400)});
        document = tree.add(pane, {Role::DocumentWeb, {}, QRect(10, 20, 486, 386)});
        cell = tree.add(document, {Role::Label, QStringLiteral("cell"), QRect(20, 30, 50, 20)});
        vertical = tree.add(
            pane,
            {Role::ScrollBar, {}, QRect(496, 20, 14, 386), Showing | Vertical, verticalRange});
        horizontal = tree.add(
            pane,
            {Role::ScrollBar, {}, QRect(10, 406, 486, 14), Showing | Horizontal, horizontalRange});
    }
};

} // namespace

// The table pins down how loosely names match. Letter case never matters, and Chrome is known
// under several names, but "mail" has to be the whole name: neither "Thunder Mail" nor "Mailer"
// counts.
TEST(AccessibilityQueries, SpecialCaseByProgramNameIgnoringLetterCaseOnly) {
    struct Case {
        const char* name;
        SpecialCaseApp code;
    } cases[] = {
        {"Excel", SpecialCaseApp::Excel},
        {"EXCEL", SpecialCaseApp::Excel},
        {"word", SpecialCaseApp::Word},
        {"mail", SpecialCaseApp::Mail},
        {"MAIL", SpecialCaseApp::Mail},
        {"Thunder Mail", SpecialCaseApp::None},
        {"Mailer", SpecialCaseApp::None},
        {"Chrome", SpecialCaseApp::Chrome},
        {"Google Chrome", SpecialCaseApp::Chrome},
        {"chromium", SpecialCaseApp::Chrome},
        {"itunes", SpecialCaseApp::ITunes},
        {"Xcode", SpecialCaseApp::Xcode},
        {"PatternWindow", SpecialCaseApp::None},
        {"", SpecialCaseApp::None},
    };
    for (const Case& c : cases) {
        Program program(QString::fromLatin1(c.name));
        AccessibilityQueries ax(program.tree);
        // The question is asked of the cell, four levels below the application, so the program's
        // name has to be found from deep inside the tree.
        EXPECT_EQ(ax.specialCaseForElement(program.cell), c.code) << c.name;
    }
}

// The first two rows carry the rule: with both bars present, children of the vertical bar change
// nothing, and a horizontal bar without children is enough for the special case. The last two rows
// take the horizontal bar away, and the vertical one decides in the same manner.
TEST(AccessibilityQueries, SafariWithoutScrollBarInfoIsDecidedByTheHorizontalBarWhenThereIsOne) {
    // The horizontal bar decides when it exists; children of a bar are its "info".
    struct Case {
        bool verticalHasChildren, horizontalHasChildren, withHorizontal;
        SpecialCaseApp code;
    } cases[] = {
        {false, true, true, SpecialCaseApp::None},
        {true, false, true, SpecialCaseApp::SafariNoScrollBarInfo},
        {false, false, false, SpecialCaseApp::SafariNoScrollBarInfo},
        {true, false, false, SpecialCaseApp::None},
    };
    for (const Case& c : cases) {
        Program program(QStringLiteral("safari"));
        // Without a horizontal bar there is nothing to hang a child on, so the
        // horizontalHasChildren column has no effect in those rows.
        if (!c.withHorizontal)
            program.tree.remove(program.horizontal);
        else if (c.horizontalHasChildren)
            program.tree.add(program.horizontal, {Role::PushButton, {}, QRect(10, 406, 14, 14)});
        if (c.verticalHasChildren)
            program.tree.add(program.vertical, {Role::PushButton, {}, QRect(496, 20, 14, 14)});
        AccessibilityQueries ax(program.tree);
        // The three flags in the message identify the failing row.
        EXPECT_EQ(ax.specialCaseForElement(program.pane), c.code)
            << c.verticalHasChildren << c.horizontalHasChildren << c.withHorizontal;
    }
}

// The same tree is built under two program names, so a different answer can only come from the
// name. From the text in the inner frame, Safari climbs on to the outermost scroll area, while an
// ordinary program stops at the nearest one.
TEST(AccessibilityQueries, ScrollAreaUnderTheCursorByProgram) {
    // An outer page scroll area around an inner frame's scroll area.
    for (const char* name : {"Safari", "Viewer"}) {
        FakeAccessibilityTree tree;
        const Element app = tree.addApplication(QString::fromLatin1(name), kPid);
        const Element window = tree.add(app, {Role::Frame, {}, QRect(0, 0, 800, 600)});
        const Element outer = tree.add(window, {Role::ScrollPane, {}, QRect(0, 0, 800, 600)});
        const Element inner = tree.add(outer, {Role::ScrollPane, {}, QRect(100, 100, 300, 300)});
        const Element text = tree.add(inner, {Role::Label, {}, QRect(110, 110, 30, 10)});
        // This button hangs directly on the window, so no scroll area lies among its ancestors.
        const Element loose = tree.add(window, {Role::PushButton, {}, QRect(700, 10, 30, 10)});
        AccessibilityQueries ax(tree);
        const bool safari = QLatin1String(name) == QLatin1String("Safari");
        EXPECT_EQ(ax.getCurrentScrollableUIElementForWindowInfo(nullptr, text),
                  safari ? outer : inner)
            << name;
        // Outside every scroll area: Safari keeps the element itself, others find nothing.
        EXPECT_EQ(ax.getCurrentScrollableUIElementForWindowInfo(nullptr, loose),
                  safari ? loose : Element{})
            << name;
    }
}

// Three reasons to give up early are checked: a window at menu level, a null element and a
// callback that returns true. Each has to be noticed before the tree is asked anything, which the
// lookup counter shows.
TEST(AccessibilityQueries, MenuWindowAndNullElementGiveNothingWithoutALookup) {
    Program program(QStringLiteral("Viewer"));
    AccessibilityQueries ax(program.tree);
    WindowInfo menu;
    menu.setWindowLevel(WindowInfo::kMenuLevel);
    // The counter is read after the queries object is built, so anything its construction may look
    // up is not counted.
    const int before = program.tree.lookups();
    EXPECT_TRUE(ax.getCurrentScrollableUIElementForWindowInfo(&menu, program.cell).isNull());
    EXPECT_TRUE(ax.getCurrentScrollableUIElementForWindowInfo(nullptr, {}).isNull());
    EXPECT_TRUE(ax.getCurrentScrollableUIElementForWindowInfo(nullptr, program.cell, [] {
                      return true;
                  }).isNull());
    EXPECT_EQ(program.tree.lookups(), before);
    // The counterpart to the menu: a window info at its default level lets the search through to
    // the pane, so it is the level that stops it and not the mere presence of an info.
    WindowInfo plain;
    EXPECT_EQ(ax.getCurrentScrollableUIElementForWindowInfo(&plain, program.cell), program.pane);
}

// For Excel the target is an ancestor titled "Content Area", here a table and not a scroll pane.
// The cell lies inside it; the ribbon button is its sibling, has no such ancestor and so yields
// nothing.
TEST(AccessibilityQueries, ExcelFindsTheNearestContentArea) {
    FakeAccessibilityTree tree;
    const Element app = tree.addApplication(QStringLiteral("Excel"), kPid);
    const Element window = tree.add(app, {Role::Frame, {}, QRect(0, 0, 800, 600)});
    const Element content =
        tree.add(window, {Role::Table, QStringLiteral("Content Area"), QRect(0, 50, 800, 550)});
    const Element cell =
        tree.add(content, {Role::Label, QStringLiteral("A1"), QRect(0, 50, 60, 20)});
    const Element ribbon =
        tree.add(window, {Role::PushButton, QStringLiteral("Bold"), QRect(0, 0, 20, 20)});
    AccessibilityQueries ax(tree);
    EXPECT_EQ(ax.getCurrentScrollableUIElementForWindowInfo(nullptr, cell), content);
    EXPECT_TRUE(ax.getCurrentScrollableUIElementForWindowInfo(nullptr, ribbon).isNull());
    // The tree holds no scroll bar at all, for which the plain rule would give 0; Excel's content
    // area is still reported as scrolling both ways, 1 + 2 = 3.
    EXPECT_EQ(ScrollDirectionHelpers::possibleScrollDirectionOfScrollArea(ax, content), 3);
}

// Both limits are exclusive. A gap of 1 passes and one of 2 fails; 340 of 400 is 85 % and passes,
// while 320 is exactly 80 % and fails. The last row has the page reach one pixel past the bar's
// left edge, so the distance counts in either direction.
TEST(AccessibilityQueries, WordTakesTheDocumentBesideItsParentsVerticalBar) {
    // Bar 400 high at x = 500; the document's right edge `gap` pixels from it (extents on the
    // bus are whole pixels), `height` high: within 2 and above 80 % is taken.
    struct Case {
        int gap, height;
        bool taken;
    } cases[] = {{1, 340, true}, {2, 340, false}, {1, 320, false}, {0, 400, true}, {-1, 340, true}};
    for (const Case& c : cases) {
        FakeAccessibilityTree tree;
        const Element app = tree.addApplication(QStringLiteral("Word"), kPid);
        const Element window = tree.add(app, {Role::Frame, {}, QRect(0, 0, 800, 600)});
        const Element holder = tree.add(window, {Role::Panel, {}, QRect(0, 0, 514, 400)});
        // The bar is a sibling of the page, not its child, because the rule looks for it in the
        // page's parent.
        tree.add(holder,
                 {Role::ScrollBar, {}, QRect(500, 0, 14, 400), Showing | Vertical, scrolls()});
        // The width sets the gap: with a gap of 1 the page ends at x = 499, one pixel short of the
        // bar at 500.
        const Element page =
            tree.add(holder, {Role::Other, {}, QRect(0, 0, 500 - c.gap, c.height)});
        const Element word = tree.add(page, {Role::Label, {}, QRect(10, 10, 20, 10)});
        AccessibilityQueries ax(tree);
        // The search starts at the element under the pointer and climbs to the page.
        EXPECT_EQ(ax.scrollAreaForWordWithElement(page).isNull(), !c.taken)
            << c.gap << " " << c.height;
        // The general search has to agree with the Word helper in every row, including giving a
        // null element when the page is refused.
        EXPECT_EQ(ax.getCurrentScrollableUIElementForWindowInfo(nullptr, page),
                  c.taken ? page : Element{})
            << c.gap << " " << c.height;
        (void)word;
    }
}

// Two programs with rules of their own, each in its own tree. Mail prefers the outer of two nested
// scroll areas; Xcode accepts a parent that holds a scroll bar even though its role is a plain
// panel.
TEST(AccessibilityQueries, XcodeAndMailRules) {
    FakeAccessibilityTree tree;
    const Element app = tree.addApplication(QStringLiteral("Mail"), kPid);
    const Element window = tree.add(app, {Role::Frame, {}, QRect(0, 0, 800, 600)});
    const Element outer = tree.add(window, {Role::ScrollPane, {}, QRect(0, 0, 800, 600)});
    const Element inner = tree.add(outer, {Role::ScrollPane, {}, QRect(0, 0, 800, 300)});
    const Element text = tree.add(inner, {Role::Label, {}, QRect(10, 10, 30, 10)});
    AccessibilityQueries ax(tree);
    // A scroll area directly inside another gives way to the outer one.
    EXPECT_EQ(ax.getCurrentScrollableUIElementForWindowInfo(nullptr, text), outer);

    // The source view's parent holds a vertical bar, so that parent is the answer. The other
    // element's parent is the window, which has no bar among its direct children, so nothing is
    // found.
    FakeAccessibilityTree xcode;
    const Element xapp = xcode.addApplication(QStringLiteral("Xcode"), kPid);
    const Element xwindow = xcode.add(xapp, {Role::Frame, {}, QRect(0, 0, 800, 600)});
    const Element editor = xcode.add(xwindow, {Role::Panel, {}, QRect(0, 0, 600, 600)});
    xcode.add(editor, {Role::ScrollBar, {}, QRect(586, 0, 14, 600), Showing | Vertical, scrolls()});
    const Element source = xcode.add(editor, {Role::Other, {}, QRect(0, 0, 586, 600)});
    const Element other = xcode.add(xwindow, {Role::Other, {}, QRect(600, 0, 200, 600)});
    AccessibilityQueries xax(xcode);
    EXPECT_EQ(xax.getCurrentScrollableUIElementForWindowInfo(nullptr, source), editor);
    EXPECT_TRUE(xax.getCurrentScrollableUIElementForWindowInfo(nullptr, other).isNull());
}

// The result adds 1 for a vertical bar that can move and 2 for a horizontal one, so both give 3. A
// bar that is there but has no room to move counts the same as one that was removed.
TEST(ScrollDirectionHelpers, PlainRuleReadsWhichBarsCanScroll) {
    struct Case {
        std::optional<ValueRange> vertical, horizontal;
        bool keepVertical, keepHorizontal;
        qint32 direction;
    } cases[] = {
        {scrolls(), scrolls(), true, true, 3},    {scrolls(), fits(), true, true, 1},
        {fits(), scrolls(), true, true, 2},       {fits(), fits(), true, true, 0},
        {std::nullopt, scrolls(), true, true, 2}, // a bar without a value cannot scroll
        {scrolls(), scrolls(), false, true, 2},   {scrolls(), scrolls(), false, false, 0},
    };
    for (const Case& c : cases) {
        Program program(QStringLiteral("Viewer"), c.vertical, c.horizontal);
        // Removing a bar differs from giving it the range of fits(): the last two rows have ranges
        // that could scroll, so only the missing bars can lower the result.
        if (!c.keepVertical)
            program.tree.remove(program.vertical);
        if (!c.keepHorizontal)
            program.tree.remove(program.horizontal);
        AccessibilityQueries ax(program.tree);
        // The message is the index of the row, counted from 0.
        EXPECT_EQ(ScrollDirectionHelpers::possibleScrollDirectionOfScrollArea(ax, program.pane),
                  c.direction)
            << int(&c - cases);
    }
}

// Programs whose answer departs from the plain rule. Both Chromium bars have no room to move,
// which would plainly give 0, yet the expected value is 4, outside the sums of 1 and 2.
TEST(ScrollDirectionHelpers, ProgramRules) {
    {
        Program chrome(QStringLiteral("Chromium"), fits(), fits());
        AccessibilityQueries ax(chrome.tree);
        EXPECT_EQ(ScrollDirectionHelpers::possibleScrollDirectionOfScrollArea(ax, chrome.pane), 4);
    }
    // Safari without bar info: a page that fits gives 0 even with bars; a taller one by the bars.
    for (const auto& [pageHeight, expected] : {std::pair{386, 0}, std::pair{2000, 3}}) {
        FakeAccessibilityTree tree;
        const Element app = tree.addApplication(QStringLiteral("Safari"), kPid);
        const Element window = tree.add(app, {Role::Frame, {}, QRect(0, 0, 800, 600)});
        const Element pane = tree.add(window, {Role::ScrollPane, {}, QRect(0, 0, 500, 400)});
        tree.add(pane, {Role::DocumentWeb, {}, QRect(0, 0, 486, pageHeight)});
        tree.add(pane, {Role::ScrollBar, {}, QRect(486, 0, 14, 386), Showing | Vertical, fits()});
        tree.add(pane, {Role::ScrollBar, {}, QRect(0, 386, 486, 14), Showing | Horizontal, fits()});
        AccessibilityQueries ax(tree);
        // Checks the setup first: neither bar has children, so the special case has to apply, or
        // the direction below would come from another rule.
        ASSERT_EQ(ax.specialCaseForElement(pane), SpecialCaseApp::SafariNoScrollBarInfo);
        EXPECT_EQ(ScrollDirectionHelpers::possibleScrollDirectionOfScrollArea(ax, pane), expected)
            << pageHeight;
    }
}

// Roles alone say little here, since window, area, viewport and container are all fillers. The
// window is known although it is no frame, and the area although its bar is a grandchild. The
// container holds the bar directly but must not be taken for the scroll area.
TEST(AccessibilityQueries, QtScrollAreaIsAFillerHoldingItsBarsInAContainer) {
    // The shape Qt's bridge gives a QScrollArea: no scroll pane, no orientation states.
    FakeAccessibilityTree tree;
    const Element app = tree.addApplication(QStringLiteral("PatternWindow"), kPid);
    const Element window =
        tree.add(app, {Role::Filler, QStringLiteral("Pattern"), QRect(100, 100, 300, 400)});
    const Element area = tree.add(window, {Role::Filler, {}, QRect(100, 300, 300, 200)});
    const Element viewport = tree.add(area, {Role::Filler, {}, QRect(101, 301, 284, 198)});
    const Element text = tree.add(viewport, {Role::Label, {}, QRect(101, 301, 50, 3000)});
    const Element container = tree.add(area, {Role::Filler, {}, QRect(385, 301, 14, 198)});
    // The state carries no Vertical flag, yet the bar, 14 wide and 198 high, has to be returned as
    // the vertical one and not as the horizontal one.
    const Element bar =
        tree.add(container, {Role::ScrollBar, {}, QRect(385, 301, 14, 198), Showing, scrolls()});
    AccessibilityQueries ax(tree);
    EXPECT_TRUE(ax.isWindowElement(window));
    EXPECT_EQ(ax.parentWindowForElement(text), window);
    EXPECT_EQ(ax.getCurrentScrollableUIElementForWindowInfo(nullptr, text), area);
    EXPECT_FALSE(ax.isElementScrollArea(container));
    // Starting from the bar itself has to pass over its container and reach the same area as the
    // text does.
    EXPECT_EQ(ax.getCurrentScrollableUIElementForWindowInfo(nullptr, bar), area);
    EXPECT_EQ(ax.copyScrollbarOfArea(area, true), bar);
    EXPECT_TRUE(ax.copyScrollbarOfArea(area, false).isNull());
    EXPECT_EQ(ScrollDirectionHelpers::possibleScrollDirectionOfScrollArea(ax, area), 1);

    // A frameless area: its bar as high as the area itself, its container the bar's size.
    const Element frameless = tree.add(window, {Role::Filler, {}, QRect(100, 100, 300, 200)});
    const Element inside = tree.add(frameless, {Role::Filler, {}, QRect(100, 100, 285, 200)});
    const Element page = tree.add(inside, {Role::Filler, {}, QRect(100, 100, 285, 3000)});
    const Element holder = tree.add(frameless, {Role::Filler, {}, QRect(385, 100, 15, 200)});
    tree.add(holder, {Role::ScrollBar, {}, QRect(385, 100, 15, 200), Showing, scrolls()});
    EXPECT_EQ(ax.getCurrentScrollableUIElementForWindowInfo(nullptr, page), frameless);
    EXPECT_FALSE(ax.isElementScrollArea(holder));
    // What it shows is its viewport, within the area; an area of bars alone loses their room.
    EXPECT_EQ(ax.viewportOfScrollArea(frameless), QRectF(100, 100, 285, 200));
    EXPECT_EQ(ax.viewportOfScrollArea(area), QRectF(101, 301, 284, 198));

    // Bars laid over the content, as GTK's: the viewport ends where they begin.
    const Element overlaid = tree.add(window, {Role::ScrollPane, {}, QRect(100, 100, 300, 200)});
    tree.add(overlaid, {Role::Other, {}, QRect(100, 100, 300, 200)});
    tree.add(overlaid,
             {Role::ScrollBar, {}, QRect(388, 100, 12, 200), Showing | Vertical, scrolls()});
    tree.add(overlaid,
             {Role::ScrollBar, {}, QRect(100, 290, 288, 10), Showing | Horizontal, scrolls()});
    EXPECT_EQ(ax.viewportOfScrollArea(overlaid), QRectF(100, 100, 288, 190));
}

TEST(AccessibilityQueries, CropsAndAttributes) {
    Program program(QStringLiteral("Viewer"));
    AccessibilityQueries ax(program.tree);
    const QRectF area(10, 20, 500, 400);
    // Both bars are 14 thick, so the width drops from 500 to 486 and the height from 400 to 386;
    // the top left corner stays.
    EXPECT_EQ(ax.cropScrollbarsFromRect(area, program.pane), QRectF(10, 20, 486, 386));

    // A header equal to the rectangle leaves it; one across its top moves the top edge down.
    const Element header =
        program.tree.add(program.document, {Role::ColumnHeader, {}, QRect(10, 20, 486, 24)});
    EXPECT_EQ(ax.cropHeadersAndFootersFromRect(area, program.pane), QRectF(10, 44, 500, 376));
    EXPECT_EQ(ax.cropHeadersAndFootersFromRect(QRectF(10, 20, 486, 24), program.pane),
              QRectF(10, 20, 486, 24));
    // The header goes first, so that the next crop shows the effect of the ruler alone: 30 wide at
    // the left edge, it moves x from 10 to 40 and cuts the width from 500 to 470.
    program.tree.remove(header);
    program.tree.add(program.pane, {Role::Ruler, {}, QRect(10, 20, 30, 400), Showing | Vertical});
    EXPECT_EQ(ax.cropHeadersAndFootersFromRect(area, program.pane), QRectF(40, 20, 470, 400));

    EXPECT_EQ(ax.sizeOfElement(program.pane), QSizeF(500, 400));
    EXPECT_EQ(ax.positionOfScrollbar(program.vertical), 0.0f);
    EXPECT_EQ(ax.titleForElement(program.cell), QStringLiteral("cell"));
    EXPECT_TRUE(ax.elementHasParentWindow(program.cell));
    EXPECT_TRUE(ax.isElementEnabled(program.cell));
    EXPECT_TRUE(ax.childrenAvailableForElement(program.pane));

    // Nothing, and an element of a program that quit, give nothing.
    const Element gone = program.cell;
    program.tree.remove(gone);
    for (const Element& nothing : {Element{}, gone}) {
        EXPECT_EQ(ax.roleForElement(nothing), Role::Unknown);
        EXPECT_TRUE(ax.titleForElement(nothing).isEmpty());
        EXPECT_TRUE(ax.sizeOfElement(nothing).isEmpty());
        EXPECT_TRUE(ax.rectOfElement(nothing, false).isNull());
        EXPECT_FALSE(ax.elementHasParentWindow(nothing));
        EXPECT_TRUE(ax.applicationNameForElement(nothing).isEmpty());
        EXPECT_EQ(ax.specialCaseForElement(nothing), SpecialCaseApp::None);
        EXPECT_EQ(ax.positionOfScrollbar(nothing), 0.0f);
        EXPECT_TRUE(ax.getCurrentScrollableUIElementForWindowInfo(nullptr, nothing).isNull());
        EXPECT_TRUE(ax.urlForWebAreaElement(nothing).isEmpty());
    }
}

// The same query looks for a different name depending on the bar: the decrement button is "Line
// up" on the vertical bar and "Line left" on the horizontal one.
TEST(AccessibilityQueries, ScrollBarButtonsAreKnownByNameAndOrientation) {
    Program p(QStringLiteral("Notes"));
    const Element down = p.tree.add(
        p.vertical, {Role::PushButton, QStringLiteral("Page down"), QRect(496, 380, 14, 14)});
    const Element up = p.tree.add(
        p.vertical, {Role::PushButton, QStringLiteral("Line up"), QRect(496, 20, 14, 14)});
    // A label with a button's name, planted as a decoy: the name matches but the role does not, so
    // the lookup further down must not return it.
    p.tree.add(p.vertical, {Role::Label, QStringLiteral("Page right"), QRect(496, 200, 14, 14)});
    const Element left = p.tree.add(
        p.horizontal, {Role::PushButton, QStringLiteral("Line left"), QRect(10, 406, 14, 14)});
    AccessibilityQueries ax(p.tree);
    EXPECT_EQ(ax.incrementPageButtonForScrollbar(p.vertical), down);
    EXPECT_EQ(ax.scrollDecrementButtonForScrollbar(p.vertical), up);
    EXPECT_EQ(ax.scrollDecrementButtonForScrollbar(p.horizontal), left);
    // Only buttons count, and a bar without them has none.
    EXPECT_FALSE(ax.incrementPageButtonForScrollbar(p.horizontal));
    EXPECT_FALSE(ax.scrollButtonNamed(QStringLiteral("Page right"), p.vertical));
    EXPECT_FALSE(ax.incrementPageButtonForScrollbar({}));
}

// The element's window spans (0, 0) to (800, 600). In the first row window 5 has exactly that
// frame but belongs to another process, and window 6 has the right process but lies elsewhere, so
// 7 wins. In the second no frame matches: window 6 covers a 100 by 100 corner of the element's
// window and window 8 a 400 by 400 part, so 8 wins. The winner stands last in both, so taking the
// first candidate would fail.
TEST(AccessibilityQueries, ActivationAsksTheWindowManagerForTheProgramsWindowThatShowsTheElement) {
    Program p(QStringLiteral("Notes"));
    Platform::Display::FakeWindowServer server;
    const auto record = [](quint32 id, qint64 pid, QRect frame) {
        Platform::Display::WindowRecord r;
        r.id = id;
        r.pid = pid;
        r.frame = frame;
        return r;
    };
    AccessibilityQueries ax(p.tree);
    struct Case {
        const char* what;
        QList<Platform::Display::WindowRecord> windows;
        quint32 activated; // 0: none
    } cases[] = {
        {"the window with the element's window's extents",
         {record(5, 999, QRect(0, 0, 800, 600)), record(6, kPid, QRect(900, 0, 100, 100)),
          record(7, kPid, QRect(0, 0, 800, 600))},
         7},
        {"else the program's window it overlaps most",
         {record(6, kPid, QRect(700, 500, 300, 300)), record(8, kPid, QRect(5, 5, 400, 400))},
         8},
        {"no window of the program", {record(5, 999, QRect(0, 0, 800, 600))}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.windows = c.windows;
        // The server is shared by all rows, so activations left from the row before would spoil
        // the comparison.
        server.activations.clear();
        const qint32 status = ax.activateApplicationForElement(p.cell, &server);
        if (c.activated) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(server.activations, QList<quint32>{c.activated});
        } else {
            // Without a window of the program the call reports -1 and must not activate a
            // stranger's window instead, even one with matching extents.
            EXPECT_EQ(status, -1);
            EXPECT_TRUE(server.activations.isEmpty());
        }
    }
    EXPECT_FALSE(ax.raiseWindowForElement({}, &server));
}
