#pragma once

// A menu's item chosen by its title, as a person chooses it: the open menu is read with the text
// reader (tesseract) and the title clicked. Any program's tests use it (the editor's context
// menus and pop-up lists, the capture helper's tray and pop-up menus), so neither the menu's
// order nor a key press lost on a loaded desktop matters.

#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Display/XConnection.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>

namespace TestSupport {

// The screen's pixels in `area`, read without shared memory, opaque.
inline QImage screenPixels(const QRect& area) {
    Platform::Display::XScreenGrabber grabber(Platform::Display::XConnection::forProcess());
    grabber.setSharedMemoryAllowed(false);
    return grabber.grab(area).convertToFormat(QImage::Format_RGB32);
}

// Every visible window of the process, its menus among them (by class: a menu has no title to
// search by).
inline QList<quint32> shownWindowsOf(qint64 pid) {
    const QByteArray out = runTool("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                               QString::number(pid), "--class", "."});
    QList<quint32> windows;
    for (const QByteArray& line : out.split('\n'))
        if (line.trimmed().toUInt() != 0)
            windows.append(line.trimmed().toUInt());
    return windows;
}

// Where the text reader finds the words of `text` in a row on one line of a grey page
// (the centre of their box, in the page's coordinates); none when no line holds them.
inline std::optional<QPoint> placeOfLineIn(QImage page, const QString& text) {
    constexpr int kScale = 3;
    page = page.scaled(page.size() * kScale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.png"));
    page.save(path);
    // One block of lines, as a menu lays its items out; the reader on one thread, since its
    // OpenMP threads spin for cores a loaded machine does not have.
    const QByteArray out =
        runTool("env", {"OMP_THREAD_LIMIT=1", "tesseract", path, "stdout", "--psm", "6", "tsv"},
                nullptr, std::chrono::seconds(60));
    // A title's closing ellipsis reads as "...", "…" or a stray dot or two: words compare
    // without it.
    const auto bare = [](QString word) {
        while (word.endsWith(QLatin1Char('.')) || word.endsWith(QChar(0x2026)))
            word.chop(1);
        return word;
    };
    QStringList wanted = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : wanted)
        word = bare(word);
    struct Word {
        QString text;
        QRect box;
    };
    // Columns: level, page, block, paragraph, line, word, left, top, width, height, confidence,
    // text.
    QMap<QString, QList<Word>> lines;
    QStringList order;
    for (const QByteArray& row : out.split('\n')) {
        const QList<QByteArray> fields = row.split('\t');
        if (fields.size() < 12 || fields[0] != "5")
            continue;
        const QString word = QString::fromUtf8(fields[11]).trimmed();
        if (word.isEmpty())
            continue;
        const QString line = QString::fromLatin1(fields[2] + '.' + fields[3] + '.' + fields[4]);
        if (!lines.contains(line))
            order.append(line);
        lines[line].append({word, QRect(fields[6].toInt(), fields[7].toInt(), fields[8].toInt(),
                                        fields[9].toInt())});
    }
    for (const QString& line : order) {
        const QList<Word>& words = lines.value(line);
        // The title's words in a row; the reader may put an item's icon before them as a word.
        for (qsizetype first = 0; first + wanted.size() <= words.size(); ++first) {
            QRect box;
            bool same = true;
            for (qsizetype i = 0; i < wanted.size() && same; ++i) {
                same = bare(words.at(first + i).text) == wanted.at(i);
                box |= words.at(first + i).box;
            }
            if (same)
                return box.center() / kScale;
        }
    }
    return std::nullopt;
}

// Where the text reader finds the words of `text` in a row on one line of a picture (the centre
// of their box, in the picture's coordinates): a menu's item by its title, whatever icon, key
// shortcut or arrow stands beside it. None when no line holds them.
inline std::optional<QPoint> placeOfLine(const QImage& picture, const QString& text) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    // A menu may draw its items faint beside a strong highlight: read as it is first, then
    // with every pixel that differs from the ground (its most common grey) as ink.
    QImage plain = grey;
    qint64 sum = 0;
    int counts[256] = {};
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            sum += qGray(grey.pixel(x, y));
            ++counts[qGray(grey.pixel(x, y))];
        }
    // The reader knows dark print on paper: light text on a dark ground is turned over first.
    if (grey.width() * grey.height() > 0 && sum / (grey.width() * grey.height()) < 128)
        plain.invertPixels();
    const int ground = int(std::max_element(std::begin(counts), std::end(counts)) - counts);
    QImage inked = grey;
    for (int y = 0; y < inked.height(); ++y) {
        uchar* row = inked.scanLine(y);
        for (int x = 0; x < inked.width(); ++x)
            row[x] = std::abs(int(row[x]) - ground) > 3 ? 0 : 255;
    }
    for (const QImage& page : {plain, inked})
        if (const auto at = placeOfLineIn(page, text))
            return at;
    return std::nullopt;
}

