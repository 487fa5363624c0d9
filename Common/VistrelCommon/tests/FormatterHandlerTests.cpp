/*
 * Drives the number-field error handler, the shared waiting window and a few small controls
 * through their public calls and checks the state they leave behind. Most handler tests build a
 * Field, which joins a number field, its formatter and a beep counter, feed it text, then read the
 * value and the beeps. Text reaches the handler either as input the formatter rejected or at the
 * end of editing, and the last test holds both paths to the same reading of grouped digits. The
 * beep handler, the default locale and the waiting window are shared by the whole process, so the
 * order of set-up and restoring matters.
 */
#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Common/VistrelCommon/Controls/ToolPropertiesItemBackgroundView.h"
#include "Common/VistrelCommon/Windows/VistrelSimpleBorderlessWindow.h"
#include "Common/VistrelCommon/Windows/WaitingWindowController.h"
#include "Libraries/KorvaneKit/KRKColorWell.h"
#include "Libraries/KorvaneKit/KRKImagePopup.h"
#include "Libraries/KorvaneKit/KRKMultiColumnPopup.h"
#include "Platform/Bindings/Binding.h"
#include "Platform/Core/PropertyTable.h"

#include <QLocale>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A model with one bindable number. The property table is what lets a binding reach width by its
// name, through the getter and setter listed there.
class Model : public Platform::Object {
public:
    const Platform::PropertyTable& propertyTable() const override {
        // Built once, on the first call, starting from the base class's table so that the
        // inherited properties stay reachable.
        static const Platform::PropertyTable table =
            Platform::PropertyTable(Object::propertyTable())
                .add(QStringLiteral("width"), &Model::width, &Model::setWidth);
        return table;
    }
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }

private:
    double m_width = 42;
};

// A number field ready for the handler. The beep handler belongs to no field: constructing a
// second Field redirects the beeps to it, so a test must read one Field's count before it builds
// the next.
struct Field {
    explicit Field(double minimum, double maximum, bool fractions) {
        auto number = std::make_shared<NumberFormatter>();
        number->minimum = minimum;
        number->maximum = maximum;
        number->allowsFloats = fractions;
        // Keeps a second reference to the formatter the field uses, so a test can still change its
        // style or multiplier after construction.
        formatter = number;
        field.setFormatter(number);
        ControlFormatterErrorHandler::setBeepHandler([this] { ++beeps; });
    }
    // The installed handler captures this, so it has to be gone before the object is.
    ~Field() { ControlFormatterErrorHandler::setBeepHandler(nullptr); }
    NumberField field;
    std::shared_ptr<NumberFormatter> formatter;
    int beeps = 0;
};

} // namespace

TEST(ControlFormatterErrorHandler, RejectedInputComesBackAsTheNearestAllowedValue) {
    QLocale::setDefault(QLocale::c());
    struct Case {
        bool fractions;
        QString text;
        double value;
        int beeps;
    } cases[] = {
        {false, QStringLiteral("150"), 100, 1},  {false, QStringLiteral("7.5"), 8, 0},
        {false, QStringLiteral("-3"), 1, 1},     {false, QStringLiteral("+5"), 5, 0},
        {false, QStringLiteral("12abc"), 12, 0}, {true, QStringLiteral(" 7.5"), 7.5, 0},
    };
    // Rounding and trimming are silent, and only a value moved to a limit beeps. With whole
    // numbers from 1 to 100, "7.5" becomes 8 with no beep and "12abc" becomes 12, while "150" goes
    // to 100 and "-3" to 1 with one beep each.
    for (const Case& c : cases) {
        Field f(1, 100, c.fractions);
        EXPECT_TRUE(
            ControlFormatterErrorHandler::controlDidFailToFormatString(&f.field, c.text, {}, {}));
        EXPECT_DOUBLE_EQ(f.field.doubleValue(), c.value) << c.text.toStdString();
        EXPECT_EQ(f.beeps, c.beeps) << c.text.toStdString();
    }

    // Percent style: the maximum is divided by the multiplier.
    Field percent(0, 100, true);
    percent.formatter->numberStyle = NumberFormatter::PercentStyle;
    percent.formatter->multiplier = 100;
    ControlFormatterErrorHandler::controlDidFailToFormatString(&percent.field,
                                                               QStringLiteral("250"), {}, {});
    // The field holds the fraction and not the percentage: 250 is over the maximum of 100, and 100
    // / 100 gives 1.0.
    EXPECT_DOUBLE_EQ(percent.field.doubleValue(), 1.0);

    // A value the formatter allows is set whatever it is: there is no "no value" number.
    Field wide(-400000, 0, false);
    ControlFormatterErrorHandler::controlDidFailToFormatString(&wide.field,
                                                               QStringLiteral("-320000"), {}, {});
    EXPECT_DOUBLE_EQ(wide.field.doubleValue(), -320000);
}

