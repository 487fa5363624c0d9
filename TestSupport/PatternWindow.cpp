// A window of known pixels for tests of the display layer and of capturing.
//   PatternWindow [--title T] [--geometry WxH+X+Y] [--scroll] [--menu] [--menubar] [--above]
//                 [--drag-file PATH] [--drop-target] [--moving] [--image PATH]
//                 [--document WxH [--seed N] [--header H] [--write-document PATH] [--width W]]
//                 [--clicks]
//                 [--class NAME]
//                 [--text PATH]
// The client area is split into four quadrants: top left red, top right green, bottom left
// blue, bottom right white; its top-right 16 x 16 corner is fully transparent. Over it the
// pointer is a 16 x 16 cursor (top half magenta, bottom half cyan) with its hot spot at
// (3, 4). Once painted it prints "window 0x<id>" on standard output; with --menu it then
// opens a pop-up menu and prints "menu 0x<id>" once that is shown. --menubar puts a menu bar
// over the window whose "File" menu ("Open", "Recent" ▸ "One", "Two") prints "menu 0x<id>"
// each time one of its menus is shown. With --drag-file a drag
// started on the window (a press and a move of 10 pixels) carries the file as a file URL; with
// --drop-target the window takes drops and prints "dropped <path>" for each file it gets (and
// "dropped image <W>x<H>" for a picture dropped as image data). With
// --moving the pattern counts 60 Hz ticks from its start: a black 32 x 32 block moves 4 pixels
// per tick along the middle row, and the bottom row holds 16 cells of 16 x 16, cell i black
// when bit i of the tick is set, else white, so a frame of a recording tells which tick it shows.
// --document shows instead a document of W x H pixels (8 x 8 cells of colours drawn from the
// seed, so no two stretches of rows look alike) in a frameless scroll area whose vertical bar
// is always shown, under a fixed bar of H pixels (--header, 0 unless told); the window is as
// wide as document and bar, as high as --geometry says. --width W makes the viewport W pixels
// wide, with a horizontal bar always shown under it. --write-document writes the document
// as PNG. With --clicks every button press on the window prints "click <x> <y>" (window pixels).
// A press with Ctrl, Shift or Alt held names them after its place ("click 3 4 ctrl shift").
// --image shows the picture of that file at its own size from the top left, on white, in
// place of the quadrants.
// --text shows the lines of a text file in a plain-text editor in place of everything else (a
// 20-pixel monospaced font, no wrapping, the vertical bar always shown; --header puts the
// fixed bar above it): its bar counts lines, not pixels.
// --class names the program (the class of its windows' WM_CLASS, and its accessible name), so
// the window can stand in for another program, a browser say.
#include <QApplication>
#include <QCommandLineParser>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <utility>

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
        if (event->mimeData()->hasUrls() || event->mimeData()->hasImage())
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (event->mimeData()->hasUrls() || event->mimeData()->hasImage())
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        for (const QUrl& url : event->mimeData()->urls())
            std::printf("dropped %s\n", url.toLocalFile().toLocal8Bit().constData());
        if (event->mimeData()->hasImage()) {
            const QImage image = qvariant_cast<QImage>(event->mimeData()->imageData());
            std::printf("dropped image %dx%d\n", image.width(), image.height());
        }
        std::fflush(stdout);
        event->acceptProposedAction();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        if (!m_picture.isNull()) {
            painter.fillRect(rect(), Qt::white);
            painter.drawImage(0, 0, m_picture);
            announceOnce();
            return;
        }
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
                painter.fillRect(bit * 16, height() - 16, 16, 16,
                                 (tick >> bit) & 1 ? Qt::black : Qt::white);
        }
        announceOnce();
    }

public:
    void setPicture(const QImage& picture) { m_picture = picture; }

private:
    void announceOnce() {
        if (m_announced)
            return;
        m_announced = true;
        // After this paint has reached the server.
        QTimer::singleShot(50, this, [this] {
            announce("window", window());
            if (m_withMenu)
                openMenu();
        });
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
    QImage m_picture;
};

// The document: its picture painted as it is, once painted telling its window.
class Document : public QWidget {
public:
    explicit Document(QImage picture) : m_picture(std::move(picture)) {
        setFixedSize(m_picture.size());
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.drawImage(event->rect(), m_picture, event->rect());
        if (!m_announced) {
            m_announced = true;
            QTimer::singleShot(50, this, [this] { announce("window", window()); });
        }
    }

private:
    QImage m_picture;
    bool m_announced = false;
};

