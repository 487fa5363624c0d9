/*
 * Holds the ordered list of documents and rebuilds a grid of cells from it whenever the list
 * changes. Closing a cell and dropping one both edit a copy of the list and pass it to
 * setSelectedDocuments, which reloads and lays out the cells, so numbers and order follow
 * m_documents. Zoom and window width feed the same layout step. Combining gathers the pane's
 * settings and each document's caption, runs the engine and keeps its result before closeWindow is
 * called, because the window's owner reads it from there.
 */
#include "QuorbitEditor/Combine/CombineViewController.h"

#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Help/HelpRedirects.h"
#include "Libraries/KorvaneKit/KRKButton.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "QuorbitEditor/Combine/CombineCollectionViewItem.h"
#include "QuorbitEditor/Combine/CombineImages.h"
#include "QuorbitEditor/Combine/CombineImagesSettingsViewController.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Import/LibraryFileImporter.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QShortcut>
#include <QSlider>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

CombineCollectionView::CombineCollectionView(CombineViewController* controller, QWidget* parent)
    : DragDroppableCollectionView(parent), m_controller(controller) {}

void CombineCollectionView::mouseMoveEvent(QMouseEvent* event) {
    // A drag runs to its end inside the base handler; the dragged cell is let go after it.
    DragDroppableCollectionView::mouseMoveEvent(event);
    // Mouse moves without a drag come through here too; the index is already -1 then and nothing
    // changes.
    m_controller->endDrag();
}

void CombineCollectionView::paintEvent(QPaintEvent* event) {
    DragDroppableCollectionView::paintEvent(event);
    QPainter painter(viewport());
    painter.setPen(KRKThemeManager::sharedInstance().controlDarkColor());
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height,
    // so the rectangle is shrunk by one to keep the right and bottom lines inside the viewport.
    painter.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
}

CombineViewController::GridMetrics CombineViewController::gridMetrics(double gridWidth,
                                                                      double zoom) {
    GridMetrics metrics;
    metrics.itemSize = QSizeF(kDefaultItemSide * zoom, kDefaultItemSide * zoom);
    const double usable = gridWidth - kDefaultItemSpacing;
    // At zoom 1 and a width of 700, 690 is usable and each column takes 170, so 4 fit and 50 is
    // left over for 5 gaps of 10. When not even one fits, columns is 0 and the division by columns
    // + 1 still holds.
    metrics.columns =
        std::max(0, int(std::floor(usable / (kDefaultItemSpacing + metrics.itemSize.width()))));
    metrics.inset = (usable - metrics.itemSize.width() * metrics.columns) / (metrics.columns + 1);
    return metrics;
}

