#pragma once

#include <QColor>
#include <QPushButton>
#include <QUrl>

#include <functional>

// A link: an underlined coloured title that opens its address with the default application.
class HyperlinkButton : public QPushButton {
    Q_OBJECT
public:
    enum ControlSize { Regular = 0, Small = 1, Mini = 2 };

    explicit HyperlinkButton(QWidget* parent = nullptr);

    QColor fontColor = QColor(Qt::blue);
    ControlSize controlSize = Regular;
    QUrl linkURL = defaultLinkURL();
    bool underline = true;

    // After the owner set the title and link.
    void setupButton();
    void openURL();
    // The maker's web site.
    static QUrl defaultLinkURL();
    // Opens addresses instead of the shared workspace (tests).
    static void setURLOpener(std::function<void(const QUrl&)> opener);

protected:
    void paintEvent(QPaintEvent* event) override;
};
