// What the shields and the progress window post while a scrolling capture runs: Escape on
// either is one cancel; repeats of a held key and other keys post nothing.
#include "Platform/Core/NotificationCenter.h"
#include "VistrelCapHelper/ScrollingProgressWindows.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Sends key presses straight to the shield and the progress view and compares the notifications
// that follow with an expected list. Posted must exist before the key is pressed; it notes both
// the cancelled and the stopped name in order of arrival, so a stray stop fails a case just as a
// second cancel does. Its observers hold a pointer to it, so it must stay where it was built.
struct Posted {
    Posted() {
        auto& center = Platform::NotificationCenter::defaultCenter();
        for (const char* name :
             {ScrollingCaptureNotifications::kCancelled, ScrollingCaptureNotifications::kStopped})
            tokens.push_back(
                center.addObserver(QString::fromLatin1(name), nullptr,
                                   [this](const Platform::Notification& n) { names << n.name; }));
    }
    QStringList names;
    std::vector<Platform::ObserverToken> tokens;
};

// sendEvent delivers before it returns, so the event can live on the stack and the widget needs
// neither focus nor to be shown.
void press(QWidget& widget, int key, bool autoRepeat = false) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(&widget, &event);
}

} // namespace

TEST(ScrollingProgress, EscapeOnAShieldOrTheProgressWindowPostsOneCancel) {
    const QString cancelled = QString::fromLatin1(ScrollingCaptureNotifications::kCancelled);
    struct Case {
        const char* name;
        int key;
        bool autoRepeat;
        QStringList expected;
    };
    const Case cases[] = {
        {"Escape", Qt::Key_Escape, false, {cancelled}},
        {"a held Escape repeating", Qt::Key_Escape, true, {}},
        {"another key", Qt::Key_Space, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Each widget gets its own block and a fresh Posted, so the shield's cancel is not
            // counted for the view.
            Posted posted;
            ClickStopperView shield(QImage(40, 30, QImage::Format_RGB32));
            press(shield, c.key, c.autoRepeat);
            EXPECT_EQ(posted.names, c.expected);
        }
        {
            Posted posted;
            ScrollingProgressView view;
            press(view, c.key, c.autoRepeat);
            EXPECT_EQ(posted.names, c.expected);
        }
    }
}
