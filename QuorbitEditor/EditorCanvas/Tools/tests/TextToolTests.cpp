// In-place text editing of the Text, Callout and Step tools: undo of an edit, style changes on
// part of the text, alignment, opacity, the box a small drag gets, step typing and the
// sequence, and the text commands with their menu validation.
#include "ToolTestSupport.h"

#include "Platform/Graphics/ParagraphStyle.h"
#include "Platform/Model/KeyValueMarker.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Annotations/StepGraphic.h"
#include "QuorbitEditor/Annotations/StepUtil.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Controls/FontPanel.h"
#include "QuorbitEditor/Controls/StrokedTextView.h"
#include "QuorbitEditor/EditorCanvas/CanvasHostWindow.h"
#include "QuorbitEditor/EditorCanvas/EditorScrollView.h"
#include "QuorbitEditor/EditorCanvas/Tools/CalloutTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/StepTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/TextTool.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

using Platform::AttributedString;
using Platform::Color;
using Platform::FontDescriptor;

namespace {

// An absent key yields an invalid QVariant, and value<T>() then returns a default-constructed T.
// An expectation on a missing attribute therefore compares against that default instead of
// stopping the test.
template <typename T> T attribute(const QVariantMap& attributes, const QString& key) {
    return attributes.value(key).value<T>();
}

// Types into whatever text view the edit shows, key by key, as a person would.
void type(QWidget* view, const QString& text) {
    // A fatal assertion in a helper returns from the helper only. If the view is null nothing is
    // typed, the failure is recorded and the calling test carries on with its next line.
    ASSERT_TRUE(view);
    for (const QChar c : text) {
        // The key code is 0 and no modifier is set, so the character travels only as the event's
        // text. sendEvent delivers it straight to the widget and returns after it is handled, so
        // the view needs no keyboard focus and each character is processed before the next one is
        // sent.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(view, &press);
    }
}

// Fixture for tests that edit text on a canvas. The tools come from the static
// ToolController::listOfTools(), not from the fixture, so an edit left open would carry over
// beyond a single test; TearDown closes it.
class TextEditing : public ToolCanvas {
protected:
    // The cast is unchecked: it relies on the entry under ToolText being a TextTool. stepTool()
    // relies in the same way on the entry under ToolStep.
    TextTool& textTool() {
        return static_cast<TextTool&>(*ToolController::listOfTools().value(ShapeGraphic::ToolText));
    }
    StepTool& stepTool() {
        return static_cast<StepTool&>(*ToolController::listOfTools().value(ShapeGraphic::ToolStep));
    }
    // A text object in the document holding `text` in 14-point black Helvetica.
    std::shared_ptr<TextGraphic> addText(const QString& text,
                                         const QRectF& box = {50, 50, 200, 40}) {
        // The constructor takes only a start point, so the box is set afterwards from its two
        // opposite corners. Font size and colour must be in place before setCurrentText, because
        // the attributes of the text are built from the graphic's properties at that moment.
        auto graphic = std::make_shared<TextGraphic>(box.topLeft());
        graphic->setPoints({box.topLeft(), box.bottomRight()});
        graphic->setFontSize(14);
        graphic->setFontColor(Color::white(0));
        graphic->setCurrentText(
            AttributedString(text, graphic->currentTextAttributesFromGraphicProperties()));
        canvas->addGraphicAndAddToSelected(graphic);
        // Emptying the undo stack last drops whatever adding the object registered. Tests can then
        // use canUndo() to tell whether the edit itself left a step, and how many.
        undo().removeAllActions();
        return graphic;
    }
    void TearDown() override {
        // Edits are ended before the base class tears down its part of the fixture. Every listed
        // tool is asked, with no graphic named, because a test may have left any of them editing,
        // for instance after a failed assertion.
        for (const auto& tool : ToolController::listOfTools())
            tool->endEditingGraphic(nullptr);
        ToolCanvas::TearDown();
    }
};

TEST_F(TextEditing, OneUndoTakesBackTheWholeEditAndOneRedoBringsItBack) {
    const auto text = addText(QStringLiteral("x"));
    // The points are saved before typing because the edit may resize the box along with the text,
    // and one undo has to restore both.
    const QList<QPointF> before = text->points();
    tools().beginEditingGraphic(text);
    ASSERT_TRUE(textTool().isEditing());
    // Editing a Text object starts with the caret behind the existing text, so typing "abc" into
    // "x" gives "xabc". A step badge differs: it starts with everything selected. The string is
    // checked once while the edit is still open, which shows that the object does not wait for the
    // end of the edit to get its text.
    type(textTool().textView(), QStringLiteral("abc"));
    EXPECT_EQ(text->currentText().string(), QStringLiteral("xabc"))
        << "each key reaches the object";
    tools().endEditingGraphic(text);
    EXPECT_FALSE(text->isBeingEdited());
    ASSERT_EQ(text->currentText().string(), QStringLiteral("xabc"));

    ASSERT_TRUE(undo().canUndo());
    undo().undo();
    EXPECT_EQ(text->currentText().string(), QStringLiteral("x"));
    EXPECT_EQ(text->points(), before) << "the old size comes back with the old text";
    EXPECT_FALSE(undo().canUndo()) << "the edit was one undo step";
    undo().redo();
    EXPECT_EQ(text->currentText().string(), QStringLiteral("xabc"));
}

TEST_F(TextEditing, UndoingANewTextBackToNothingLeavesItSelected) {
    const auto text = addText(QString());
    tools().beginEditingGraphic(text);
    type(textTool().textView(), QStringLiteral("Hi"));
    tools().endEditingGraphic(text);
    // What is typed into an empty text takes the tool's style, colour and all.
    const QVariantMap typed = text->currentText().attributesAt(0);
    EXPECT_TRUE(typed.contains(TextGraphicBase::kForegroundColorAttribute));
    EXPECT_TRUE(typed.contains(TextGraphicBase::kStrokeWidthAttribute));
    // The selection is emptied first, so that finding the object selected afterwards can only be
    // the work of the undo.
    canvas->clearSelection();
    undo().undo();
    EXPECT_TRUE(text->currentText().string().isEmpty());
    EXPECT_TRUE(canvas->selectedObjects().contains(text));
}

TEST_F(TextEditing, AFontSizeChangeOnCharactersTwoToFourChangesOnlyThemInOneNestedStep) {
    const auto text = addText(QStringLiteral("abcdef"));
    tools().beginEditingGraphic(text);
    StrokedTextView* view = textTool().textView();
    ASSERT_TRUE(view);
    // With the caret alone nothing is registered and only what is typed next changes.
    const int stepsBefore = undo().groupingLevel();
    // With no selection the new size goes into the typing attributes alone. Nothing is typed
    // before the edit ends, so the six characters keep size 14 and the undo stack stays empty.
    tools().setValue(30.0, QStringLiteral("fontSize"));
    EXPECT_EQ(
        attribute<FontDescriptor>(textTool().typingAttributes(), TextGraphicBase::kFontAttribute)
            .pointSize(),
        30);
    tools().endEditingGraphic(text);
    EXPECT_FALSE(undo().canUndo()) << "an empty selection registers nothing";
    for (const auto& run : text->currentText().runs())
        EXPECT_EQ(
            attribute<FontDescriptor>(run.attributes, TextGraphicBase::kFontAttribute).pointSize(),
            14);
    (void)stepsBefore;

    // A second edit begins on the same object, and the view is asked for again instead of reusing
    // the pointer from the edit that has ended.
    tools().beginEditingGraphic(text);
    view = textTool().textView();
    QTextCursor selection = view->textCursor();
    // Cursor positions lie between characters. An anchor at 1 and a caret at 4 enclose indexes 1,
    // 2 and 3, which are "b", "c" and "d", the second to fourth characters.
    selection.setPosition(1);
    selection.setPosition(4, QTextCursor::KeepAnchor);
    view->setTextCursor(selection);
    tools().setValue(24.0, QStringLiteral("fontSize"));
    tools().endEditingGraphic(text);
    const AttributedString& edited = text->currentText();
    ASSERT_EQ(edited.string(), QStringLiteral("abcdef"));
    // One size per character index: "a" stays at 14, "bcd" gets 24, and "ef" stays at 14.
    // Comparing each character catches a change that spills over either edge of the selection.
    const QList<double> expected = {14, 24, 24, 24, 14, 14};
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(attribute<FontDescriptor>(edited.attributesAt(i), TextGraphicBase::kFontAttribute)
                      .pointSize(),
                  expected[i])
            << "character " << i + 1;
    // One undo: the text from before the change, at one size throughout.
    undo().undo();
    // All six characters are back at 14 and the stack is then empty, so the size change made
    // inside the edit did not leave a separate step beside the edit's own.
    for (qsizetype i = 0; i < 6; ++i)
        EXPECT_EQ(attribute<FontDescriptor>(text->currentText().attributesAt(i),
                                            TextGraphicBase::kFontAttribute)
                      .pointSize(),
                  14);
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(TextEditing, AlignmentAppliesToTheWholeParagraphOfTheCaret) {
    // Offsets in this string: "one" is 0 to 2, its line break 3, "two" 4 to 6, its line break 7,
    // and "three" 8 to 12. The indexes checked below, 0, 4, 5 and 10, thus fall in the first,
    // second, second and third paragraph.
    const auto text = addText(QStringLiteral("one\ntwo\nthree"), {20, 20, 300, 120});
    tools().beginEditingGraphic(text);
    StrokedTextView* view = textTool().textView();
    QTextCursor caret = view->textCursor();
    caret.setPosition(5); // inside "two"
    view->setTextCursor(caret);
    // The caret has no selection, yet the command reaches the whole paragraph around it. This
    // differs from a font size, which with a bare caret affects only what is typed next.
    tools().performTextCommand(QStringLiteral("alignCenter:"));
    tools().endEditingGraphic(text);
    const AttributedString& result = text->currentText();
    const auto alignmentAt = [&](qsizetype i) {
        return attribute<Platform::ParagraphStyle>(result.attributesAt(i),
                                                   TextGraphicBase::kParagraphStyleAttribute)
            .alignment;
    };
    EXPECT_EQ(alignmentAt(0), Platform::ParagraphStyle::Left)
        << "the first paragraph keeps its alignment";
    EXPECT_EQ(alignmentAt(5), Platform::ParagraphStyle::Center);
    EXPECT_EQ(alignmentAt(4), Platform::ParagraphStyle::Center)
        << "the whole paragraph, from its start";
    EXPECT_EQ(alignmentAt(10), Platform::ParagraphStyle::Left)
        << "the third paragraph keeps its alignment";
}

// applySettingToRun is static and returns a changed map, so no canvas is needed. The same starting
// run serves every case because each call leaves it as it was.
TEST(TextRunRule, EachStyleKeyChangesItsOwnAttribute) {
    QVariantMap run;
    run.insert(TextGraphicBase::kForegroundColorAttribute,
               QVariant::fromValue(Color::rgb(1, 0, 0, 1)));
    run.insert(TextGraphicBase::kStrokeColorAttribute,
               QVariant::fromValue(Color::rgb(0, 0, 1, 0.8)));
    run.insert(TextGraphicBase::kFontAttribute,
               QVariant::fromValue(FontDescriptor(QStringLiteral("Helvetica"), 14)));

    // The value is a percentage. The text colour goes from alpha 1 to 0.5, while the outline goes
    // from 0.8 to 0.8 * 0.5 = 0.4, so an outline that was fainter than the text stays fainter.
    const QVariantMap half =
        TextBaseTool::applySettingToRun(run, QStringLiteral("visibleOpacity"), 50.0);
    EXPECT_NEAR(attribute<Color>(half, TextGraphicBase::kForegroundColorAttribute).alpha(), 0.5,
                1e-3);
    EXPECT_NEAR(attribute<Color>(half, TextGraphicBase::kStrokeColorAttribute).alpha(), 0.4, 1e-3)
        << "the outline is scaled, not set";

    // An invalid QVariant means no colour: the attribute is removed from the run, not replaced by
    // a default colour.
    const QVariantMap none =
        TextBaseTool::applySettingToRun(run, QStringLiteral("fontColor"), QVariant());
    EXPECT_FALSE(none.contains(TextGraphicBase::kForegroundColorAttribute));
    const QVariantMap missing = TextBaseTool::applySettingToRun(run, QStringLiteral("fontName"),
                                                                QStringLiteral("No Such Font 9z"));
    EXPECT_FALSE(missing.contains(TextGraphicBase::kFontAttribute))
        << "an unknown font leaves no font";
    // A key with no counterpart among the run's attributes returns the run unchanged; it neither
    // adds an entry nor clears the map.
    const QVariantMap unmapped =
        TextBaseTool::applySettingToRun(run, QStringLiteral("strokeWidth"), 3.0);
    EXPECT_EQ(unmapped, run);
    // Alignment is given as a number, where 2 is centre. The run has no paragraph style
    // beforehand, so the call has to create one.
    const QVariantMap centred =
        TextBaseTool::applySettingToRun(run, QStringLiteral("horizontalTextAlignment"), quint64(2));
    EXPECT_EQ(
        attribute<Platform::ParagraphStyle>(centred, TextGraphicBase::kParagraphStyleAttribute)
            .alignment,
        Platform::ParagraphStyle::Center);
}

TEST(TextMinimumBox, ASmallDragGetsFiftyByThirtyFromTheReleasePoint) {
    struct Row {
        QPointF press, release;
        QList<QPointF> expected;
    };
    // The box is replaced only when both sides are too short. A drag of 10 by 5 released at (110,
    // 105) becomes (110 - 50, 105 - 30) = (60, 75) as the opposite corner, and 30 by 20 is
    // replaced likewise. 60 by 10 is wide enough and 40 by 40 is high enough, so both keep their
    // points, though the other side falls short. In a replaced box the release point comes first.
    const Row rows[] = {
        {{100, 100}, {110, 105}, {{110, 105}, {60, 75}}},
        {{100, 100}, {160, 110}, {{100, 100}, {160, 110}}},
        {{100, 100}, {140, 140}, {{100, 100}, {140, 140}}},
        {{100, 100}, {130, 120}, {{130, 120}, {80, 90}}},
    };
    for (const Row& row : rows) {
        TextGraphic graphic(row.press);
        graphic.setPoints({row.press, row.release});
        TextBaseTool::updateMinSizeOfGraphic(graphic);
        EXPECT_EQ(graphic.points(), row.expected) << row.release.x() << "," << row.release.y();
    }
}

TEST_F(TextEditing, AClickMakesAOneLineTextThatOpensForTypingAndADragTooSmallForCalloutMakesNone) {
    tools().setToolType(ShapeGraphic::ToolText);
    auto made = textTool().createShapeGraphicAtPoint({100, 100});
    ASSERT_TRUE(made);
    // Both points are equal, which is what a press and release without movement leaves: a box of
    // no size.
    made->setPoints({{100, 100}, {100, 100}});
    // The second argument says whether a drag is required. The refused call leaves the object
    // usable, so the same one is finalized again without that demand, and this time it gets its
    // box and its edit is opened.
    EXPECT_FALSE(textTool().finalize(made, true)) << "a click where a drag is needed makes nothing";
    EXPECT_TRUE(textTool().finalize(made, false));
    EXPECT_TRUE(textTool().isEditing());
    EXPECT_EQ(made->boundingBox().width(), 50);
    // The 50-point-wide box is centred vertically on the click, so the line of text appears at the
    // height where the user clicked. The half point of tolerance leaves room for rounding of the
    // line height.
    EXPECT_NEAR(made->boundingBox().center().y(), 100, 0.5);
    textTool().endEditingGraphic(made);

    auto& callout =
        static_cast<CalloutTool&>(*ToolController::listOfTools().value(ShapeGraphic::ToolCallout));
    auto small = callout.createShapeGraphicAtPoint({100, 100});
    // Each side of this drag is 19 points, one short of the limit, although its diagonal is about
    // 27. The refusal shows that the limit is not measured along the diagonal.
    small->setPoints({{100, 100}, {119, 119}});
    EXPECT_FALSE(callout.finalize(small, false)) << "a callout needs 20 points of drag";
    auto large = callout.createShapeGraphicAtPoint({100, 100});
    large->setPoints({{100, 100}, {180, 160}});
    EXPECT_TRUE(callout.finalize(large, false));
    EXPECT_TRUE(callout.isEditing());
    callout.endEditingGraphic(large);
}

// Steps.

TEST(StepTyping, OnlyUpToFiveCharactersOfOneKindAreTaken) {
    struct Row {
        const char* text;
        const char* replacement;
        bool accepted;
    };
    const Row rows[] = {
        {"12a", "a", false},    {"Ab", "b", false},
        {"ABCDEF", "F", false}, {"ABCDE", "E", true},
        {"42", "42", true},     {"4 2", " ", false},
        {"", "", true},         {"zzzzz", "zzzzz", true},
        {"1-", "-", false},     {"\u00e9", "\u00e9", true},
    };
    // The strings are decoded as UTF-8 so that the accented letter, two bytes in that encoding,
    // counts as one character.
    for (const Row& row : rows)
        EXPECT_EQ(StepTool::isAcceptableStepText(QString::fromUtf8(row.text),
                                                 QString::fromUtf8(row.replacement)),
                  row.accepted)
            << row.text;
}

TEST_F(TextEditing, ABadgeTakesOnlyWhatTheRulesAllowAndItsEditIsOneUndoStep) {
    tools().setToolType(ShapeGraphic::ToolStep);
    const auto badge =
        std::dynamic_pointer_cast<StepGraphic>(stepTool().createShapeGraphicAtPoint({100, 100}));
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->currentText().string(), QStringLiteral("1"));
    canvas->addGraphicAndAddToSelected(badge);
    undo().removeAllActions();

    struct Row {
        const char* typed;
        const char* shown;
    };
    // A refused key is dropped by itself and the ones before it stay: "12a" loses its "a", and
    // "ABCDEF" its sixth letter. Each row is a separate edit that replaces the text left by the
    // previous row, so "42" must stay last: the next number and the undo checks below depend on
    // it.
    const Row rows[] = {{"12a", "12"}, {"Ab", "A"}, {"ABCDEF", "ABCDE"}, {"42", "42"}};
    for (const Row& row : rows) {
        tools().beginEditingGraphic(badge);
        ASSERT_TRUE(stepTool().isEditing());
        // Editing starts with all selected: typing replaces the badge's text.
        type(stepTool().textView(), QString::fromUtf8(row.typed));
        EXPECT_EQ(stepTool().textView()->toPlainText(), QString::fromUtf8(row.shown)) << row.typed;
        tools().endEditingGraphic(badge);
        EXPECT_EQ(badge->currentText().string(), QString::fromUtf8(row.shown));
    }
    EXPECT_EQ(document->docData()->stepToolNextInc(), QStringLiteral("43"))
        << "the next badge follows the edit";

    // Deleting everything and ending keeps the former text.
    tools().beginEditingGraphic(badge);
    stepTool().textView()->clear();
    tools().endEditingGraphic(badge);
    EXPECT_EQ(badge->currentText().string(), QStringLiteral("42"));

    // The badge went from "1" through "12", "A" and "ABCDE" to "42", and was then cleared without
    // effect. Since one undo leads to "ABCDE", the cleared edit left no step of its own; otherwise
    // this undo would have stopped at "42".
    undo().undo();
    EXPECT_EQ(badge->currentText().string(), QStringLiteral("ABCDE"));
    undo().redo();
    EXPECT_EQ(badge->currentText().string(), QStringLiteral("42"));
}

TEST_F(TextEditing, ResetRestartsTheSelectedBadgesOrTheToolsOwnSequence) {
    tools().setToolType(ShapeGraphic::ToolStep);
    QList<std::shared_ptr<StepGraphic>> badges;
    // Creating a badge already takes the next number, so the three get 1, 2 and 3. They are added
    // without being selected, which lets the reset below act on the third one alone.
    for (int i = 0; i < 3; ++i) {
        badges.append(std::dynamic_pointer_cast<StepGraphic>(
            stepTool().createShapeGraphicAtPoint({60.0 + 60 * i, 100})));
        canvas->addGraphic(badges.last());
    }
    EXPECT_EQ(badges[0]->currentText().string(), QStringLiteral("1"));
    EXPECT_EQ(badges[2]->currentText().string(), QStringLiteral("3"));

    canvas->addGraphicToSelection(badges[2]);
    // With a badge selected, the reset renumbers it from 1 and the sequence goes on from there, so
    // the next number is 2. The two unselected badges are not involved.
    tools().resetStepSequence();
    EXPECT_EQ(badges[2]->currentText().string(), QStringLiteral("1"));
    EXPECT_EQ(document->docData()->stepToolNextInc(), QStringLiteral("2"));

    canvas->clearSelection();
    // With nothing selected the reset goes to the tool's sequence itself. Without this call the
    // next badge would be 2, the value left by the reset above.
    tools().resetStepSequence();
    const auto next =
        std::dynamic_pointer_cast<StepGraphic>(stepTool().createShapeGraphicAtPoint({300, 100}));
    EXPECT_EQ(next->currentText().string(), QStringLiteral("1"))
        << "the tool's own sequence starts again";
}

// The text commands and their menu items.

TEST_F(TextEditing, AlignmentUnderlineAndFontItemsAreEnabledAndCheckedAsTheSelectionAllows) {
    tools().setToolType(ShapeGraphic::ToolText);
    const auto left = addText(QStringLiteral("left"), {20, 20, 100, 30});
    const auto centred = addText(QStringLiteral("centre"), {20, 100, 100, 30});
    centred->setHorizontalTextAlignment(2);
    // addText has already added both objects to the selection. Adding them again must not list
    // them twice, which the size check confirms before the mixed-alignment checks rely on exactly
    // two objects.
    canvas->addGraphicToSelection(left);
    canvas->addGraphicToSelection(centred);
    ASSERT_EQ(canvas->selectedObjects().size(), 2);
    for (const char* action : {"alignLeft:", "alignCenter:", "alignRight:", "alignJustified:"})
        EXPECT_FALSE(tools().validateUserInterfaceItem(QString::fromLatin1(action)).enabled)
            << action << " with mixed alignments";
    EXPECT_FALSE(tools().validateUserInterfaceItem(QStringLiteral("orderFrontFontPanel:")).enabled)
        << "Show Fonts with two objects";

    // The command is run although its menu item was just found disabled: validation governs the
    // menu, and the command still works on a mixed selection. Afterwards both objects agree, which
    // is what enables the items and sets the check mark.
    tools().performTextCommand(QStringLiteral("alignCenter:"));
    EXPECT_EQ(left->horizontalTextAlignment(), 2u);
    EXPECT_EQ(centred->horizontalTextAlignment(), 2u);
    const auto center = tools().validateUserInterfaceItem(QStringLiteral("alignCenter:"));
    EXPECT_TRUE(center.enabled);
    EXPECT_TRUE(center.checked);
    EXPECT_FALSE(tools().validateUserInterfaceItem(QStringLiteral("alignLeft:")).checked);

    // Underline toggles against its check mark.
    tools().performTextCommand(QStringLiteral("setUnderline:"), false);
    EXPECT_EQ(left->fontUnderline(), 1);
    EXPECT_TRUE(tools().validateUserInterfaceItem(QStringLiteral("setUnderline:")).checked);
    tools().performTextCommand(QStringLiteral("setUnderline:"), true);
    EXPECT_EQ(left->fontUnderline(), 0);

    // Mixed sizes: the font-properties size is 14.
    left->setFontSize(20);
    EXPECT_EQ(tools().getFontSize(), 14);

    // One text selected under the Move tool: the alignment items work on it.
    canvas->clearSelection();
    canvas->addGraphicToSelection(left);
    tools().setToolType(ShapeGraphic::ToolMove);
    EXPECT_TRUE(tools().validateUserInterfaceItem(QStringLiteral("alignLeft:")).enabled);
    EXPECT_TRUE(tools().validateUserInterfaceItem(QStringLiteral("orderFrontFontPanel:")).enabled);

    // The tool items show the active tool.
    tools().setToolType(ShapeGraphic::ToolShape);
    EXPECT_TRUE(tools().validateUserInterfaceItem(ToolController::toolMenuAction(9)).checked);
    EXPECT_FALSE(tools().validateUserInterfaceItem(ToolController::toolMenuAction(16)).checked);
}

TEST_F(TextEditing, TheFontPanelShowsTheSelectedFontAndChangesItUnlessSizesAreMixed) {
    tools().setToolType(ShapeGraphic::ToolText);
    const auto text = addText(QStringLiteral("font"));
    text->setFontName(QStringLiteral("Helvetica"));
    tools().orderFrontFontPanel();
    FontPanel* panel = FontPanel::sharedFontPanel(false);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->selectedPointSize(), 14);
    // Name and size are applied together or not at all: when the name yields no font, the 30 is
    // dropped as well.
    tools().changeFont(QStringLiteral("No Such Font 9z"), 30);
    EXPECT_EQ(text->fontSize(), 14) << "a name that makes no font changes nothing";
    // DejaVu Sans is preferred because it makes the family really change from Helvetica. Where it
    // is not installed the test still runs, but then only the size changes.
    const QString family = TextGraphicBase::fontIsInstalled(QStringLiteral("DejaVu Sans"))
                               ? QStringLiteral("DejaVu Sans")
                               : QStringLiteral("Helvetica");
    tools().changeFont(family, 30);
    EXPECT_EQ(text->fontSize(), 30);
    EXPECT_EQ(text->fontName(), family);
    // The panel is shared and outlives this test, so it is hidden again here.
    panel->hide();
}

