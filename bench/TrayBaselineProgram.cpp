// The baseline of the helper's memory: the least a resident program with a tray icon costs
// here, a Qt application and one QSystemTrayIcon, nothing else. Prints "shown" once the icon
// is up and then idles until it is ended.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    QPixmap picture(22, 22);
    picture.fill(QColor(0x3a, 0x6e, 0xa5));
    QSystemTrayIcon icon{QIcon(picture)};
    icon.setToolTip(QStringLiteral("Tray baseline"));
    icon.show();
    QTimer::singleShot(0, [] {
        std::puts("shown");
        std::fflush(stdout);
    });
    return application.exec();
}
