/*
 * Builds two window-modal sheets, one for a free rotation and one for the canvas colour, each
 * holding the chosen value for its caller to read. In the rotation sheet, typed text, the
 * quarter-turn button and OK all go through setRotationValue, which normalises the angle, rewrites
 * the field and redraws the preview. Cancelling restores no earlier value in either sheet, so a
 * caller has to look at the dialog's result before using the value.
 */
#include "QuorbitEditor/EditorCanvas/ReshapeDialogs.h"

#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/Controls/ThemedColorWell.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromLatin1(text));
}

const QSize kPreviewSize(320, 220);

} // namespace

// The picture is reduced once here, and every later preview turns that copy, so a new angle does
// not work on the full image again.
RotateDialogController::RotateDialogController(const QImage& image, Preview preview,
                                               QWidget* parent)
    : QDialog(parent), m_image(scaleImageToFit(image, kPreviewSize)),
      m_preview(std::move(preview)) {
    setObjectName(QStringLiteral("RotateDialog"));
    setWindowTitle(localized("Rotate"));
    setWindowModality(Qt::WindowModal);
    m_imageView = new QLabel(this);
    m_imageView->setObjectName(QStringLiteral("imageView"));
    // A fixed size keeps the layout still when previews of different sizes are shown.
    m_imageView->setFixedSize(kPreviewSize);
    m_imageView->setAlignment(Qt::AlignCenter);
    m_rotationField = new QLineEdit(QStringLiteral("0"), this);
    m_rotationField->setObjectName(QStringLiteral("rotationField"));
    auto* quarter = new QPushButton(QStringLiteral("+90"), this);
    quarter->setObjectName(QStringLiteral("rotate90"));
    // A push button in a dialog is otherwise auto-default and would take the Return key from OK
    // while it has the focus.
    quarter->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(localized("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* ok = buttons->addButton(localized("OK"), QDialogButtonBox::AcceptRole);
    cancel->setAutoDefault(false);
    ok->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(localized("Rotation:"), this));
    row->addWidget(m_rotationField);
    row->addWidget(new QLabel(QStringLiteral("°"), this));
    row->addWidget(quarter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_imageView);
    layout->addLayout(row);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &RotateDialogController::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(quarter, &QPushButton::clicked, this, [this] { rotate90(); });
    connect(m_rotationField, &QLineEdit::editingFinished, this, [this] {
        bool read = false;
        const double value = m_rotationField->text().toDouble(&read);
        if (read && std::isfinite(value))
            setRotationValue(value);
    });
    updateDisplayImage();
}

// Takes any finite angle and brings it into [0, 360): 450 becomes 90, and -90 leaves fmod as -90
// and becomes 270. An unchanged value returns early, without touching the field or computing the
// preview again.
void RotateDialogController::setRotationValue(double value) {
    if (!std::isfinite(value) || value == m_rotationValue)
        return;
    double v = std::fmod(value, 360.0);
    if (v < 0)
        v += 360.0;
    // A tiny negative remainder plus 360 can round to exactly 360, which has to become 0 to stay
    // inside the range.
    m_rotationValue = v >= 360.0 ? 0.0 : v;
    m_rotationField->setText(QString::number(m_rotationValue, 'g', 6));
    updateDisplayImage();
}

void RotateDialogController::accept() {
    // A value typed but not yet taken counts.
    bool ok = false;
    const double value = m_rotationField->text().toDouble(&ok);
    if (ok && std::isfinite(value))
        setRotationValue(value);
    QDialog::accept();
}

// Without a preview function or a picture the label simply stays empty.
void RotateDialogController::updateDisplayImage() {
    if (!m_preview || m_image.isNull())
        return;
    // The turned picture may have other dimensions than the reduced one, so it is scaled again for
    // the label.
    const QImage shown = m_preview(m_image, degrees());
    m_imageView->setPixmap(QPixmap::fromImage(scaleImageToFit(shown, kPreviewSize)));
}

// The shorter side is computed and rounded first, and the longer one follows from it: 1600 by 800
// in a 320 by 220 view gives a height of 800 * 320 / 1600 = 160, then a width of 1600 * 160 / 800
// = 320. The early return also keeps zero out of the divisions.
QImage RotateDialogController::scaleImageToFit(const QImage& image, const QSize& view) {
    const int w = image.width(), h = image.height();
    if (w <= 0 || h <= 0 || view.isEmpty())
        return image;
    QSize reduced;
    if (w > h) {
        const int candidate = int(std::lround(double(h) * view.width() / w));
        if (double(candidate) / h >= 1)
            return image;
        reduced = QSize(int(double(w) * candidate / h), candidate);
    } else {
        const int candidate = int(std::lround(double(w) * view.height() / h));
        if (double(candidate) / w >= 1)
            return image;
        reduced = QSize(candidate, int(double(h) * candidate / w));
    }
    // A very thin picture can round away: 2000 by 1 gives a height of 0, so the original is
    // returned.
    if (reduced.isEmpty())
        return image;
    return image.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

CanvasColorDialogController::CanvasColorDialogController(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CanvasColorDialog"));
    setWindowTitle(localized("Canvas Color"));
    setWindowModality(Qt::WindowModal);
    m_well = new ThemedColorWell(this);
    m_well->setObjectName(QStringLiteral("canvasColorWell"));
    m_well->setDrawingStyle(4);
    m_well->setAllowsTransparentOption(true);
    // Set before the connection below, so the starting colour is not reported back.
    m_well->setColor(m_selectedColor.toQColor());
    // The well and the chosen colour follow each other.
    connect(m_well, &KRKColorWell::colorChanged, this, [this](const QColor& colour) {
        m_selectedColor = Platform::Color::fromQColor(colour);
    });
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(localized("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* ok = buttons->addButton(localized("OK"), QDialogButtonBox::AcceptRole);
    cancel->setAutoDefault(false);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(localized("Canvas Color:"), this));
    row->addWidget(m_well);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

// The field is set here as well, so selectedColor() is up to date even if the well does not signal
// a change made from code.
void CanvasColorDialogController::setSelectedColor(const Platform::Color& color) {
    m_selectedColor = color;
    m_well->setColor(color.toQColor());
}
