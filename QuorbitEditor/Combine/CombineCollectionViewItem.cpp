/*
 * Shows one image document as a cell and keeps the two in step. Setting a document or a cell size
 * ends in refresh, which pulls the name, picture and caption into the child widgets. Typing goes
 * the other way, through captionChanged into the document, and the remove button hands the
 * document out through closeItem. Whether the number or the button shows depends on two flags,
 * pointer inside and cell removable.
 */
#include "QuorbitEditor/Combine/CombineCollectionViewItem.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"

#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

CombineItemView::CombineItemView(QWidget* parent) : QWidget(parent) {}

void CombineItemView::paintEvent(QPaintEvent*) {
    const auto& theme = KRKThemeManager::sharedInstance();
    QPainter painter(this);
    painter.fillRect(rect(), theme.inputPrimaryColor());
    painter.setPen(theme.controlDarkColor());
    // A one-pixel pen draws the right and bottom lines one pixel past the rectangle, so a cell 100
    // pixels wide needs a width of 99 to keep its outline within columns 0 to 99.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

CombineCollectionViewItem::CombineCollectionViewItem(QWidget* parent) : QWidget(parent) {
    const auto& theme = KRKThemeManager::sharedInstance();
    m_view = new CombineItemView(this);
    auto* layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    auto* top = new QHBoxLayout;
    m_counter = new QLabel(m_view);
    m_counter->setAlignment(Qt::AlignCenter);
    m_counter->setFixedSize(22, 22);
    m_counter->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:11px;")
                                 .arg(theme.controlDarkColor().name(), theme.textColor().name()));
    m_close = new QToolButton(m_view);
    m_close->setObjectName(QStringLiteral("combineRemoveButton"));
    m_close->setText(QStringLiteral("×"));
    m_close->setFixedSize(22, 22);
    m_close->setToolTip(tr("Remove"));
    m_close->hide();
    auto* shadow = new QGraphicsDropShadowEffect(m_close);
    shadow->setColor(Qt::gray);
    shadow->setOffset(1, 1);
    shadow->setBlurRadius(1);
    m_close->setGraphicsEffect(shadow);
    m_name = new QLabel(m_view);
    m_name->setStyleSheet(QStringLiteral("color:%1;").arg(theme.textColor().name()));
    top->addWidget(m_counter);
    top->addWidget(m_close);
    top->addWidget(m_name, 1);
    layout->addLayout(top);
    m_image = new QLabel(m_view);
    m_image->setAlignment(Qt::AlignCenter);
    // The tiny minimum and the Ignored policy keep the pixmap's size out of the layout; otherwise
    // a picture scaled for a large cell would stop the label from shrinking again.
    m_image->setMinimumSize(1, 1);
    m_image->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* imageShadow = new QGraphicsDropShadowEffect(m_image);
    imageShadow->setColor(Qt::gray);
    imageShadow->setOffset(1, 1); // (1, −1) in the y-up sense
    imageShadow->setBlurRadius(1);
    m_image->setGraphicsEffect(imageShadow);
    layout->addWidget(m_image, 1);
    m_caption = new QLineEdit(m_view);
    m_caption->setObjectName(QStringLiteral("combineCaptionField"));
    m_caption->setPlaceholderText(tr("Caption"));
    layout->addWidget(m_caption);
    // textEdited fires for typing but not for setText, so refresh can fill the field without
    // writing back to the document.
    connect(m_caption, &QLineEdit::textEdited, this, &CombineCollectionViewItem::captionChanged);
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_document)
            emit closeItem(m_document);
    });
    setMouseTracking(true);
}

void CombineCollectionViewItem::setImageDocument(const std::shared_ptr<ImageDocument>& document) {
    m_document = document;
    refresh();
}

void CombineCollectionViewItem::setPosition(int position) {
    m_counter->setText(QString::number(position));
}

// The outer widget has no layout, so the frame gets its geometry by hand here. The refresh scales
// the picture anew from the document instead of stretching the old pixmap.
void CombineCollectionViewItem::setCellSize(const QSize& size) {
    setFixedSize(size);
    m_view->setGeometry(QRect(QPoint(), size));
    refresh();
}

QString CombineCollectionViewItem::caption() const {
    return m_caption->text();
}

// Runs showHover with the remembered pointer state, so a change made while the pointer rests on
// the cell shows at once.
void CombineCollectionViewItem::setRemovable(bool removable) {
    m_removable = removable;
    showHover(m_hovered);
}

void CombineCollectionViewItem::refresh() {
    if (!m_document) {
        m_name->clear();
        m_image->clear();
        m_caption->clear();
        return;
    }
    if (!m_document->fileURL().isEmpty())
        m_name->setText(QFileInfo(m_document->fileURL()).completeBaseName());
    QImage picture = m_document->thumbnail();
    // Without a thumbnail the whole document is rendered instead; if that yields nothing either,
    // the label gets an empty pixmap.
    if (picture.isNull() && m_document->docData()) {
        if (const auto renderer =
                ImageDocumentRenderer::pointsRenderForDocumentData(m_document->docData()))
            picture = renderer->renderWholeDocument().image();
    }
    // A label without area would scale the picture to nothing, so 100 by 80 stands in: a 400 by
    // 200 picture then becomes 100 by 50.
    const QSize room = m_image->size().isEmpty() ? QSize(100, 80) : m_image->size();
    m_image->setPixmap(picture.isNull()
                           ? QPixmap()
                           : QPixmap::fromImage(picture.scaled(room, Qt::KeepAspectRatio,
                                                               Qt::SmoothTransformation)));
    // Setting equal text would still move the cursor to the end and drop the undo history of the
    // field.
    if (m_caption->text() != m_document->combineImagesCaption())
        m_caption->setText(m_document->combineImagesCaption());
    update();
}

void CombineCollectionViewItem::captionChanged(const QString& text) {
    if (m_document)
        m_document->setCombineImagesCaption(text);
}

void CombineCollectionViewItem::showHover(bool inside) {
    // The remove button stands in the number's place while the pointer is over the cell; a
    // cell that may not be removed keeps its number.
    const bool showClose = inside && m_removable;
    m_close->setVisible(showClose);
    m_counter->setVisible(!showClose);
}

void CombineCollectionViewItem::enterEvent(QEnterEvent*) {
    m_hovered = true;
    showHover(true);
}

void CombineCollectionViewItem::leaveEvent(QEvent*) {
    m_hovered = false;
    showHover(false);
}
