#pragma once

// A small terminal window's capture and how far a reading of it is from its lines, shared by
// the recognition tests and the recognition benchmark so that both judge the same picture.

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace TerminalCapture {

// What a small terminal window shows: monospace text, lines close together.
inline const QStringList& lines() {
    static const QStringList terminal = {
        QStringLiteral("user@build:~/src/vistrel$ git log --oneline -3"),
        QStringLiteral("3cdf95fb Magnifier test chooses Blur by its key"),
        QStringLiteral("8de2d9f3 The Magnifier is drawn at once (#105)"),
        QStringLiteral("user@build:~/src/vistrel$ ls -l build/bin | wc -l"),
        QStringLiteral("42"),
    };
    return terminal;
}

// The lines at 13 pixels in a 600 × 103 capture (needs a QGuiApplication).
inline QImage render(QColor text, QColor ground) {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("DejaVu Sans Mono") : families.first();
    }();
    QImage image(600, 103, QImage::Format_RGB32);
    image.fill(ground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(family);
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(text);
    for (int line = 0; line < lines().size(); ++line)
        painter.drawText(QPoint(4, 16 + line * 19), lines()[line]);
    return image;
}

// Edits (insertions, deletions, substitutions) that turn one string into the other.
inline int editDistance(const QString& a, const QString& b) {
    std::vector<int> row(static_cast<size_t>(b.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const auto at = static_cast<size_t>(j);
            const int above = row[at];
            row[at] =
                std::min({row[at] + 1, row[at - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

} // namespace TerminalCapture
