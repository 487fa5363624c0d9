#pragma once

#include "QuorbitEditor/Effects/EffectsGalleryController.h"

#include <QHash>
#include <QImage>
#include <QWidget>

class QMenu;

// The effect styles under the divider: a grid of thumbnails, the one matching the document's
// effects ringed; a click applies a style's whole combination. The gallery manager's temporary
// item (a combination no style held when it was made) shows with a plus, first, and a click
// keeps it as a new style. The empty area's menu restores the built-in styles.
class EffectsGalleryCollectionView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCellSide = 100;
    static constexpr int kColumns = 2;
    explicit EffectsGalleryCollectionView(EffectsGalleryController& controller,
                                          QWidget* parent = nullptr);

    // The cell at a point in the order shown, -1 for none; the style a cell shows, -1 for the
    // current combination's cell.
    int cellAt(const QPoint& point) const;
    int styleIndexOfCell(int cell) const;
    QRect cellRect(int index) const;
    int cellCount() const;
    bool showsCurrentCombination() const { return m_showsCurrent; }
    int selectedIndex() const { return m_selected; }
    // The menu of the empty area (null over a style: a style's own menu offers its removal).
    QMenu* menuForPoint(const QPoint& point);
    void restoreDefaults();
    // After the document's effects or their settings changed.
    void propertyChanged();
    void clicked(int cell);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    QImage thumbnail(const EffectDrawerRef& drawer);
    EffectDrawerRef drawerOfCell(int cell) const;

    EffectsGalleryController& m_controller;
    // Each thumbnail keeps its drawer, so no other drawer takes its address while it is cached.
    struct Thumbnail {
        EffectDrawerRef drawer;
        QImage image;
    };
    QHash<const EffectGalleryObjectDrawer*, Thumbnail> m_thumbnails;
    // The cells in order: the temporary item first, then the kept styles.
    QList<GalleryItemRef> m_cells;
    QList<EffectDrawerRef> m_kept;
    // The manager's lists the cells were laid out from.
    QList<GalleryItemRef> m_seenContent;
    QList<GalleryItemRef> m_seenTemporary;
    bool m_showsCurrent = false;
    int m_selected = -1;
};