// An object without text has no say in the traits. The polygon alone marks nothing, and next to
// the bold text it does not cancel the bold mark. An empty list marks nothing either.
TEST(FontTraits, NoTextSelectedMarksNeitherBoldNorItalic) {
    const auto shape = std::make_shared<RegularPolygonGraphic>(QPointF(10, 10));
    const auto bold = std::make_shared<TextGraphic>(QPointF(10, 10));
    bold->setFontName(QStringLiteral("Helvetica-Bold"));
    struct Row {
        QList<Platform::ObjectRef> objects;
        bool bold, italic;
    };
    const QList<Row> rows = {
        {{}, false, false},
        {{shape}, false, false},
        {{bold}, true, false},
        {{shape, bold}, true, false},
    };
    for (const Row& row : rows) {
        const auto traits = ToolController::fontTraitsForObjects(row.objects);
        EXPECT_EQ(traits.bold, row.bold) << row.objects.size();
        EXPECT_EQ(traits.italic, row.italic) << row.objects.size();
    }
}

} // namespace

namespace {

// Callouts.

class CalloutEditing : public TextEditing {
protected:
    CalloutTool& callout() {
        return static_cast<CalloutTool&>(
            *ToolController::listOfTools().value(ShapeGraphic::ToolCallout));
    }
    // Builds a callout whose body covers x 100 to 220 and y 100 to 160, with a single tail. The
    // tests below choose their points against these numbers. The callout is not on the canvas yet;
    // a test that edits it adds it itself.
    std::shared_ptr<CalloutGraphic> rectangleCalloutWithTail(const QPointF& tip) {
        auto c = std::make_shared<CalloutGraphic>(QPointF(100, 100), true);
        c->setBodyStyleNum(0);
        c->updatePointsForRect(QRectF(100, 100, 120, 60));
        c->setTailPoints({tip});
        return c;
    }
};

TEST_F(CalloutEditing, TheMenuOffersTailsWhereTheyCanBeAddedOrRemoved) {
    const auto c = rectangleCalloutWithTail({60, 60});
    ASSERT_TRUE(c->supportsTails());
    const auto titles = [&](const QPointF& at) {
        QStringList list;
        for (const auto& entry : callout().contextMenuItemsForGraphic(c, at, 5))
            list << entry.title;
        return list;
    };
    // (160, 130) is the centre of the body.
    EXPECT_EQ(titles({160, 130}), (QStringList{"Edit Text", "Show Fonts\u2026", "Add Tail"}))
        << "inside the body no tail is removed";
    // (85, 77) lies outside the body, almost on the line from the tip at (60, 60) to the body's
    // centre: 25 points to the right of the tip that line is at y = 60 + 25 * 0.7 = 77.5.
    const QList<BaseTool::ContextMenuEntry> onTail =
        callout().contextMenuItemsForGraphic(c, {85, 77}, 5);
    // The size is asserted fatally because the lines below index the fourth entry directly.
    ASSERT_EQ(onTail.size(), 4);
    EXPECT_EQ(onTail[3].title, QStringLiteral("Remove Tail"));
    // The entry carries the index of the tail under the pointer, here 0 for the only one, and the
    // same value has to be handed back when the operation runs.
    EXPECT_EQ(onTail[3].argument2.toLongLong(), 0);
    // Running it removes the tail and the style remembers the count.
    onTail[3].toolOperation(callout(), c, onTail[3].argument2);
    EXPECT_EQ(c->tailCount(), 0);
    EXPECT_EQ(std::dynamic_pointer_cast<CalloutGraphic>(callout().storedObject())->tailCount(), 0);
}

TEST_F(CalloutEditing, ATailEndingInsideTheBodyGoesWhenAChangeEndsAndTheStyleKeepsTheCount) {
    const auto c = rectangleCalloutWithTail({60, 60});
    c->addTail();
    ASSERT_EQ(c->tailCount(), 2);
    // The first tail's tip moved into the body.
    QList<QPointF> tips = c->tailPoints();
    tips[0] = QPointF(150, 130);
    c->setTailPoints(tips);
    callout().endModifyingGraphic(c, nullptr);
    EXPECT_EQ(c->tailCount(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<CalloutGraphic>(callout().storedObject())->tailCount(), 1);
    // The new callout is made from the tool's stored style, so a count that was corrected only on
    // the edited object would show up here as two tails.
    const auto next =
        std::dynamic_pointer_cast<CalloutGraphic>(callout().createShapeGraphicAtPoint({300, 200}));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->tailCount(), 1) << "the next callout has as many tails";
}

TEST_F(CalloutEditing, ChangingTheBodyWhileEditingEndsTheEdit) {
    auto c = rectangleCalloutWithTail({60, 60});
    c->setCurrentText(
        AttributedString(QStringLiteral("Hi"), c->currentTextAttributesFromGraphicProperties()));
    canvas->addGraphicAndAddToSelected(c);
    tools().setToolType(ShapeGraphic::ToolCallout);
    tools().beginEditingGraphic(c);
    ASSERT_TRUE(callout().isEditing());
    type(callout().textView(), QStringLiteral("!"));
    // The helper set body style 0, so 1 is a real change. The "!" was typed but the edit not ended
    // by the test, so the setting has to close the edit without discarding what was typed.
    callout().setSetting(qint64(1), QStringLiteral("bodyStyleNum"));
    EXPECT_FALSE(callout().isEditing());
    EXPECT_EQ(c->currentText().string(), QStringLiteral("Hi!")) << "the typed text stays";
}

TEST_F(TextEditing, ChangingTheStepStyleWhileABadgeIsEditedEndsTheEdit) {
    tools().setToolType(ShapeGraphic::ToolStep);
    const auto badge =
        std::dynamic_pointer_cast<StepGraphic>(stepTool().createShapeGraphicAtPoint({100, 100}));
    canvas->addGraphicAndAddToSelected(badge);
    tools().beginEditingGraphic(badge);
    ASSERT_TRUE(stepTool().isEditing());
    stepTool().setSetting(qint64(StepGraphic::Square), QStringLiteral("stepStyle"));
    // The tool and the badge each keep their own editing state, and both have to be cleared; a
    // badge still marked as edited after the tool has let go would be out of step with it.
    EXPECT_FALSE(stepTool().isEditing());
    EXPECT_FALSE(badge->isBeingEdited());
}

} // namespace

