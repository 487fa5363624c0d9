#include "QuorbitEditor/Tray/TrayCollectionView.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "QuorbitEditor/Tray/TrayActionStandIns.h"
#include "QuorbitEditor/Tray/TrayItem.h"
#include "QuorbitEditor/Tray/TrayManager.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <cmath>

namespace {

template <typename Action> QAction* addItem(QMenu* menu, const QString& title, QObject* context, Action action) {
    QAction* item = menu->addAction(title);
    QObject::connect(item, &QAction::triggered, context, action);
    return item;
}

} // namespace

// ---- the model

TrayCollectionViewItem::TrayCollectionViewItem(TrayManager& tray, QObject* parent)
    : QAbstractListModel(parent), m_tray(tray) {
    connect(&tray, &TrayManager::itemsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&tray, &TrayManager::selectionIndexesChanged, this, [this] {
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
    });
}

int TrayCollectionViewItem::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_tray.itemCount());
}

std::shared_ptr<TrayItem> TrayCollectionViewItem::itemAt(int row) const {
    return m_tray.itemAt(row);
}

QVariant TrayCollectionViewItem::data(const QModelIndex& index, int role) const {
    const auto item = itemAt(index.row());
    if (!item)
        return {};
    switch (role) {
    case Qt::DecorationRole:
        return item->documentThumbnail();
    case Qt::ToolTipRole:
        return item->tooltipForItem();
    case Qt::DisplayRole:
        return QFileInfo(item->documentURL()).fileName();
    case SelectedRole:
        return m_tray.isItemSelected(item);
    case EditedRole:
        return item->documentEdited();
    case BadgeRole:
        return item->documentBadge();
    default:
        return {};
    }
}

// ---- one entry

QRect TrayItemView::imageRect(const QRect& bounds, const QSize& image) {
    return QRect(bounds.x() + (bounds.width() - image.width()) / 2, bounds.y() + (bounds.height() - image.height()) / 2,
                 image.width(), image.height());
}

QRect TrayItemView::minBorderRect(const QRect& bounds, const QSize& image) {
    const int width = std::max(image.width(), kMinimumBorder);
    const int height = std::max(image.height(), kMinimumBorder);
    return QRect(bounds.x() + int(std::floor((bounds.width() - width) * 0.5)),
                 bounds.y() + int(std::floor((bounds.height() - height) * 0.5)), width, height);
}

QSize TrayItemView::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return kItemSize;
}

void TrayItemView::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QImage image = index.data(Qt::DecorationRole).value<QImage>();
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    const QRect bounds = option.rect;
    QSize imageSize = image.isNull() ? QSize(0, 0) : image.size() / std::max(1.0, image.devicePixelRatio());
    const QRect picture = imageRect(bounds, imageSize);
    const QRect border = minBorderRect(bounds, imageSize);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPainterPath borderPath;
    borderPath.addRoundedRect(QRectF(border), 2, 2);
    if (index.data(TrayCollectionViewItem::SelectedRole).toBool()) {
        QPen ring(theme.color(QStringLiteral("vistrelBlueColor")), 6);
        painter->strokePath(borderPath, ring);
    }
    painter->setClipPath(borderPath);
    painter->fillPath(borderPath, theme.controlColor());
    if (!image.isNull()) {
        // Transparent parts of the picture show a checkerboard of 4-point squares.
        for (int y = picture.top(); y < picture.top() + picture.height(); y += 4)
            for (int x = picture.left(); x < picture.left() + picture.width(); x += 4)
                painter->fillRect(QRect(x, y, 4, 4).intersected(picture),
                                  ((x - picture.left()) / 4 + (y - picture.top()) / 4) % 2 ? QColor(204, 204, 204)
                                                                                           : Qt::white);
        painter->drawImage(picture, image);
    }
    painter->setClipping(false);
    const QString badge = index.data(TrayCollectionViewItem::BadgeRole).toString();
    if (!badge.isEmpty()) {
        QFont font = painter->font();
        font.setPointSizeF(8);
        painter->setFont(font);
        const QRect text = painter->fontMetrics().boundingRect(badge).adjusted(-3, -1, 3, 1);
        const QRect place(border.right() - text.width() - 2, border.bottom() - text.height() - 2, text.width(),
                          text.height());
        painter->fillRect(place, QColor(0, 0, 0, 160));
        painter->setPen(Qt::white);
        painter->drawText(place, Qt::AlignCenter, badge);
    }
    if (index.data(TrayCollectionViewItem::EditedRole).toBool()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme.color(QStringLiteral("vistrelBlueColor")));
        painter->drawEllipse(QPointF(border.right() + 1, border.top()), 4, 4);
    }
    painter->restore();
}

