#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Common/VistrelCommon/Controls/NumberField.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Controls/ThemedColorWell.h"
#include "QuorbitEditor/Document/NewImagePrompt.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLocale>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kWidth = QString::fromLatin1(NewImagePrompt::kLastUsedWidthKey);
const QString kHeight = QString::fromLatin1(NewImagePrompt::kLastUsedHeightKey);
const QString kAlways = QString::fromLatin1(NewImagePrompt::kAlwaysUseLastSizeKey);

// Starts every test from defaults that hold no size and counts the formatter's beeps.
class NewImagePromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& defaults = Platform::UserDefaults::standardUserDefaults();
        for (const QString& key : {kWidth, kHeight, kAlways})
            defaults.removeObjectForKey(key);
        ControlFormatterErrorHandler::setBeepHandler([this] { ++beeps; });
    }
    void TearDown() override {
        ControlFormatterErrorHandler::setBeepHandler(nullptr);
        NewImagePrompt::setTestScript({});
    }
    static Platform::UserDefaults& defaults() {
        return Platform::UserDefaults::standardUserDefaults();
    }
    int beeps = 0;
};

} // namespace

TEST_F(NewImagePromptTest, OpensWithTheClearColourAndTheLastSize) {
    {
        NewImagePrompt prompt;
        EXPECT_EQ(prompt.windowTitle(), QStringLiteral("New Image"));
        EXPECT_EQ(prompt.size(), QSize(320, 196));
        EXPECT_EQ(prompt.selectedColor(), NewImagePrompt::clearColor());
        EXPECT_EQ(prompt.selectedColor().alpha(), 0);
        ASSERT_TRUE(prompt.canvasColorWell());
        EXPECT_EQ(prompt.canvasColorWell()->color(), NewImagePrompt::clearColor());
        EXPECT_EQ(prompt.canvasColorWell()->drawingStyle(), 4);
        EXPECT_TRUE(prompt.canvasColorWell()->allowsTransparentOption());
        // Nothing stored yet: the sizes the editor registers for a first new image.
        EXPECT_EQ(prompt.widthField()->doubleValue(), 500);
        EXPECT_EQ(prompt.heightField()->doubleValue(), 440);
        EXPECT_FALSE(prompt.alwaysUseLastSizeButton()->isChecked());
    }
    defaults().setInteger(1024, kWidth);
    defaults().setInteger(768, kHeight);
    defaults().setBool(true, kAlways);
    NewImagePrompt prompt;
    // Shown in the user's number format ("1,024" where digits are grouped) and read back whole.
    EXPECT_EQ(prompt.widthField()->text(), QLocale().toString(1024));
    EXPECT_EQ(prompt.widthField()->doubleValue(), 1024);
    EXPECT_EQ(prompt.heightField()->doubleValue(), 768);
    EXPECT_TRUE(prompt.alwaysUseLastSizeButton()->isChecked());
    prompt.ok();
    EXPECT_EQ(defaults().integerForKey(kWidth), 1024);
}

TEST_F(NewImagePromptTest, TheWellAndTheChosenColourFollowEachOther) {
    NewImagePrompt prompt;
    int announced = 0;
    QObject::connect(&prompt, &NewImagePrompt::selectedColorChanged, [&] { ++announced; });

    prompt.canvasColorWell()->setColor(QColor(200, 10, 10));
    EXPECT_EQ(prompt.selectedColor(), QColor(200, 10, 10));
    prompt.setSelectedColor(QColor(0, 0, 255));
    EXPECT_EQ(prompt.canvasColorWell()->color(), QColor(0, 0, 255));
    EXPECT_EQ(announced, 2); // once per change, no echo between the two
}