namespace {

TEST_F(CalloutEditing, ATurnedCalloutIsEditedUprightOverItsFillAndAnUprightOneOverTheCanvas) {
    struct Row {
        float rotation;
        bool background;
        bool glyphsInTheView;
    };
    // At rotation 0 the view has no background and hides its glyphs, because the canvas shows
    // through and draws the text. At 10 degrees the view is upright over a turned object, so it
    // must cover the canvas with the fill colour and draw the glyphs itself.
    for (const Row row : {Row{0, false, false}, Row{10, true, true}}) {
        auto c = rectangleCalloutWithTail({60, 60});
        c->setFillColor(Color::rgb(1, 1, 0));
        c->setRotation(row.rotation);
        c->setCurrentText(AttributedString(QStringLiteral("Hi"),
                                           c->currentTextAttributesFromGraphicProperties()));
        canvas->addGraphicAndAddToSelected(c);
        tools().beginEditingGraphic(c);
        StrokedTextView* view = callout().textView();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->viewport()->autoFillBackground(), row.background) << row.rotation;
        if (row.background) {
            // The fill was set as fractions (1, 1, 0), which corresponds to 255, 255, 0 in QColor.
            EXPECT_EQ(view->viewport()->palette().color(QPalette::Base), QColor(255, 255, 0));
        }
        // Upright, the canvas draws the text under the caret and the view shows no glyphs.
        const QTextBlock block = view->document()->firstBlock();
        // Glyphs count as hidden when at least one format range laid over the block's layout has a
        // fully transparent foreground. With no such range the flag stays false and the view is
        // taken to show its text.
        bool hidden = false;
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            hidden = hidden || range.format.foreground().color().alpha() == 0;
        EXPECT_EQ(!hidden, row.glyphsInTheView) << row.rotation;
        tools().endEditingGraphic(c);
    }
}

} // namespace