TEST(ControlFormatterErrorHandler, TextWithoutANumberTakesTheModelValueBack) {
    Field f(1, 100, true);
    EXPECT_TRUE(ControlFormatterErrorHandler::controlDidFailToFormatString(
        &f.field, QStringLiteral("abc"), {}, {}));
    // With no binding there is no model value to take back, and the field falls to 0. That lies
    // below the minimum of 1, so this fallback is not moved into the range.
    EXPECT_EQ(f.field.doubleValue(), 0.0);
    EXPECT_EQ(f.beeps, 1);

    auto model = std::make_shared<Model>();
    // Ties the field to the model's width, which is 42. The same kind of unreadable text now ends
    // at 42 instead of 0.
    new Platform::Binding(&f.field, "doubleValue", model, QStringLiteral("width"));
    f.field.setText(QStringLiteral("zzz"));
    ControlFormatterErrorHandler::controlDidFailToFormatString(&f.field, QStringLiteral("zzz"), {},
                                                               {});
    EXPECT_EQ(f.field.doubleValue(), 42.0);

    // The arrow keys step the value and push it through the binding.
    ControlFormatterErrorHandler handler;
    f.field.setDoubleValue(4.5);
    // The result is false although the step is made, so it does not tell the caller whether the
    // value changed. 4.5 plus a step of 1 gives 5.5, in the field and in the model.
    EXPECT_FALSE(handler.controlTextViewDoCommand(&f.field, NumberField::Command::MoveUp));
    EXPECT_DOUBLE_EQ(f.field.doubleValue(), 5.5);
    EXPECT_DOUBLE_EQ(model->width(), 5.5);

    // Another formatter is not handled.
    struct Other : Formatter {};
    NumberField other;
    other.setFormatter(std::make_shared<Other>());
    EXPECT_FALSE(ControlFormatterErrorHandler::controlDidFailToFormatString(
        &other, QStringLiteral("x"), {}, {}));
}

TEST(ControlFormatterErrorHandler, EndOfEditing) {
    struct Case {
        QString text;
        bool ends;
        double shown;
        int beeps;
    } cases[] = {
        {QStringLiteral("150"), false, 100, 1},
        {QStringLiteral("50"), true, 50, 0},
        {QStringLiteral("none"), false, 1, 1},
    };
    for (const Case& c : cases) {
        Field f(1, 100, true);
        f.field.setText(c.text);
        // A refused end still corrects the field: "150" returns false and leaves 100 behind.
        // "none" holds no number and ends at the minimum of 1, unlike the rejected-input path,
        // which gives 0 to an unbound field.
        EXPECT_EQ(ControlFormatterErrorHandler::controlTextShouldEndEditingStatic(&f.field),
                  c.ends);
        EXPECT_DOUBLE_EQ(f.field.doubleValue(), c.shown) << c.text.toStdString();
        EXPECT_EQ(f.beeps, c.beeps);
    }
    // Fields whose formatter is not a number formatter, or that have none, may end editing.
    struct Other : Formatter {};
    NumberField other;
    other.setFormatter(std::make_shared<Other>());
    other.setText(QStringLiteral("whatever"));
    EXPECT_TRUE(ControlFormatterErrorHandler::controlTextShouldEndEditingStatic(&other));
    NumberField plain;
    EXPECT_TRUE(ControlFormatterErrorHandler::controlTextShouldEndEditingStatic(&plain));
}

TEST(WaitingWindowController, SizesBelowCancelAndCancelsOnClose) {
    // The shared controller does not exist until it is initialised, so no test that runs earlier
    // in the same process may create it.
    EXPECT_EQ(WaitingWindowController::sharedWaitingWindow(), nullptr);
    WaitingWindowController::initWaitingWindowWithPanelBehavior(true);
    // A second initialisation changes nothing: the window keeps the panel behaviour of the first
    // call, as isPanel() shows below.
    WaitingWindowController::initWaitingWindowWithPanelBehavior(false);
    WaitingWindowController* wait = WaitingWindowController::sharedWaitingWindow();
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->isPanel());
    wait->window()->resize(420, 200);
    // The Cancel button 52 points above the bottom: the window loses 32.
    wait->cancelButton()->setGeometry(310, 200 - 52 - 28, 90, 28);
    int cancelled = 0;
    wait->startWaitingWithCancelBlock([&] { ++cancelled; });
    // The space under the button shrinks from 52 to 20, which takes 32 off the height of 200.
    EXPECT_EQ(wait->window()->height(), 168);
    EXPECT_TRUE(wait->window()->isVisible());
    // Closing the window counts as cancelling. The block runs once and is then dropped, so the
    // cancel() further down finds nothing to call and the count stays at 1.
    wait->window()->close();
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(wait->window()->isVisible());
    EXPECT_FALSE(wait->hasCancelBlock());
    wait->cancel();
    EXPECT_EQ(cancelled, 1);
}