class TextView : public QPlainTextEdit {
protected:
    void paintEvent(QPaintEvent* event) override {
        QPlainTextEdit::paintEvent(event);
        if (!m_announced) {
            m_announced = true;
            QTimer::singleShot(50, this, [this] { announce("window", window()); });
        }
    }

private:
    bool m_announced = false;
};

QImage documentPicture(QSize size, quint32 seed) {
    QImage picture(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    constexpr int kCell = 8;
    for (int y = 0; y < size.height(); y += kCell)
        for (int x = 0; x < size.width(); x += kCell) {
            const QRgb colour = 0xff000000u | (random.generate() & 0xffffffu);
            for (int yy = y; yy < std::min(y + kCell, size.height()); ++yy) {
                auto* row = reinterpret_cast<QRgb*>(picture.scanLine(yy));
                std::fill(row + x, row + std::min(x + kCell, size.width()), colour);
            }
        }
    return picture;
}

// Prints every press on a window of this program.
class ClickPrinter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Once per press: as the window system hands it to the window, before any widget.
        if (event->type() == QEvent::MouseButtonPress && watched->isWindowType()) {
            const auto* press = static_cast<QMouseEvent*>(event);
            const QPoint at = press->position().toPoint();
            QByteArray held;
            for (const auto& [modifier, name] :
                 {std::pair{Qt::ControlModifier, " ctrl"}, std::pair{Qt::ShiftModifier, " shift"},
                  std::pair{Qt::AltModifier, " alt"}})
                if (press->modifiers() & modifier)
                    held += name;
            std::printf("click %d %d%s\n", at.x(), at.y(), held.constData());
            std::fflush(stdout);
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PatternWindow"));
    QCommandLineParser parser;
    const QCommandLineOption title(QStringLiteral("title"), QStringLiteral("window title"),
                                   QStringLiteral("text"), QStringLiteral("Pattern"));
    const QCommandLineOption geometry(QStringLiteral("geometry"), QStringLiteral("WxH+X+Y"),
                                      QStringLiteral("geometry"),
                                      QStringLiteral("200x160+100+100"));
    const QCommandLineOption scroll(QStringLiteral("scroll"),
                                    QStringLiteral("a scroll area below"));
    const QCommandLineOption menu(QStringLiteral("menu"), QStringLiteral("open a pop-up menu"));
    const QCommandLineOption above(QStringLiteral("above"), QStringLiteral("keep above others"));
    const QCommandLineOption dragFile(QStringLiteral("drag-file"),
                                      QStringLiteral("a file a drag carries"),
                                      QStringLiteral("path"));
    const QCommandLineOption dropTarget(QStringLiteral("drop-target"),
                                        QStringLiteral("take drops, print them"));
    const QCommandLineOption menubar(QStringLiteral("menubar"),
                                     QStringLiteral("a menu bar with File"));
    const QCommandLineOption moving(QStringLiteral("moving"),
                                    QStringLiteral("a moving block and tick cells"));
    const QCommandLineOption document(QStringLiteral("document"),
                                      QStringLiteral("a scrolled document of WxH"),
                                      QStringLiteral("size"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("the document's colours"),
                                  QStringLiteral("number"), QStringLiteral("1"));
    const QCommandLineOption header(QStringLiteral("header"),
                                    QStringLiteral("a fixed bar above the document"),
                                    QStringLiteral("pixels"), QStringLiteral("0"));
    const QCommandLineOption writeDocument(QStringLiteral("write-document"),
                                           QStringLiteral("write the document as PNG"),
                                           QStringLiteral("path"));
    const QCommandLineOption viewportWidth(QStringLiteral("width"),
                                           QStringLiteral("a narrower viewport, scrolled sideways"),
                                           QStringLiteral("pixels"));
    const QCommandLineOption clicks(QStringLiteral("clicks"), QStringLiteral("print each press"));
    const QCommandLineOption image(QStringLiteral("image"), QStringLiteral("show this picture"),
                                   QStringLiteral("path"));
    const QCommandLineOption windowClass(QStringLiteral("class"),
                                         QStringLiteral("the program's window class"),
                                         QStringLiteral("name"));
    const QCommandLineOption textFile(QStringLiteral("text"),
                                      QStringLiteral("a plain-text editor of this file"),
                                      QStringLiteral("path"));
    parser.addOptions({title, geometry, scroll, menu, menubar, above, dragFile, dropTarget, moving,
                       document, seed, header, writeDocument, viewportWidth, clicks, image,
                       windowClass, textFile});
    parser.process(app);
    // Before the first window: the window class is taken from the name when one is made.
    if (parser.isSet(windowClass))
        QApplication::setApplicationName(parser.value(windowClass));

    const QRegularExpression form(QStringLiteral("^(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)$"));
    const QRegularExpressionMatch match = form.match(parser.value(geometry));
    if (!match.hasMatch()) {
        std::fprintf(stderr, "PatternWindow: --geometry wants WxH+X+Y\n");
        return 2;
    }
    const QRect rect(match.captured(3).toInt(), match.captured(4).toInt(),
                     match.captured(1).toInt(), match.captured(2).toInt());

    ClickPrinter printer;
    if (parser.isSet(clicks))
        app.installEventFilter(&printer);
    if (parser.isSet(textFile)) {
        QFile file(parser.value(textFile));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "PatternWindow: the text could not be read\n");
            return 2;
        }
        auto* view = new TextView;
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(20);
        view->setFont(font);
        view->setLineWrapMode(QPlainTextEdit::NoWrap);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view->setPlainText(QString::fromUtf8(file.readAll()));
        auto* top = new QWidget;
        auto* layout = new QVBoxLayout(top);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* bar = new QWidget;
        bar->setFixedHeight(parser.value(header).toInt());
        bar->setAutoFillBackground(true);
        QPalette barColours = bar->palette();
        barColours.setColor(QPalette::Window, QColor(40, 40, 90));
        bar->setPalette(barColours);
        layout->addWidget(bar);
        layout->addWidget(view, 1);
        top->setWindowTitle(parser.value(title));
        top->setGeometry(rect);
        top->show();
        return app.exec();
    }
    if (parser.isSet(document)) {
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(parser.value(document));
        if (!size.hasMatch()) {
            std::fprintf(stderr, "PatternWindow: --document wants WxH\n");
            return 2;
        }
        const QImage picture = documentPicture(
            QSize(size.captured(1).toInt(), size.captured(2).toInt()), parser.value(seed).toUInt());
        if (parser.isSet(writeDocument) && !picture.save(parser.value(writeDocument), "PNG")) {
            std::fprintf(stderr, "PatternWindow: the document could not be written\n");
            return 2;
        }
        auto* top = new QWidget;
        auto* layout = new QVBoxLayout(top);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* bar = new QWidget;
        bar->setFixedHeight(parser.value(header).toInt());
        bar->setAutoFillBackground(true);
        QPalette barColours = bar->palette();
        barColours.setColor(QPalette::Window, QColor(40, 40, 90));
        bar->setPalette(barColours);
        layout->addWidget(bar);
        auto* area = new QScrollArea;
        area->setFrameShape(QFrame::NoFrame);
        const bool sideways = parser.isSet(viewportWidth);
        area->setHorizontalScrollBarPolicy(sideways ? Qt::ScrollBarAlwaysOn
                                                    : Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area->setWidget(new Document(picture));
        layout->addWidget(area, 1);
        top->setWindowTitle(parser.value(title));
        // The bar takes the style's extent, not its size hint: the viewport is then exactly
        // as wide as the document.
        const int width = (sideways ? parser.value(viewportWidth).toInt() : picture.width()) +
                          area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                     area->verticalScrollBar());
        top->setFixedWidth(width);
        top->setGeometry(QRect(rect.topLeft(), QSize(width, rect.height())));
        top->show();
        return app.exec();
    }

    auto* pattern =
        new Pattern(parser.isSet(menu), parser.value(dragFile), parser.isSet(dropTarget));
    if (parser.isSet(moving))
        pattern->startMoving();
    if (parser.isSet(image)) {
        const QImage picture(parser.value(image));
        if (picture.isNull()) {
            std::fprintf(stderr, "PatternWindow: the picture could not be read\n");
            return 2;
        }
        pattern->setPicture(picture);
    }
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
