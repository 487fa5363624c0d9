#pragma once

// What the onboarding's desktop tests share: the panel and the tutorials read from the screen,
// the Help menu's items, a tutorial's "Got it" from the keyboard, the check boxes' ticks and
// the two preference stores the ticks come from.

#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"

#include <gtest/gtest.h>

namespace OnboardingDesktop {

using namespace std::chrono_literals;
using namespace EditorDesktop;

// Where the onboarding pop-over opens: under the bell at the right end of the window's menu bar.
// The text reader takes long over a whole screen on a loaded machine: it reads only there.
inline QRect panelAreaOf(quint32 window) {
    const QRect frame = windowGeometry(window);
    return QRect(frame.right() - 420, frame.top(), 421, std::min(frame.height(), 720));
}

// Opens a Help menu item by the first word of its title. A key sent to a window before it holds
// the keyboard is lost on a loaded desktop: the menu is asked for again until it shows, and
// its item is clicked where the screen shows it.
inline void openHelpItem(qint64 pid, quint32 window, const QString& word) {
    const QList<quint32> before = visibleWindows(pid);
    const auto menuShown = [&] {
        for (const quint32 shown : visibleWindows(pid))
            if (!before.contains(shown))
                return true;
        return false;
    };
    bool opened = false;
    for (int attempt = 0; attempt < 10 && !opened; ++attempt) {
        keyTo(window, QStringLiteral("alt+h"));
        opened = waitFor(menuShown, 3s);
    }
    ASSERT_TRUE(opened) << "the Help menu never opened";
    quint32 menu = 0;
    for (const quint32 shown : visibleWindows(pid))
        if (!before.contains(shown))
            menu = shown;
    const QRect area = windowGeometry(menu);
    std::optional<QPoint> item;
    ASSERT_TRUE(waitFor(
        [&] {
            item = placeOfWord(screenshot().copy(area), word);
            return item.has_value();
        },
        60s));
    clickOnScreen(area.topLeft() + *item);
}

// Presses a tutorial's "Got it" from the keyboard as a person does: Tab until the page shows a
// link focused (its pixels change), then Return until the window has closed. Either key may
// be lost while the new window does not yet hold the keyboard.
inline bool pressGotIt(qint64 pid, quint32 tutorial, const QString& title) {
    const QImage before = screenshotOf(tutorial);
    bool focused = false;
    for (int press = 0; press < 5 && !focused; ++press) {
        keyTo(tutorial, QStringLiteral("Tab"));
        focused = waitFor([&] { return screenshotOf(tutorial) != before; }, 3s);
    }
    if (!focused)
        return false;
    for (int press = 0; press < 5; ++press) {
        if (windowNamed(pid, title) == 0)
            return true;
        keyTo(tutorial, QStringLiteral("Return"));
        if (waitFor([&] { return windowNamed(pid, title) == 0; }, 3s))
            return true;
    }
    return false;
}

// The pixels of the check boxes' blue in a band of rows around `y`, right of `x`: a ticked box
// is a filled blue disc, an open one a grey ring.
inline int bluePixelsRightOf(const QImage& shot, QPoint at) {
    int count = 0;
    for (int y = std::max(0, at.y() - 12); y < std::min(shot.height(), at.y() + 12); ++y)
        for (int x = at.x(); x < std::min(shot.width(), at.x() + 420); ++x) {
            const QColor c(shot.pixel(x, y));
            count += c.blue() > 180 && c.red() < 110 && c.green() > 80 && c.green() < 150;
        }
    return count;
}

// The row of a task's word in `area` (the open panel), once it shows its box ticked or open
// as asked.
inline bool rowShows(const QRect& area, const QString& word, bool ticked, QString* said) {
    return waitFor(
        [&] {
            QImage shot;
            if (!screenReads({word}, &shot, said, area))
                return false;
            const std::optional<QPoint> row = placeOfWord(shot, word);
            return row && (ticked ? bluePixelsRightOf(shot, *row) > 60
                                  : bluePixelsRightOf(shot, *row) < 20);
        },
        60s);
}

inline Platform::UserDefaults sharedStore() {
    return Platform::UserDefaults(VistrelSharedUserDefaults::filePathForGroup(QString()),
                                  Platform::UserDefaults::Sharing::AppGroup);
}

inline Platform::UserDefaults editorStore() {
    return Platform::UserDefaults(Platform::UserDefaults::standardPath());
}

// Whether the editor's preferences file comes to hold the flag.
inline bool editorStoreHolds(const char* key) {
    return waitFor([&] { return editorStore().boolForKey(QLatin1String(key)); }, 30s);
}

// A pop-over left open keeps the keyboard: Escape closes it first (again, when the key came
// before the pop-over held the keyboard). With a window, only its panel area is read.
inline void closeThePanel(quint32 window = 0) {
    const QRect area = window ? panelAreaOf(window) : QRect();
    QString said;
    const auto open = [&] {
        said.clear();
        screenReads({}, nullptr, &said, area);
        // The segments' titles read on every ground, light or dark.
        return said.contains(QLatin1String("Welcome")) || said.contains(QLatin1String("Smart")) ||
               said.contains(QLatin1String("Getting Started"));
    };
    for (int press = 0; press < 5 && open(); ++press) {
        TestSupport::runTool("xdotool", {"key", "Escape"});
        if (waitFor([&] { return !open(); }, 5s))
            return;
    }
    ASSERT_FALSE(open()) << "the onboarding panel stays open; the screen reads: "
                         << said.toStdString();
}

} // namespace OnboardingDesktop