CombineViewController::CombineViewController(QWidget* parent) : QWidget(parent) {
    const auto& theme = KRKThemeManager::sharedInstance();
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.mainPanelColor());
    setPalette(palette);

    m_model = new QStandardItemModel(this);
    m_grid = new CombineCollectionView(this, this);
    m_grid->setObjectName(QStringLiteral("combineGrid"));
    m_grid->setModel(m_model);
    m_grid->setViewMode(QListView::IconMode);
    // Static keeps the view from moving cells by itself; a drag goes through this class as the
    // delegate and comes back as a call to moveItem.
    m_grid->setMovement(QListView::Static);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setUniformItemSizes(true);
    m_grid->setAcceptDrops(true);
    m_grid->setDragDelegate(this);
    m_grid->setStyleSheet(
        QStringLiteral("QListView{background:%1;}").arg(theme.inputPrimaryColor().name()));

    m_settings = new CombineImagesSettingsViewController(this);

    m_zoomOut = new QToolButton(this);
    m_zoomOut->setText(QStringLiteral("−"));
    m_zoomIn = new QToolButton(this);
    m_zoomIn->setText(QStringLiteral("+"));
    m_zoomSlider = new QSlider(Qt::Horizontal, this);
    // The slider counts tenths, 5 to 20 for zooms 0.5 to 2. Its value is set before the signal is
    // connected, so building the window does not go through setZoomValue.
    m_zoomSlider->setRange(int(kMinimumZoom * 10), int(kMaximumZoom * 10));
    m_zoomSlider->setValue(10);
    connect(m_zoomIn, &QToolButton::clicked, this, &CombineViewController::zoomInClicked);
    connect(m_zoomOut, &QToolButton::clicked, this, &CombineViewController::zoomOutClicked);
    connect(m_zoomSlider, &QSlider::valueChanged, this, [this](int value) {
        // setZoomValue moves the slider, which signals back here; the comparison sees that the
        // zoom already matches and ends the loop.
        if (std::lround(m_zoom * 10) != value)
            setZoomValue(value / 10.0);
    });

    auto* help = new QToolButton(this);
    help->setText(QStringLiteral("?"));
    connect(help, &QToolButton::clicked, this, &CombineViewController::helpClicked);
    m_cancelButton = new KRKButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("combineCancelButton"));
    m_cancelButton->setBackgroundColor(theme.controlBackgroundColor());
    m_combineButton = new KRKButton(tr("Combine"), this);
    m_combineButton->setObjectName(QStringLiteral("combineCombineButton"));
    m_combineButton->setBackgroundColor(theme.vistrelBlueColor());
    m_combineButton->setDefault(true);
    m_combineButton->setMinimumWidth(
        m_combineButton->fontMetrics().horizontalAdvance(m_combineButton->text()) + 32);
    connect(m_cancelButton, &QPushButton::clicked, this, &CombineViewController::cancelCombine);
    connect(m_combineButton, &QPushButton::clicked, this, &CombineViewController::combine);
    // Combine is the window's default button: Return in the title field presses it, Escape
    // cancels.
    connect(m_settings->titleTextField(), &QLineEdit::returnPressed, this,
            &CombineViewController::combine);
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(cancel, &QShortcut::activated, this, &CombineViewController::cancelCombine);

    auto* content = new QHBoxLayout;
    content->addWidget(m_grid, 1);
    content->addWidget(m_settings);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(help);
    bottom->addWidget(m_zoomOut);
    bottom->addWidget(m_zoomSlider);
    bottom->addWidget(m_zoomIn);
    bottom->addStretch(1);
    bottom->addWidget(m_cancelButton);
    bottom->addWidget(m_combineButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(content, 1);
    layout->addLayout(bottom);
}

CombineViewController::~CombineViewController() = default;

void CombineViewController::setSelectedDocuments(
    const QList<std::shared_ptr<ImageDocument>>& documents) {
    m_documents = documents;
    // Sorting happens once. Moving and closing cells come through here too, and sorting again
    // would undo the order the user has made.
    if (!m_hasSorted) {
        m_hasSorted = true;
        LibraryFileImporter::sortDocumentsByDateCreated(m_documents);
    }
    reloadData();
    // The viewport may not have its final width yet, so the layout is repeated once control is
    // back in the event loop.
    QTimer::singleShot(0, this, [this] { updateCollectionViewLayout(); });
}

void CombineViewController::reloadData() {
    m_model->clear();
    // The same limit closeItem keeps: with two documents left no cell is marked removable.
    const bool removable = m_documents.size() > 2;
    for (qsizetype i = 0; i < m_documents.size(); ++i) {
        auto* row = new QStandardItem;
        row->setEditable(false);
        row->setDropEnabled(false);
        m_model->appendRow(row);
        auto* item = new CombineCollectionViewItem;
        item->setPosition(int(i + 1));
        item->setImageDocument(m_documents[i]);
        item->setRemovable(removable);
        // Queued because closeItem rebuilds the grid and so discards the very cell that sent the
        // signal; the cell's own handler has to return first.
        connect(item, &CombineCollectionViewItem::closeItem, this,
                &CombineViewController::closeItem, Qt::QueuedConnection);
        m_grid->setIndexWidget(m_model->index(int(i), 0), item);
    }
    updateCollectionViewLayout();
}

CombineCollectionViewItem* CombineViewController::itemAt(int index) const {
    return qobject_cast<CombineCollectionViewItem*>(m_grid->indexWidget(m_model->index(index, 0)));
}