// Typing at a selected text in a real canvas view: a key with text opens the edit and lands in
// it once; a Ctrl or Meta chord is no typing and goes on to the window, and a key the open edit
// does not take comes back to the canvas without being handed to the edit again.
TEST(TypingAtASelectedText, OnlyTypingOpensTheEditAndNoKeyLoopsBetweenCanvasAndEdit) {
    QuorbitEditorCanvas::registerAll();
    // The maker is shared by all controllers, so the previous one is kept and put back as soon as
    // the window exists. It has to be installed before the window is built: the cast to
    // ToolController below holds only if the window's controller was made by this maker.
    const auto previousMaker = ImageController::setToolControllerMaker(
        [](ImageController& canvas) -> std::shared_ptr<ToolControllerProtocol> {
            return ToolController::create(canvas);
        });
    CanvasHostWindow window(whiteCanvasDocument(), QSize(700, 500));
    ImageController::setToolControllerMaker(previousMaker);
    window.show();
    window.activateWindow();
    // Qt reports a focus widget only while one of the application's windows is active, and the
    // second loop below asks for that widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ImageController& canvas = window.controller();
    auto& tools = static_cast<ToolController&>(canvas.toolController());
    // The Move tool is active, not the Text tool, so the edit that opens below is started by
    // typing at the selected object and not by a tool that was already in use.
    tools.setToolType(ShapeGraphic::ToolMove);
    auto* textTool =
        static_cast<TextTool*>(ToolController::listOfTools().value(ShapeGraphic::ToolText).get());
    const auto text = std::make_shared<TextGraphic>(QPointF(50, 50));
    text->setPoints({QPointF(50, 50), QPointF(250, 90)});
    text->setFontSize(14);
    text->setCurrentText(AttributedString(QStringLiteral("note"),
                                          text->currentTextAttributesFromGraphicProperties()));
    canvas.addGraphicAndAddToSelected(text);
    window.scrollView()->setFocus();

    struct Chord {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } chords[] = {
        {"Ctrl+T (Show Fonts)", Qt::Key_T, Qt::ControlModifier},
        {"Ctrl+Shift+K", Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier},
        {"Meta+E", Qt::Key_E, Qt::MetaModifier},
    };
    for (const Chord& chord : chords) {
        SCOPED_TRACE(chord.what);
        // After each chord both the edit state and the text are checked, so a letter that slips
        // into the object without opening an edit is noticed too.
        QTest::keyClick(window.scrollView(), chord.key, chord.modifiers);
        EXPECT_FALSE(textTool->isEditing()) << "a chord opened the edit";
        EXPECT_EQ(text->currentText().string(), QStringLiteral("note"));
    }

    // A letter opens the edit and is typed into it once.
    QTest::keyClick(window.scrollView(), Qt::Key_X, Qt::NoModifier);
    ASSERT_TRUE(textTool->isEditing());
    EXPECT_EQ(text->currentText().string(), QStringLiteral("notex"));
    // With the edit open, Ctrl chords the text view leaves alone reach the canvas and stop there.
    for (const Chord& chord : chords) {
        // Only the two Ctrl chords are repeated with the edit open; Meta+E is left out of this
        // round.
        if (!(chord.modifiers & Qt::ControlModifier))
            continue;
        SCOPED_TRACE(chord.what);
        // The key goes to whichever widget holds the focus, as a real key press would, instead of
        // to a view picked by the test.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, chord.key, chord.modifiers);
        EXPECT_TRUE(textTool->isEditing());
        EXPECT_EQ(text->currentText().string(), QStringLiteral("notex"));
    }
    // This test has no fixture to close the edit, and the tool is shared, so the edit is ended
    // here while the window and its canvas still exist.
    tools.endEditingGraphic(text);
    tools.setToolType(ShapeGraphic::ToolArrow);
}
