/*
 * Builds a hint, with a drawing beside a heading, a text and a button, and shows it in a pop-over
 * at a given widget. Pressing the button records the hint as seen and closes the pop-over, while
 * closePopover() alone closes it without that record. Once shown, the view goes when the pop-over
 * goes, so it must not be used after closing.
 */
#include "VistrelCapHelper/Recording/Panels/PanoramicOnboardingViewController.h"

#include "Common/VistrelCommon/Settings/OnboardingConstants.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KorvaneKit/KRKButton.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Libraries/KorvaneKit/KRVPopover.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/StringTables.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("VistrelHelper"), QString::fromUtf8(text));
}

// The fixed second argument ties the colours taken here to one theme, so the text, the page and
// the panel's fill stay matched.
QColor light(const char* name) {
    return KRKThemeManager::colorInTheme(QString::fromLatin1(name), false);
}

constexpr QSize kPictureSize{72, 64};

} // namespace

PanoramicOnboardingViewController::PanoramicOnboardingViewController() {
    setObjectName(QStringLiteral("PanoramicOnboarding"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(12);
    auto* drawing = new QLabel(this);
    // Painted once, for the pixel ratio at construction. The fixed size below is in logical units,
    // so the label measures 72 by 64 at any ratio.
    QPixmap pixmap = QPixmap::fromImage(picture(devicePixelRatioF()));
    drawing->setPixmap(pixmap);
    drawing->setFixedSize(kPictureSize);
    row->addWidget(drawing, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto* heading = new QLabel(localized("Capture What You Scroll"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    m_text = new QLabel(
        localized("Choose Panoramic, then scroll the content inside the area by hand: Vistrel "
                  "joins it into one tall picture, in any program."),
        this);
    m_text->setWordWrap(true);
    m_text->setFixedWidth(220);
    for (QLabel* label : {heading, m_text}) {
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, light("textColor"));
        label->setPalette(colours);
        column->addWidget(label);
    }
    m_gotItButton = new KRKButton(localized("Got It"), this);
    m_gotItButton->setObjectName(QStringLiteral("panoramicOnboardingGotIt"));
    // A click then leaves the keyboard focus where it was.
    m_gotItButton->setFocusPolicy(Qt::NoFocus);
    m_gotItButton->setCornerRadius(3);
    m_gotItButton->setTextColor(Qt::white);
    m_gotItButton->setBackgroundColor(KRKThemeManager::sharedInstance().vistrelBlueColor());
    m_gotItButton->setMinimumWidth(80);
    column->addWidget(m_gotItButton, 0, Qt::AlignRight);
    row->addLayout(column);
    connect(m_gotItButton, &QPushButton::clicked, this, [this] { dismissView(); });
}

PanoramicOnboardingViewController::~PanoramicOnboardingViewController() = default;

void PanoramicOnboardingViewController::showFromButton(QWidget* button) {
    // A second call while the pop-over is up does nothing, so the view is not put into two of
    // them.
    if (!button || m_popover)
        return;
    m_popover =
        KRVPopover::popoverForViewController(this, KRKPopover::Behavior::ApplicationDefined);
    m_popover->setObjectName(QStringLiteral("PanoramicOnboardingPopover"));
    m_popover->setWindowTitle(localized("Panoramic Capture"));
    m_popover->setFillColor(light("mainPanelColor"));
    m_popover->setCornerRadius(6);
    m_popover->showRelativeToRect(button->rect(), button, KRKPopover::Edge::MaxY);
    Platform::log(QStringLiteral("The panoramic hint shows"));
}

void PanoramicOnboardingViewController::dismissView() {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    // Saved and written out before closing, because the close leads to the deletion of this view;
    // nothing here may touch a member after closePopover().
    shared.setBool(true, QLatin1String(OnboardingConstants::onboardingPanoTutorialSeen));
    shared.synchronize();
    Platform::log(QStringLiteral("The panoramic hint was seen"));
    closePopover();
}

void PanoramicOnboardingViewController::closePopover() {
    // The pop-over deletes itself, and this view with it, once it has closed.
    if (m_popover)
        m_popover->close();
}

QImage PanoramicOnboardingViewController::picture(qreal scale) {
    // Made in device pixels, 144 by 128 at a scale of 2; the ratio set next lets the painting
    // below keep to 72 by 64 units. The fill is needed, as a new QImage holds undefined pixels.
    QImage image(kPictureSize * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A long page, its lines of text, reaching beyond the frame above and below.
    const QRectF page(14, 2, 34, 60);
    painter.setPen(QPen(light("controlOutlineColor"), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(page, 2, 2);
    painter.setPen(QPen(light("textFadedColor"), 2, Qt::SolidLine, Qt::RoundCap));
    for (int line = 0; line < 9; ++line) {
        // The nine lines run from y 9 to y 57, inside the page, which ends at 62. The third, sixth
        // and ninth stop at x 36 instead of 43, like the short last line of a paragraph.
        const qreal y = page.top() + 7 + line * 6;
        painter.drawLine(QPointF(page.left() + 5, y),
                         QPointF(page.right() - (line % 3 == 2 ? 12 : 5), y));
    }
    // The fixed frame the person scrolls the page under.
    const QColor blue(10, 85, 163);
    // With the page's white brush still set, the frame would be filled and cover the lines. It
    // also keeps the arrow head below an open stroke.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(blue, 2.5));
    painter.drawRect(QRectF(9, 18, 44, 26));
    // The scrolling: an arrow down beside the page.
    painter.setPen(QPen(blue, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(62, 14), QPointF(62, 48));
    QPainterPath head;
    head.moveTo(56, 42);
    head.lineTo(62, 50);
    head.lineTo(68, 42);
    painter.drawPath(head);
    return image;
}
