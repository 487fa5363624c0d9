/*
 * Turns the browser's filtered items and groups into flat rows for a Qt view, and paints and
 * measures those rows. The model decodes a thumbnail on a worker when a view first asks for it,
 * keeps it in memory under path, version and side, and repaints the row when it arrives; until
 * then the cell has no picture. The delegate reads titles, pictures and states through item roles.
 * The selection set is borrowed by pointer, so its owner edits it and then calls selectionChanged.
 */
#include "QuorbitEditor/Library/LibraryGridModel.h"

#include "Common/VistrelCommon/Imaging/MovieFrameReader.h"
#include "Platform/Desktop/ThumbnailCache.h"
#include "QuorbitEditor/Document/ProjectPreviewReader.h"

#include <QBuffer>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "Platform/Core/DispatchQueue.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImageReader>
#include <QPainter>
#include <QPalette>

LibraryGridModel::LibraryGridModel(QObject* parent) : QAbstractListModel(parent) {
    // Costs in kilobytes, so the bound fits an int.
    m_thumbnails.setMaxCost(int(kThumbnailCacheBytes / 1024));
}

LibraryGridModel::~LibraryGridModel() = default;

// A group's `end` is the index just past its last item, and a group begins where the one before it
// ended. With five items and ends 3 and 5, the rows are header, 0, 1, 2, header, 3, 4. `group`
// moves on when the item before its end has been added, so a group needs at least one item.
// Without groups there are no header rows.
void LibraryGridModel::setContents(const QList<CaptureBrowserController::ItemRef>& items,
                                   const QList<CaptureBrowserController::Group>& groups) {
    beginResetModel();
    m_rows.clear();
    qsizetype group = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const qsizetype start = group == 0 ? 0 : groups[group - 1].end;
        if (group < groups.size() && i == start)
            m_rows.append({groups[group].title, nullptr});
        m_rows.append({QString(), items[i]});
        if (group < groups.size() && i + 1 == groups[group].end)
            ++group;
    }
    endResetModel();
}

int LibraryGridModel::rowCount(const QModelIndex& parent) const {
    // A list has no rows below a row; returning the count for a valid parent would make views see
    // a tree.
    return parent.isValid() ? 0 : int(m_rows.size());
}

bool LibraryGridModel::isHeader(int row) const {
    // A row without an item is a header; the null pointer is the one mark that tells the two
    // apart. Rows out of range are not headers.
    return row >= 0 && row < m_rows.size() && !m_rows[row].item;
}

// Gives null for a header and for a row out of range. Callers rely on that and pass the row of an
// invalid index, which is -1, unchecked.
CaptureBrowserController::ItemRef LibraryGridModel::itemAt(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows[row].item : nullptr;
}

// Searches the rows in turn. An item the current filter hides has no row, so -1 does not mean the
// file is gone from the library.
int LibraryGridModel::rowOfPath(const QString& path) const {
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].item && m_rows[row].item->fileURL() == path)
            return row;
    return -1;
}

Qt::ItemFlags LibraryGridModel::flags(const QModelIndex& index) const {
    // Enabled but not selectable, so the view does not make a header part of its own selection.
    if (isHeader(index.row()))
        return Qt::ItemIsEnabled;
    return QAbstractListModel::flags(index);
}

QVariant LibraryGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows[index.row()];
    if (!row.item) {
        if (role == Qt::DisplayRole)
            return row.header;
        if (role == HeaderRole)
            return true;
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return row.item->imageTitle();
    case PathRole:
        return row.item->fileURL();
    case HeaderRole:
        return false;
    case SelectedRole:
        // Looked up in the borrowed set at paint time, so no copy of the selection has to be kept
        // in step. Without a set no row is selected.
        return m_selection && m_selection->contains(row.item->fileURL());
    case FavoriteRole:
        return row.item->knownFavorited();
    case Qt::DecorationRole: {
        const QString path = row.item->fileURL();
        // The version and the side are part of the key, so a changed file or a new cell size
        // misses the cache and is decoded again. Entries under old keys are not removed here; they
        // fall out when the cache needs their room.
        const QString key = path + QLatin1Char('\n') + QString::number(row.item->knownVersion()) +
                            QLatin1Char('@') + QString::number(m_side);
        if (const QImage* image = m_thumbnails.object(key))
            return *image;
        // The view gets nothing now; the finished decode emits dataChanged, the view asks again,
        // and the lookup above then finds the picture.
        requestThumbnail(key, path, row.item->typeCategory() == CaptureBrowserItem::Video);
        return {};
    }
    default:
        return {};
    }
}

