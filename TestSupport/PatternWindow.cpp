// A window of known pixels for tests of the display layer and of capturing.
//   PatternWindow [--title T] [--geometry WxH+X+Y] [--scroll] [--menu] [--menubar] [--above]
//                 [--drag-file PATH] [--drop-target] [--moving]
// The client area is split into four quadrants: top left red, top right green, bottom left
// blue, bottom right white; its top-right 16 x 16 corner is fully transparent. Over it the
// pointer is a 16 x 16 cursor (top half magenta, bottom half cyan) with its hot spot at
// (3, 4). Once painted it prints "window 0x<id>" on standard output; with --menu it then
// opens a pop-up menu and prints "menu 0x<id>" once that is shown. --menubar puts a menu bar
// over the window whose "File" menu ("Open", "Recent" ▸ "One", "Two") prints "menu 0x<id>"
// each time one of its menus is shown. With --drag-file a drag
// started on the window (a press and a move of 10 pixels) carries the file as a file URL; with
// --drop-target the window takes drops and prints "dropped <path>" for each file it gets. With
// --moving the pattern counts 60 Hz ticks from its start: a black 32 x 32 block moves 4 pixels
// per tick along the middle row, and the bottom row holds 16 cells of 16 x 16, cell i black
// when bit i of the tick is set, else white, so a frame of a recording tells which tick it shows.
#include <QApplication>
#include <QCommandLineParser>
#include <QCursor>
#include <QDrag>
#include <QElapsedTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kCorner = 16;

void announce(const char* what, const QWidget* widget) {
    std::printf("%s 0x%llx\n", what, static_cast<unsigned long long>(widget->winId()));
    std::fflush(stdout);
}

QCursor patternCursor() {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, y < 8 ? 0xffff00ffu : 0xff00ffffu);
    return QCursor(QPixmap::fromImage(image), 3, 4);
}

class Pattern : public QWidget {
public:
    explicit Pattern(bool withMenu, const QString& dragFile, bool dropTarget)
        : m_withMenu(withMenu), m_dragFile(dragFile) {
        setAttribute(Qt::WA_TranslucentBackground);
        setCursor(patternCursor());
        setAcceptDrops(dropTarget);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { m_press = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (m_dragFile.isEmpty() || !(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - m_press).manhattanLength() < 10)
            return;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(m_dragFile)});
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        for (const QUrl& url : event->mimeData()->urls())
            std::printf("dropped %s\n", url.toLocalFile().toLocal8Bit().constData());
        std::fflush(stdout);
        event->acceptProposedAction();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const int w = width() / 2;
        const int h = height() / 2;
        painter.fillRect(0, 0, w, h, QColor(255, 0, 0));
        painter.fillRect(w, 0, width() - w, h, QColor(0, 255, 0));
        painter.fillRect(0, h, w, height() - h, QColor(0, 0, 255));
        painter.fillRect(w, h, width() - w, height() - h, QColor(255, 255, 255));
        painter.fillRect(width() - kCorner, 0, kCorner, kCorner, Qt::transparent);
        if (m_moving) {
            const qint64 tick = m_clock.elapsed() * 60 / 1000;
            const int span = std::max(1, width() - 32);
            painter.fillRect(int((tick * 4) % span), height() / 2 - 16, 32, 32, Qt::black);
            for (int bit = 0; bit < 16; ++bit)
                painter.fillRect(bit * 16, height() - 16, 16, 16, (tick >> bit) & 1 ? Qt::black : Qt::white);
        }
        if (!m_announced) {
            m_announced = true;
            // After this paint has reached the server.
            QTimer::singleShot(50, this, [this] {
                announce("window", window());
                if (m_withMenu)
                    openMenu();
            });
        }
    }

private:
    void openMenu() {
        auto* menu = new QMenu(this);
        menu->addAction(QStringLiteral("First"));
        menu->addAction(QStringLiteral("Second"));
        menu->addAction(QStringLiteral("Third"));
        menu->popup(mapToGlobal(QPoint(20, 20)));
        QTimer::singleShot(100, menu, [menu] { announce("menu", menu); });
    }