TEST_F(NewImagePromptTest, EachWayOfEndingAnswersItsResponseAndOnlyOKStoresTheSize) {
    struct Case {
        const char* name;
        std::function<void(NewImagePrompt&)> end;
        int response;
    };
    const Case cases[] = {
        {"OK", [](NewImagePrompt& p) { p.ok(); }, NewImagePrompt::kResponseOK},
        {"Return", [](NewImagePrompt& p) { QTest::keyClick(&p, Qt::Key_Return); },
         NewImagePrompt::kResponseOK},
        {"Cancel", [](NewImagePrompt& p) { p.cancel(); }, NewImagePrompt::kResponseCancel},
        {"Escape", [](NewImagePrompt& p) { QTest::keyClick(&p, Qt::Key_Escape); },
         NewImagePrompt::kResponseCancel},
        {"close button", [](NewImagePrompt& p) { p.close(); }, NewImagePrompt::kResponseAbort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        NewImagePrompt prompt;
        int finished = 0;
        int response = 12345;
        QObject::connect(&prompt, &QDialog::finished, [&](int r) {
            ++finished;
            response = r;
        });
        prompt.show();
        prompt.widthField()->setText(QStringLiteral("800"));
        prompt.heightField()->setText(QStringLiteral("600"));
        prompt.alwaysUseLastSizeButton()->setChecked(true);
        c.end(prompt);

        EXPECT_EQ(finished, 1);
        EXPECT_EQ(response, c.response);
        EXPECT_FALSE(prompt.isVisible());
        const bool stored = c.response == NewImagePrompt::kResponseOK;
        EXPECT_EQ(defaults().objectForKey(kWidth).isValid(), stored);
        if (stored) {
            EXPECT_EQ(defaults().integerForKey(kWidth), 800);
            EXPECT_EQ(defaults().integerForKey(kHeight), 600);
            EXPECT_TRUE(defaults().boolForKey(kAlways));
        }
    }
}

TEST_F(NewImagePromptTest, SizesOutsideTheLimitsAreCorrectedBeforeTheyAreStored) {
    struct Case {
        const char* typed;
        qint64 stored;
        bool endsAtOnce;
    };
    const Case cases[] = {
        {"0", 1, true},
        {"-20", 1, true},
        {"70000", 65535, true},
        {"640.4", 640, true},
        {" +300", 300, true},
        // No number at all: the smallest size is put in and the prompt stays open.
        {"wide", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        beeps = 0;
        NewImagePrompt prompt;
        int response = 12345;
        QObject::connect(&prompt, &QDialog::finished, [&](int r) { response = r; });
        prompt.show();
        prompt.widthField()->setText(QString::fromLatin1(c.typed));
        prompt.ok();
        if (!c.endsAtOnce) {
            EXPECT_TRUE(prompt.isVisible());
            EXPECT_EQ(response, 12345);
            EXPECT_FALSE(defaults().objectForKey(kWidth).isValid());
            EXPECT_GT(beeps, 0);
            prompt.ok();
        }
        EXPECT_EQ(response, NewImagePrompt::kResponseOK);
        EXPECT_EQ(defaults().integerForKey(kWidth), c.stored);
        EXPECT_EQ(defaults().integerForKey(kHeight), 440);
    }
}

TEST_F(NewImagePromptTest, EveryPromptStartsAgainFromTheClearColour) {
    QList<QPair<int, QColor>> results;
    NewImagePrompt::setTestScript([](NewImagePrompt& prompt) {
        EXPECT_EQ(prompt.selectedColor(), NewImagePrompt::clearColor());
        prompt.canvasColorWell()->setColor(QColor(10, 200, 30));
        prompt.ok();
    });
    const auto record = [&](int response, const QColor& color) {
        results.append({response, color});
    };
    NewImagePrompt::promptForNewImage(nullptr, record);
    NewImagePrompt::promptForNewImage(nullptr, record);
    ASSERT_EQ(results.size(), 2);
    for (const auto& [response, color] : results) {
        EXPECT_EQ(response, NewImagePrompt::kResponseOK);
        EXPECT_EQ(color, QColor(10, 200, 30));
    }

    // A script that never ends the prompt stands for a window closed some other way.
    NewImagePrompt::setTestScript([](NewImagePrompt&) {});
    NewImagePrompt::promptForNewImage(nullptr, record);
    EXPECT_EQ(results.last().first, NewImagePrompt::kResponseAbort);
}

TEST_F(NewImagePromptTest, OnAVisibleWindowThePromptIsASheetThatAnswersWhenItEnds) {
    QWidget window;
    window.resize(600, 400);
    window.show();
    int calls = 0;
    int response = 12345;
    QColor color;
    NewImagePrompt::promptForNewImage(&window, [&](int r, const QColor& c) {
        ++calls;
        response = r;
        color = c;
    });
    auto* prompt = window.findChild<NewImagePrompt*>();
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->windowModality(), Qt::WindowModal);
    EXPECT_EQ(calls, 0);

    prompt->setSelectedColor(QColor(1, 2, 3));
    prompt->close();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(response, NewImagePrompt::kResponseAbort);
    EXPECT_EQ(color, QColor(1, 2, 3));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window.findChild<NewImagePrompt*>());
    EXPECT_FALSE(defaults().objectForKey(kWidth).isValid());
}

TEST_F(NewImagePromptTest, WithoutAVisibleWindowThePromptRunsModally) {
    QWidget hidden;
    int response = 12345;
    QColor color;
    bool wasModal = false;
    QTimer::singleShot(0, [&] {
        auto* prompt = qobject_cast<NewImagePrompt*>(QApplication::activeModalWidget());
        ASSERT_TRUE(prompt);
        wasModal = prompt->windowModality() == Qt::ApplicationModal;
        prompt->canvasColorWell()->setColor(QColor(9, 8, 7));
        prompt->ok();
    });
    NewImagePrompt::promptForNewImage(&hidden, [&](int r, const QColor& c) {
        response = r;
        color = c;
    });
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(response, NewImagePrompt::kResponseOK);
    EXPECT_EQ(color, QColor(9, 8, 7));
    EXPECT_EQ(defaults().integerForKey(kWidth), 500);
}
