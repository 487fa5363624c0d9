// Writes the tutorial project the editor opens on its first run: a picture that says how to
// begin, with an arrow, a box and a step number on it, each still an object to move, restyle
// or delete. Run at build time into the resources:
//     make-tutorial-project <VistrelTutorialImage.vistproj>
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Graphics/Color.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <cstdio>

namespace {

// Both the painted picture and the canvas use this one size, so a point on the picture lands on
// the same spot of the canvas. fromTop() also takes kHeight as the axis of its flip.
constexpr int kWidth = 1000;
constexpr int kHeight = 640;

const QColor kBackground(246, 248, 251);
const QColor kInk(38, 46, 58);
const QColor kAccent(0, 122, 204);

// Everything painted here becomes background pixels; the objects a user can select are added
// separately in main(). The box and arrow there are placed by this layout, so moving a row here
// means moving them as well.
QImage tutorialPicture() {
    QImage picture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    picture.fill(kBackground);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(QRect(0, 0, kWidth, 96), kAccent);
    QFont title(QStringLiteral("Sans Serif"));
    title.setPixelSize(40);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRect(48, 0, kWidth - 96, 96), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("Welcome to Vistrel"));

    QFont body(QStringLiteral("Sans Serif"));
    body.setPixelSize(22);
    painter.setFont(body);
    painter.setPen(kInk);
    const QStringList steps = {
        QStringLiteral("This is a project: a picture with objects on it that stay editable."),
        QStringLiteral("Click the arrow, drag its ends, or pick another style on the right."),
        QStringLiteral("Choose a tool in the toolbar and drag over the picture to add your own."),
        QStringLiteral("Capture the screen with the capture keys or the Vistrel tray menu."),
        QStringLiteral("Share the result from the Share menu, or drag it out of the tray."),
    };
    // y is the middle of a row. The five rows sit at 150, 220, 290, 360 and 430; for the third,
    // the disc covers 274 to 306 and the text area 270 to 310.
    int y = 150;
    for (int i = 0; i < steps.size(); ++i, y += 70) {
        painter.setBrush(kAccent);
        // Without a pen the disc gets no outline. The pen must then be set again before each text,
        // because drawText() draws with the pen and would show nothing.
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(48, y - 16, 32, 32));
        painter.setPen(Qt::white);
        painter.drawText(QRectF(48, y - 16, 32, 32), Qt::AlignCenter, QString::number(i + 1));
        painter.setPen(kInk);
        painter.drawText(QRect(100, y - 20, kWidth - 150, 40), Qt::AlignVCenter | Qt::AlignLeft,
                         steps.at(i));
    }
    return picture;
}

// The document's points run up from the bottom edge; the picture's rows run down.
QPointF fromTop(double x, double y) {
    // For example, a spot 560 rows below the top becomes y = 640 - 560 = 80 in the document.
    return QPointF(x, kHeight - y);
}

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while the application object is constructed, so this has to
    // come first. With "offscreen" the build machine needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // The application object has already taken Qt's own options out of argc, so the count covers
    // the program name and the output path. Exit code 2 means wrong usage, 1 a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-tutorial-project <output.vistproj>\n");
        return 2;
    }
    QuorbitAnnotations::registerAll();
    QuorbitDocument::registerAll();

    auto document = std::make_shared<ImageDocument>();
    document->setBackgroundImageRep(Platform::Bitmap(tutorialPicture(), QSizeF(kWidth, kHeight)));
    document->setCanvasSize(QSizeF(kWidth, kHeight));

    const auto red = Platform::Color::rgb(0.89, 0.16, 0.20);
    auto arrow = std::make_shared<LineGraphic>(fromTop(760, 560));
    // The second point lies at the height of the fifth row, whose middle is 430.
    arrow->setPoints({fromTop(760, 560), fromTop(600, 445)});
    arrow->setSecondHeadStyle(2);
    arrow->setStrokeColor(red);
    arrow->setStrokeWidth(8);
    document->addObject(arrow);

    auto box = std::make_shared<RegularPolygonGraphic>(fromTop(92, 256));
    // The corners span rows 256 to 312, which frames the text of the third step.
    box->setPoints({fromTop(92, 256), fromTop(930, 312)});
    box->setStrokeColor(red);
    box->setStrokeWidth(4);
    document->addObject(box);

    Platform::Error error;
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (!document->writeToURL(path, DocumentFileTypes::kProjectType, &error)) {
        std::fprintf(stderr, "make-tutorial-project: %s\n", qPrintable(error.description()));
        return 1;
    }
    return 0;
}
