/*
 * Checks bindings between real widgets and model objects in both directions. Calls such as
 * setValue and setText on a widget play the user's edit, because they emit the change signal a
 * binding listens to; calls on a shape or the controller play the model's change. The expectations
 * follow without an event loop in between, so each change has to reach the other side before the
 * call returns.
 */
#include "Platform/Bindings/Binding.h"
#include "Platform/Model/ArrayController.h"
#include "Platform/Model/UndoManager.h"
#include "Platform/Model/tests/TestShape.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace Platform;

TEST(Binding, SpinBoxFollowsTheModelAndSetsItWithoutALoop) {
    auto shape = std::make_shared<TestShape>();
    shape->setStrokeWidth(4);
    // Cleared after the setup above, so the counts below hold only sets made from here on.
    shape->strokeWidthSets = 0;
    int reported = 0;
    auto token = shape->observe(QStringLiteral("strokeWidth"), 0,
                                [&](const KeyValueChange&) { ++reported; });
    QSpinBox spin;
    spin.setRange(0, 100);
    int spinChanges = 0;
    // Connected before the binding is made, so the step from the spin box's initial 0 to 4 counts
    // as the first change.
    QObject::connect(&spin, &QSpinBox::valueChanged, [&] { ++spinChanges; });
    new Binding(&spin, shape, QStringLiteral("strokeWidth"));
    EXPECT_EQ(spin.value(), 4);
    EXPECT_EQ(shape->strokeWidthSets, 0); // showing the value sets nothing back

    spin.setValue(9); // the user's edit
    EXPECT_EQ(shape->strokeWidth(), 9.0);
    EXPECT_EQ(shape->strokeWidthSets, 1);
    EXPECT_EQ(reported, 1);

    shape->setValue(12, QStringLiteral("strokeWidth")); // the model's change
    EXPECT_EQ(spin.value(), 12);
    EXPECT_EQ(shape->strokeWidthSets, 2); // only the model's own set
    EXPECT_EQ(spinChanges, 3);            // 4, 9, 12

    // A real key press through the application: the change becomes one undo step.
    UndoManager undo;
    auto undoToken = shape->observe(
        QStringLiteral("strokeWidth"), KeyValueObservingOld, [&](const KeyValueChange& c) {
            // Copied by value into the undo action, which runs after this notification and its
            // change object are gone.
            const QVariant old = c.oldValue;
            undo.registerUndo(shape.get(),
                              [&, old] { shape->setValue(old, QStringLiteral("strokeWidth")); });
        });
    spin.show();
    spin.setFocus();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    // Key_Up adds the default single step of 1, taking 12 to 13; the undo group must already be
    // closed when sendEvent returns.
    QApplication::sendEvent(&spin, &up);
    EXPECT_EQ(shape->strokeWidth(), 13.0);
    EXPECT_EQ(undo.groupingLevel(), 0);
    ASSERT_EQ(undo.undoCount(), 1);
    undo.undo();
    EXPECT_EQ(spin.value(), 12);
}

TEST(Binding, TransformersAndSelectionPlaceholders) {
    auto shapes = QList<ObjectRef>{std::make_shared<TestShape>(), std::make_shared<TestShape>()};
    std::static_pointer_cast<TestShape>(shapes[0])->setName(QStringLiteral("arrow"));
    std::static_pointer_cast<TestShape>(shapes[1])->setName(QStringLiteral("box"));
    auto controller = std::make_shared<ArrayController>();
    controller->setContent(shapes);

    QLineEdit edit;
    edit.setPlaceholderText(QStringLiteral("Name"));
    BindingOptions options;
    options.multipleValuesPlaceholder = QStringLiteral("Multiple Values");
    options.noSelectionPlaceholder = QStringLiteral("No Selection");
    new Binding(&edit, controller, QStringLiteral("selection.name"), options);
    // No selection was set here: the controller has the first shape selected once it has content.
    EXPECT_EQ(edit.text(), QStringLiteral("arrow"));
    EXPECT_EQ(edit.placeholderText(), QStringLiteral("Name"));

    // The names differ, arrow and box, so there is no single value to show and the placeholder
    // stands over empty text.
    controller->setSelectionIndexes({0, 1});
    EXPECT_EQ(edit.text(), QString());
    EXPECT_EQ(edit.placeholderText(), QStringLiteral("Multiple Values"));
    EXPECT_TRUE(edit.isEnabled());
    edit.setText(QStringLiteral("both")); // sets every selected object
    EXPECT_EQ(shapes[1]->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("both"));
    // Both names are now equal, so the selection has one value again and the edit's own
    // placeholder returns.
    EXPECT_EQ(edit.placeholderText(), QStringLiteral("Name"));

    controller->setAvoidsEmptySelection(false);
    controller->setSelectionIndexes({});
    EXPECT_EQ(edit.placeholderText(), QStringLiteral("No Selection"));
    EXPECT_FALSE(edit.isEnabled());

    // A checkbox showing the negation of "visible", both ways.
    auto shape = std::static_pointer_cast<TestShape>(shapes[0]);
    QCheckBox hidden;
    BindingOptions negate;
    negate.transformer = ValueTransformer::named(QStringLiteral("NSNegateBoolean"));
    new Binding(&hidden, shape, QStringLiteral("visible"), negate);
    EXPECT_FALSE(hidden.isChecked());
    hidden.setChecked(true);
    EXPECT_FALSE(shape->visible());
    shape->setValue(true, QStringLiteral("visible"));
    EXPECT_FALSE(hidden.isChecked());
}

TEST(Binding, RefusedEditPutsTheModelValueBack) {
    TestSupport::LogCapture logs;
    auto shape = std::make_shared<TestShape>();
    shape->setRotation(30);
    QLineEdit edit;
    new Binding(&edit, shape, QStringLiteral("rotation"));
    EXPECT_EQ(edit.text(), QStringLiteral("30"));
    // The text cannot become a number, so the model keeps 30 and the edit is rewritten from it
    // before setText returns.
    edit.setText(QStringLiteral("abc")); // text for a number
    EXPECT_EQ(shape->rotation(), 30.0);
    EXPECT_EQ(edit.text(), QStringLiteral("30"));
    EXPECT_EQ(logs.messages().size(), 1);
}