TEST(SmallSharedControls, BorderlessWindowAndItemBackground) {
    VistrelSimpleBorderlessWindow window(QRect(10, 20, 300, 200));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(window.canBecomeKeyWindow() && window.canBecomeMainWindow());

    ToolPropertiesItemBackgroundView item;
    item.resize(60, 40);
    // The order of creation matters here: the press sent below visits the children in this order,
    // with the colour well between the two pop-ups.
    auto* popup = new KRKImagePopup(&item);
    auto* well = new KRKColorWell(&item);
    auto* afterWell = new KRKMultiColumnPopup(&item);
    // Lets posted events run before the children's positioning view is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(well->relativePositioningView(), &item);
    EXPECT_EQ(afterWell->relativePositioningView(), &item);
    EXPECT_TRUE(item.itemEnabled());
    // One disabled control is enough to make the item count as disabled, since both pop-ups are
    // still enabled.
    well->setEnabled(false);
    EXPECT_FALSE(item.itemEnabled());
    // The press reaches the pop-ups in order and stops at the first colour well.
    QTest::mousePress(&item, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(popup->pressCount(), 1);
    EXPECT_EQ(afterWell->pressCount(), 0);
    EXPECT_DOUBLE_EQ(item.dropdownIconRect().bottom(), 40 - 2.0);
}

TEST(ControlFormatterErrorHandler, GroupedNumbersReadBackWhole) {
    // The formatter writes "65,535" in a locale that groups digits; the field must read back
    // what it shows, not the 65 before the separator.
    const QLocale previous;
    // The default locale is process-wide, so it is set before any Field is built and put back on
    // the last line. Failed EXPECT checks do not leave the test, so the restoring line is still
    // reached.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Field f(1000, 70000, false);
    f.field.setDoubleValue(65535);
    EXPECT_EQ(f.field.text(), QStringLiteral("65,535"));
    EXPECT_DOUBLE_EQ(f.field.doubleValue(), 65535);
    // The minimum of 1000 makes a wrong reading visible: 65 would be below it, so the field would
    // be corrected with a beep and editing would not end.
    EXPECT_TRUE(ControlFormatterErrorHandler::controlTextShouldEndEditingStatic(&f.field));
    EXPECT_DOUBLE_EQ(f.field.doubleValue(), 65535);
    EXPECT_EQ(f.beeps, 0);

    // The rejected-input path reads a grouped number as the end of editing does.
    EXPECT_EQ(ControlFormatterErrorHandler::scanNumber(QStringLiteral(" +1,024")), 1024.0);
    // The unit keeps the text from being read as one whole number, and the fallback that reads
    // leading digits stops at the comma, which leaves 1.
    EXPECT_EQ(ControlFormatterErrorHandler::scanNumber(QStringLiteral("1,024 px")), 1.0)
        << "not a whole number: the leading number";
    Field rejected(1, 70000, false);
    EXPECT_TRUE(ControlFormatterErrorHandler::controlDidFailToFormatString(
        &rejected.field, QStringLiteral("1,024"), {}, {}));
    // A reading of 1 would also lie within 1 to 70000 and raise no beep, so only the value tells
    // the two readings apart.
    EXPECT_DOUBLE_EQ(rejected.field.doubleValue(), 1024);
    EXPECT_EQ(rejected.beeps, 0);
    // Both paths correct "1,024" to the same maximum, with a beep.
    for (const bool endOfEditing : {false, true}) {
        // With a maximum of 100, reading 1024 forces a correction and a beep, whereas reading 1
        // would pass in silence.
        Field g(1, 100, false);
        if (endOfEditing) {
            g.field.setText(QStringLiteral("1,024"));
            EXPECT_FALSE(ControlFormatterErrorHandler::controlTextShouldEndEditingStatic(&g.field));
        } else {
            ControlFormatterErrorHandler::controlDidFailToFormatString(
                &g.field, QStringLiteral("1,024"), {}, {});
        }
        EXPECT_DOUBLE_EQ(g.field.doubleValue(), 100) << endOfEditing;
        EXPECT_EQ(g.beeps, 1) << endOfEditing;
    }
    QLocale::setDefault(previous);
}