void CombineViewController::updateCollectionViewLayout() {
    const GridMetrics metrics = gridMetrics(m_grid->viewport()->width(), m_zoom);
    const QSize cell = metrics.itemSize.toSize();
    // The gap is made part of the grid cell, so the view's own spacing is 0: cells of 160 with a
    // gap of 10 give a grid step of 170. A viewport narrower than 10 makes the inset negative,
    // hence the floor at 0.
    const int gap = std::max(0, int(std::lround(metrics.inset)));
    m_grid->setSpacing(0);
    m_grid->setGridSize(QSize(cell.width() + gap, cell.height() + int(kDefaultItemSpacing)));
    for (int i = 0; i < m_model->rowCount(); ++i) {
        m_model->item(i)->setSizeHint(cell);
        if (auto* item = itemAt(i))
            item->setCellSize(cell);
    }
    m_grid->doItemsLayout();
}

void CombineViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateCollectionViewLayout();
}

void CombineViewController::setZoomValue(double zoom) {
    // m_zoom has to be set before the slider, whose signal handler compares against it.
    m_zoom = std::clamp(zoom, kMinimumZoom, kMaximumZoom);
    m_zoomSlider->setValue(int(std::lround(m_zoom * 10)));
    updateCollectionViewLayout();
}

void CombineViewController::zoomInClicked() {
    setZoomValue(std::min(m_zoom + 0.1, m_zoomSlider->maximum() / 10.0));
}

void CombineViewController::zoomOutClicked() {
    setZoomValue(std::max(m_zoom - 0.1, m_zoomSlider->minimum() / 10.0));
}

void CombineViewController::closeItem(const std::shared_ptr<ImageDocument>& document) {
    // Checked here as well as in reloadData, since a queued call can arrive after another one has
    // already shortened the list or removed this same document.
    if (m_documents.size() <= 2)
        return;
    const qsizetype index = m_documents.indexOf(document);
    if (index < 0)
        return;
    auto documents = m_documents;
    documents.removeAt(index);
    setSelectedDocuments(documents);
}

bool CombineViewController::moveItem(int from, int proposed, int draggedCount) {
    if (draggedCount != 1 || from < 0 || from >= m_documents.size() || proposed < 0 ||
        proposed > m_documents.size())
        return false;
    // The target counts positions before the dragged document is taken out, so a move further down
    // shifts by one: in A B C, moving 0 to 3 inserts at 2 and gives B C A.
    int to = proposed;
    if (from < to)
        to -= 1;
    auto documents = m_documents;
    const auto moving = documents.takeAt(from);
    documents.insert(to, moving);
    setSelectedDocuments(documents);
    return true;
}

void CombineViewController::collectionViewClickedItem(int, Qt::KeyboardModifiers) {}

// The row comes from m_draggingIndex, not from the bytes in the mime data, and is -1 again once
// endDrag has run.
int CombineViewController::draggedRow(const QMimeData* data, const QObject* source) {
    return source == m_grid && data && data->hasFormat(dragType()) ? m_draggingIndex : -1;
}

QMimeData* CombineViewController::collectionViewMimeDataForDrag(int index) {
    if (index < 0 || index >= m_documents.size())
        return nullptr;
    // Remembered for draggedRow, which needs it while the drag is still under way.
    m_draggingIndex = index;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(CombineCollectionView::kCellMimeType),
                  QByteArray::number(index));
    if (!m_documents[index]->fileURL().isEmpty())
        data->setUrls({QUrl::fromLocalFile(m_documents[index]->fileURL())});
    return data;
}

void CombineViewController::combine() {
    if (!m_settings)
        return;
    CombineImagesSettings& settings = m_settings->updateSettings();
    // Captions come from the documents, where each field keeps its text, so those of cells
    // scrolled out of view are kept too.
    settings.captions.clear();
    // One entry per document, empty ones included, so that entry i belongs to image i + 1.
    for (const auto& document : m_documents)
        settings.captions.append(document->combineImagesCaption());
    CombineImages engine(m_documents, settings);
    m_combinedDocument = engine.generateCombinedImage();
    if (closeWindow)
        closeWindow(1000);
}

void CombineViewController::cancelCombine() {
    if (closeWindow)
        closeWindow(1001);
}

void CombineViewController::helpClicked() {
    HelpLauncher::shared().launchHelpWithRedirect(
        QString::fromLatin1(kVistrelCombineImagesHelpRedirect));
}