// Opens a menu of the process with `open` (a click, a key: a context menu, a pop-up button's
// list, a tray item's menu, a menu bar's menu) and follows `path` by the items' titles: each but
// the last opens its submenu (the pointer rests on it and clicks it), the last is clicked. Each
// menu is read again until its title shows (a menu may draw after it maps). False when no menu
// came, one shows no such item, or the menu stayed open.
inline bool chooseMenuPathNamed(qint64 pid, const std::function<void()>& open,
                                const QStringList& path) {
    QList<quint32> known = shownWindowsOf(pid);
    const auto newWindows = [&] {
        QList<quint32> shown;
        for (const quint32 each : shownWindowsOf(pid))
            if (!known.contains(each))
                shown.append(each);
        return shown;
    };
    for (int attempt = 0; attempt < 10 && newWindows().isEmpty(); ++attempt) {
        open();
        waitUntil([&] { return !newWindows().isEmpty(); }, std::chrono::seconds(3));
    }
    // The menu is the new window that shows the title: another may have come with it (a drag's
    // picture that has not gone yet).
    quint32 menu = 0;
    QPoint at;
    const auto find = [&](const QString& title) {
        for (const quint32 each : newWindows()) {
            const WindowGeometry place = windowGeometry(each);
            const QRect area(place.x, place.y, place.width, place.height);
            // Read from the screen, whichever monitor the menu opened on.
            if (const auto item = placeOfLine(screenPixels(area), title)) {
                menu = each;
                at = area.topLeft() + *item;
                return true;
            }
        }
        return false;
    };
    const auto pointAndClick = [&] {
        // The pointer on it first: a menu takes a click on the item it highlights.
        runTool("xdotool",
                {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        runTool("xdotool", {"click", "1"});
    };
    if (path.isEmpty() || !waitUntil([&] { return find(path.first()); }, std::chrono::seconds(30)))
        return false;
    for (qsizetype level = 1; level < path.size(); ++level) {
        // The submenu is a window that was not there while its parent was read.
        const QPoint opener = at;
        known = shownWindowsOf(pid);
        bool opened = false;
        for (int click = 0; click < 5 && !opened; ++click) {
            at = opener;
            pointAndClick();
            opened = waitUntil([&] { return find(path.at(level)); }, std::chrono::seconds(6));
        }
        if (!opened)
            return false;
    }
    const auto menuClosed = [&] { return !shownWindowsOf(pid).contains(menu); };
    for (int click = 0; click < 5; ++click) {
        pointAndClick();
        // A chosen item may keep the program busy before its menu is unmapped: a second click
        // only once the first has plainly been lost, or it could choose the item twice.
        if (waitUntil(menuClosed, std::chrono::seconds(10)))
            return true;
    }
    return false;
}

// A single menu's item chosen by its title: `chooseMenuPathNamed` with no submenu.
inline bool chooseMenuItemNamed(qint64 pid, const std::function<void()>& open,
                                const QString& title) {
    return chooseMenuPathNamed(pid, open, QStringList{title});
}

} // namespace TestSupport
