// Grab Text as a person meets it in the built editor on the test desktop: a picture of two
// columns of words opened, the toolbar's Grab Text clicked, the results window up while the
// page is still read, its text in column order, Copy filling the clipboard with rich and
// plain text and the desktop notification sent.
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "QuorbitEditor/App/EditorToolbar.h"
#include "QuorbitEditor/App/ToolbarItemFactory.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/ToolbarPictures.h"
#include "TestSupport/FakeNotifications.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace TF = ToolbarItemFactory;
using namespace EditorDesktop;

namespace {

const char* const kWords[] = {"capture", "window", "region", "library", "search", "editor",
                              "preset",  "export", "image",  "column",  "river",  "garden",
                              "yellow",  "number", "orange", "planet",  "silver", "winter"};

// Two columns of lines of words, black on white; the words in reading order, the left
// column's first.
QImage renderColumns(QSize size, QStringList* words) {
    const int id = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    QFont font(families.isEmpty() ? QStringLiteral("Liberation Sans") : families.first());
    font.setPixelSize(18);
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    const int columnWidth = (size.width() - 120) / 2;
    unsigned next = 11;
    for (int column = 0; column < 2; ++column) {
        const int left = 30 + column * (columnWidth + 60);
        for (int y = 30 + metrics.ascent(); y < size.height() - 30; y += metrics.lineSpacing() + 6) {
            QStringList line;
            for (;;) {
                next = next * 1103515245u + 12345u;
                const QString word = QString::fromLatin1(kWords[(next >> 8) % std::size(kWords)]);
                if (metrics.horizontalAdvance((line + QStringList{word}).join(QLatin1Char(' '))) > columnWidth)
                    break;
                line << word;
            }
            painter.drawText(left, y, line.join(QLatin1Char(' ')));
            *words += line;
        }
    }
    return page;
}

QStringList wordsOf(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("[\\s\\x{2028}]+")), Qt::SkipEmptyParts);
}

void useTheme(int index) {
    Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
    editor.setInteger(index, QStringLiteral("editorThemeMode402"));
    // The Grab Text item on the toolbar, as the customising sheet would put it.
    QVariantList items;
    for (const QString& item : TF::imageEditorDefaultItemIdentifiers())
        items << item;
    items.insert(2, QStringLiteral("GrabTextItemIdentifier"));
    editor.setObject(QVariantMap{{"TB Item Identifiers", items}}, EditorToolbar::configurationKey(TF::kImageEditorToolbar));
    editor.synchronize();
}

QImage screen() { return screenshot().convertToFormat(QImage::Format_RGB32); }

} // namespace

TEST(GrabTextProgram, TheToolbarsGrabTextShowsTheTextWhileItIsReadAndCopyFillsTheClipboard) {
    TestSupport::FakeNotifications notifications;
    ASSERT_TRUE(notifications.start());
    QTemporaryDir dir;
    dir.setAutoRemove(!qEnvironmentVariableIsSet("GRAB_TEXT_KEEP"));
    QStringList drawn;
    const QString picture = dir.filePath(QStringLiteral("Columns.png"));
    ASSERT_TRUE(renderColumns(QSize(1400, 2400), &drawn).save(picture));

    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        useTheme(dark ? 1 : 0);
        EditorProcess editor({picture});
        quint32 main = 0;
        ASSERT_TRUE(waitFor([&] {
            for (const quint32 id : visibleWindows(editor.pid()))
                if (windowName(id).startsWith(QStringLiteral("Columns")))
                    main = id;
            return main != 0;
        })) << "no window shows the picture";
        xdotool({"windowactivate", "--sync", QString::number(main)});
        // The Grab Text button, by its picture in the theme's text colour.
        const QColor ink = KRKThemeManager::colorInTheme(QStringLiteral("textColor"), dark);
        QPoint button;
        ASSERT_TRUE(waitFor([&] {
            const QImage shot = screen();
            button = findPicture(shot, QStringLiteral("editor-toolbarGrabText"), 24,
                                 QRect(0, 0, shot.width(), shot.height() / 3), ink);
            return !button.isNull();
        })) << "no Grab Text button on the toolbar";
        clickOnScreen(button);

        // The results window comes while the page is still read: its title and its progress
        // line say so, and Stop shows.
        quint32 results = 0;
        ASSERT_TRUE(waitFor([&] {
            results = windowNamed(editor.pid(), QStringLiteral("Grab Text – Reading text…"));
            return results != 0 || windowNamed(editor.pid(), QStringLiteral("Grab Text")) != 0;
        }, std::chrono::seconds(60))) << "the results window did not come";
        ASSERT_NE(results, 0u) << "the results window came only once all was read";
        const QString early = recognisedText(screenshotOf(results));
        if (!dark) {
            EXPECT_TRUE(early.contains(QStringLiteral("Stop"))) << "no progress line: " << early.toStdString();
        }

        // Reading ends: the title is the window's own again, the progress line is gone.
        ASSERT_TRUE(waitFor([&] { return windowName(results) == QStringLiteral("Grab Text"); },
                            std::chrono::seconds(120))) << "reading did not end";
        // Once drawn again without it, the window stays as it is.
        QImage shot, before;
        ASSERT_TRUE(waitFor([&] {
            before = std::exchange(shot, screenshotOf(results));
            return !before.isNull() && before == shot;
        }));
        QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
        shot.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/grab-text-results-%1.png").arg(dark ? "dark" : "light"));

        // Copy: the last button of the bottom row.
        QGuiApplication::clipboard()->clear();
        const QRect geometry = windowGeometry(results);
        clickOnScreen(QPoint(geometry.right() - 45, geometry.bottom() - 22));
        QString plain;
        QByteArray rtf;
        ASSERT_TRUE(waitFor([&] {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            if (!data)
                return false;
            plain = data->text();
            rtf = data->data(QStringLiteral("text/rtf"));
            return !plain.isEmpty() && !rtf.isEmpty();
        })) << "Copy put no rich and plain text on the clipboard";
        EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
        const QStringList read = wordsOf(plain);
        int differ = std::abs(static_cast<int>(read.size() - drawn.size()));
        for (qsizetype i = 0; i < std::min(read.size(), drawn.size()); ++i)
            differ += read[i] == drawn[i] ? 0 : 1;
        EXPECT_LE(differ, drawn.size() / 50) << "not the page's words in column order: "
                                             << plain.left(300).toStdString();
        ASSERT_TRUE(waitFor([&] { return notifications.shown.size() >= (dark ? 2 : 1); }));
        EXPECT_EQ(notifications.shown.last(), QStringLiteral("Grab Text | Your text is ready to be pasted."));
        EXPECT_TRUE(editor.quit(main));
    }
}
