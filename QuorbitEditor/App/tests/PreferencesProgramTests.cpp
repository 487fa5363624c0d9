// The preferences window of the built editor, as its user meets it on the test desktop.
#include "Common/VistrelLink/VistrelProcesses.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The visible windows of the program, by name (xdotool's search alone matches pid or name).
QList<quint32> windowsNamed(qint64 pid, const QString& name) {
    QList<quint32> ids;
    // The pattern "." matches any name that has at least one character, so together with --all the
    // search gives the named, visible windows of this process and leaves nameless ones out.
    const QByteArray out =
        TestSupport::runTool("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                         QString::number(pid), "--name", "."});
    for (const QByteArray& line : out.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const quint32 id = line.trimmed().toUInt();
        // An empty `name` accepts each window found. Otherwise the title must match in full, not
        // in part as in xdotool's own search, at the price of one more xdotool run per window.
        if (name.isEmpty() ||
            TestSupport::runTool("xdotool", {"getwindowname", QString::number(id)}).trimmed() ==
                name.toUtf8())
            ids.append(id);
    }
    return ids;
}

QList<quint32> waitForWindowNamed(qint64 pid, const QString& name) {
    QList<quint32> found;
    // Asks again for up to 20 seconds. On a timeout the list comes back empty, which is why
    // callers assert on it before taking first().
    TestSupport::waitUntil(
        [&] {
            found = windowsNamed(pid, name);
            return !found.isEmpty();
        },
        20s);
    return found;
}

void key(quint32 window, const char* keys) {
    // The key call below names no window and types into whichever has the focus, so --sync has to
    // hold until this one is active.
    TestSupport::runTool("xdotool", {"windowactivate", "--sync", QString::number(window)});
    TestSupport::runTool("xdotool", {"key", QString::fromLatin1(keys)});
}

} // namespace

TEST(PreferencesProgram, TheMenuKeyOpensTheWindowWhichReopensOnThePaneLastUsedAfterARestart) {
    QString editorWindowTitle;
    {
        // The block ends this editor before the second one is built, so what the second one knows
        // can only come from stored settings.
        EditorProcess editor({});
        const QList<quint32> all = waitForWindowNamed(editor.pid(), {});
        ASSERT_FALSE(all.isEmpty());
        const quint32 main = all.first();
        key(main, "ctrl+comma");
        const QList<quint32> general = waitForWindowNamed(editor.pid(), QStringLiteral("General"));
        ASSERT_FALSE(general.isEmpty());
        // The fourth toolbar item, as a person clicks it.
        TestSupport::runTool("xdotool", {"mousemove", "--window", QString::number(general.first()),
                                         "235", "28", "click", "1"});
        ASSERT_FALSE(waitForWindowNamed(editor.pid(), QStringLiteral("Keyboard")).isEmpty());
        TestSupport::runTool("xdotool", {"key", "Escape"});
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return windowsNamed(editor.pid(), QStringLiteral("Keyboard")).isEmpty(); }, 10s));
        ASSERT_TRUE(editor.quit(main));
    }
    EditorProcess editor({});
    const QList<quint32> all = waitForWindowNamed(editor.pid(), {});
    ASSERT_FALSE(all.isEmpty());
    key(all.first(), "ctrl+comma");
    // Nothing is clicked in this run: the window has to come up titled Keyboard by itself, not
    // General as at first.
    const QList<quint32> keyboard = waitForWindowNamed(editor.pid(), QStringLiteral("Keyboard"));
    ASSERT_FALSE(keyboard.isEmpty());
    key(keyboard.first(), "Escape");
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return windowsNamed(editor.pid(), QStringLiteral("Keyboard")).isEmpty(); }, 10s));
    EXPECT_TRUE(editor.quit(all.first()));
}
