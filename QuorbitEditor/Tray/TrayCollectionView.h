#pragma once

#include "Platform/Media/MediaTime.h"
#include "QuorbitEditor/Controls/DragDroppableCollectionView.h"

#include <QAbstractListModel>
#include <QRect>
#include <QSize>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <utility>

class FrameGenerator;
class MediaDocument;
class QTimer;

class TrayItem;
class TrayManager;

// The tray's items as a list model: one row per item in tray order, its thumbnail as the
// decoration, its tool tip, and whether it is selected.
class TrayCollectionViewItem : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SelectedRole = Qt::UserRole + 1, EditedRole, BadgeRole, HoveredRole, VideoRole };

    explicit TrayCollectionViewItem(TrayManager& tray, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    std::shared_ptr<TrayItem> itemAt(int row) const;
    // The entry under the pointer (-1 for none): at most one, the one showing its close button.
    int hoveredRow() const { return m_hoveredRow; }
    void setHoveredRow(int row);
    // A movie frame shown instead of the entry's thumbnail while the pointer scrubs it; a
    // null image (or row -1) puts the thumbnail back.
    void setFrameImage(int row, const QImage& frame);

private:
    TrayManager& m_tray;
    int m_hoveredRow = -1;
    int m_frameRow = -1;
    QImage m_frameImage;
};

// Draws one tray entry: the thumbnail at its own size, centred on whole points, inside a
// border of at least 55 × 55 points, transparent parts over a checkerboard, a blue ring
// around a selected entry, the format badge at the bottom right and the unsaved badge on the
// right edge.
class TrayItemView : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kMinimumBorder = 55;
    static constexpr QSize kItemSize{153, 100};
    static constexpr QSize kCloseButtonSize{18, 18};
    static constexpr QSize kUnsavedBadgeSize{8, 8};

    using QStyledItemDelegate::QStyledItemDelegate;
    // The thumbnail's rectangle in an entry of `bounds`.
    static QRect imageRect(const QRect& bounds, const QSize& image);
    // The border: the thumbnail's rectangle grown to at least 55 × 55, centred.
    static QRect minBorderRect(const QRect& bounds, const QSize& image);
    // The close button, its centre on the border's top-left corner.
    static QRect closeButtonRect(const QRect& bounds, const QSize& image);
    // The unsaved badge, its centre on the border's right edge, level with the close button.
    static QRect unsavedBadgeRect(const QRect& bounds, const QSize& image);
    // The two film-strip edges of a video entry, `stripWidth` wide and as tall as the border:
    // over the picture's edges, or outside them when the picture is narrower than two strips.
    static std::pair<QRect, QRect> filmEdgeRects(const QRect& bounds, const QSize& image,
                                                 int stripWidth);
    static constexpr int kFilmEdgeWidth = 6;
    // The shown thumbnail's size in points.
    static QSize thumbnailSize(const QModelIndex& index);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The strip of the tray under the canvas: the items in a row, clicks and Shift/Ctrl clicks,
// the context menus, files dragged in (opened in front) and items dragged out (their files).
class TrayCollectionView : public DragDroppableCollectionView,
                           private DragDroppableCollectionViewDelegate {
    Q_OBJECT
public:
    explicit TrayCollectionView(TrayManager& tray, QWidget* parent = nullptr);
    ~TrayCollectionView() override;

    TrayCollectionViewItem& items() const { return *m_items; }
    // The menu of a right-click on the item at `row` (caller owns it).
    QMenu* contextMenuForRow(int row);
    // What "Get Info..." opens for an entry's open document, next to the entry's rectangle in
    // the view; the editor installs the Get Info panel.
    using GetInfoPresenter = std::function<void(const std::shared_ptr<MediaDocument>& document,
                                                const QRect& rect, QWidget* view)>;
    static void setGetInfoPresenter(GetInfoPresenter presenter);
    // Closes the entry (its file stays), then lets the entry that slides under the pointer
    // become the hovered one.
    void closeItem(int row);
    int hoveredRow() const { return m_items->hoveredRow(); }
    // How long the pointer rests on a video entry before its frames follow the pointer.
    static constexpr int kScrubbingDelayMilliseconds = 1000;
    // The movie time shown with the pointer at `fractionOfWidth` across a video entry: that
    // share of the duration's value, truncated, never past the duration.
    static Platform::Media::MediaTime
    scrubTimeForFraction(const Platform::Media::MediaTime& duration, float fractionOfWidth);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void updateHoverItem(const QPoint& position);
    // Frame preview of a video entry: the pointer enters and leaves entries' rectangles.
    void pointerEnteredRow(int row);
    void pointerLeftScrubRow();
    void delayStartScrubbing();
    void updateScrubberWithPosition(const QPoint& position);
    // The row whose close button lies under `position` (viewport coordinates), or -1.
    int closeButtonRowAt(const QPoint& position) const;

    void collectionViewClickedItem(int index, Qt::KeyboardModifiers modifiers) override;
    void collectionViewContextMenu(int index, const QPoint& globalPosition) override;
    QMimeData* collectionViewMimeDataForDrag(int index) override;
    bool collectionViewCanDrop(const QMimeData* data) override;
    bool collectionViewDrop(const QMimeData* data) override;

    TrayManager& m_tray;
    TrayCollectionViewItem* m_items = nullptr;
    QPoint m_lastPointerPosition;
    bool m_pointerInside = false;
    int m_closePressRow = -1;
    // The entry whose rectangle holds the pointer, for the frame preview; -1 for none.
    int m_scrubRow = -1;
    bool m_scrubbing = false;
    float m_fractionOfWidth = 0;
    QTimer* m_scrubbingDelayTimer = nullptr;
    // Opened at the first move after the delay, kept while the pointer stays on the entry.
    std::unique_ptr<FrameGenerator> m_movieToScrub;
    Platform::Media::MediaTime m_movieDuration;
};