public:
    void startMoving() {
        m_moving = true;
        m_clock.start();
        auto* timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this] { update(); });
        timer->start(1000 / 120);
    }

private:
    bool m_moving = false;
    QElapsedTimer m_clock;
    bool m_withMenu;
    QString m_dragFile;
    QPoint m_press;
    bool m_announced = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PatternWindow"));
    QCommandLineParser parser;
    const QCommandLineOption title(QStringLiteral("title"), QStringLiteral("window title"),
                                   QStringLiteral("text"), QStringLiteral("Pattern"));
    const QCommandLineOption geometry(QStringLiteral("geometry"), QStringLiteral("WxH+X+Y"),
                                      QStringLiteral("geometry"), QStringLiteral("200x160+100+100"));
    const QCommandLineOption scroll(QStringLiteral("scroll"), QStringLiteral("a scroll area below"));
    const QCommandLineOption menu(QStringLiteral("menu"), QStringLiteral("open a pop-up menu"));
    const QCommandLineOption above(QStringLiteral("above"), QStringLiteral("keep above others"));
    const QCommandLineOption dragFile(QStringLiteral("drag-file"), QStringLiteral("a file a drag carries"),
                                      QStringLiteral("path"));
    const QCommandLineOption dropTarget(QStringLiteral("drop-target"), QStringLiteral("take drops, print them"));
    const QCommandLineOption menubar(QStringLiteral("menubar"), QStringLiteral("a menu bar with File"));
    const QCommandLineOption moving(QStringLiteral("moving"), QStringLiteral("a moving block and tick cells"));
    parser.addOptions({title, geometry, scroll, menu, menubar, above, dragFile, dropTarget, moving});
    parser.process(app);

    const QRegularExpression form(QStringLiteral("^(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)$"));
    const QRegularExpressionMatch match = form.match(parser.value(geometry));
    if (!match.hasMatch()) {
        std::fprintf(stderr, "PatternWindow: --geometry wants WxH+X+Y\n");
        return 2;
    }
    const QRect rect(match.captured(3).toInt(), match.captured(4).toInt(),
                     match.captured(1).toInt(), match.captured(2).toInt());

    auto* pattern = new Pattern(parser.isSet(menu), parser.value(dragFile), parser.isSet(dropTarget));
    if (parser.isSet(moving))
        pattern->startMoving();
    QWidget* top = pattern;
    if (parser.isSet(scroll)) {
        // The pattern on top, a scroll area of numbered lines below it.
        top = new QWidget;
        top->setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QVBoxLayout(top);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(pattern, 1);
        auto* area = new QScrollArea;
        auto* lines = new QLabel;
        QString text;
        for (int i = 1; i <= 200; ++i)
            text += QStringLiteral("Line %1\n").arg(i);
        lines->setText(text);
        area->setWidget(lines);
        layout->addWidget(area, 1);
    }
    if (parser.isSet(menubar)) {
        auto* frame = new QWidget;
        frame->setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* bar = new QMenuBar(frame);
        QMenu* file = bar->addMenu(QStringLiteral("File"));
        file->addAction(QStringLiteral("Open"));
        QMenu* recent = file->addMenu(QStringLiteral("Recent"));
        recent->addAction(QStringLiteral("One"));
        recent->addAction(QStringLiteral("Two"));
        for (QMenu* shown : {file, recent})
            QObject::connect(shown, &QMenu::aboutToShow, shown, [shown] {
                QTimer::singleShot(100, shown, [shown] { announce("menu", shown); });
            });
        layout->setMenuBar(bar);
        layout->addWidget(top, 1);
        top = frame;
    }
    top->setWindowTitle(parser.value(title));
    if (parser.isSet(above))
        top->setWindowFlag(Qt::WindowStaysOnTopHint);
    top->setGeometry(rect);
    top->show();
    return app.exec();
}