// ---- the strip

TrayCollectionView::TrayCollectionView(TrayManager& tray, QWidget* parent)
    : DragDroppableCollectionView(parent), m_tray(tray), m_items(new TrayCollectionViewItem(tray, this)) {
    setObjectName(QStringLiteral("TrayCollectionView"));
    setModel(m_items);
    setItemDelegate(new TrayItemView(this));
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Keys stay with the canvas: the strip is worked with the pointer.
    setFocusPolicy(Qt::NoFocus);
    setDragDelegate(this);
    connect(&tray, &TrayManager::scrollToIndex, this, [this](int row) {
        if (row >= 0 && row < m_items->rowCount())
            scrollTo(m_items->index(row));
    });
}

TrayCollectionView::~TrayCollectionView() {
    setDragDelegate(nullptr);
}

void TrayCollectionView::collectionViewClickedItem(int index, Qt::KeyboardModifiers modifiers) {
    m_tray.selectItem(index, modifiers);
}

QMenu* TrayCollectionView::contextMenuForRow(int row) {
    const auto item = m_items->itemAt(row);
    if (!item)
        return nullptr;
    auto* menu = new QMenu(this);
    const bool multi = m_tray.hasMultiSelection() && m_tray.isItemSelected(item);
    std::weak_ptr<TrayItem> weak = item;
    TrayManager* tray = &m_tray;
    addItem(menu, multi ? tr("Close Selected") : tr("Close"), this, [tray, weak] {
        if (const auto each = weak.lock())
            tray->closeSelectedItemsForItem(each);
    });
    addItem(menu, tr("Close Other Captures"), this, [tray, weak] {
        if (const auto each = weak.lock())
            tray->closeAllItemsExcept(each);
    });
    menu->addSeparator();
    addItem(menu, tr("Move to Trash"), this, [tray, weak] {
        if (const auto each = weak.lock())
            tray->trashItem(each);
    });
    menu->addSeparator();
    if (multi) {
        QAction* combine = addItem(menu, tr("Combine Images..."), this, [] { CombineImagesStandIn::combine(); });
        combine->setEnabled(m_tray.shouldEnableCombineImages());
        QAction* exportItems =
            addItem(menu, tr("Export Items..."), this, [] { BatchExporterStandIn::exportItems(); });
        exportItems->setEnabled(m_tray.shouldEnableBatchExport());
    } else {
        const QString path = item->documentURL();
        QAction* reveal = addItem(menu, tr("Reveal in Finder"), this, [path] {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
        });
        reveal->setEnabled(!path.isEmpty());
    }
    return menu;
}

void TrayCollectionView::collectionViewContextMenu(int index, const QPoint& globalPosition) {
    if (QMenu* menu = contextMenuForRow(index)) {
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(globalPosition);
    }
}

QMimeData* TrayCollectionView::collectionViewMimeDataForDrag(int index) {
    const auto item = m_items->itemAt(index);
    if (!item)
        return nullptr;
    // A drag from a selected item of a multiple selection carries every selected file.
    QStringList paths = m_tray.hasMultiSelection() && m_tray.isItemSelected(item) ? m_tray.selectedURLs()
                                                                                  : QStringList{item->documentURL()};
    QList<QUrl> urls;
    for (const QString& path : std::as_const(paths))
        if (!path.isEmpty() && QFileInfo::exists(path))
            urls.append(QUrl::fromLocalFile(path));
    if (urls.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

bool TrayCollectionView::collectionViewCanDrop(const QMimeData* data) {
    return m_tray.canDropStuff(data);
}

bool TrayCollectionView::collectionViewDrop(const QMimeData* data) {
    return m_tray.dropStuff(data);
}
