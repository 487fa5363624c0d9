#pragma once

#include "QuorbitEditor/Controls/DragDroppableCollectionView.h"

#include <QList>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>

class CombineCollectionViewItem;
class CombineImagesSettingsViewController;
class CombineViewController;
class ImageDocument;
class KRKButton;
class QSlider;
class QStandardItemModel;
class QToolButton;

// The grid of the Combine Images window: takes back only a single cell of its own, as a move.
class CombineCollectionView : public DragDroppableCollectionView {
    Q_OBJECT
public:
    explicit CombineCollectionView(CombineViewController* controller, QWidget* parent = nullptr);
    static constexpr const char* kCellMimeType = "application/x-vistrel-combine-cell";

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    CombineViewController* m_controller;
};

// The content of the Combine Images window: the images in the order they will be laid out,
// the zoomable grid that shows them, the settings pane and the Combine and Cancel buttons.
class CombineViewController : public QWidget, public DragDroppableCollectionViewDelegate {
    Q_OBJECT
public:
    static constexpr double kDefaultItemSide = 160.0;
    static constexpr double kDefaultItemSpacing = 10.0;
    static constexpr double kMinimumZoom = 0.5;
    static constexpr double kMaximumZoom = 2.0;

    struct GridMetrics {
        QSizeF itemSize;
        int columns = 0;
        double inset = 0;
    };
    // Cells of 160 × zoom, as many columns as fit in the width less 10 with 10 beside each,
    // spread with equal gaps at the sides and between.
    static GridMetrics gridMetrics(double gridWidth, double zoom);

    explicit CombineViewController(QWidget* parent = nullptr);
    ~CombineViewController() override;

    const QList<std::shared_ptr<ImageDocument>>& selectedDocuments() const { return m_documents; }
    // The first list is put in creation-date order; later ones keep the order given.
    void setSelectedDocuments(const QList<std::shared_ptr<ImageDocument>>& documents);

    double zoomValue() const { return m_zoom; }
    void setZoomValue(double zoom);
    void zoomInClicked();
    void zoomOutClicked();

    // Removes the document unless only two remain (fewer cannot be combined).
    void closeItem(const std::shared_ptr<ImageDocument>& document);
    // Moves the one dragged cell `from` before the cell at `proposed` (the count for the end);
    // false, changing nothing, for drags of several cells or from elsewhere.
    bool moveItem(int from, int proposed, int draggedCount);
    int draggingIndex() const { return m_draggingIndex; }
    void endDrag() { m_draggingIndex = -1; }

    void combine();
    void cancelCombine();
    void helpClicked();

    std::shared_ptr<ImageDocument> combinedDocument() const { return m_combinedDocument; }
    CombineImagesSettingsViewController* settingsViewController() const { return m_settings; }
    CombineCollectionView* collectionView() const { return m_grid; }
    CombineCollectionViewItem* itemAt(int index) const;
    KRKButton* combineButton() const { return m_combineButton; }
    KRKButton* cancelButton() const { return m_cancelButton; }

    // 1000 after Combine, 1001 after Cancel.
    std::function<void(int response)> closeWindow;

    // The grid's delegate.
    void collectionViewClickedItem(int index, Qt::KeyboardModifiers modifiers) override;
    QMimeData* collectionViewMimeDataForDrag(int index) override;
    Qt::DropActions dragActions() const override { return Qt::MoveAction; }
    QString dragType() const override {
        return QString::fromLatin1(CombineCollectionView::kCellMimeType);
    }
    // Only the cell this grid is dragging, one at a time; drops from elsewhere move nothing.
    int draggedRow(const QMimeData* data, const QObject* source) override;
    void moveObjectToArrangedObjectIndex(int row, int index) override { moveItem(row, index, 1); }
    int dragThreshold() const override { return 6; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void reloadData();
    void updateCollectionViewLayout();

    QList<std::shared_ptr<ImageDocument>> m_documents;
    bool m_hasSorted = false;
    int m_draggingIndex = -1;
    double m_zoom = 1.0;
    std::shared_ptr<ImageDocument> m_combinedDocument;
    CombineCollectionView* m_grid = nullptr;
    QStandardItemModel* m_model = nullptr;
    CombineImagesSettingsViewController* m_settings = nullptr;
    KRKButton* m_combineButton = nullptr;
    KRKButton* m_cancelButton = nullptr;
    QToolButton* m_zoomIn = nullptr;
    QToolButton* m_zoomOut = nullptr;
    QSlider* m_zoomSlider = nullptr;
};
