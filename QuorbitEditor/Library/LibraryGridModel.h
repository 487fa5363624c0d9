#pragma once

#include "QuorbitEditor/Library/CaptureBrowserController.h"

#include <QAbstractListModel>
#include <QCache>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QStyledItemDelegate>

#include <memory>

// The grid's rows: a header row before each group and one row per item. Header rows span
// the grid's width (their size hint), since an icon-mode list has no section headers.
class LibraryGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { PathRole = Qt::UserRole + 1, HeaderRole, SelectedRole, FavoriteRole };
    static constexpr qint64 kThumbnailCacheBytes = 256LL * 1024 * 1024;
    static constexpr int kThumbnailSide = 160;
    static constexpr int kSmallestThumbnailSide = 64;
    static constexpr int kLargestThumbnailSide = 256;

    explicit LibraryGridModel(QObject* parent = nullptr);
    ~LibraryGridModel() override;

    void setContents(const QList<CaptureBrowserController::ItemRef>& items,
                     const QList<CaptureBrowserController::Group>& groups);
    void setSelection(const QSet<QString>* selection) { m_selection = selection; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool isHeader(int row) const;
    CaptureBrowserController::ItemRef itemAt(int row) const;
    int rowOfPath(const QString& path) const;
    // Redraws one item: its thumbnail is decoded again.
    void itemChanged(const QString& path);
    void selectionChanged();
    // The side of a cell's thumbnail square; thumbnails are decoded at this size.
    int thumbnailSide() const { return m_side; }
    void setThumbnailSide(int side);
    // The list under the library feature switch: one row per item, a small picture beside
    // the title, size and date.
    bool listMode() const { return m_listMode; }
    void setListMode(bool list) { m_listMode = list; }
    // What the decoded thumbnails held in memory take.
    qint64 thumbnailBytes() const { return qint64(m_thumbnails.totalCost()) * 1024; }

private:
    struct Row {
        QString header;
        CaptureBrowserController::ItemRef item;
    };
    // `movie`: the picture is the movie's first frame.
    void requestThumbnail(const QString& key, const QString& path, bool movie) const;

    QList<Row> m_rows;
    int m_side = kThumbnailSide;
    bool m_listMode = false;
    const QSet<QString>* m_selection = nullptr;
    // Decoded thumbnails by path and version, bounded by their bytes.
    mutable QCache<QString, QImage> m_thumbnails;
    mutable QSet<QString> m_loading;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// Draws a header across the grid or a cell: the thumbnail fitted into its square, the
// selection halo and the title below.
class LibraryCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kHeaderHeight = 30;
    static QSize cellSize(int side = LibraryGridModel::kThumbnailSide) {
        return {side + 24, side + 44};
    }
    static constexpr int kListRowHeight = 56;
    // The favourite star of a cell in `cellRect`: drawn on a favourite always, on others
    // while the pointer is over the cell; a click on it toggles the favourite.
    static QRect starRect(const QRect& cellRect, int side);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // A thumbnail at the size it is drawn, in the screen's fastest format, and the elided
    // titles: made once, not on every paint of the cell.
    QPixmap fitted(const QImage& image, const QSize& size) const;
    QString elided(const QString& title, const QFontMetrics& metrics, int width) const;
    // Bounded in kilobytes: a few screens of cells.
    mutable QCache<QString, QPixmap> m_fitted{24 * 1024};
    mutable QCache<QString, QString> m_elided{4096};
};