void LibraryGridModel::requestThumbnail(const QString& key, const QString& path, bool movie) const {
    // A cell may be painted many times before its picture is ready, and each of those paints comes
    // here. The key stays in the set until the result arrives, so one decode runs per key.
    if (m_loading.contains(key))
        return;
    m_loading.insert(key);
    std::weak_ptr<int> alive = m_alive;
    auto* self = const_cast<LibraryGridModel*>(this);
    // Copied for the worker, since m_side may change while it runs. The worker reads no member of
    // the model; `self` is used again on the main queue after the check that the model still
    // exists.
    const int side = m_side;
    // Decoded at the cell's pixel size on a worker, so the grid never waits on a file.
    Platform::DispatchQueue::global()->async([self, alive, key, path, side, movie] {
        QImage image;
        if (path.endsWith(QStringLiteral(".vistproj"), Qt::CaseInsensitive)) {
            // A project shows the preview it stores; building its document would take far longer.
            image = QImage::fromData(
                ProjectPreviewReader::previewImageDataForFileAtURL(path).value_or(QByteArray()));
        } else {
            // From the desktop's thumbnail cache, made there on a miss, so a restart (and other
            // programs) read a small picture instead of the capture.
            // A movie shows its first frame. Its failures are kept under a name of their own:
            // earlier versions read movies as pictures and marked every one undecodable.
            using Platform::ThumbnailCache;
            image = (movie ? ThumbnailCache::thumbnail(path, ThumbnailCache::sizeForSide(side),
                                                       QStringLiteral("vistrel-2019-movies"),
                                                       &MovieFrameReader::firstFrame)
                           : ThumbnailCache::thumbnail(path, ThumbnailCache::sizeForSide(side),
                                                       QStringLiteral("vistrel-2019")))
                        .value_or(QImage());
        }
        // The cached picture can be larger than the cell. It is made smaller, not larger: at side
        // 160 a 256 by 128 picture becomes 160 by 80, and a 100 by 50 one stays as it is.
        if (!image.isNull() && (image.width() > side || image.height() > side))
            image = image.scaled(QSize(side, side), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The cache, the loading set and the signal belong to the main thread, so the result goes
        // back there. The model may have been destroyed meanwhile, which the expired weak pointer
        // shows.
        Platform::DispatchQueue::main()->async([self, alive, key, path, image] {
            if (!alive.lock())
                return;
            self->m_loading.remove(key);
            // An undecodable file keeps an empty picture, so it is not decoded again.
            const qsizetype bytes = image.isNull() ? 1 : image.sizeInBytes();
            // The cache owns the new image. Its cost is in kilobytes and at least 1, so small and
            // empty pictures count too: 160 by 160 at four bytes a pixel costs 100 of the 262144
            // allowed.
            self->m_thumbnails.insert(key, new QImage(image),
                                      int(qMax<qsizetype>(1, bytes / 1024)));
            // Looked up now rather than remembered, because a filter, sort or reload may have
            // moved or removed the row during the decode. The picture stays cached either way.
            const int row = self->rowOfPath(path);
            if (row >= 0)
                emit self->dataChanged(self->index(row), self->index(row), {Qt::DecorationRole});
        });
    });
}

void LibraryGridModel::itemChanged(const QString& path) {
    const int row = rowOfPath(path);
    if (row < 0)
        return;
    // Painting never asks the file: the change is read here, once, and the thumbnail of the
    // new version is decoded.
    m_rows[row].item->imageVersion();
    // The two calls are made for what they refresh in the item; their results are not used. They
    // must come before dataChanged, which makes the view read the known values.
    m_rows[row].item->facts();
    emit dataChanged(index(row), index(row));
}

// Limits the side to 64 to 256, so 300 becomes 256. The same side again returns early and spares
// the view a reset.
void LibraryGridModel::setThumbnailSide(int side) {
    side = std::clamp(side, kSmallestThumbnailSide, kLargestThumbnailSide);
    if (side == m_side)
        return;
    m_side = side;
    // New sizes for every cell: the view lays the grid out again.
    beginResetModel();
    endResetModel();
}

// Names SelectedRole alone as changed, across all rows, since the set does not tell which paths
// were added or removed. An empty model has no valid first index to report.
void LibraryGridModel::selectionChanged() {
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {SelectedRole});
}

