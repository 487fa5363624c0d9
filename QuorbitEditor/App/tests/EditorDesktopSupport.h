#pragma once

// What the editor's desktop tests share beyond EditorTestSupport.h: the program's windows by
// name, keys sent to one of them, screenshots, the text a reader finds in a picture, and the
// capture helper's overlay opened with the capture key and a region dragged on it.

#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "TestSupport/MenuReading.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>

#include <optional>

#include <chrono>
#include <functional>

namespace EditorDesktop {

inline bool waitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return TestSupport::waitUntil(condition, timeout);
}

inline QString windowName(quint32 window) {
    return QString::fromUtf8(
        TestSupport::runTool("xdotool", {"getwindowname", QString::number(window)}).trimmed());
}

// The visible windows of a process, named or not (an alert may have no title).
inline QList<quint32> visibleWindows(qint64 pid) {
    QList<quint32> ids;
    const QByteArray out =
        TestSupport::runTool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)});
    for (const QByteArray& line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            ids.append(line.trimmed().toUInt());
    return ids;
}

inline quint32 windowNamed(qint64 pid, const QString& name) {
    for (quint32 id : visibleWindows(pid))
        if (windowName(id) == name)
            return id;
    return 0;
}

inline quint32 waitForWindowNamed(qint64 pid, const QString& name) {
    quint32 found = 0;
    waitFor([&] {
        found = windowNamed(pid, name);
        return found != 0;
    });
    return found;
}

// The editor's main window: the one with a menu bar is the widest of the program's windows.
inline quint32 waitForMainWindow(qint64 pid) {
    quint32 found = 0;
    waitFor([&] {
        const QList<quint32> all = visibleWindows(pid);
        found = all.isEmpty() ? 0 : all.first();
        return found != 0;
    });
    return found;
}

inline void keyTo(quint32 window, const QString& keys) {
    TestSupport::runTool("xdotool", {"windowactivate", "--sync", QString::number(window)});
    TestSupport::runTool("xdotool", {"key", "--clearmodifiers", keys});
}

// A window's place on the screen, read with xwininfo.
inline QRect windowGeometry(quint32 window) {
    const QString out =
        QString::fromLocal8Bit(TestSupport::runTool("xwininfo", {"-id", QString::number(window)}));
    const auto number = [&](const char* label) {
        const QRegularExpression re(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(label)));
        return re.match(out).captured(1).toInt();
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                 number("Height"));
}

// The process's largest visible window: the editor's main window, not a menu, a pop-over or
// a tool tip; 0 while it shows none.
inline quint32 largestWindow(qint64 pid) {
    quint32 best = 0;
    int area = 0;
    for (const quint32 window : visibleWindows(pid)) {
        const QRect geometry = windowGeometry(window);
        if (geometry.width() * geometry.height() > area) {
            area = geometry.width() * geometry.height();
            best = window;
        }
    }
    return best;
}

// The root window's pixels: what a person sees, whatever stacks on what; opaque, so pixels
// compare with plain colours.
inline QImage screenshot() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
}

inline QImage screenshotOf(quint32 window) {
    return screenshot().copy(windowGeometry(window));
}

// The text reader on one thread: its OpenMP threads spin for cores a loaded machine does not
// have, and a page read in under a second then takes ten.
inline const QString kOneReaderThread = QStringLiteral("OMP_THREAD_LIMIT=1");

// The words the text reader (tesseract) finds in a picture, in one line. Light text on a dark
// ground is turned over first: the reader knows dark print on paper.
inline QString recognisedText(const QImage& picture) {
    QImage page = picture.convertToFormat(QImage::Format_Grayscale8);
    qint64 sum = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            sum += qGray(page.pixel(x, y));
    if (page.width() * page.height() > 0 && sum / (page.width() * page.height()) < 128)
        page.invertPixels();
    page = page.scaled(page.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.png"));
    page.save(path);
    const QByteArray out =
        TestSupport::runTool("env", {kOneReaderThread, "tesseract", path, "stdout", "--psm", "11"},
                             nullptr, std::chrono::seconds(60));
    return QString::fromUtf8(out).simplified();
}

// Whether the text reader finds every word in `area` of the screen (all of it when empty);
// the picture it read and what it read, when asked.
inline bool screenReads(const QStringList& words, QImage* shot = nullptr, QString* said = nullptr,
                        const QRect& area = QRect()) {
    const QImage now = area.isEmpty() ? screenshot() : screenshot().copy(area);
    const QString text = recognisedText(now);
    if (shot)
        *shot = now;
    if (said)
        *said = text;
    for (const QString& word : words)
        if (!text.contains(word))
            return false;
    return true;
}

// Where the text reader finds a word in a picture (the centre of its box, in the picture's
// coordinates); none when it finds no such word. With `prefix`, the first word that begins with
// it (the reader may run a word into the next one or into a small image beside it).
inline std::optional<QPoint> placeOfWord(const QImage& picture, const QString& word,
                                         bool prefix = false) {
    QImage page = picture.convertToFormat(QImage::Format_Grayscale8);
    qint64 sum = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            sum += qGray(page.pixel(x, y));
    if (page.width() * page.height() > 0 && sum / (page.width() * page.height()) < 128)
        page.invertPixels();
    constexpr int kScale = 3;
    page = page.scaled(page.size() * kScale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.png"));
    page.save(path);
    const QByteArray out = TestSupport::runTool(
        "env", {kOneReaderThread, "tesseract", path, "stdout", "--psm", "11", "tsv"}, nullptr,
        std::chrono::seconds(60));
    // Columns: level, page, block, paragraph, line, word, left, top, width, height, confidence,
    // text.
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 12)
            continue;
        const QString found = QString::fromUtf8(fields[11]).trimmed();
        if (prefix ? !found.startsWith(word) : found != word)
            continue;
        const int left = fields[6].toInt(), top = fields[7].toInt(), width = fields[8].toInt(),
                  height = fields[9].toInt();
        return QPoint((left + width / 2) / kScale, (top + height / 2) / kScale);
    }
    return std::nullopt;
}

// A menu's item by its title, read off the open menu; shared with the capture helper's tests.
using TestSupport::chooseMenuItemNamed;
using TestSupport::placeOfLine;

// A pixel as the capture overlay shows the frozen screen outside the region: grey, half as light.
inline QRgb darkened(QRgb p) {
    const int l = ((qRed(p) * 11 + qGreen(p) * 16 + qBlue(p) * 5) >> 5) >> 1;
    return qRgb(l, l, l);
}

// Presses the capture key until the overlay shows `before` darkened at `probe` (the key may
// arrive before the helper has grabbed it).
inline bool openOverlay(const QImage& before, QPoint probe) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        xdotool({QStringLiteral("key"), QStringLiteral("super+shift+s")});
        if (TestSupport::waitUntil(
                [&] { return grabRoot().pixel(probe) == darkened(before.pixel(probe)); },
                std::chrono::seconds(1)))
            return true;
    }
    return false;
}

// A region dragged on the overlay, released once the overlay shows it undarkened.
inline void dragOnOverlay(QPoint from, QPoint to, const QImage& before) {
    xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
             QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
             QString::number((from.x() + to.x()) / 2), QString::number((from.y() + to.y()) / 2),
             QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
    const QPoint inside = from + (to - from) / 4;
    TestSupport::waitUntil([&] { return grabRoot().pixel(inside) == before.pixel(inside); },
                           std::chrono::seconds(5));
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

} // namespace EditorDesktop
