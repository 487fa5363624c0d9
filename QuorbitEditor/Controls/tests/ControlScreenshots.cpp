#include "Common/VistrelCommon/ShadowPickerView.h"
#include "Common/VistrelCommon/StackablePopUpButtonController.h"
#include "Common/VistrelCommon/StackablePopUpMenuItem.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "QuorbitEditor/Controls/ProgressWindow.h"
#include "QuorbitEditor/Controls/ThemedColorWell.h"
#include "QuorbitEditor/Controls/VistrelSplitView.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

void save(QWidget* widget, const QString& name) {
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget->window()));
    QTest::qWait(50);
    const QPixmap picture = widget->grab();
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(
        picture.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/") + name + QStringLiteral(".png")));
}

QWidget* panel(const QString& title) {
    auto* window = new QWidget;
    window->setWindowTitle(title);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, KRKThemeManager::sharedInstance().mainPanelColor());
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    return window;
}

QAction* entry(StackablePopUpButton* popUp, const QString& title) {
    for (QAction* item : popUp->itemArray())
        if (item->text() == title)
            return item;
    return nullptr;
}

} // namespace

TEST(ControlScreenshots, PopUpStack) {
    for (const QString& theme : {QStringLiteral("Light"), QStringLiteral("Dark")}) {
        KRKThemeManager::sharedInstance().setThemeKey(theme);
        auto controller = StackablePopUpButtonController::controllerWithPopUpItemTitles(
            {QStringLiteral("None"), QStringLiteral("Clipboard"), QStringLiteral("Folder"),
             QStringLiteral("Cloud drive")});
        controller->setSettingsButtonActionBlock([](QAction*, QObject*) {});
        controller->disableSettingsForItemsWithTitles({QStringLiteral("None")});
        std::unique_ptr<QWidget> window(panel(QStringLiteral("Share")));
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(controller->view());
        window->resize(260, 140);
        StackablePopUpButton* first = controller->initialPopUpButton();
        first->chooseItem(entry(first, QStringLiteral("Clipboard")));
        first->chooseItem(
            entry(first, StackablePopUpButtonController::localized_AddAnotherOption()));
        StackablePopUpButton* second = controller->visiblePopUpButtons().at(1);
        second->chooseItem(entry(second, QStringLiteral("Folder")));
        first->chooseItem(
            entry(first, StackablePopUpButtonController::localized_AddAnotherOption()));
        controller->view()->setMinimumHeight(int(controller->containerHeightConstant()));
        save(window.get(), QStringLiteral("popup-stack-") + theme.toLower());
        // The open menu of the second pop-up, with the choice the first has taken greyed out.
        second->showMenu();
        QTest::qWait(100);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu*>(top) && top->isVisible()) {
                save(top, QStringLiteral("popup-stack-menu-") + theme.toLower());
                top->close();
            }
        layout->removeWidget(controller->view());
        controller->view()->setParent(nullptr);
    }
    KRKThemeManager::sharedInstance().setThemeKey(QStringLiteral("Light"));
}

TEST(ControlScreenshots, ShadowPicker) {
    std::unique_ptr<QWidget> window(panel(QStringLiteral("Shadow")));
    window->resize(4 * 80, 96);
    const struct {
        QPointF click;
        bool enabled;
    } states[] = {{{60, 60}, true}, {{40, 40}, true}, {{15, 40}, true}, {{60, 15}, false}};
    int x = 8;
    for (const auto& state : states) {
        auto* picker = new ShadowPickerView(QRect(x, 8, 72, 72), window.get());
        picker->setControlEnabled(true);
        picker->clickAtPoint(state.click);
        picker->setControlEnabled(state.enabled);
        x += 80;
    }
    save(window.get(), QStringLiteral("shadow-picker"));
}

TEST(ControlScreenshots, ColorWell) {
    ThemedColorWell::setThemeColorsProvider([] {
        return std::optional<QList<QColor>>(
            QList<QColor>{QColor(220, 50, 47), QColor(203, 75, 22), QColor(181, 137, 0),
                          QColor(133, 153, 0), QColor(42, 161, 152), QColor(38, 139, 210)});
    });
    std::unique_ptr<QWidget> window(panel(QStringLiteral("Colour")));
    window->resize(120, 48);
    auto* well = new ThemedColorWell(window.get());
    well->setAllowsTransparentOption(true);
    well->setGeometry(12, 12, 44, 24);
    well->setColor(QColor(38, 139, 210));
    auto* outline = new ThemedColorWell(window.get());
    outline->setDrawingStyle(5);
    outline->setGeometry(64, 12, 44, 24);
    outline->setColor(QColor(220, 50, 47));
    save(window.get(), QStringLiteral("color-well"));
    well->showPopup();
    QTest::qWait(100);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowFlags().testFlag(Qt::Popup) && top->isVisible()) {
            save(top, QStringLiteral("color-well-presets"));
            top->close();
        }
    ThemedColorWell::setThemeColorsProvider(nullptr);
}

TEST(ControlScreenshots, SplitView) {
    std::unique_ptr<QWidget> window(panel(QStringLiteral("Effects")));
    window->resize(280, 360);
    auto* split = new VistrelSplitView(window.get());
    split->setGeometry(0, 0, 280, 360);
    auto* top = new QLabel(QStringLiteral("Gallery"));
    top->setAlignment(Qt::AlignCenter);
    auto* bottom = new QLabel(QStringLiteral("Properties"));
    bottom->setAlignment(Qt::AlignCenter);
    split->addWidget(top);
    split->addWidget(bottom);
    split->setHasGallery(true);
    split->setTopTitle(QStringLiteral("Quick Styles"));
    split->setBottomTitle(QStringLiteral("Properties"));
    split->setUserDefaultsKey(QStringLiteral("screenshotSplit"));
    split->constrainSplitPosition(150);
    split->awakeFromNib();
    split->resize(280, 359);
    split->resize(280, 360);
    save(window.get(), QStringLiteral("split-view"));
}

TEST(ControlScreenshots, ProgressWindow) {
    auto progress =
        ProgressWindow::progressWindowWithMessage(QStringLiteral("Generating Objects..."), true);
    progress->updateProgressValue(62);
    progress->setProgressMessage(QStringLiteral("Tracing 62 of 100 shapes"));
    TestSupport::waitUntil([&] { return !progress->progressField()->text().isEmpty(); });
    progress->window()->adjustSize();
    save(progress->window(), QStringLiteral("progress-window"));
}