namespace {
bool listOf(const QModelIndex& index) {
    const auto* model = qobject_cast<const LibraryGridModel*>(index.model());
    return model && model->listMode();
}

// An index of another model gets the default side, so the delegate still measures and draws it.
int sideOf(const QModelIndex& index) {
    const auto* model = qobject_cast<const LibraryGridModel*>(index.model());
    return model ? model->thumbnailSide() : LibraryGridModel::kThumbnailSide;
}
} // namespace

// A header takes the width of the viewport, which forces it onto a line of its own in a wrapping
// grid. It is at least one cell wide, and 400 stands in when there is no view. A cell of side 160
// measures 184 by 204.
QSize LibraryCellDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    if (index.data(LibraryGridModel::HeaderRole).toBool()) {
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        const int width = view ? view->viewport()->width() - 4 : 400;
        return {qMax(width, cellSize(sideOf(index)).width()), kHeaderHeight};
    }
    if (listOf(index)) {
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        return {view ? view->viewport()->width() - 4 : 400, kListRowHeight};
    }
    return cellSize(sideOf(index));
}

// Placed from the right edge of the centred thumbnail square. In a 184 wide cell at x 0 with side
// 160 that edge is 172, so the star spans 20 pixels from x 150. The library page tests clicks
// against this same rectangle, so drawing and clicking must keep sharing it.
QRect LibraryCellDelegate::starRect(const QRect& cellRect, int side) {
    const int right = cellRect.left() + (cellRect.width() - side) / 2 + side;
    return {right - 22, cellRect.top() + 10, 20, 20};
}

// The image's cache key stands for its content, so a newly decoded thumbnail gets its own entry.
// Proportions are ignored in the scaling because the caller has already worked out a size that
// keeps them.
QPixmap LibraryCellDelegate::fitted(const QImage& image, const QSize& size) const {
    const QString key =
        QStringLiteral("%1:%2x%3").arg(image.cacheKey()).arg(size.width()).arg(size.height());
    if (const QPixmap* made = m_fitted.object(key))
        return *made;
    const QImage scaled = image.size() == size
                              ? image
                              : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    auto* made = new QPixmap(QPixmap::fromImage(scaled));
    // Copied before the insert: the cache takes ownership and may delete an object at once if it
    // costs more than the whole cache holds. The copy shares the pixels.
    const QPixmap result = *made;
    m_fitted.insert(key, made,
                    std::max<qsizetype>(1, qsizetype(made->width()) * made->height() * 4 / 1024));
    return result;
}

QString LibraryCellDelegate::elided(const QString& title, const QFontMetrics& metrics,
                                    int width) const {
    // The title comes last, so a colon inside it cannot be confused with the ones that separate
    // the numbers.
    const QString key = QStringLiteral("%1:%2:").arg(width).arg(metrics.height()) + title;
    if (const QString* made = m_elided.object(key))
        return *made;
    const QString text = metrics.elidedText(title, Qt::ElideRight, width);
    // Each text has the default cost of 1, so this cache is bounded by the number of titles rather
    // than by bytes.
    m_elided.insert(key, new QString(text));
    return text;
}

void LibraryCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // Each way out of this method restores the painter, because the view uses it for the next cell
    // as well.
    painter->save();
    const QPalette& palette = option.palette;
    const QRect bounds = option.rect;
    if (index.data(LibraryGridModel::HeaderRole).toBool()) {
        QFont font = option.font;
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(palette.color(QPalette::WindowText));
        painter->drawText(bounds.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
        painter->setPen(palette.color(QPalette::Mid));
        painter->drawLine(bounds.bottomLeft(), bounds.bottomRight());
        painter->restore();
        return;
    }
    if (listOf(index)) {
        if (index.data(LibraryGridModel::SelectedRole).toBool())
            painter->fillRect(bounds, palette.color(QPalette::Highlight));
        // A 48 by 48 square inside the 56 high row, leaving 4 pixels above and below.
        const QRect square(bounds.left() + 8, bounds.top() + 4, kListRowHeight - 8,
                           kListRowHeight - 8);
        // Asking for the picture is also what starts its decode. A null image means not ready or
        // not decodable, and the square is left empty.
        const QImage image = index.data(Qt::DecorationRole).value<QImage>();
        if (!image.isNull()) {
            const QSize fitted = image.size().scaled(square.size(), Qt::KeepAspectRatio);
            painter->drawImage(QRect(square.left() + (square.width() - fitted.width()) / 2,
                                     square.top() + (square.height() - fitted.height()) / 2,
                                     fitted.width(), fitted.height()),
                               image);
        }
        const bool selected = index.data(LibraryGridModel::SelectedRole).toBool();
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect text(square.right() + 12, bounds.top(), bounds.width() - square.width() - 24,
                         bounds.height());
        QString title = index.data(Qt::DisplayRole).toString();
        // A list row marks a favourite with a star in its text; the drawn star of the grid, which
        // can be clicked, does not exist here.
        if (index.data(LibraryGridModel::FavoriteRole).toBool())
            title = QStringLiteral("★ ") + title;
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(title, Qt::ElideRight, text.width()));
        painter->restore();
        return;
    }
    const int side = sideOf(index);
    const QRect square(bounds.left() + (bounds.width() - side) / 2, bounds.top() + 8, side, side);
    // The halo reaches 4 pixels beyond the square and is drawn first, so the picture covers its
    // middle.
    if (index.data(LibraryGridModel::SelectedRole).toBool()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette.color(QPalette::Highlight));
        painter->drawRoundedRect(square.adjusted(-4, -4, 4, 4), 6, 6);
    }
    const QImage image = index.data(Qt::DecorationRole).value<QImage>();
    if (!image.isNull()) {
        const QSize fitted = image.size().scaled(square.size(), Qt::KeepAspectRatio);
        // The fitted picture is centred in the square: 160 by 80 in a side of 160 starts 40 pixels
        // down.
        const QRect target(square.left() + (side - fitted.width()) / 2,
                           square.top() + (side - fitted.height()) / 2, fitted.width(),
                           fitted.height());
        painter->drawPixmap(target.topLeft(), this->fitted(image, target.size()));
    }
    const bool favourite = index.data(LibraryGridModel::FavoriteRole).toBool();
    if (favourite || (option.state & QStyle::State_MouseOver)) {
        const QRectF star = starRect(bounds, side);
        QPolygonF points;
        // Ten corners, 36 degrees apart and starting straight up, alternate between the outer and
        // the inner radius. For the 20 wide star these are 10 and 4, which gives five points.
        for (int i = 0; i < 10; ++i) {
            const double radius = (i % 2 ? 0.4 : 1.0) * star.width() / 2;
            const double angle = -M_PI / 2 + i * M_PI / 5;
            points << star.center() + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        }
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(favourite ? QColor(196, 140, 0) : palette.color(QPalette::Mid), 1.2));
        painter->setBrush(favourite ? QColor(255, 196, 0) : palette.color(QPalette::Base));
        painter->drawPolygon(points);
    }
    painter->setPen(palette.color(QPalette::Text));
    const QRect titleRect(bounds.left() + 2, square.bottom() + 6, bounds.width() - 4, 24);
    painter->drawText(
        titleRect, Qt::AlignHCenter | Qt::AlignTop,
        elided(index.data(Qt::DisplayRole).toString(), option.fontMetrics, titleRect.width()));
    painter->restore();
}
